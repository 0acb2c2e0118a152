/*
 * Carries a telekinesis use from the player's hand to the selected creature and applies it there.
 * Init prepares the carry effect without starting it; the animation's signal launches it,
 * HandleProcess moves it frame by frame, and its arrival leads to Apply. From there the creature
 * is sent an interaction, a hit or a fall along a built flight, each as a message it may answer in
 * its own way. The selection is read again from the shared state at each stage, so a creature that
 * has gone by then simply leaves nothing to apply to.
 */
#include "game/player/behaviors/gifts/TelekinesisBehavior.h"

#include "game/messages/RumbleManager.h"
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"
#include "game/player/behaviors/grab/ThrowPose.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace malrek {

namespace {

// False also for a creature without an animation instance, so the caller needs no check of its own
// before asking for a throw.
bool HasAnimState(Creature* creature, const char* name)
{
    vyk::AnimationInst* animation = creature->GetAnimationInst();
    return animation && animation->FindState(vyk::Symbol::FromText(name)) >= 0;
}

} // namespace

TelekinesisBehavior::~TelekinesisBehavior()
{
    // Without a state or a player Init stopped before it started anything, so there is nothing to
    // undo.
    if (!m_state || !GetPlayer())
        return;
    m_state->GetGift(kDarkGiftTelekinesis)->Finish();
    if (carryEffect) {
        // Still set here only when the behaviour ends before the arrival; MoveCarryEffect clears
        // it on the normal way.
        if (carryEffect->IsPlaying())
            carryEffect->Stop();
        carryEffect = nullptr;
    }
    SuspendCombatTest(m_state, false);
    pointEffect = nullptr;
}

void TelekinesisBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // Read before StartCarryEffect and TargetPointOf, because both choose by targetIsAttackable:
    // the first the effect's name, the second the bone.
    Creature* creature = m_state->selectedCreature.Get();
    // Without a selected creature there is nothing to test: it counts as not attackable.
    targetIsAttackable = creature && vyk::IsAttackableCreature(creature);
    if (DarkGift* gift = m_state->GetSelectedGift())
        gift->Use();
    StartCarryEffect();
    if (creature) {
        targetPoint = TargetPointOf(creature);
        DarkGiftTriggerMsg trigger;
        trigger.player = player;
        trigger.gift = kDarkGiftTelekinesis;
        // A creature that answers the trigger is deselected. The effect still flies to the
        // targetPoint stored just above, but Apply then finds no creature and sends nothing more.
        if (creature->HandleMsg(trigger) && trigger.answer)
            m_state->selectedCreature.Set(nullptr);
    }
    SuspendCombatTest(m_state, true);
}

vyk::BehaviorCreator TelekinesisBehavior::Kind()
{
    return &CreateTelekinesisBehavior;
}

vyk::Vec3 TelekinesisBehavior::TargetPointOf(Creature* creature) const
{
    // An attackable creature is aimed at by its tuned bone, any other by bone 0, its root.
    const int32_t bone = targetIsAttackable ? m_state->Tune()->telekinesisTargetBone : 0;
    return creature->GetBonePosition(int16_t(bone), false);
}

void TelekinesisBehavior::StartCarryEffect()
{
    const MalrekTuning& tune = *m_state->Tune();
    carryEffect = MakeEffect(targetIsAttackable ? tune.telekinesisCarryEffectAttack : tune.telekinesisCarryEffectObject);
    // The whole flight time. It runs down only while the effect is playing, so the wait for the
    // animation's signal costs none of it.
    carryTimeLeft = tune.telekinesisCarryTime;
}

bool TelekinesisBehavior::HandleAniEventSignal(vyk::AniEventSignalMsg& msg)
{
    // Kept until the effect arrives, when HandleProcess passes it to Apply to choose between a
    // strike and an interaction.
    signal = msg.signal;
    LaunchCarryEffect();
    return true;
}

