#pragma once

#include "vykScene/behavior/Behavior.h"

#include <cstdint>

class Creature;

namespace vyk {

// The creators of the small behaviours any creature can run: scripts and the AI start them as
// sub-behaviours or owned behaviours, and the main layer's start registers the top-level ones by name.
// "trackcreature" is registered at static initialisation with a creator of its own, so that it is
// another kind than the TrackCreatureBehavior the scripts start.
Behavior* CreateWaitBehavior();
Behavior* CreateWaitOneFrameBehavior();
Behavior* CreateTurnToFaceBehavior();
Behavior* CreateTeapotBehavior();
Behavior* CreateTestCollisionBehavior();
Behavior* CreateAnimatedBehavior();
Behavior* CreateDumbAnimatedBehavior();
Behavior* CreatePlayAnimBehavior();
Behavior* CreateTrackCreatureBehavior();
Behavior* CreateRegisteredTrackCreatureBehavior();
Behavior* CreateRegionLoaderBehavior();
Behavior* CreateWaitForRegionLoad();
Behavior* CreateWaitForSoundBehavior();

// The creature a behaviour acts on; the behaviours here run on creatures alone.
Creature* CreatureOf(const Behavior& behavior);

// The init record of a top-level behaviour whose record a creature class's template builds, when it
// holds size bytes: a record that is the creature's own and shorter is refused with a message naming the
// behaviour and the creature, and null stays null.
const void* CheckedInitRecord(const Behavior& behavior, const void* initData, int32_t size, const char* behaviorName);

} // namespace vyk
