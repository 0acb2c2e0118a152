/*
 * Puts the creature's collision into kStealthShadowCategory alone when the behaviour starts, and
 * does nothing if its owner is not a Creature.
 */
#include "game/world/stealth/StealthShadowBehavior.h"

#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"

vyk::String StealthShadowBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void StealthShadowBehavior::Start(const void*, const void*)
{
    if (auto* shadow = dynamic_cast<Creature*>(GetCreature()))
        vyk::SetCollisionFlags(shadow, kStealthShadowCategory, 0);
}
