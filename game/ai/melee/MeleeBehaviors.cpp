/*
 * Ties each melee behaviour's name to a factory for its class, so that the behaviour manager can
 * create it from the name alone. It keeps no state of its own: a single function does the whole
 * job in one pass and hands the result to the manager.
 */
#include "game/ai/melee/MeleeBehaviors.h"

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/CombatBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/HitReactionBehaviors.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/melee/UnstoppableBehavior.h"
#include "vykScene/behavior/BehaviorManager.h"

void RegisterMeleeBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    // A missing manager leaves the whole set unregistered without a message, so the manager has to
    // exist before this is called.
    if (!behaviors)
        return;
    // Name and factory must come from the same class; a mixed pair would still compile and create
    // the wrong behaviour.
    behaviors->Register(AttackBehavior::kBehaviorName, vyk::CreateBehaviorOf<AttackBehavior>);
    behaviors->Register(UnstoppableBehavior::kBehaviorName, vyk::CreateBehaviorOf<UnstoppableBehavior>);
    behaviors->Register(MoveToAttackBehavior::kBehaviorName, vyk::CreateBehaviorOf<MoveToAttackBehavior>);
    behaviors->Register(DefendBehavior::kBehaviorName, vyk::CreateBehaviorOf<DefendBehavior>);
    behaviors->Register(CombatGetHitBehavior::kBehaviorName, vyk::CreateBehaviorOf<CombatGetHitBehavior>);
    behaviors->Register(FallDownBehavior::kBehaviorName, vyk::CreateBehaviorOf<FallDownBehavior>);
    behaviors->Register(CrawlAwayBehavior::kBehaviorName, vyk::CreateBehaviorOf<CrawlAwayBehavior>);
    behaviors->Register(CombatBehavior::kBehaviorName, vyk::CreateBehaviorOf<CombatBehavior>);
    behaviors->Register(ManeuverBehavior::kBehaviorName, vyk::CreateBehaviorOf<ManeuverBehavior>);
    behaviors->Register(RunningAttackBehavior::kBehaviorName, vyk::CreateBehaviorOf<RunningAttackBehavior>);
}
