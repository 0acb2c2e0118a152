/*
 * Copies the harm record out of the class data image, then fills in the death and rebirth names if
 * the caller wants them.
 */
#include "game/player/classdata/MalrekHarmTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekHarmTune ReadMalrekHarmTune(const void* image, int32_t size, MalrekHarmNames* names)
{
    MalrekHarmTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekHarmTuneOffset;
    // An incomplete record still gives the numbers it holds, but none of its names.
    const bool whole = held >= int64_t(sizeof(MalrekHarmTune));
    if (whole)
        view.Read(kMalrekHarmTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekHarmTuneOffset, size_t(held));
    // Callers that need only the numbers pass null and skip the text lookups.
    if (!names)
        return tune;
    // Takes a field's offset within the record. A missing text becomes an empty string, so every
    // name is overwritten.
    auto name = [&](size_t offset) {
        const char* text = whole ? view.Text(kMalrekHarmTuneOffset + int64_t(offset)) : nullptr;
        return vyk::String::FromText(text ? text : "");
    };
    names->deathSound = name(offsetof(MalrekHarmTune, deathSound));
    names->deathDustEffect = name(offsetof(MalrekHarmTune, deathDustEffect));
    names->rebirthSound = name(offsetof(MalrekHarmTune, rebirthSound));
    names->rebirthEffect = name(offsetof(MalrekHarmTune, rebirthEffect));
    return tune;
}
