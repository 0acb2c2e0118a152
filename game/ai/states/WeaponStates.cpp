/*
 * Two one-shot behaviours turn their start record into a single WeaponLinkMsg for the acting
 * creature and finish inside Init. Drawing takes the weapon kind from the record and the bone from
 * the weapon set, while sheathing takes both from the weapon set. RegisterWeaponStates makes them
 * available by name.
 */
#include "game/ai/states/WeaponStates.h"

#include "game/ai/weapons/CreatureWeaponSet.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"

namespace {

// The WeaponLinkMsg actions.
constexpr int32_t kDrawAction = 1;
constexpr int32_t kSheathAction = 2;

void SendWeaponLink(Creature* creature, int32_t kind, int32_t bone, int32_t action)
{
    if (!creature)
        return;
    WeaponLinkMsg link;
    link.weaponKind = kind;
    link.linkJoint = bone;
    link.action = action;
    creature->HandleMsg(link);
}

} // namespace

vyk::String DrawWeaponBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DrawWeaponBehavior::Init(const void* initData)
{
    // The cast is unchecked: given a plain CombatActorInitData, reading kind would run past its
    // end.
    const auto* record = static_cast<const DrawWeaponInitData*>(initData);
    if (record) {
        InitCombatActor(*record);
        const CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
        // Without a weapon set the message still goes out, with bone -1.
        const int32_t bone = weapons ? weapons->Description().HandAttach() : -1;
        SendWeaponLink(GetActorCreature(), record->kind, bone, kDrawAction);
    }
    // Reached with a null record too, which ends the behaviour with no message sent.
    Finish();
}

vyk::String SheathWeaponBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void SheathWeaponBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const CombatActorInitData*>(initData);
    if (record) {
        InitCombatActor(*record);
        const CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
        // Read first because the kind selects the sheath bone; without a weapon set the message
        // carries kind 0 and bone -1.
        const int32_t kind = weapons ? weapons->GetDrawnKind() : 0;
        SendWeaponLink(GetActorCreature(), kind, weapons ? weapons->SheathBoneOf(kind) : -1, kSheathAction);
    }
    Finish();
}

void RegisterWeaponStates()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(DrawWeaponBehavior::kBehaviorName, vyk::CreateBehaviorOf<DrawWeaponBehavior>);
    behaviors->Register(SheathWeaponBehavior::kBehaviorName, vyk::CreateBehaviorOf<SheathWeaponBehavior>);
}
