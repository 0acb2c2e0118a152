/*
 * Plays one committed attack whose course is driven by messages rather than by a timer. Init
 * starts the animation and steers it toward the target; the later notifications decide whether the
 * target accepts its reaction, deliver the hit, link the target and throw it. The missed, linked
 * and aligning flags carry the outcome from one handler to the next. The fight's canDefend and
 * commitment are shared with other behaviours, so the paths that end the attack, the destructor
 * among them, give them back.
 */
#include "game/ai/melee/UnstoppableBehavior.h"

#include "game/ai/melee/MeleeHelpers.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstring>

namespace {

// The reaction kind of an unstoppable blow, and the mode of a blow raised by the attack's animation.
constexpr int32_t kUnstoppableReaction = 1;
constexpr int32_t kFromAnimation = 1;
constexpr int32_t kHeldCommitment = 3;
constexpr float kThrowRadiansPerDegree = 0.017453292f;
constexpr const char kUnstoppablePrefix[] = "unstoppable_";

} // namespace

// Runs however the behaviour goes, also when it is replaced halfway, so a target is not left
// linked and the fight not left committed. The unlink does not depend on the linked flag.
UnstoppableBehavior::~UnstoppableBehavior()
{
    if (Creature* fought = Target())
        if (vyk::AnimationInst* animation = fought->GetAnimationInst())
            animation->Unlink();
    if (melee) {
        melee->canDefend = true;
        melee->commitment = 0;
    }
}

vyk::String UnstoppableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void UnstoppableBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    // With a zeroed entry the attack still plays; the alignment and the hit region below are then
    // built from zeros.
    if (!tune->Unstoppable(melee->attack.index, entry))
        entry = UnstoppableAttackEntry{};
    alignment.Reset();
    alignment.SetFromTune(entry.alignment);
    aligning = true;
    missed = false;
    linked = false;
    PlayAnimation(melee->attack.animName.CText());
    // The tune's commitment holds until the blow resolves; an accepted reaction then replaces it
    // with kHeldCommitment, and a miss clears it.
    melee->commitment = tune->Word(MeleeCombatTune::kUnstoppableCommitment);
    PlayCreatureSound(vyk::String::FromText(CreatureSound::kUnstoppable), true);
}

void UnstoppableBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !state)
        return;
    if (aligning)
        UpdateAnimation(msg.dt, &alignment, Target());
    else
        UpdateAnimation(msg.dt);
    // Looked at after the update, so an animation that ends in this frame finishes the behaviour
    // in the same frame. A "_missed" animation started by a handler is played out the same way.
    if (state->animFlags & ActorStateData::kAnimEnded)
        Finish();
}

// Announces the blow with id 0 and, unlike AnnounceAttack, neither fills in the bone transform nor
// touches canDefend.
bool UnstoppableBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    AttackStartingMsg& attack = msg.attack;
    attack.attackId = 0;
    attack.attacker = GetActorCreature();
    attack.weapon = DrawnWeapon();
    if (Creature* fought = Target())
        fought->HandleMsg(attack);
    return true;
}

bool UnstoppableBehavior::SendReaction(const NotifyEnemyOfUnstoppableMsg& msg)
{
    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    if (!fought)
        return false;
    ReactionMsg reaction;
    reaction.kind = kUnstoppableReaction;
    reaction.targetTest.Reset();
    reaction.targetTest.SetFromTune(entry.alignment);
    reaction.hasTargetTest = true;
    reaction.source = creature;
    if (msg.fromAnimation == kFromAnimation) {
        // The reaction the target plays is the attacker's own, made for the target's class.
        vyk::String name = vyk::String::FromText(msg.reaction ? msg.reaction : "");
        // Builds "<reaction>::<class name>": a reaction "grab" against a target of class "ogre" is
        // looked up as "grab::ogre" among the attacker's own animations.
        name.AppendCText("::");
        if (const CreatureFactory* targetClass = fought->GetClass())
            name += targetClass->GetClassName();
        vyk::AnimationInst* animation = creature->GetAnimationInst();
        vyk::ExternalAnim* handle = animation ? animation->GetStateHandle(name.CText()) : nullptr;
        if (!handle) {
            DebugPrint("%s: unable to find reaction animation '%s' for target\n", CreatureNameOf(creature),
                       name.CText());
            // Nothing has been sent to the target yet; the caller treats the false as a miss.
            return false;
        }
        // The handle comes with the caller's reference, which the message takes over.
        reaction.sequence = handle;
        handle->ReleaseRef();
        reaction.playSequence = true;
    } else {
        // In the other modes only the name is sent, with no animation handle from the attacker.
        reaction.name = msg.reaction;
        reaction.playSequence = false;
    }
    // The target must both handle the message and set accepted in it; accepted is read only after
    // the target has had the message.
    return fought->HandleMsg(reaction) && reaction.accepted;
}

