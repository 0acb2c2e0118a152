/*
 * Holds the player's state that outlives single behaviours, and the operations on it. Tuning
 * values and class data set the limits, while creatures such as the weapon, the accessories and
 * the kill marker are kept by handle and may vanish in between, so they are read anew and tested
 * before use. Questions to other creatures go out as messages whose answers come back in the
 * message. The numbered player flags let rules ask about all this without knowing the fields
 * behind it. Entering combat, leaving stealth and dropping a weapon each change several fields,
 * sounds and creatures together, so callers should use those methods rather than set the fields.
 */
#include "game/player/state/MalrekState.h"

#include "game/input/Input.h"
#include "game/messages/ZR2Msg.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/messages/GameDebugFlags.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/ui/GameUI.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScene/behavior/Behavior.h"
#include "vykSound/core/SoundInst.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

using FlagTest = bool (*)(MalrekState& state);

// The player flags by number. The rules read them through a const interface; the queries among them ask
// creatures, and the asking may change what the state remembers (the grab cache), so they run on the
// state itself. Flags 9 and 46 to 48 read the root behaviour, and answer false without one.
const FlagTest kFlagTests[] = {
    [](MalrekState& s) { return s.movementState == 2; },
    [](MalrekState& s) { return s.movementState == 1; },
    [](MalrekState& s) { return s.IsInCombatMode(); },
    [](MalrekState& s) { return s.engageTarget.Get() != nullptr; },
    [](MalrekState& s) { return s.combatStrafeTimer > 0.0f; },
    [](MalrekState&) { return false; },
    [](MalrekState& s) { return s.timers[MalrekState::kReAttackTimer] <= 0.0f; },
    [](MalrekState& s) { return s.timers[MalrekState::kReGrabTimer] <= 0.0f; },
    [](MalrekState& s) { return s.timers[MalrekState::kReJumpTimer] <= 0.0f; },
    [](MalrekState& s) { return s.topLevel && s.topLevel->ladderExitTimer[0] <= 0.0f; },
    [](MalrekState& s) { return (s.flags & MalrekState::WallInReach) != 0; },
    [](MalrekState& s) { return s.ladder != nullptr; },
    [](MalrekState& s) { return (s.flags & MalrekState::WeaponCarried) != 0; },
    [](MalrekState& s) { return (s.flags & MalrekState::WeaponHeld) != 0; },
    [](MalrekState& s) { return (s.flags & MalrekState::WeaponTwoHanded) != 0; },
    [](MalrekState& s) { return s.nearbyWeapon.Get() && s.nearbyWeapon.Get() == s.interactionTarget.Get(); },
    [](MalrekState& s) {
        return s.nearbyInteractable.Get() && s.nearbyInteractable.Get() == s.interactionTarget.Get();
    },
    [](MalrekState& s) { return s.nearbyPushable.Get() && s.nearbyPushable.Get() == s.interactionTarget.Get(); },
    [](MalrekState& s) { return s.CanPush(nullptr); },
    [](MalrekState& s) { return s.CanPull(nullptr); },
    [](MalrekState& s) { return s.CanGrab(); },
    [](MalrekState& s) { return s.CanBloodSuck(); },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftCharm; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftFury; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftRupture; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftSpeed; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftStealth; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftSuperJump; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftTelekinesis; },
    [](MalrekState& s) { return s.waterState == 1; },
    [](MalrekState& s) { return s.waterState == 2; },
    [](MalrekState& s) { return (s.flags & MalrekState::SuperJumpBlocked) != 0; },
    [](MalrekState& s) { return s.stealthState == 1; },
    [](MalrekState& s) { return s.stealthState == 0; },
    [](MalrekState& s) { return s.CanStealthKill(s.engageTarget.Get()); },
    [](MalrekState& s) { return s.CanStealthKill(s.engageTarget.Get()) || s.stealthState == 0; },
    [](MalrekState& s) { return s.charmedCanInteract; },
    [](MalrekState& s) { return s.CanDropWeapon(); },
    [](MalrekState& s) { return s.stickDirection == MalrekState::kStickNone; },
    [](MalrekState& s) { return s.stickDirection == MalrekState::kStickForward; },
    [](MalrekState& s) { return s.stickDirection == MalrekState::kStickBackward; },
    [](MalrekState& s) { return s.stickDirection == MalrekState::kStickLeft; },
    [](MalrekState& s) { return s.stickDirection == MalrekState::kStickRight; },
    [](MalrekState& s) { return s.stickDirection != MalrekState::kStickNone; },
    [](MalrekState& s) { return s.selectedCreature.Get() != nullptr; },
    [](MalrekState& s) { return s.IsDrawSheathRunning(); },
    [](MalrekState& s) { return s.topLevel && s.topLevel->blocked; },
    [](MalrekState& s) { return s.topLevel && s.topLevel->CanUseDarkGift(); },
    [](MalrekState& s) { return s.topLevel && s.topLevel->noInAirAcceleration; },
    [](MalrekState& s) { return s.assistedBlockingOff == 0; },
};
// A test's position in the table is its flag number, so a new test belongs at the end; one put in
// the middle would renumber all those after it.
static_assert(sizeof kFlagTests / sizeof kFlagTests[0] == 50);

