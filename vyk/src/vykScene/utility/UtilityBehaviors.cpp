/*
 * Supplies the creator functions through which the small behaviours are made, and two helpers that
 * the behaviours call back into. A creator only constructs the object; its record arrives later
 * through Init. There CreatureOf finds the creature to act on, and CheckedInitRecord decides
 * whether a record is long enough to read.
 */
#include "vykScene/utility/UtilityBehaviors.h"

#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykScene/utility/PlayAnimBehavior.h"
#include "vykScene/utility/RegionBehaviors.h"
#include "vykScene/utility/TestBehaviors.h"
#include "vykScene/utility/TrackCreatureBehavior.h"
#include "vykScene/utility/TurnToFaceBehavior.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykScene/utility/WaitForSoundBehavior.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// Lives in this file, which the main layer's registrations always bring into the program.
const StaticBehaviorRegistration trackCreature("trackcreature", CreateRegisteredTrackCreatureBehavior);

} // namespace

// It takes no arguments and returns the base pointer, the same shape as the creator handed to the
// registration above.
Behavior* CreateWaitBehavior()
{
    return CreateBehaviorOf<WaitBehavior>();
}

Behavior* CreateWaitOneFrameBehavior()
{
    return CreateBehaviorOf<WaitOneFrameBehavior>();
}

Behavior* CreateTurnToFaceBehavior()
{
    return CreateBehaviorOf<TurnToFaceBehavior>();
}

Behavior* CreateTeapotBehavior()
{
    return CreateBehaviorOf<TeapotBehavior>();
}

Behavior* CreateTestCollisionBehavior()
{
    return CreateBehaviorOf<TestCollisionBehavior>();
}

Behavior* CreateAnimatedBehavior()
{
    return CreateBehaviorOf<AnimatedBehavior>();
}

Behavior* CreateDumbAnimatedBehavior()
{
    return CreateBehaviorOf<DumbAnimatedBehavior>();
}

Behavior* CreatePlayAnimBehavior()
{
    return CreateBehaviorOf<PlayAnimBehavior>();
}

Behavior* CreateTrackCreatureBehavior()
{
    return CreateBehaviorOf<TrackCreatureBehavior>();
}

// The same object as the scripts' creator makes, under a creator of its own.
Behavior* CreateRegisteredTrackCreatureBehavior()
{
    return new (AllocKind::Behaviors) TrackCreatureBehavior;
}

Behavior* CreateRegionLoaderBehavior()
{
    return CreateBehaviorOf<RegionLoaderBehavior>();
}

Behavior* CreateWaitForRegionLoad()
{
    return CreateBehaviorOf<WaitForRegionLoad>();
}

Behavior* CreateWaitForSoundBehavior()
{
    return CreateBehaviorOf<WaitForSoundBehavior>();
}

Creature* CreatureOf(const Behavior& behavior)
{
    // The cast is not checked at run time, so the behaviour must be running on a Creature; a null
    // creature stays null.
    return static_cast<Creature*>(behavior.GetCreature());
}

const void* CheckedInitRecord(const Behavior& behavior, const void* initData, int32_t size, const char* behaviorName)
{
    const Creature* creature = CreatureOf(behavior);
    // A length is known just for the creature's own record, recognised by its address. A record
    // from elsewhere passes unmeasured, so its sender must supply the full struct. For a size of
    // 8, an own record of 4 bytes is refused and one of 8 or more is returned.
    if (!initData || !creature || initData != creature->GetInitData() || creature->InitDataSize() >= size)
        return initData;
    DebugPrint("%s: creature '%s' has an init record of %d bytes, fewer than %d\n", behaviorName,
               creature->Name().CText(), creature->InitDataSize(), size);
    return nullptr;
}

} // namespace vyk