bool UnstoppableBehavior::HandleNotifyEnemyOfUnstoppable(NotifyEnemyOfUnstoppableMsg& msg)
{
    if (!melee)
        return true;
    // SendReaction stands last because it acts on the target: a target outside the region must not
    // be asked to react. A refusal counts as a miss, just as being out of reach does.
    if (Target() && IsInRegion(PolarToTarget(), entry.hitPos) && SendReaction(msg)) {
        missed = false;
        melee->commitment = kHeldCommitment;
    } else {
        missed = true;
        const vyk::String& animName = melee->attack.animName;
        // The length leaves out the terminating null, so only the 12 characters of the prefix are
        // compared. "unstoppable_grab" becomes "unstoppable_grab_missed", built in a copy so that
        // the fight's attack keeps its name.
        if (std::strncmp(animName.CText(), kUnstoppablePrefix, sizeof kUnstoppablePrefix - 1) == 0) {
            vyk::String missedName = animName;
            missedName.AppendCText("_missed");
            PlayAnimation(missedName.CText());
        } else {
            DebugPrint("%s: Unknown unstoppable animation '%s'; can't pick 'missed' animation\n",
                       CreatureNameOf(GetActorCreature()), animName.CText());
        }
        // The attack has failed, so the creature may defend again while the missed animation is
        // still playing.
        melee->canDefend = true;
        melee->commitment = 0;
    }
    // Hit or miss, steering stops here; from the next frame the animation moves the creature
    // without the alignment.
    aligning = false;
    OpenPostHitWindow();
    return true;
}

bool UnstoppableBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    FillHitWeapon(msg.hit);
    Creature* fought = Target();
    // After a miss the animation can still raise this event, and the hit is then not passed on.
    if (!missed && fought) {
        fought->HandleMsg(msg.hit);
        ShowEnemyHit(fought, "UNSTOP");
    }
    // A linked target is still held after the hit, so the commitment stays until the throw or the
    // destructor ends it.
    if (!linked && melee) {
        melee->canDefend = true;
        melee->commitment = 0;
    }
    return true;
}

// Answers the animation's question with the target and tells the target who holds it. The linked
// flag set here makes a following hit keep the commitment.
bool UnstoppableBehavior::HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg)
{
    Creature* fought = Target();
    msg.linkTarget = fought;
    if (fought) {
        LinkMsg link;
        link.link = 1;
        link.holder = GetActorCreature();
        fought->HandleMsg(link);
    }
    linked = true;
    return true;
}

bool UnstoppableBehavior::HandleThrowEnemy(ThrowEnemyMsg& msg)
{
    Creature* creature = GetActorCreature();
    // (speed, 0, 0) turned about y by minus the pitch, which raises it, then about z by the heading.
    const float pitch = msg.throwPitch * kThrowRadiansPerDegree;
    const float heading = creature->Rotation().z;
    // The pitch arrives in degrees, the heading in radians. Speed 100 at pitch 30 and heading 0
    // gives a level part of 86.6 and a rise of 50, so the velocity is (86.6, 0, 50).
    const float level = msg.throwSpeed * std::cos(pitch);
    const vyk::Vec3 velocity{level * std::cos(heading), level * std::sin(heading), msg.throwSpeed * std::sin(pitch)};
    if (Creature* fought = Target()) {
        FallMsg fall;
        fall.fallMode = 0;
        fall.dropAnim = msg.dropAnim;
        fall.landAnim = msg.landAnim;
        fall.velocity = velocity;
        fall.trajectory = nullptr;
        fall.fatal = false;
        fought->HandleMsg(fall);
    }
    // The throw ends the hold, so the commitment is given up even though linked stays set.
    if (melee) {
        melee->canDefend = true;
        melee->commitment = 0;
    }
    return true;
}
