#include "game/player/state/MalrekState.h"

#include "game/input/Input.h"
#include "game/messages/ZR2Msg.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/player/PlayerDebugFlags.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/state/MalrekTuning.h"
#include "game/ui/GameUI.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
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
// state itself. Flags 9 and 46 to 48 are the root behaviour's, which answers them itself.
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
    [](MalrekState&) { return false; },
    [](MalrekState& s) { return (s.flags & MalrekState::kWallHug) != 0; },
    [](MalrekState& s) { return s.ladder != nullptr; },
    [](MalrekState& s) { return (s.flags & MalrekState::kHasWeapon) != 0; },
    [](MalrekState& s) { return (s.flags & MalrekState::kWeaponInHand) != 0; },
    [](MalrekState& s) { return (s.flags & MalrekState::kMissileWeaponInHand) != 0; },
    [](MalrekState& s) { return s.nearbyWeapon.Get() && s.nearbyWeapon.Get() == s.interactionTarget.Get(); },
    [](MalrekState& s) {
        return s.nearbyInteractable.Get() && s.nearbyInteractable.Get() == s.interactionTarget.Get();
    },
    [](MalrekState& s) { return s.nearbyPushable.Get() && s.nearbyPushable.Get() == s.interactionTarget.Get(); },
    [](MalrekState& s) { return s.CanPush(nullptr); },
    [](MalrekState& s) { return s.CanPull(nullptr); },
    [](MalrekState& s) { return s.CanGrab(); },
    [](MalrekState&) { return false; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftCharm; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftFury; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftRupture; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftSpeed; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftStealth; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftSuperJump; },
    [](MalrekState& s) { return s.GetSelected() == kDarkGiftTelekinesis; },
    [](MalrekState& s) { return s.waterState == 1; },
    [](MalrekState& s) { return s.waterState == 2; },
    [](MalrekState& s) { return (s.flags & MalrekState::kNoSuperJump) != 0; },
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
    [](MalrekState&) { return false; },
    [](MalrekState&) { return false; },
    [](MalrekState&) { return false; },
    [](MalrekState&) { return false; },
    [](MalrekState& s) { return s.assistedBlockingOff == 0; },
};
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

vyk::ParticleType* TrackingType(vyk::EffectType* type)
{
    auto* particleType = dynamic_cast<vyk::ParticleType*>(type);
    return particleType && particleType->effectAttrs &&
                   particleType->effectAttrs->IsEnabled(EffectAttr::TrackCreature)
               ? particleType
               : nullptr;
}

} // namespace

MalrekState::MalrekState(MalrekTuning* tune)
    : DarkGiftPossessor(kMaxChargePoints), input(Input::Instance()), m_tune(tune)
{
    RefreshSelectedPowerup();
    BuildPlayerReactRules();
}

MalrekState::~MalrekState()
{
    EndAllPowerups();
    delete m_tune;
    StopAura();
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

void MalrekState::StartAura(const vyk::String& effectName)
{
    StopAura();
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (effectName.IsEmpty() || !effects)
        return;
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromString(effectName));
    if (!type)
        return;
    if (!TrackingType(type)) {
        DebugPrint("Particle emitter '%s' for aura must have attribute TrackCreature.\n", effectName.CText());
        return;
    }
    for (int32_t bone : kAuraBones) {
        vyk::RefCountPtr<vyk::ParticleEffect> instance(type->CreateEffect());
        if (!instance)
            continue;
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
    if (flag < 0 || flag >= int32_t(sizeof kFlagTests / sizeof kFlagTests[0]))
        return false;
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
        const float f = 2.0f * std::fabs(y);
        if (x > f)
            direction = kStickRight;
        else if (x < -f)
            direction = kStickLeft;
        else
            direction = y < 0.0f ? kStickForward : kStickBackward;
    }
    stickDirectionChanged = direction != stickDirection;
    stickDirection = direction;
}

void MalrekState::PeriodicHealthTick(float dt)
{
    healthClock += dt;
    const float period = m_classData.DrainPeriod();
    if (!(healthClock > period))
        return;
    healthClock -= period;
    if (m_health)
        m_health->Drain(m_classData.DrainAmount());
}

