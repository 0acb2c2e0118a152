/*
 * Answers the messages that AI creatures have in common, working through the state and combatState
 * pointers that a derived class sets to its own record. A message first passes the check for dead
 * creatures, then goes to the combat actor's dispatch, which calls the handlers here. Most weapon
 * handlers just pass the order on to the weapon set in that record and do nothing when there is
 * none. The telekinesis handlers share one line probe, and the dark-gift handlers share one
 * highlight sender. Teardown is a separate call because it needs the derived record.
 */
#include "game/ai/toplevel/TopLevelBaseBehavior.h"

#include "game/ai/states/CrowdControl.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameMsgTypes.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/MsgTypeRegistry.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace {

constexpr float kTelekinesisLift = 50.0f;
constexpr uint32_t kTelekinesisMask = 32;
constexpr uint32_t kProbeOption = 2;

// The direction of the local x axis after the rotation, which is what counts as facing here.
vyk::Vec3 Forward(const vyk::Vec3& rotation)
{
    vyk::Matrix turn;
    turn.SetEuler(rotation);
    vyk::Vec3 forward;
    turn.RotateVector(vyk::Vec3{1.0f, 0.0f, 0.0f}, &forward);
    return forward;
}

void DrawCircle(vyk::RenderDevice& device, const vyk::Vec3& centre, float radius, const vyk::Vec4& colour)
{
    constexpr int32_t kSides = 24;
    // One point more than there are sides: the last lies at a full turn, on top of the first, and
    // closes the strip. The points are 15 degrees apart.
    vyk::Vec3 points[kSides + 1];
    for (int32_t i = 0; i <= kSides; ++i) {
        const float angle = 2.0f * vyk::kPi * float(i) / float(kSides);
        points[i] = centre + vyk::Vec3{radius * std::cos(angle), radius * std::sin(angle), 0.0f};
    }
    device.DrawLineStrip(points, kSides + 1, colour);
}

} // namespace

// Weapons go first, while the record that owns the set is still there. The collideable is removed
// only when the record supplies its collision shapes, since it would otherwise go on pointing at
// freed spheres.
void TopLevelBaseBehavior::ReleaseTopLevel()
{
    if (combatState && combatState->weaponSet)
        combatState->weaponSet->DeleteWeapons();
    Creature* creature = GetActorCreature();
    AttachedMissileRegistry::ReleaseTarget(creature);
    CrowdControl::RemoveCreature(creature);
    // The spheres the collideable stands on go with the record.
    if (state && state->ownCollision && creature)
        vyk::RemoveCollideable(creature);
}

bool TopLevelBaseBehavior::HandleMsg(vyk::Msg& msg)
{
    // A refused message is reported as not handled, and no handler sees it. Without a combat
    // record the creature counts as living.
    if (combatState && combatState->dead && !IsAllowedWhenDead(msg))
        return false;
    return CombatActorBehavior::HandleMsg(msg);
}

bool TopLevelBaseBehavior::IsAllowedWhenDead(const vyk::Msg& msg)
{
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    // Prefers the type id that delivery has already found for the message and asks the message
    // itself only when there is none.
    const int32_t id = known ? known->typeId : msg.TypeId();
    const vyk::MsgTypeRegistry& common = vyk::MsgTypeRegistry::Process();
    if (id == common.CommonId(vyk::ProcessMsg::kCommonIndex) || id == common.CommonId(vyk::DrawMsg::kCommonIndex))
        return true;
    static constexpr int32_t kGameIndices[] = {
        CreatureStateMsg::kGameIndex,  CreatureTypeMsg::kGameIndex,     InteractTestMsg::kGameIndex,
        EngageMsg::kGameIndex,         BloodSuckQueryMsg::kGameIndex,   BloodSuckInitMsg::kGameIndex,
        BloodSuckStartMsg::kGameIndex, BloodSuckUpdateMsg::kGameIndex,  BloodSuckFinishMsg::kGameIndex,
        AttachMissileMsg::kGameIndex,  ResurrectCreatureMsg::kGameIndex};
    const GameMsgHandlers& game = GameMsgHandlers::Process();
    for (int32_t index : kGameIndices)
        if (game.Id(index) >= 0 && id == game.Id(index))
            return true;
    return false;
}

bool TopLevelBaseBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = state ? state->creatureType : 16;
    return true;
}

