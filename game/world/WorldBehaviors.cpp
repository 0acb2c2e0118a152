#include "game/world/WorldBehaviors.h"

#include "game/world/blockers/AnimBlockableBehavior.h"
#include "game/world/checkpoints/CheckpointBehavior.h"
#include "game/world/collectables/CollectableBehavior.h"
#include "game/world/droppers/DropperBehavior.h"
#include "game/world/doors/DoorBehavior.h"
#include "game/world/effects/BloodGushBehavior.h"
#include "game/world/interact/InteractableBehavior.h"
#include "game/world/interact/PushGridBehavior.h"
#include "game/world/missiles/MissileBehavior.h"
#include "game/world/missiles/TurretTrackBehavior.h"
#include "game/world/platforms/ConveyorBehavior.h"
#include "game/world/platforms/PlatformMoveBehavior.h"
#include "game/world/stealth/StealthShadowBehavior.h"
#include "game/world/wardgates/WardgateBehavior.h"
#include "game/world/weapons/WeaponBehavior.h"
#include "vykScene/behavior/BehaviorManager.h"

void RegisterWorldBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(PlatformMoveBehavior::kBehaviorName, vyk::CreateBehaviorOf<PlatformMoveBehavior>);
    behaviors->Register(WeaponBehavior::kBehaviorName, vyk::CreateBehaviorOf<WeaponBehavior>);
    behaviors->Register(CollectableBehavior::kBehaviorName, vyk::CreateBehaviorOf<CollectableBehavior>);
    behaviors->Register(BloodGushBehavior::kBehaviorName, vyk::CreateBehaviorOf<BloodGushBehavior>);
    behaviors->Register(InteractableBehavior::kBehaviorName, vyk::CreateBehaviorOf<InteractableBehavior>);
    behaviors->Register(PushableBehavior::kBehaviorName, vyk::CreateBehaviorOf<PushableBehavior>);
    behaviors->Register(DoorBehavior::kBehaviorName, vyk::CreateBehaviorOf<DoorBehavior>);
    behaviors->Register(AnimBlockableBehavior::kBehaviorName, vyk::CreateBehaviorOf<AnimBlockableBehavior>);
    behaviors->Register(DropperBehavior::kBehaviorName, vyk::CreateBehaviorOf<DropperBehavior>);
    behaviors->Register(MissileBehavior::kBehaviorName, vyk::CreateBehaviorOf<MissileBehavior>);
    behaviors->Register(TurretTrackBehavior::kBehaviorName, vyk::CreateBehaviorOf<TurretTrackBehavior>);
    behaviors->Register(CheckpointBehavior::kBehaviorName, vyk::CreateBehaviorOf<CheckpointBehavior>);
    behaviors->Register(ConveyorBehavior::kBehaviorName, vyk::CreateBehaviorOf<ConveyorBehavior>);
    behaviors->Register(PushGridBehavior::kBehaviorName, vyk::CreateBehaviorOf<PushGridBehavior>);
    behaviors->Register(WardgateBehavior::kBehaviorName, vyk::CreateBehaviorOf<WardgateBehavior>);
    behaviors->Register(StealthShadowBehavior::kBehaviorName, vyk::CreateBehaviorOf<StealthShadowBehavior>);
}
