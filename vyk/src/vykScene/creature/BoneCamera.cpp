/*
 * Picks who builds a bone camera: the registered maker first, otherwise the base.
 */
#include "vykScene/creature/BoneCamera.h"

#include "vykSys/memory/Allocator.h"

BoneCamera* BoneCamera::Make(Creature* creature, int32_t index)
{
    if (s_maker)
        return s_maker(creature, index);
    return new (vyk::AllocKind::TqCommon) BoneCamera(creature, index);
}
