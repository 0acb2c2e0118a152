/*
 * Makes the movement behaviours known to the behaviour manager, each as a name paired with the
 * function that creates it.
 */
#include "game/ai/movement/MovementBehaviors.h"

#include "game/ai/movement/GotoCreatureBehavior.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/movement/UsedoorBehavior.h"
#include "game/ai/movement/WalkwaypointsBehavior.h"
#include "vykScene/behavior/BehaviorManager.h"

void RegisterMovementBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    // Without a manager nothing is registered and the caller is not told, so the manager has to
    // exist before this runs.
    if (!behaviors)
        return;
    behaviors->Register(UsedoorBehavior::kBehaviorName, vyk::CreateBehaviorOf<UsedoorBehavior>);
    // Registered under the name gotopos through the concrete class, as GotoposBehavior is abstract
    // and cannot be created.
    behaviors->Register(RealGotoposBehavior::kBehaviorName, vyk::CreateBehaviorOf<RealGotoposBehavior>);
    behaviors->Register(GotoposLowlevelBehavior::kBehaviorName, vyk::CreateBehaviorOf<GotoposLowlevelBehavior>);
    behaviors->Register(GotoCreatureBehavior::kBehaviorName, vyk::CreateBehaviorOf<GotoCreatureBehavior>);
    behaviors->Register(GoHomeBehavior::kBehaviorName, vyk::CreateBehaviorOf<GoHomeBehavior>);
    behaviors->Register(WalkwaypointsBehavior::kBehaviorName, vyk::CreateBehaviorOf<WalkwaypointsBehavior>);
}