void TelekinesisBehavior::LaunchCarryEffect()
{
    if (!carryEffect)
        return;
    // The creature may have moved since Init, so its point is read again; with no selection left
    // the flight goes to the point stored before. After the launch the course is fixed and does
    // not follow the creature. With 300 units to cover in 0.5 seconds the velocity is 600 units a
    // second, 20 units in a frame of 1/30 second.
    if (Creature* creature = m_state->selectedCreature.Get())
        targetPoint = TargetPointOf(creature);
    const vyk::Vec3 hand = GetPlayer()->GetBonePosition(int16_t(m_state->Tune()->telekinesisHandBone), false);
    vyk::Matrix at;
    at.SetTranslation(hand);
    carryEffect->SetTransform(at);
    carryEffect->Start();
    // A flight with no time left arrives at once, from where it is.
    carryVelocity = carryTimeLeft > 0.0f ? (targetPoint - hand) * (1.0f / carryTimeLeft) : vyk::Vec3();
}

void TelekinesisBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // A reaction that took over ends this frame's work here: the time left is set to 0 and neither
    // the animation nor the effect is stepped.
    if (RunReaction(kReaction)) {
        msg.dt = 0.0f;
        return;
    }
    // Read before AnimateStep gets the message, so the effect's move does not depend on what that
    // call leaves in msg.dt.
    const float dt = msg.dt;
    const int32_t result = AnimateStep(msg);
    // The applied flag keeps a later frame from applying the power again, since MoveCarryEffect
    // keeps answering true once the effect is gone.
    if (!applied && MoveCarryEffect(dt))
        Apply(signal);
    // Both conditions must hold in the same frame: an animation that ends while the effect is
    // still flying does not ready the player yet.
    if ((result & kAnimStateFinished) && applied)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool TelekinesisBehavior::MoveCarryEffect(float dt)
{
    if (!carryEffect)
        return true;
    // Made but not launched yet: the animation has not sent its signal.
    if (!carryEffect->IsPlaying())
        return false;
    vyk::Matrix transform;
    if (const vyk::Matrix* current = carryEffect->GetTransform())
        transform = *current;
    vyk::Vec3 at;
    transform.GetTranslation(&at);
    transform.SetTranslation(at + carryVelocity * dt);
    carryEffect->SetTransform(transform);
    carryTimeLeft -= dt;
    if (carryTimeLeft > 0.0f)
        return false;
    carryEffect->Stop();
    carryEffect = nullptr;
    return true;
}

void TelekinesisBehavior::Apply(int32_t value)
{
    // Set before the creature is looked up, so that a lost selection still lets the behaviour
    // finish with its animation.
    applied = true;
    Creature* creature = m_state->selectedCreature.Get();
    if (!creature)
        return;
    if (value == kStrikeSignal) {
        ApplyToCreature();
        return;
    }
    StartInteractMsg interact;
    interact.interactor = GetPlayer();
    interact.name = vyk::String::FromText(kInteractorName);
    creature->HandleMsg(interact);
}

void TelekinesisBehavior::ApplyToCreature()
{
    Creature* player = GetPlayer();
    // Apply has checked the selection just before this call; called from elsewhere, this needs a
    // selected creature.
    Creature* creature = m_state->selectedCreature.Get();
    DarkGiftActionMsg action;
    action.player = player;
    action.gift = kDarkGiftTelekinesis;
    // A creature that answers the action deals with the power itself: no impact effects, damage or
    // throw follow.
    if (creature->HandleMsg(action) && action.answer)
        return;
    PlayImpactEffects(creature);
    IsTelekinesisActionableMsg ask;
    ask.player = player;
    creature->HandleMsg(ask);
    // The creature's answer decides between damage and a throw; the impact effects have been
    // played for both by now.
    if (ask.throwKind != kThrowKind) {
        MissileImpactMsg impact;
        impact.source = player;
        impact.damage = m_state->Tune()->telekinesisDamage;
        impact.strength = 1;
        impact.target = creature;
        creature->HandleMsg(impact);
        return;
    }
    // The throw goes away from the player: standing in front of the creature flies it backwards.
    const float heading = creature->Rotation().z;
    const vyk::Vec3 away = player->Position() - creature->Position();
    // The vector runs from the creature to the player, so its dot product with the creature's
    // facing is positive when the player stands in front. A creature at the origin with heading 0
    // and a player at (100, 0) give 100, so it plays tk_fly_back.
    const bool front = away.x * std::cos(heading) + away.y * std::sin(heading) > 0.0f;
    const char* flyName = front ? "tk_fly_back" : "tk_fly_front";
    const char* landName = front ? "tk_land_back" : "tk_land_front";
    // Both states are checked before the flight is built, so a creature that lacks either one
    // stays where it is.
    if (!HasAnimState(creature, flyName) || !HasAnimState(creature, landName)) {
        DebugPrint("failed to TK '%s' because it doesn't have anim '%s' or '%s'\n", creature->Name().CText(), flyName,
                   landName);
        return;
    }
    const TrajectoryResult built = BuildThrowForCreature(creature, landName);
    if (!built.trajectory) {
        DebugPrint("TK path for %s failed.", creature->Name().CText());
        return;
    }
    FallMsg fall;
    fall.fallMode = 1;
    fall.dropAnim = vyk::String::FromText(flyName);
    fall.landAnim = vyk::String::FromText(landName);
    // The flight goes to the creature with the message; this behaviour keeps no pointer to it.
    fall.trajectory = built.trajectory;
    fall.fatal = built.fatal;
    creature->HandleMsg(fall);
}