// The unit x axis turned by the heading.
vyk::Vec3 Facing(const Creature& creature)
{
    const float yaw = creature.Rotation().z;
    return {std::cos(yaw), std::sin(yaw), 0.0f};
}

float Dot(const vyk::Vec3& a, const vyk::Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const vyk::Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

vyk::Vec3 Between(const vyk::Vec3& from, const vyk::Vec3& to)
{
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

// Null for an effect that is not a particle type or doesn't have TrackCreature enabled.
vyk::ParticleType* TrackingType(vyk::EffectType* type)
{
    auto* particleType = dynamic_cast<vyk::ParticleType*>(type);
    return particleType && particleType->effectAttrs &&
                   particleType->effectAttrs->IsEnabled(EffectAttr::TrackCreature)
               ? particleType
               : nullptr;
}

} // namespace

// The state takes over the tuning record and deletes it in its destructor.
MalrekState::MalrekState(MalrekTuning* tune)
    : DarkGiftPossessor(kMaxChargePoints), input(Input::Instance()), m_tune(tune)
{
    // The first slot exists from the start, empty, because AttachAccessory goes straight to
    // accessories[0].
    accessories.Add(Accessory());
    RefreshSelectedPowerup();
    BuildPlayerReactRules();
}

MalrekState::~MalrekState()
{
    // The powers end first, while the tuning, the sounds and the creatures are all still there.
    EndAllPowerups();
    delete m_tune;
    m_sensor.reset();
    for (auto& orient : boneOrients)
        orient.reset();
    boneSpring.reset();
    StopAura();
    for (auto& sound : sounds)
        sound.reset();
    // Only the creature deletions below need the tick, so everything owned directly is let go
    // before this test.
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return;
    tick->ScheduleCreatureForDeletion(spawnedCreature.Get());
    // The weapon goes with the player only when the carried flag says it is the player's.
    if (flags & WeaponCarried)
        tick->ScheduleCreatureForDeletion(weapon.Get());
    // RemoveAccessory resets slots in place without changing the array's size, so this loop may
    // call it.
    for (const Accessory& accessory : accessories)
        RemoveAccessory(accessory.key);
    tick->ScheduleCreatureForDeletion(stealthKillMarker.Get());
}

void MalrekState::SoundDestroyer::operator()(vyk::SoundInst* sound) const
{
    sound->Destroy();
}

vyk::Vec3 MalrekState::GetPosition() const
{
    return creature ? creature->Position() : vyk::Vec3();
}

vyk::Vec3 MalrekState::GetRotation() const
{
    return creature ? creature->Rotation() : vyk::Vec3();
}

void MalrekState::StopAura()
{
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& instance : m_aura)
        if (instance->IsPlaying())
            instance->Stop();
    m_aura.Clear();
}

// Replaces the current aura with one instance of the effect for each aura bone. An empty name just
// ends the old aura.
void MalrekState::StartAura(const vyk::String& effectName)
{
    StopAura();
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (effectName.IsEmpty() || !effects)
        return;
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromString(effectName));
    if (!type)
        return;
    // Each instance is told below which creature and bone to follow, so an effect type without
    // tracking is turned down here.
    if (!TrackingType(type)) {
        DebugPrint("Particle emitter '%s' for aura must have attribute TrackCreature.\n", effectName.CText());
        return;
    }
    for (int32_t bone : kAuraBones) {
        vyk::RefCountPtr<vyk::ParticleEffect> instance(type->CreateEffect());
        if (!instance)
            continue;
        // The creature and bone are filled in before Start, so the instance tracks from its first
        // moment.
        if (auto* game = dynamic_cast<GameParticleEffect*>(instance.Get()); game && game->state && creature) {
            game->state->trackHandle = creature->GetHandle();
            game->state->trackBone = bone;
        }
        instance->Start();
        m_aura.Add(instance);
    }
}

void MalrekState::SetCombatMode(bool on)
{
    // Worked out before the mode is overwritten, so the sound plays only on the change from off to
    // on, and not in stealth.
    const bool switchedOn = on && !m_combatMode;
    m_combatMode = on;
    const char* sound = m_classData.CombatSound();
    if (switchedOn && stealthState == 0 && *sound && creature) {
        vyk::String name = vyk::String::FromText("$");
        name.AppendCText(sound);
        creature->PlaySound(name, true);
    }
    RefreshSelectedPowerup();
}

