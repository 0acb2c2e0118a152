/*
 * Copies the selection aiming record out of the class data image and turns its name slots into
 * strings for a caller that wants them. On a short image the numbers keep the bytes that are
 * there, while the names need the whole record.
 */
#include "game/player/classdata/MalrekSelectTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekSelectTune ReadMalrekSelectTune(const void* image, int32_t size, MalrekSelectNames* names)
{
    MalrekSelectTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekSelectTuneOffset;
    const bool whole = held >= int64_t(sizeof(MalrekSelectTune));
    // With 50 of the 108 bytes held, the first 12 fields are filled, the 13th gets two of its
    // bytes and the others keep the initialiser's zeros.
    if (whole)
        view.Read(kMalrekSelectTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekSelectTuneOffset, size_t(held));
    if (!names)
        return tune;
    auto name = [&](size_t offset) {
        const char* text = whole ? view.Text(kMalrekSelectTuneOffset + int64_t(offset)) : nullptr;
        return vyk::String::FromText(text ? text : "");
    };
    names->selectEndSound = name(offsetof(MalrekSelectTune, selectEndSound));
    names->charmSelectAura = name(offsetof(MalrekSelectTune, charmSelectAura));
    names->charmReticleClass = name(offsetof(MalrekSelectTune, charmReticleClass));
    names->charmMarkClass = name(offsetof(MalrekSelectTune, charmMarkClass));
    names->charmActionMarkClass = name(offsetof(MalrekSelectTune, charmActionMarkClass));
    names->telekinesisSelectAura = name(offsetof(MalrekSelectTune, telekinesisSelectAura));
    names->telekinesisReticleClass = name(offsetof(MalrekSelectTune, telekinesisReticleClass));
    names->telekinesisMarkClass = name(offsetof(MalrekSelectTune, telekinesisMarkClass));
    return tune;
}
