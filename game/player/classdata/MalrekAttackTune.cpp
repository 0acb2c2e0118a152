#include "game/player/classdata/MalrekAttackTune.h"

#include "vykScene/template/StructImage.h"

#include <cstring>

MalrekAttackTune ReadMalrekAttackTune(const void* image, int32_t size)
{
    MalrekAttackTune tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekAttackTuneOffset;
    if (held >= int64_t(sizeof(MalrekAttackTune)))
        view.Read(kMalrekAttackTuneOffset, tune);
    else if (held > 0)
        std::memcpy(&tune, view.Bytes() + kMalrekAttackTuneOffset, size_t(held));
    return tune;
}
