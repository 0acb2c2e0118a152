#include "game/ai/melee/MeleeBehaviors.h"

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/melee/UnstoppableBehavior.h"
#include "vykScene/behavior/BehaviorManager.h"

void RegisterMeleeBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(AttackBehavior::kBehaviorName, vyk::CreateBehaviorOf<AttackBehavior>);
    behaviors->Register(UnstoppableBehavior::kBehaviorName, vyk::CreateBehaviorOf<UnstoppableBehavior>);
    behaviors->Register(MoveToAttackBehavior::kBehaviorName, vyk::CreateBehaviorOf<MoveToAttackBehavior>);
    behaviors->Register(DefendBehavior::kBehaviorName, vyk::CreateBehaviorOf<DefendBehavior>);
}