bool TopLevelBaseBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    // The two flags are cleared before the message is copied, so that the sender and the stored
    // lastAttack agree. Only class 3 attacks on creatures whose tune word is zero are changed.
    if (msg.attackClass == 3 && tune.Word(MonsterTuneLayout::kReaction, ReactionBlock::kSpecialBlockable) == 0) {
        msg.active = 0;
        msg.unblocked = 0;
    }
    if (combatState)
        combatState->lastAttack = msg;
    return true;
}

void TopLevelBaseBehavior::SendHighlight(bool target, bool on)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    vyk::StartHilitMsg hilit;
    hilit.on = on;
    HighlightEntry entry{};
    // Switching off reads no entries, so the off message also carries the single white entry added
    // below.
    const int32_t count = on ? tune.HighlightCount(target) : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!tune.HighlightAt(target, i, entry))
            break;
        // The three arrays run in parallel: the same index in each belongs to one entry, so they
        // must be added to together. The loop stops at the first entry that cannot be read and
        // keeps those before it.
        hilit.entryKeys.Add(entry.key);
        hilit.entryColours.Add(vyk::Vec4{entry.red, entry.green, entry.blue, 1.0f});
        hilit.entryValues.Add(entry.value);
    }
    if (hilit.entryKeys.IsEmpty()) {
        hilit.entryKeys.Add(0.0f);
        hilit.entryColours.Add(vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
        hilit.entryValues.Add(0.0f);
    }
    creature->HandleMsg(hilit);
}

bool TopLevelBaseBehavior::HandleDarkGiftSelection(DarkGiftSelectionMsg& msg)
{
    // Other gifts are acknowledged without any effect.
    if (msg.gift == 4)
        SendHighlight(false, msg.on);
    return true;
}

bool TopLevelBaseBehavior::HandleDarkGiftTarget(DarkGiftTargetMsg& msg)
{
    // Gift 4 gets a bone and the target highlight, gift 6 a bone alone; for any other gift the
    // bone in the message is left as the sender set it.
    if (msg.gift == 4) {
        msg.bone = tune.Word(MonsterTuneLayout::kHighlight, HighlightBlock::kCharmBone);
        SendHighlight(true, true);
    } else if (msg.gift == 6) {
        msg.bone = tune.Word(MonsterTuneLayout::kHighlight, HighlightBlock::kTelekinesisBone);
    }
    return true;
}

// Refuses when the creature gives no state answer, is in state 24 or is dead, and only then spends
// a line probe.
bool TopLevelBaseBehavior::TelekinesisTest(Creature* player)
{
    vyk::CreatureStateAnswer answer;
    if (!vyk::AskCreatureState(GetActorCreature(), &answer))
        return false;
    if (answer.state == 24 || answer.state == vyk::kDeadCreatureState)
        return false;
    return CanBeTelekinesedBy(player);
}

bool TopLevelBaseBehavior::HandleIsTelekinesisSelectable(IsTelekinesisSelectableMsg& msg)
{
    // Returning false here leaves the answer field untouched, so the sender has to look at the
    // return value too.
    if (!vyk::CreatureTypeIsCategory1(GetActorCreature()))
        return false;
    msg.answer = TelekinesisTest(msg.player);
    return true;
}

bool TopLevelBaseBehavior::HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg)
{
    msg.answer = TelekinesisTest(msg.player);
    msg.throwKind = 0;
    return true;
}

bool TopLevelBaseBehavior::CanBeTelekinesedBy(Creature* other)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return false;
    if (!other) {
        DebugPrint("'%s' is being telekinesed by nobody.\n", creature->Name().CText());
        return false;
    }
    const vyk::Vec3 lift{0.0f, 0.0f, kTelekinesisLift};
    vyk::Vec3 end = creature->Position() + lift;
    vyk::ProbeResult hit;
    // The other creature is ignored by the probe, since the line starts inside its own space. No
    // hit means a clear line, and a hit on this creature means the line reached it with nothing in
    // between.
    if (!vyk::ProbeLine(other->Position() + lift, &end, other, &hit, kTelekinesisMask, kProbeOption))
        return true;
    return hit.collideable == static_cast<vyk::Collideable*>(creature);
}

bool TopLevelBaseBehavior::HandleWeaponLink(WeaponLinkMsg& msg)
{
    CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
    if (!weapons)
        return true;
    if (msg.action == 1) {
        weapons->DrawWeapon(msg.weaponKind, msg.linkJoint);
    } else if (msg.action == 2) {
        weapons->SheathWeapon(msg.weaponKind, msg.linkJoint);
        // Out of every view the sheathed weapons are not worth keeping; they are made again when drawn.
        const vyk::CreatureSimLod* lod = vyk::CreatureSimLod::Instance();
        Creature* creature = GetActorCreature();
        // A distance of exactly 0 keeps the sheathed weapons.
        if (lod && creature && lod->NearestViewDistance(creature->Position()) > 0.0f)
            weapons->DeleteWeapons();
    }
    return true;
}