bool MalrekState::PlayerFlag(int32_t flag) const
{
    // An unknown flag number reads as false, so a rule with a bad number simply doesn't hold.
    if (flag < 0 || flag >= int32_t(sizeof kFlagTests / sizeof kFlagTests[0]))
        return false;
    // Asking can write through this cast: the CanGrab test refreshes the grab cache, and the
    // CanBloodSuck test sets bloodSuckTarget when it succeeds.
    return kFlagTests[flag](const_cast<MalrekState&>(*this));
}

const vyk::ChannelSource& MalrekState::InputChannels() const
{
    return *vyk::NullChannelSource::OrNull(const_cast<vyk::ChannelSource*>(input));
}

void MalrekState::UpdateStickDirection()
{
    const vyk::ChannelSource& channels = InputChannels();
    const float x = ReadStickAxis(channels, 0);
    const float y = ReadStickAxis(channels, 1);
    int32_t direction = kStickNone;
    if (std::sqrt(x * x + y * y) >= m_classData.StickThreshold()) {
        // Sideways wins only when x is more than twice y. With x 0.8 and y 0.3 the limit is 0.6,
        // so the stick points right; with x 0.5 it counts as backward, as y is not negative.
        const float f = 2.0f * std::fabs(y);
        if (x > f)
            direction = kStickRight;
        else if (x < -f)
            direction = kStickLeft;
        else
            direction = y < 0.0f ? kStickForward : kStickBackward;
    }
    // Compared before the new direction is stored. The mark holds for one update, until the next
    // call sets it again.
    stickDirectionChanged = direction != stickDirection;
    stickDirection = direction;
}

float MalrekState::GetStickAxis(int32_t axis) const
{
    const float value = ReadStickAxis(InputChannels(), axis);
    const float deadZone = m_tune->stickDeadZone;
    const float magnitude = std::fabs(value);
    // A dead zone of 1 or more leaves nothing outside it, so the rescale never divides by 0.
    if (magnitude <= deadZone)
        return 0.0f;
    // What lies outside the dead zone is stretched over the full range, so the value rises from 0
    // without a jump. With a dead zone of 0.2, a reading of -0.6 gives 0.4 / 0.8 = 0.5 and returns
    // -0.5.
    const float rescaled = (magnitude - deadZone) / (1.0f - deadZone);
    return value < 0.0f ? -rescaled : rescaled;
}

void MalrekState::PeriodicHealthTick(float dt)
{
    healthClock += dt;
    const float period = m_classData.DrainPeriod();
    if (!(healthClock > period))
        return;
    // The remainder is kept, so the drain keeps its average pace: with a period of 5, a clock of
    // 5.3 drains once and goes on from 0.3. Each call drains at most once, so a long dt is caught
    // up over the following calls.
    healthClock -= period;
    if (m_health)
        m_health->Drain(m_classData.DrainAmount());
}

void MalrekState::UpdateInputRecord(float dt, const vyk::ChannelSource& channels)
{
    inputRecord.enabled = DebugFlags::IsSet(kDebugGame, GameDebugFlag::ShowAnalogController);
    if (!inputRecord.enabled)
        return;
    for (auto it = inputRecord.samples.begin(); it != inputRecord.samples.end();) {
        it->age += dt;
        // Erase returns the element after the removed one, so the iterator moves on either way and
        // no sample is skipped.
        it = it->age > inputRecord.lifetime ? inputRecord.samples.Erase(it) : std::next(it);
    }
    InputSample sample{0.0f, {}};
    for (int32_t channel = 0; channel < 4; ++channel)
        sample.analog[channel] = channels.Analog(channel);
    // New samples go to the end, so the list runs from oldest to newest, the order DrawInputRecord
    // needs to join neighbours into a trail.
    inputRecord.samples.PushBack(sample);
}

void MalrekState::DrawInputRecord() const
{
    if (!inputRecord.enabled)
        return;
    const vyk::Vec3 at = GetPosition();
    // The stick argument is the first of two channels: 0 reads channels 0 and 1, and 2 reads
    // channels 2 and 3. The second is subtracted because pushing a stick forward gives a negative
    // value.
    auto point = [&](const InputSample& sample, int32_t stick, float height) {
        return vyk::Vec3{at.x + sample.analog[stick] * kStickDrawScale,
                         at.y - sample.analog[stick + 1] * kStickDrawScale, at.z + height};
    };
    const InputSample* previous = nullptr;
    for (const InputSample& sample : inputRecord.samples) {
        if (previous) {
            vyk::DebugDraw::Line(point(*previous, 0, kLeftStickHeight), point(sample, 0, kLeftStickHeight),
                                 vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f}, true);
            vyk::DebugDraw::Line(point(*previous, 2, kRightStickHeight), point(sample, 2, kRightStickHeight),
                                 vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f}, true);
        }
        previous = &sample;
    }
}

