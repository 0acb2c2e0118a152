/*
 * Copies the dark-gift record out of the class data image, then resolves its three name slots into
 * strings if the caller asks for them.
 */
#include "game/player/classdata/MalrekDarkGiftTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekDarkGiftTune ReadMalrekDarkGiftTune(const void* image, int32_t size, MalrekDarkGiftNames* names)
{
    MalrekDarkGiftTune tune{};
    const vyk::StructImageView view(image, size);
    // Signed 64-bit, so an image that ends before the record gives a negative count and nothing is
    // copied. With 100 of the 304 bytes held, those 100 are copied and the rest stay zero.
    const int64_t held = int64_t(view.Size()) - kMalrekDarkGiftTuneOffset;
    const bool whole = held >= int64_t(sizeof(MalrekDarkGiftTune));
    if (whole)
        view.Read(kMalrekDarkGiftTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekDarkGiftTuneOffset, size_t(held));
    if (!names)
        return tune;
    auto name = [&](size_t field) {
        const char* text = whole ? view.Text(kMalrekDarkGiftTuneOffset + int64_t(field)) : nullptr;
        return vyk::String::FromText(text ? text : "");
    };
    names->ruptureEmitterClass = name(offsetof(MalrekDarkGiftTune, ruptureEmitterClass));
    names->speedFreezeSound = name(offsetof(MalrekDarkGiftTune, speedFreezeSound));
    names->speedNormalSound = name(offsetof(MalrekDarkGiftTune, speedNormalSound));
    return tune;
}