bool TopLevelBaseBehavior::HandleStealthKillFinish(StealthKillFinishMsg&)
{
    CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
    // Only drawn weapons are released; sheathed ones stay with the creature.
    if (weapons && weapons->IsWeaponDrawn())
        weapons->ReleaseWeapons();
    return true;
}

bool TopLevelBaseBehavior::HandleHide(vyk::HideMsg& msg)
{
    if (Creature* creature = GetActorCreature())
        creature->SetHidden(msg.hide);
    if (CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr) {
        if (msg.hide)
            weapons->HideWeapons();
        else
            weapons->ShowWeapons();
    }
    // Reports the message as not handled even though the creature and its weapons have been
    // switched.
    return false;
}

bool TopLevelBaseBehavior::HandleScheduleForDemolition(vyk::ScheduleForDemolitionMsg&)
{
    if (combatState && combatState->weaponSet)
        combatState->weaponSet->DemolishWeapons();
    return true;
}

bool TopLevelBaseBehavior::HandleAttachMissile(AttachMissileMsg& msg)
{
    Creature* missile = msg.missile;
    Creature* creature = GetActorCreature();
    if (!missile || !creature)
        return true;
    // Only the heading is used, so a pitched or rolled creature does not upset the comparison.
    const vyk::Vec3 own = Forward({0.0f, 0.0f, creature->Rotation().z});
    // Turns the missile to one of two ways along the body. With the creature heading 0 degrees, a
    // missile flying at 30 has a dot product of about 0.87 and gets 0; one flying at 150 has about
    // -0.87 and gets half a turn. An exact right angle also gets half a turn.
    msg.rotation.z = Forward(missile->Rotation()).Dot(own) > 0.0f ? 0.0f : 3.1415927f;
    vyk::AnimationInst* child = missile->GetAnimationInst();
    vyk::AnimationInst* parent = creature->GetAnimationInst();
    if (child && parent)
        child->Link(parent, msg.bone, 0, &msg.offset, &msg.rotation);
    return true;
}

bool TopLevelBaseBehavior::HandleStartHitReactSound(StartHitReactSoundMsg& msg)
{
    if (!combatState)
        return true;
    const HitReactSound& hit = combatState->hitReactSound;
    // With no attack recorded, shown by a negative id, weapon class 8 picks the sound. A class
    // without a sound for the reaction stays silent.
    const int32_t weaponClass = hit.attackId < 0 ? 8 : hit.weaponClass;
    if (const char* sound = tune.HitSound(weaponClass, msg.hitReact))
        PlaySoundAtCreature(sound);
    return true;
}

bool TopLevelBaseBehavior::HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg)
{
    PlayLipSync(msg);
    return true;
}

bool TopLevelBaseBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    Creature* creature = GetActorCreature();
    // Draw messages pass the check for dead creatures, so the dead are turned away here.
    if (!creature || !msg.device || (combatState && combatState->dead))
        return false;
    vyk::RenderDevice& device = *msg.device;
    const vyk::SenseSettings sense = tune.Perception();
    const vyk::Vec3 at = creature->Position();
    if (DebugFlags::IsSet(kDebugEnemy, 3)) {
        const vyk::Vec4 colour{1.0f, 1.0f, 0.0f, 1.0f};
        const float heading = creature->Rotation().z;
        for (const vyk::SightEntry* entry : {&sense.normal, &sense.lowLevel}) {
            // The yaw is the angle to each side of the heading, in degrees: a yaw of 60 draws rays
            // at -60 and +60, a cone of 120 in all.
            const float half = entry->yaw * vyk::kPi / 180.0f;
            for (float side : {-half, half}) {
                const vyk::Vec3 ray{std::cos(heading + side), std::sin(heading + side), 0.0f};
                device.DrawLine(at, at + ray * entry->range, colour);
            }
            DrawCircle(device, at, entry->range, colour);
        }
    }
    if (DebugFlags::IsSet(kDebugEnemy, 4)) {
        // Green is the hearing range after its factor, blue the plain range; with a factor of 1
        // the two coincide and blue is drawn over green.
        DrawCircle(device, at, sense.hearingRange * sense.hearingFactor, vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f});
        DrawCircle(device, at, sense.hearingRange, vyk::Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    }
    return false;
}
