/*
 * Builds and destroys the state records here, where the types their owning pointers hold are
 * complete.
 */
#include "game/ai/actor/ActorStateData.h"

#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/planning/walker/Polywalker.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/collision/CollisionModel.h"

ActorStateData::ActorStateData() = default;

ActorStateData::~ActorStateData()
{
    walker.reset();
    lookHandle.reset();
}

CombatActorStateData::CombatActorStateData()
{
    lastAttack.attackId = -1;
}

CombatActorStateData::~CombatActorStateData()
{
    // Runs before the base destructor, so the weapon set goes before the walker.
    weaponSet.reset();
    for (vyk::Set<WeakCreature>& set : deadTargets)
        set.Clear();
}