// Writes the change and its game time into a ring, overwriting the oldest entry once it is full.
int32_t MalrekState::RecordBehaviorChange(vyk::BehaviorCreator creator)
{
    const vyk::GameBase* game = vyk::GameBase::Instance();
    historyCreators[historyPos] = creator;
    historyTimes[historyPos] = game ? game->GameTime() : 0.0f;
    // The returned position is one past the slot just written and is taken before the wrap. After
    // the last slot it is kHistorySize, while historyPos itself goes back to 0.
    const int32_t position = ++historyPos;
    if (historyPos > kHistorySize - 1)
        historyPos = 0;
    return position;
}

vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits> MalrekState::LookAtLimits(const MalrekTuning& tune)
{
    // The tuning record holds the class data's degrees already in radians; the first axis of each bone
    // keeps to a degree either way, the other two to the record's angles.
    vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits> limits;
    const float first = kLookAtFirstAxisDegrees * kDegreesToRadians;
    for (int32_t i = 0; i < int32_t(std::size(kLookAtBones)); ++i) {
        const float second = tune.lookAtLimits[i][1];
        const float third = tune.lookAtLimits[i][2];
        limits[uint16_t(kLookAtBones[i])] = {vyk::Vec3{-first, -second, -third}, vyk::Vec3{first, second, third}};
    }
    return limits;
}

void MalrekState::SetupLookAtLimits()
{
    BoneOrientHandle* lookAt = boneOrients[kLookAtOrient].get();
    if (!lookAt)
        return;
    lookAt->SetAngleLimit(m_tune->lookAtUpdate);
    lookAt->SetBlendTime(m_tune->lookAtBlend);
    lookAt->SetBoneAngleLimits(LookAtLimits(*m_tune));
}

// The torso is stopped along with the look-at orientation. Forgetting the target lets a later
// LookAt at the same creature pass its test for an unchanged target.
void MalrekState::StopLookAt()
{
    for (int32_t i : {kLookAtOrient, kTorsoOrient})
        if (boneOrients[i])
            boneOrients[i]->Stop();
    lookAtTarget.Set(nullptr);
}

void MalrekState::SetLookAtEnabled(bool enabled)
{
    if (enabled == lookAtEnabled)
        return;
    lookAtEnabled = enabled;
    // When looking is not allowed, SetLookAtAllowed has already stopped it.
    if (!enabled && lookAtAllowed)
        StopLookAt();
}

void MalrekState::SetLookAtAllowed(bool allowed)
{
    lookAtAllowed = allowed;
    // Stopping happens on allowing as well as on forbidding, so looking starts clean with the next
    // LookAt.
    StopLookAt();
}

void MalrekState::LookAt(Creature* target, int32_t priority)
{
    // Calling again with the same target changes nothing, not even the priority, so it can be
    // called repeatedly without restarting the tracking.
    if (!lookAtEnabled || !lookAtAllowed || target == lookAtTarget.Get())
        return;
    lookAtTarget.Set(target);
    lookAtPriority = priority;
    // A null target ends the looking through StopLookAt, which also stops the torso.
    if (!target) {
        StopLookAt();
        return;
    }
    if (BoneOrientHandle* lookAt = boneOrients[kLookAtOrient].get())
        lookAt->TrackCreature(target, kLookAtTargetBone);
}

void MalrekState::LookAtRotation(const vyk::Quat& rotation)
{
    if (!lookAtEnabled)
        return;
    // A fixed rotation takes the place of a tracked creature. With the target forgotten, LookAt
    // can return to that same creature afterwards.
    lookAtTarget.Set(nullptr);
    if (BoneOrientHandle* lookAt = boneOrients[kLookAtOrient].get())
        lookAt->SetOrientation(rotation);
}

bool MalrekState::CanMovePushTarget(vyk::Behavior* asking, int32_t direction)
{
    Creature* target = pushTarget.Get();
    if (!target)
        return false;
    GridMoveQueryMsg query;
    // Without an asking behaviour, as when the player flags ask, the player's own creature is the
    // mover.
    query.mover = asking ? dynamic_cast<Creature*>(asking->GetCreature()) : creature;
    query.direction = direction;
    // A target that doesn't handle the question counts as movable; only a handled answer can
    // refuse.
    return !target->HandleMsg(query) || query.canMove;
}

bool MalrekState::CanPush(vyk::Behavior* asking)
{
    return CanMovePushTarget(asking, 0);
}

bool MalrekState::CanPull(vyk::Behavior* asking)
{
    return CanMovePushTarget(asking, 2);
}

void MalrekState::SetTopLevelBehavior(MalrekTopLevelBehavior* root)
{
    // The pointer is stored but not owned, as the destructor leaves it alone. Flags that need the
    // root behaviour test it for null.
    topLevel = root;
}

// More than a question: on success the candidate becomes bloodSuckTarget. On refusal the earlier
// target is left as it was.
bool MalrekState::CanBloodSuck()
{
    Creature* candidate = bloodSuckCandidate.Get();
    if (!topLevel || !topLevel->feedingAllowed || !candidate)
        return false;
    BloodSuckQueryMsg query;
    if (!candidate->HandleMsg(query) || query.answer != 1)
        return false;
    bloodSuckTarget.Set(candidate);
    return true;
}

