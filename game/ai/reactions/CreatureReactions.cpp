/*
 * Carries a struck or dying creature through its reaction: each Init checks its start record,
 * hands it to InitCombatActor and starts an animation or a sub-behaviour, and the later messages
 * move the reaction on or end it. A record that lacks something needed finishes the behaviour
 * inside Init, so the other handlers test for that before they use the state. The two hit
 * reactions finish themselves, while the death only sets the shared dead flag and stays.
 */
#include "game/ai/reactions/CreatureReactions.h"

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/melee/HitReactionBehaviors.h"
#include "game/ai/melee/MeleeHelpers.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameRand.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace {

// What a creature answers its attacker's awareness query with once struck outside a fight.
constexpr int32_t kAwareOfAttacker = 2;

// Deaths that begin on the ground: the weapons fall at once.
constexpr const char* kGroundDeaths[2] = {"death_twitching_on_front", "death_writhing_on_back"};

// The answer of a reaction to the attacker that struck last: aware of it.
bool AnswerLastAttacker(const CombatActorStateData* state, QueryAwarenessMsg& msg)
{
    // An empty asker is refused before the comparison, so it cannot match an attacker that is
    // itself null.
    if (!state || !msg.asker || msg.asker != state->lastAttack.attacker)
        return false;
    msg.awareness = kAwareOfAttacker;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// gethit

GetHitBehavior::~GetHitBehavior()
{
    if (state)
        SetLookMode(savedLookMode);
}

vyk::String GetHitBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GetHitBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const GetHitInitData*>(initData);
    if (!record || !record->state) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    // Read before the next call overwrites it. The destructor puts it back, however the reaction
    // comes to its end.
    savedLookMode = state->lookMode;
    SetLookMode(ActorStateData::kLookNone);
    // This record is a local that dies with Init, while the steering and melee it points to are
    // members that last as long as this behaviour.
    MeleeCombatSubInitData reaction(combatState);
    reaction.target = record->target;
    reaction.tune = record->tune;
    reaction.steering = &steering;
    reaction.melee = &melee;
    ChangeSubBehavior(vyk::CreateBehaviorOf<CombatGetHitBehavior>, &reaction);
}

void GetHitBehavior::HandleProcess(vyk::ProcessMsg&)
{
    // The sub-behaviour does the reacting; only its end is passed on here.
    if (!IsFinished() && IsSubBehaviorFinished())
        Finish();
}

bool GetHitBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    return AnswerLastAttacker(combatState, msg);
}

// ---------------------------------------------------------------------------------------------------------
// jumpattack_gethit

JumpAttackGetHitBehavior::~JumpAttackGetHitBehavior()
{
    // A blow claimed during a hop reaction is settled here, so the contact is reported as done
    // whichever way the reaction ended. The holder is null if the attacker has been deleted since.
    Creature* creature = GetActorCreature();
    if (!hitWhileHopping || !creature)
        return;
    ContactDoneMsg done;
    done.holder = attacker.Get();
    creature->HandleMsg(done);
}

vyk::String JumpAttackGetHitBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void JumpAttackGetHitBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const JumpAttackGetHitInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!record || !record->state || !record->attacker || !creature) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    attacker.Set(record->attacker);
    hitWhileHopping = false;
    giftAccepted = false;

    // The angle is relative to the creature's own heading, which is why the rotation is added back
    // for the face order below.
    float angle = HeadingTo(record->attacker->Position());
    if (std::fabs(angle) < kFrontAngle) {
        const float chance = record->hopChance ? *record->hopChance : 0.0f;
        // For a nonnegative draw the remainder runs from 0 to 99, so a chance of 25 hops on 0 to
        // 24, a chance of 0 never hops and 100 does every time.
        willHop = float(GameRand::Next() % 100) < chance;
        // The side is settled now, from the angle before the turn, because the turn brings the
        // attacker straight ahead before the hop plays.
        if (willHop)
            hopAnim = vyk::String::FromText(angle < 0.0f ? "hop_left" : "hop_right");
    } else {
        willHop = false;
        // Adding half a turn aims the back at the attacker. One at 3.0 radians gives 6.14, the
        // same direction as about -0.14, so the creature turns only slightly.
        angle = WrappedAngle(angle + vyk::kPi);
    }
    if (!PlayAnimationIfPresent("cower"))
        PlayAnimation("idle");

    ActorFaceInitData face(state);
    face.facePoint = false;
    face.heading = angle + creature->Rotation().z;
    // The rate scales with the angle so that each turn takes the same time: 1 radian is turned at
    // 4 radians a second before a hop and at 1 without.
    face.turnRate = std::fabs(angle) / (willHop ? kHopTurnTime : kCowerTurnTime);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorFaceBehavior>, &face);
    phase = kFacing;
}

void JumpAttackGetHitBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    // The attacker was deleted: there is nothing left to react to.
    if (!attacker.Get()) {
        Finish();
        return;
    }
    if (phase == kHopping) {
        // The animation is advanced before its flags are read, so a hop that ends in this step
        // finishes the reaction in the same step.
        UpdateAnimation(msg.dt);
        if (state->animFlags & ActorStateData::kAnimEnded)
            Finish();
        return;
    }
    // Without a hop the phase stays kFacing after the turn, and the end must come from one of the
    // attack messages.
    if (willHop && IsSubBehaviorFinished()) {
        SetSubBehavior(nullptr, nullptr);
        PlayAnimation(hopAnim.CText());
        phase = kHopping;
    }
}

bool JumpAttackGetHitBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    Creature* creature = GetActorCreature();
    if (!creature || !msg.attacker || msg.attacker != attacker.Get())
        return false;
    DarkGiftActionMsg gift;
    gift.player = msg.attacker;
    gift.gift = kSuperJumpGift;
    // Cleared beforehand, so the gift counts only if the creature both handles the message and
    // sets the answer. The attack message itself is left unclaimed either way.
    gift.answer = false;
    if (creature->HandleMsg(gift) && gift.answer)
        giftAccepted = true;
    return false;
}

bool JumpAttackGetHitBehavior::HandleGetHit(GetHitMsg& msg)
{
    // The order decides who gets the blow. An accepted gift claims it and ends the reaction; a hop
    // chosen in Init claims the attacker's blow, even during the turn, and goes on; anything else
    // ends the reaction and leaves the blow unclaimed.
    if (giftAccepted) {
        Finish();
        return true;
    }
    if (willHop && msg.attacker && msg.attacker == attacker.Get()) {
        hitWhileHopping = true;
        return true;
    }
    Finish();
    return false;
}

bool JumpAttackGetHitBehavior::HandleAttackStopping(AttackStoppingMsg&)
{
    Finish();
    return false;
}

bool JumpAttackGetHitBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    return AnswerLastAttacker(combatState, msg);
}

// ---------------------------------------------------------------------------------------------------------
// death_lite

vyk::String DeathLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DeathLiteBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const DeathLiteInitData*>(initData);
    if (!record || !record->state) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    deathAnim = record->deathAnim;
    if (!deathAnim.IsEmpty())
        PlayAnimation(deathAnim.CText());
    // No animation counts as a ground death. "death_writhing_on_back" drops the weapons here,
    // while another name keeps them until the animation ends.
    const bool onGround = deathAnim.IsEmpty() || IsNameOneOf(deathAnim, {kGroundDeaths[0], kGroundDeaths[1]});
    if (onGround && combatState->weaponSet)
        combatState->weaponSet->ReleaseWeapons();
    SetLookMode(ActorStateData::kLookNone);
}

void DeathLiteBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    // The dead flag also stops the animation from advancing, so the release and the flag below are
    // reached once.
    if (IsFinished() || !combatState || combatState->dead)
        return;
    UpdateAnimation(msg.dt);
    if (!(state->animFlags & ActorStateData::kAnimEnded))
        return;
    if (combatState->weaponSet)
        combatState->weaponSet->ReleaseWeapons();
    combatState->dead = true;
}

bool DeathLiteBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    // A missing combat state answers as dying, too.
    msg.state = combatState && combatState->dead ? kDeadState : kDyingState;
    return true;
}

void RegisterReactionBehaviors()
{
    // The manager has to exist before this is called, or the names stay unregistered.
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(GetHitBehavior::kBehaviorName, vyk::CreateBehaviorOf<GetHitBehavior>);
    behaviors->Register(JumpAttackGetHitBehavior::kBehaviorName, vyk::CreateBehaviorOf<JumpAttackGetHitBehavior>);
    behaviors->Register(DeathLiteBehavior::kBehaviorName, vyk::CreateBehaviorOf<DeathLiteBehavior>);
}
