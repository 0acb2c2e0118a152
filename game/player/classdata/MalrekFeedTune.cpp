/*
 * Copies the feeding record out of the class data image and, on request, resolves its four name
 * slots into strings.
 */
#include "game/player/classdata/MalrekFeedTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekFeedTune ReadMalrekFeedTune(const void* image, int32_t size, MalrekFeedNames* names)
{
    MalrekFeedTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekFeedTuneOffset;
    // Names depend on the whole record, numbers do not. With 110 of the 128 bytes held, the
    // emitter slot at offset 104 is copied into the result, yet its name comes back empty.
    const bool whole = held >= int64_t(sizeof(MalrekFeedTune));
    if (whole)
        view.Read(kMalrekFeedTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekFeedTuneOffset, size_t(held));
    if (!names)
        return tune;
    auto name = [&](size_t offset) {
        const char* text = whole ? view.Text(kMalrekFeedTuneOffset + int64_t(offset)) : nullptr;
        return vyk::String::FromText(text ? text : "");
    };
    names->feedEmitterClass = name(offsetof(MalrekFeedTune, feedEmitterClass));
    names->feedStreamClass = name(offsetof(MalrekFeedTune, feedStreamClass));
    names->feedMouthEffect = name(offsetof(MalrekFeedTune, feedMouthEffect));
    names->feedFinishEffect = name(offsetof(MalrekFeedTune, feedFinishEffect));
    return tune;
}
