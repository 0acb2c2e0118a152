/*
 * Copies the grab record out of the class data image over a zeroed struct.
 */
#include "game/player/classdata/MalrekGrabTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekGrabTune ReadMalrekGrabTune(const void* image, int32_t size)
{
    MalrekGrabTune tune{};
    const vyk::StructImageView view(image, size);
    // With 20 of the 92 bytes held, the five leading values are filled and all the launches stay
    // zero.
    const int64_t held = int64_t(view.Size()) - kMalrekGrabTuneOffset;
    if (held >= int64_t(sizeof(MalrekGrabTune)))
        view.Read(kMalrekGrabTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekGrabTuneOffset, size_t(held));
    return tune;
}