bool MalrekState::IsDrawSheathRunning() const
{
    // A null creature gives a null cast, so this answers false without a creature or without an
    // animation machine.
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(creature ? creature->GetAnimationInst() : nullptr);
    return machines && machines->IsDrawSheathRunning();
}

namespace {

void ReapplyModelPose(Creature* model)
{
    vyk::AnimationInst* animation = model ? model->GetAnimationInst() : nullptr;
    if (animation && animation->HasSource())
        animation->ReapplyPose();
}

} // namespace

void MalrekState::RefreshWeaponPose()
{
    ReapplyModelPose(weapon.Get());
}

void MalrekState::RefreshAccessoryPoses()
{
    for (const Accessory& accessory : accessories)
        ReapplyModelPose(accessory.creature.Get());
}

bool MalrekState::CanGrab()
{
    // The position and rotation are stored before any test, so the cache is up to date even when
    // the grab is refused.
    grabCachePosition = GetPosition();
    grabCacheRotation = GetRotation();
    Creature* target = engageTarget.Get();
    if (timers[kReGrabTimer] > 0.0f || !target || !IsInCombatMode())
        return false;
    // A target whose body machine channel is on can't be grabbed.
    if (vyk::AnimationInst* animation = target->GetAnimationInst(); animation && animation->FlagChannelOn(kBodyMachine))
        return false;
    if (grabBlocked != 0)
        return false;
    return m_tune->targetTests[0].TestTarget(grabCachePosition, grabCacheRotation, target->GetAnimationInst(),
                                             creature, target);
}

// Needs both creatures to exist, which CanStealthKill makes sure of before calling.
bool MalrekState::StealthKillLineUp(Creature* target) const
{
    // The cosine is high when both face the same way, which, together with the approach test
    // below, puts the player behind the target. A limit of 0.5 would allow up to 60 degrees
    // between the headings.
    if (Dot(Facing(*creature), Facing(*target)) <= m_tune->stealthKillFacingCosine)
        return false;
    const vyk::Vec3 d = Between(creature->Position(), target->Position());
    const float distance = Length(d);
    Creature* held = weapon.Get();
    // Only a two-handed weapon has the long-range case; nearer than this distance it goes by the
    // same rule as other weapons.
    if ((flags & WeaponTwoHanded) && distance > m_classData.RangedStealthKillDistance()) {
        if (!held)
            return false;
        // The line from the weapon to the target against the player's horizontal aim.
        const vyk::Vec3 line = Between(held->GetBonePosition(kWeaponAimBone, false),
                                       target->GetBonePosition(kStealthKillBone, false));
        const float length = Length(line);
        // The weapon is already at the target point, so there is no direction to test and nothing
        // to miss.
        if (!(length > 0.0f))
            return true;
        const float cosine = Dot(line, Facing(*creature)) / length;
        // The sine times the length is how far the aim line passes from the target: a length of 10
        // with a cosine of 0.8 misses by 0.6 x 10 = 6. The test for 1 comes first because rounding
        // can push the cosine past it, and the root would then be taken of a negative number.
        return cosine >= 1.0f || std::sqrt(1.0f - cosine * cosine) * length < kRangedKillMiss;
    }
    // Guards the division below; two creatures on the same spot don't line up.
    if (!(distance > 0.0f))
        return false;
    const vyk::Vec3 direction{d.x / distance, d.y / distance, d.z / distance};
    return Dot(direction, Facing(*creature)) > m_tune->stealthKillApproachCosine &&
           distance < m_tune->stealthKillDistance;
}

bool MalrekState::CanStealthKill(Creature* target)
{
    // The tests on the player's own state come first, so that other creatures are asked only when
    // a kill is possible at all.
    if (stealthState != 1 || !IsInCombatMode() || !target || !creature)
        return false;
    CreatureStateMsg state;
    // The refusal states apply only when the target answered; one that doesn't handle the message
    // goes on to the line-up test.
    if (target->HandleMsg(state) &&
        std::find(std::begin(kStealthKillRefusals), std::end(kStealthKillRefusals), state.state) !=
            std::end(kStealthKillRefusals))
        return false;
    if (!StealthKillLineUp(target))
        return false;
    StealthKillQueryMsg query;
    target->HandleMsg(query);
    return query.allowed;
}

// The share of a fade that dt covers: 0.1 over a time of 0.5 gives 0.2. A time of 0 or less gives
// 1, the whole fade in one step, and avoids the division by 0.
float MalrekState::FadeStep(float dt, float time)
{
    return time > 0.0f ? dt / time : 1.0f;
}

