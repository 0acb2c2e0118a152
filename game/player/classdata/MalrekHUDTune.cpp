/*
 * Copies the two glow distances out of the class data image over a zeroed struct.
 */
#include "game/player/classdata/MalrekHUDTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekHUDTune ReadMalrekHUDTune(const void* image, int32_t size)
{
    MalrekHUDTune tune{};
    const vyk::StructImageView view(image, size);
    // With 4 of the 8 bytes held, the far distance is read and the near one stays 0.
    const int64_t held = int64_t(view.Size()) - kMalrekHUDTuneOffset;
    if (held >= int64_t(sizeof(MalrekHUDTune)))
        view.Read(kMalrekHUDTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekHUDTuneOffset, size_t(held));
    return tune;
}