TrajectoryResult TelekinesisBehavior::BuildThrowForCreature(Creature* creature, const char* landName)
{
    ThrowPose pose;
    const ThrowPose::Status status = ReadThrowPose(creature, landName, &pose);
    if (status != ThrowPose::kFound) {
        DebugPrint(status == ThrowPose::kMissing ? "%s : needs pose data added to st_%s"
                                                 : "%s : check arguments to st_%s user data",
                   creature->Name().CText(), landName);
        return {};
    }
    // The flight starts at the creature's root, turned as the creature is.
    vyk::Matrix start;
    start.SetEulerTranslation(creature->Rotation(), creature->GetBonePosition(0, false));
    // The direction comes from the player's heading, not the creature's. At speed 400 and 45
    // degrees both the forward and the upward part are about 282.8.
    const float pitch = kThrowPitch * MalrekState::kDegreesToRadians;
    const float heading = GetPlayer()->Rotation().z;
    const float forward = kThrowSpeed * std::cos(pitch);
    const vyk::Vec3 velocity{forward * std::cos(heading), forward * std::sin(heading), kThrowSpeed * std::sin(pitch)};
    return BuildTrajectory(creature, start, pose.from, velocity, creature->Position());
}

void TelekinesisBehavior::PlayImpactEffects(Creature* creature)
{
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 bone = creature->GetBonePosition(int16_t(tune.telekinesisTargetBone), false);
    vyk::Vec3 toward = bone - GetPlayer()->Position();
    const float length = toward.Length();
    // With the bone exactly at the player's position there is no direction; the vector stays zero
    // and the impact shows at the bone itself. Otherwise a bone 100 units away shows it at 90.
    if (length > 0.0f)
        toward = toward * (1.0f / length);
    const vyk::Vec3 at = bone - toward * kImpactPullBack;
    PlayEffectAt(tune.telekinesisImpactEffect, at);
    PlaySoundAt(tune.telekinesisImpactSound, at);
    RumbleManager::PlayEffect(vyk::String::FromText("CM_attack_TK"));
}

void TelekinesisBehavior::PlayEffectAt(const vyk::String& name, const vyk::Vec3& point)
{
    vyk::RefCountPtr<vyk::ParticleEffect> effect = MakeEffect(name);
    if (!effect)
        return;
    // The member holds a reference to the latest effect, replacing an earlier one; the effect is
    // set to delete itself once it stops.
    pointEffect = effect;
    vyk::Matrix at;
    at.SetTranslation(point);
    effect->SetTransform(at);
    effect->Start();
    effect->SetDeleteOnStop(true);
    effect->SetEmitting(true);
}

void TelekinesisBehavior::PlaySoundAt(const vyk::String& name, const vyk::Vec3& point)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // A missing sound manager, an empty name or a sound that is not found passes silently, so an
    // untuned sound does not disturb the strike.
    if (!sounds || name.IsEmpty())
        return;
    if (vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(name)))
        sound->PlayAt(point, 1.0f);
}

vyk::Behavior* CreateTelekinesisBehavior()
{
    return new (vyk::AllocKind::Behaviors) TelekinesisBehavior;
}

} // namespace malrek