// Shows a marker creature on the engaged target while it can be stealth killed and fades it out
// once it can't. It has to run on each update, as the opacity moves one step per call.
void MalrekState::UpdateStealthKillMarker(float dt)
{
    const char* markerClass = m_classData.MarkerClass();
    if (!*markerClass)
        return;
    Creature* target = engageTarget.Get();
    Creature* marker = stealthKillMarker.Get();
    if (target && CanStealthKill(target)) {
        if (!marker) {
            stealthKillMarker.Set(SpawnCreatureScaled(vyk::String::FromText(markerClass),
                                                      target->GetBonePosition(kMarkerBone, false), target->Rotation(),
                                                      vyk::Vec3{1.0f, 1.0f, 1.0f}, nullptr, vyk::String()));
            // The spawn may fail, so the marker is read back and tested before use. Its fade in
            // begins with the next update.
            marker = stealthKillMarker.Get();
            if (marker && marker->GetAnimationInst() && target->GetAnimationInst())
                marker->GetAnimationInst()->Link(target->GetAnimationInst(), kMarkerBone, 0, nullptr, nullptr);
        } else {
            markerFade += FadeStep(dt, m_classData.MarkerFadeInTime());
            if (markerFade > 1.0f)
                markerFade = 1.0f;
        }
    } else if (marker) {
        markerFade -= FadeStep(dt, m_classData.MarkerFadeOutTime());
        // The marker goes only once the fade has passed below 0. The value is set back to 0 so
        // that the next marker starts out invisible.
        if (markerFade < 0.0f) {
            markerFade = 0.0f;
            if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
                tick->ScheduleCreatureForDeletion(marker);
            stealthKillMarker.Set(nullptr);
            return;
        }
    }
    // The fade is the marker's opacity.
    if (marker)
        marker->SetFadeColor(vyk::Vec4{1.0f, 1.0f, 1.0f, markerFade}, 1.0f);
}

// The player, the weapon and the accessories are separate creatures, so each is sent the same fade
// to keep them looking alike.
void MalrekState::FadeTo(float duration, const vyk::Vec4& colour)
{
    SendFade(creature, duration, colour);
    SendFade(weapon.Get(), duration, colour);
    for (const Accessory& accessory : accessories)
        SendFade(accessory.creature.Get(), duration, colour);
}

void MalrekState::FadeToStealthColour()
{
    FadeTo(m_classData.StealthFadeTime(), StealthColour());
}

vyk::Vec4 MalrekState::StealthColour() const
{
    // A stealth factor of 0.75 gives 0.5, a grey at half brightness, and a factor of 0.5 gives
    // full white. The opacity stays at 1, so stealth darkens the player without making it
    // transparent.
    const float c = (1.0f - GetStealthFactor()) * 2.0f;
    return {c, c, c, 1.0f};
}

void MalrekState::StartCue(Cue cue)
{
    if (sounds[cue])
        sounds[cue]->Start();
}

void MalrekState::StopCue(Cue cue)
{
    if (sounds[cue])
        sounds[cue]->Stop();
}

// Tints a single creature the way FadeToStealthColour tints the whole set, for example one that
// joins during stealth.
void MalrekState::FadeToStealthColour(Creature* one)
{
    SendFade(one, m_classData.StealthFadeTime(), StealthColour());
}

