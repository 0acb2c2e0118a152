#include "game/core/CommonSoundPath.h"

#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/world/CellRoute.h"
#include "vykSys/memory/Allocator.h"

#include <cfloat>

void CommonSoundPath::Compute(const vyk::Vec3& from, const vyk::Vec3& to)
{
    // No limit: how far a sound is heard is the sound's own test of this length.
    vyk::CellRoute route;
    if (route.Find(CommonSpaceManager::Common(), from, to, FLT_MAX))
        m_length = route.length;
    else
        m_length = (to - from).Length();
}

vyk::SoundPath* CommonSoundPath::Create()
{
    return new (vyk::AllocKind::Sound) CommonSoundPath;
}
