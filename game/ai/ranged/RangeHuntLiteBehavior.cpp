/*
 * Carries one ranged attack from drawing the weapon to putting it away. Init starts the draw, and
 * each time a sub-behaviour ends HandleProcess looks at its kind to choose the next: draw, fight,
 * sheath, finish. RangeHuntBehavior differs only in its name and record, which it converts before
 * using the same Init.
 */
#include "game/ai/ranged/RangeHuntLiteBehavior.h"

#include "game/ai/ranged/RangeCombatBehaviors.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/states/WeaponStates.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

vyk::String RangeHuntLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void RangeHuntLiteBehavior::Init(const void* initData)
{
    if (!initData) {
        Finish();
        return;
    }
    const auto& record = *static_cast<const RangeHuntLiteInitData*>(initData);
    InitCombatActor(record);
    m_target.Set(record.target);
    // Copied because the fight later gets a pointer to m_tune, which has to stay valid after the
    // init record is gone.
    if (record.tune)
        m_tune = *record.tune;
    SetLookMode(ActorStateData::kLookNone);
    if (!record.tune || !m_tune.RangedAttack()) {
        Finish();
        return;
    }
    const DrawWeaponInitData draw(combatState, RangeCombatBaseBehavior::kRangedWeaponKind, record.target);
    ChangeSubBehavior(vyk::CreateBehaviorOf<DrawWeaponBehavior>, &draw);
}

void RangeHuntLiteBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished() || !IsSubBehaviorFinished())
        return;
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<DrawWeaponBehavior>)) {
        RangeCombatInitData fight(combatState);
        // The target may have gone during the draw. The fight accepts null and ends on an update
        // with kTargetDead, after which the weapon is sheathed.
        fight.target = m_target.Get();
        fight.tune = &m_tune;
        ChangeSubBehavior(vyk::CreateBehaviorOf<RangeCombatBehavior>, &fight);
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<RangeCombatBehavior>)) {
        const CombatActorInitData sheath(combatState);
        ChangeSubBehavior(vyk::CreateBehaviorOf<SheathWeaponBehavior>, &sheath);
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<SheathWeaponBehavior>)) {
        Finish();
    } else {
        Creature* creature = GetActorCreature();
        DebugPrint("%s : unexpected subbehavior in RangeHuntLiteBehavior\n",
                   creature ? creature->Name().CText() : "");
    }
}

bool RangeHuntLiteBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    const CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
    // A drawn weapon of whatever kind reports fighting; none, or no weapon set, reports 0.
    msg.state = weapons && weapons->IsWeaponDrawn() ? kFightingState : 0;
    return true;
}

vyk::String RangeHuntBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void RangeHuntBehavior::Init(const void* initData)
{
    if (!initData) {
        // Passing null on lets the base finish the behaviour in one place.
        RangeHuntLiteBehavior::Init(nullptr);
        return;
    }
    const auto& hunt = *static_cast<const RangeHuntInitData*>(initData);
    // A local record is enough, as the base Init copies the tune and stores the target before it
    // returns.
    RangeHuntLiteInitData record(hunt.state);
    record.target = hunt.target;
    record.tune = hunt.tune;
    RangeHuntLiteBehavior::Init(&record);
}
