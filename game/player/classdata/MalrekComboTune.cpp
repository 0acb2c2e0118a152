/*
 * Copies the combo and flight record out of the class data image and resolves its effect name slot
 * for the caller.
 */
#include "game/player/classdata/MalrekComboTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekComboTune ReadMalrekComboTune(const void* image, int32_t size, vyk::String* bloodEffect)
{
    MalrekComboTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekComboTuneOffset;
    const bool whole = held >= int64_t(sizeof(MalrekComboTune));
    if (whole)
        view.Read(kMalrekComboTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekComboTuneOffset, size_t(held));
    // A null pointer skips the name. A record cut short gives an empty name, even when the slot's
    // own four bytes were copied.
    if (bloodEffect) {
        const char* text =
            whole ? view.Text(kMalrekComboTuneOffset + int64_t(offsetof(MalrekComboTune, bloodEffect))) : nullptr;
        *bloodEffect = vyk::String::FromText(text ? text : "");
    }
    return tune;
}
