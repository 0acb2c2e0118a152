/*
 * Takes a dying animation out of its owner's registry, if it has an owner, and writes the opening
 * that both kinds of written form share.
 */
#include "vykAnim/system/Animation.h"

#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ChunkOutput.h"

namespace vyk {

Animation::~Animation()
{
    if (m_owner)
        m_owner->UnregisterAnimation(this);
}

void Animation::WriteHeader(ChunkOutput& out, Kind kind)
{
    out.WriteInt32(kFormatVersion);
    out.SetLabel(kind == kKindStandard ? kStandardKind : kLiteKind).WriteInt32(kind);
    out.WriteTextLine(kind == kKindStandard ? kStandardVersion : kLiteVersion);
}

} // namespace vyk
