/*
 * Looks up the handlers' names directly in the image on each call, without copying the record.
 */
#include "game/player/classdata/MalrekHandlerTune.h"

MalrekHandlerData::MalrekHandlerData(const MalrekClassData& classData)
    : m_image(classData.View())
{
}

const char* MalrekHandlerData::HitReactSound(int32_t attackKind, int32_t level) const
{
    if (attackKind < 0 || attackKind >= MalrekHandlerTune::kAttackKindCount || level < 0 ||
        level >= MalrekHandlerTune::kHitLevelCount)
        return "";
    // Rows are attack kinds, columns levels: kind 2, level 3 is entry 15, 60 bytes into the table
    // and 72 into the record.
    const int64_t slot = (attackKind * MalrekHandlerTune::kHitLevelCount + level) * int64_t(sizeof(int32_t));
    return Name(offsetof(MalrekHandlerTune, hitReactSounds) + slot);
}

const char* MalrekHandlerData::Name(int64_t offset) const
{
    const char* text = m_image.Text(kMalrekHandlerTuneOffset + offset);
    return text ? text : "";
}
