/*
 * Reads both values one by one through the view, so an image ending between them still gives the
 * bolt speed.
 */
#include "game/player/classdata/MalrekRangedTune.h"

#include "vykScene/template/StructImage.h"

#include <cstddef>

MalrekRangedTune ReadMalrekRangedTune(const void* image, int32_t size)
{
    const vyk::StructImageView view(image, size);
    return {view.Float(kMalrekRangedTuneOffset + int64_t(offsetof(MalrekRangedTune, boltSpeed))),
            view.Float(kMalrekRangedTuneOffset + int64_t(offsetof(MalrekRangedTune, crossbowTime)))};
}
