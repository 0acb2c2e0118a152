/*
 * Reads the guard record all or nothing: a failed read returns no record, never a partly filled
 * one.
 */
#include "game/player/classdata/MalrekDefenceTune.h"

#include "vykScene/template/StructImage.h"

std::optional<MalrekDefenceTune> ReadMalrekDefenceTune(const void* image, int32_t size)
{
    const vyk::StructImageView view(image, size);
    MalrekDefenceTune tune{};
    if (!view.Read(kMalrekDefenceTuneOffset, tune))
        return std::nullopt;
    return tune;
}