void MalrekState::UpdateInputRecord(float dt, const vyk::ChannelSource& channels)
{
    inputRecord.enabled = DebugFlags::IsSet(kDebugPlayerInput, PlayerInputDebugFlag::StickHistory);
    if (!inputRecord.enabled)
        return;
    for (auto it = inputRecord.samples.begin(); it != inputRecord.samples.end();) {
        it->age += dt;
        it = it->age > inputRecord.lifetime ? inputRecord.samples.Erase(it) : std::next(it);
    }
    InputSample sample{0.0f, {}};
    for (int32_t channel = 0; channel < 4; ++channel)
        sample.analog[channel] = channels.Analog(channel);
    inputRecord.samples.PushBack(sample);
}

int32_t MalrekState::RecordBehaviorChange(vyk::BehaviorCreator creator)
{
    const vyk::GameBase* game = vyk::GameBase::Instance();
    historyCreators[historyPos] = creator;
    historyTimes[historyPos] = game ? game->GameTime() : 0.0f;
    const int32_t position = ++historyPos;
    if (historyPos > kHistorySize - 1)
        historyPos = 0;
    return position;
}

bool MalrekState::CanMovePushTarget(vyk::Behavior* asking, int32_t direction)
{
    Creature* target = pushTarget.Get();
    if (!target)
        return false;
    GridMoveQueryMsg query;
    query.mover = asking ? dynamic_cast<Creature*>(asking->GetCreature()) : creature;
    query.direction = direction;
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

bool MalrekState::CanGrab()
{
    grabCachePosition = GetPosition();
    grabCacheRotation = GetRotation();
    Creature* target = engageTarget.Get();
    if (timers[kReGrabTimer] > 0.0f || !target || !IsInCombatMode() || grabBlocked != 0)
        return false;
    return m_tune->targetTests[0].TestTarget(grabCachePosition, grabCacheRotation, target->GetAnimationInst(),
                                             creature, target);
}

bool MalrekState::StealthKillLineUp(Creature* target) const
{
    if (Dot(Facing(*creature), Facing(*target)) <= m_tune->stealthKillFacingCosine)
        return false;
    const vyk::Vec3 d = Between(creature->Position(), target->Position());
    const float distance = Length(d);
    Creature* held = weapon.Get();
    if ((flags & kMissileWeaponInHand) && distance > m_classData.RangedStealthKillDistance()) {
        if (!held)
            return false;
        // The line from the weapon to the target against the player's horizontal aim.
        const vyk::Vec3 line = Between(held->GetBonePosition(kWeaponAimBone, false),
                                       target->GetBonePosition(kStealthKillBone, false));
        const float length = Length(line);
        if (!(length > 0.0f))
            return true;
        const float cosine = Dot(line, Facing(*creature)) / length;
        return cosine >= 1.0f || std::sqrt(1.0f - cosine * cosine) * length < kRangedKillMiss;
    }
    if (!(distance > 0.0f))
        return false;
    const vyk::Vec3 direction{d.x / distance, d.y / distance, d.z / distance};
    return Dot(direction, Facing(*creature)) > m_tune->stealthKillApproachCosine &&
           distance < m_tune->stealthKillDistance;
}

bool MalrekState::CanStealthKill(Creature* target)
{
    if (stealthState != 1 || !IsInCombatMode() || !target || !creature)
        return false;
    CreatureStateMsg state;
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

void MalrekState::SelectDarkGift(int32_t kind)
{
    Select(kind);
    if (GameUI* ui = GetGameUI()) {
        HUDDarkGiftSelector& selector = ui->DarkGiftSelector();
        if (selector.ShownGift() != GetSelected())
            selector.ShowGift(GetSelected());
    }
    if (creature) {
        HudSelectionChangedMsg changed;
        changed.selected = GetSelected();
        creature->HandleMsg(changed);
    }
}

void MalrekState::SetDarkGiftAvailability(const char* levelName, bool setLore)
{
    const MalrekGiftRow row = m_classData.GiftRowForLevel(levelName);
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
        GetGift(kind)->SetAvailable(row.gifts[kind] > 0);
    if (setLore && m_lore)
        m_lore->SetLevel(row.loreLevel, 0.0f);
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
    const auto* gift = dynamic_cast<const PointBasedDarkGift*>(GetSelectedGift());
    for (int32_t i = 0; i < 4; ++i) {
        colorA[i] = gift ? gift->GetColorA()[i] : 1.0f;
        colorB[i] = gift ? gift->GetColorB()[i] : 1.0f;
    }
}

} // namespace malrek
