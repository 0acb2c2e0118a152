#include "game/world/WorldBehaviors.h"

#include "game/world/platforms/PlatformMoveBehavior.h"
#include "vykScene/behavior/BehaviorManager.h"

void RegisterWorldBehaviors()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(PlatformMoveBehavior::kBehaviorName, vyk::CreateBehaviorOf<PlatformMoveBehavior>);
}