void MalrekState::FadeFromStealth()
{
    FadeTo(m_classData.UnfadeTime(), vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    GetGift(kDarkGiftStealth)->Finish();
}

void MalrekState::LeaveStealth(Creature* victim, bool flag)
{
    // Makes repeated calls harmless: the cue and the event go out once for each stealth that ends.
    if (stealthState == 0)
        return;
    FadeFromStealth();
    // stealthState is still needed here, so it is cleared only after this choice. With the flag
    // set in state 1, the victim's animation plays the ending; otherwise the stealth shadows are
    // turned off by broadcast.
    if (flag && stealthState == 1) {
        if (vyk::AnimationInst* animation = victim ? victim->GetAnimationInst() : nullptr)
            animation->RequestState(kStealthEndEntry, nullptr, kStealthEndSlot);
    } else {
        StealthShadowsTurnOnMsg shadows;
        shadows.on = false;
        vyk::BroadcastMsgToCreatures(shadows, victim);
    }
    stealthState = 0;
    stealthSub = 0;
    StartCue(stealthExitCue);
    StopCue(stealthLoopCue);
    GetGift(kDarkGiftStealth)->Finish();
    // Creatures are told that the player has left stealth, with a fixed loudness and not one taken
    // from the stealth factor.
    InterestingEventMsg event;
    event.source = creature;
    event.kind = kLeftStealthEvent;
    event.loudness = 0.5f;
    vyk::BroadcastMsgToCreatures(event, victim);
}

void MalrekState::MakeAttackEvent(InterestingEventMsg& event) const
{
    event.kind = (flags & WeaponHeld) ? kWeaponAttackEvent : kAttackEvent;
    // The source is the engaged target, not the player, and is null when there is none.
    event.source = engageTarget.Get();
    event.loudness = GetStealthFactor();
}

void MalrekState::RebirthWeapon(const vyk::String& className, int32_t value)
{
    vyk::String name = className;
    name.AppendCText(" from ");
    if (creature)
        name += creature->Name();
    Creature* made = SpawnCreatureScaled(className, GetPosition(), GetRotation(), vyk::Vec3{1.0f, 1.0f, 1.0f},
                                         nullptr, name);
    if (!made) {
        DebugPrint("Failed to rebirth weapon of type '%s'\n", className.CText());
        return;
    }
    // The handle has to be set before the message goes out, because SheatheWeapon and LinkWeapon
    // work on the weapon in the state.
    weapon.Set(made);
    flags |= WeaponCarried | WeaponHeld;
    WeaponLinkMsg link;
    link.weaponKind = 1;
    link.linkJoint = value;
    // Action 2 sheathes: the weapon ends up on the joint given by value, and SheatheWeapon takes
    // back the WeaponHeld set above, so a reborn weapon is carried but not in hand.
    link.action = 2;
    link.weapon = made;
    if (creature)
        creature->HandleMsg(link);
}

void MalrekState::DropWeapon()
{
    if (Creature* held = weapon.Get()) {
        // Once the handle is cleared, the fade on leaving stealth no longer reaches this weapon,
        // so it gets its normal colour back now.
        if (stealthState == 1) {
            vyk::StartFadeMsg fade;
            fade.durations.Add(m_classData.UnfadeTime());
            fade.colours.Add(vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f});
            held->HandleMsg(fade);
        }
        LinkMsg unlink;
        unlink.link = 0;
        unlink.holder = creature;
        held->HandleMsg(unlink);
        if (vyk::AnimationInst* animation = held->GetAnimationInst())
            animation->Unlink();
        WeaponStateMsg dropped;
        dropped.state = kWeaponDropped;
        held->HandleMsg(dropped);
        // Read after the unlinking, so the search for ground starts from where the weapon was let
        // go.
        const vyk::Vec3 at = held->Position();
        vyk::Vec3 end{at.x, at.y, at.z - kWeaponDropBelow};
        vyk::ProbeResult hit;
        // On a hit the weapon is set a little above the point found, with its rotation kept.
        // Without one it stays where it was.
        if (vyk::ProbeLine(vyk::Vec3{at.x, at.y, at.z + kWeaponDropAbove}, &end, held, &hit, kWeaponDropMask,
                           vyk::kProbeSolid))
            held->SetPosRot(vyk::Vec3{end.x, end.y, end.z + kWeaponDropRest}, held->Rotation());
        weapon.Set(nullptr);
    }
    // From here on everything runs even without a weapon, so that no flag or slot can go on
    // claiming one.
    if (vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->RequestState(-1, static_cast<vyk::AnimOwner*>(creature), kWeaponInHandLayer);
    flags &= ~(WeaponCarried | WeaponHeld | WeaponTwoHanded | WeaponEmpowered);
    weaponSlot = -1;
}

// Only starts the animation. The weapon is still attached and flagged as held until SheatheWeapon
// runs.
void MalrekState::PutWeaponAway(bool running)
{
    Creature* held = weapon.Get();
    if (!held)
        return;
    // The running sequence is used only when running outside stealth; in stealth the silent one
    // plays even on the run.
    PlayWeaponSequence(stealthState == 1 || !running ? kWeaponAwaySilent : kWeaponAwayRunning, kWeaponLayer, true);
    attackTemplateKind = kWeaponAwayAttackTemplate;
}

// The sequence comes from the weapon but plays on the player's animation machine, so each weapon
// can bring its own movements for the same name.
void MalrekState::PlayWeaponSequence(const char* name, int32_t layer, bool drawOrSheath)
{
    vyk::RequestAnimSeqMsg request(name);
    if (Creature* held = weapon.Get())
        held->HandleMsg(request);
    // With no weapon nobody fills in the request, so that case ends here with the same message.
    if (!request.sequence || !request.sequence->sequence) {
        DebugPrint("Malrek's Current weapon doesn't have animation '%s'\n", name);
        return;
    }
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(creature ? creature->GetAnimationInst() : nullptr);
    if (!machines)
        return;
    auto* owner = static_cast<vyk::AnimOwner*>(creature);
    // The draw and sheath path is kept apart from ordinary sequences, and IsDrawSheathRunning asks
    // the machine about it.
    if (drawOrSheath)
        machines->PlayDrawSheathSequence(layer, request.sequence->sequence, nullptr, owner);
    else
        machines->PlayMachineSequence(layer, request.sequence->sequence, nullptr, owner);
}

void MalrekState::AttachAccessory(int32_t kind, int32_t bone)
{
    Accessory& slot = accessories[0];
    // Key 0 marks an empty slot. Only one accessory kind is accepted, and a second one is ignored
    // while the first is worn.
    if (slot.key != 0 || kind != kAccessoryKind || !creature)
        return;
    vyk::String name = vyk::String::FromText(m_classData.AccessoryClass());
    name.AppendCText(kAccessorySuffix);
    Creature* worn = SpawnCreatureScaled(vyk::String::FromText(m_classData.AccessoryClass()),
                                         creature->GetBonePosition(int16_t(bone), false), creature->Rotation(),
                                         vyk::Vec3{1.0f, 1.0f, 1.0f}, nullptr, name);
    if (!worn)
        return;
    if (worn->GetAnimationInst() && creature->GetAnimationInst())
        worn->GetAnimationInst()->Link(creature->GetAnimationInst(), bone, 0, nullptr, nullptr);
    // The key is written only after the spawn has worked, so a failed attempt leaves the slot free
    // for another.
    slot.key = kind;
    slot.creature.Set(worn);
}

void MalrekState::RemoveAccessory(int32_t key)
{
    for (Accessory& accessory : accessories) {
        // Key 0 stands for an empty slot and removes nothing. The destructor passes it for slots
        // that hold nothing.
        if (accessory.key != key || key == 0)
            continue;
        if (Creature* worn = accessory.creature.Get()) {
            if (worn->GetAnimationInst())
                worn->GetAnimationInst()->Unlink();
            if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
                tick->ScheduleCreatureForDeletion(worn);
        }
        // The slot is emptied, not erased, so accessories[0] stays valid for the next
        // AttachAccessory.
        accessory = Accessory();
    }
}

// The pointers are for immediate use, as the state keeps its own hold only by handle. Slots whose
// creature is gone are left out.
void MalrekState::GetAccessories(vyk::Array<Creature*>& out) const
{
    out.Clear();
    for (const Accessory& accessory : accessories)
        if (Creature* worn = accessory.creature.Get())
            out.Add(worn);
}

void MalrekState::SelectDarkGift(int32_t kind)
{
    // The HUD and the creature are then told what GetSelected returns, not the kind asked for, so
    // they agree with the selection as it really stands.
    Select(kind);
    if (GameUI* ui = GetGameUI())
        if (HUDHooks* hud = ui->GetHUD())
            hud->SetGift(GetSelected());
    if (creature) {
        HudSelectionChangedMsg changed;
        changed.selected = GetSelected();
        creature->HandleMsg(changed);
    }
}

void MalrekState::SetDarkGiftAvailability(const char* levelName, bool setLore)
{
    const MalrekGiftRow row = m_classData.GiftRowForLevel(levelName);
    // Every gift is set from the level's row, so those from an earlier level are switched off when
    // the new row doesn't list them.
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
        GetGift(kind)->SetAvailable(row.gifts[kind] > 0);
    if (setLore && m_lore)
        m_lore->SetLevel(row.loreLevel, 0.0f);
}

void MalrekState::SetMobEnabled(int32_t enabled)
{
    if (mobRecord)
        mobRecord->attacksAllowed = enabled != 0;
}

void MalrekState::RebuildSensor()
{
    m_sensor.reset();
    // The class's sense block is the sensor's view: its range, yaw and pitch limits.
    vyk::SenseSettings settings{};
    settings.normal = {m_classData.SenseValue(0), m_classData.SenseValue(1), m_classData.SenseValue(2),
                       m_classData.SenseValue(3)};
    // The sensor must reach at least as far as its own view: with a view of 25 and a sense range
    // of 20 it gets 25.
    const float range = std::max(settings.normal.range, m_classData.SenseRange());
    m_sensor.reset(new (vyk::AllocKind::Player) CreatureSensor(creature, settings, range, vyk::kTargetTypeMask,
                                                               kSensorModes, kSensorPeriod));
}

float MalrekState::GetChargeThreshold() const
{
    const int32_t selected = GetSelected();
    if (selected == kDarkGiftFury || selected == kDarkGiftSpeed)
        return dynamic_cast<const PointBasedDarkGift&>(*GetSelectedGift()).GetCost();
    return GetMaxChargePoints();
}

void MalrekState::GetGiftColors(float colorA[4], float colorB[4]) const
{
    // A selection that is not point-based, or none at all, gives white for both colours.
    const auto* gift = dynamic_cast<const PointBasedDarkGift*>(GetSelectedGift());
    for (int32_t i = 0; i < 4; ++i) {
        colorA[i] = gift ? gift->GetColorA()[i] : 1.0f;
        colorB[i] = gift ? gift->GetColorB()[i] : 1.0f;
    }
}

// The walkers keep positions of their own, so after a jump they are put where the creature now
// stands; otherwise they would go on from the old place.
void MalrekState::Teleported()
{
    if (!creature)
        return;
    for (Polywalker& walker : walkers)
        walker.SetPosition(creature->Position(), nullptr);
}

} // namespace malrek
