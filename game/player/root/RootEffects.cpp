/*
 * Creates and steers what is drawn around the player: fire and water effects, the marker on the
 * engage target, the fury, glow and wading effects, and the shadow. ApplyEnvironment supplies the
 * names and numbers, so it has to run before the methods that create anything. Fire is switched by
 * StartBurning and StopBurning and moved by UpdateFireTransforms. UpdateEffectCreatures compares
 * the player's state with its effect slots on each call, starts or stops what differs, and then
 * updates the marker and clears away the spawned creature.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace malrek {

namespace {

// The level settings' word that freezes the player's effects when it is 1: its 35th.
constexpr size_t kFreezeWordOffset = 34 * sizeof(int32_t);
// The engage target's creature states under which it is not marked.
constexpr int32_t kUnmarkedStates[] = {24, 25, 27};
// Compared with the start of the weapon creature's name, so longer names beginning with this word
// match too.
const char* const kPolearmPrefix = "polearm";

// A new effect of the named type; null for an empty name, an unknown type or a type that makes none.
vyk::RefCountPtr<vyk::ParticleEffect> MakeEffect(const char* name)
{
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (!name || !*name || !effects)
        return {};
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromText(name));
    // The pointer holds a reference to the new effect, so the effect lives as long as the member
    // or list it is stored in.
    return vyk::RefCountPtr<vyk::ParticleEffect>(type ? type->CreateEffect() : nullptr);
}

} // namespace

GameEffectState* MalrekTopLevelBehavior::EffectStateOf(vyk::ParticleEffect* effect)
{
    // Gives null for a null effect as well as for one of another class, so callers can pass an
    // empty slot without a test of their own.
    auto* game = dynamic_cast<GameParticleEffect*>(effect);
    return game ? game->state : nullptr;
}

bool MalrekTopLevelBehavior::EffectsFrozen()
{
    // The debug switch is tested first and freezes the effects even on a level without settings.
    if (DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::IgnoreWaterForMalrek))
        return true;
    const vyk::LevelSettings* settings = vyk::GetLevelSettings();
    if (!settings)
        return false;
    int32_t freeze = 0;
    // Copied bytewise, as the settings are read here as raw memory: the word starts 34 * 4 = 136
    // bytes in. Any change to the layout before it moves the word and makes this read something
    // else.
    std::memcpy(&freeze, reinterpret_cast<const uint8_t*>(settings) + kFreezeWordOffset, sizeof freeze);
    return freeze == 1;
}

void MalrekTopLevelBehavior::CreateLoopingEffects()
{
    const MalrekEnvironment& environment = m_state.environment;
    const MalrekEnvironmentTune& tune = environment.Tune();
    m_fireEffects.Clear();
    m_fireBones.Clear();
    for (int32_t i = 0; i < MalrekEnvironmentTune::kFireCount; ++i) {
        vyk::RefCountPtr<vyk::ParticleEffect> effect = MakeEffect(environment.Name(tune.fireEffects[i]));
        // An effect that could not be made is left out together with its bone.
        // UpdateFireTransforms pairs the two lists by index, so they must stay equally long and in
        // the same order.
        if (!effect)
            continue;
        m_fireEffects.Add(effect);
        m_fireBones.Add(tune.fireBones[i]);
    }
    for (int32_t i = 0; i < MalrekEnvironmentTune::kWaterSurfaceCount; ++i) {
        // Unlike the fire list, this array keeps its empty places, because the index tells which
        // kind of effect a slot holds.
        m_waterSurface[i] = MakeEffect(environment.Name(tune.waterSurfaceEffects[i]));
        float* base = m_state.waterSurfaceBase[i];
        // Zeroed before the effect is examined, so a slot without a game effect does not keep the
        // values of an earlier environment.
        base[0] = base[1] = 0.0f;
        const GameEffectState* game = EffectStateOf(m_waterSurface[i].Get());
        if (!game)
            continue;
        // The speed effects keep their interval range, the bone effects their count.
        if (i % 2 == 0) {
            // Slots 0, 2 and so on store a range in both floats; slots 1, 3 and so on store a
            // count in the first and leave the second at 0.
            base[0] = game->intervalMin;
            base[1] = game->intervalMax;
        } else {
            base[0] = float(game->intervalCount);
        }
    }
    // No bone or slot number goes with these effects, so missing ones can simply be skipped.
    m_waterEffects.Clear();
    for (int32_t i = 0; i < MalrekEnvironmentTune::kWaterCount; ++i)
        if (vyk::RefCountPtr<vyk::ParticleEffect> effect = MakeEffect(environment.Name(tune.waterEffects[i])))
            m_waterEffects.Add(effect);
}

void MalrekTopLevelBehavior::CreateEngageMarker()
{
    // The old marker is stopped before its reference is replaced, so creating a marker again does
    // not leave the former one running through this member.
    if (m_engageMarker)
        m_engageMarker->Stop();
    m_engageMarker = MakeEffect(m_state.environment.Name(m_state.environment.Tune().markerEffect));
    if (m_engageMarker) {
        if (GameEffectState* game = EffectStateOf(m_engageMarker.Get()))
            game->trackOffset = {0.0f, 0.0f, kMarkerHeight};
        m_engageMarker->Start();
        // The marker is started once and kept silent. UpdateEngageMarker afterwards only switches
        // its emission and does not start it again.
        m_engageMarker->SetEmitting(false);
    }
    // The new marker is on nobody yet; a leftover creature or bone would make UpdateEngageMarker
    // believe the target is already marked.
    m_markedCreature.Set(nullptr);
    m_markedBone = -1;
}

void MalrekTopLevelBehavior::StartBurning()
{
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : m_fireEffects) {
        // StopBurning ends only the emission, so an effect may still be playing when the player
        // catches fire again. It is then not restarted, just made to emit.
        if (!effect->IsPlaying())
            effect->Start();
        effect->SetEmitting(true);
    }
    m_state.burning = true;
    // The rate is set with the flag and zeroed with it in StopBurning, so the two must be changed
    // together.
    m_state.burnDamageRate = m_state.environment.Tune().burnRate;
}

void MalrekTopLevelBehavior::StopBurning()
{
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : m_fireEffects)
        effect->SetEmitting(false);
    m_state.burning = false;
    m_state.burnDamageRate = 0.0f;
}

void MalrekTopLevelBehavior::UpdateFireTransforms()
{
    Creature* player = Player();
    if (!player || EffectsFrozen() || !m_state.burning)
        return;
    // Effect i goes to bone i of the parallel list. Only the bone's position is used; the effect
    // keeps an upright, unturned frame.
    for (int32_t i = 0; i < m_fireEffects.Count(); ++i) {
        vyk::Matrix at;
        at.SetIdentity();
        at.SetTranslation(player->GetBonePosition(int16_t(m_fireBones[i]), false));
        m_fireEffects[i]->SetTransform(at);
    }
}

bool MalrekTopLevelBehavior::HoldsPolearm() const
{
    Creature* weapon = m_state.weapon.Get();
    if (!weapon)
        return false;
    GetWeaponStateMsg ask;
    // Three things are needed: the weapon answers the message, reports state 0, and has the prefix
    // in its name. A weapon that does not answer counts as no polearm.
    return weapon->HandleMsg(ask) && ask.state == 0 &&
           std::strncmp(weapon->Name().CText(), kPolearmPrefix, std::strlen(kPolearmPrefix)) == 0;
}

void MalrekTopLevelBehavior::UpdateEffectCreatures(float)
{
    // The fury slot is tested on behalf of the whole set, since the other slots are used below
    // without a test; they have to be filled together. Frozen effects also hold back the marker
    // and the removal of the spawned creature.
    if (EffectsFrozen() || !m_effectSlots[kFurySlot])
        return;
    for (const std::unique_ptr<EffectCreatureSlot>& slot : m_effectSlots)
        slot->Poll();
    const MalrekEnvironment& environment = m_state.environment;
    const MalrekEnvironmentTune& tune = environment.Tune();
    Creature* weapon = m_state.weapon.Get();
    const bool polearm = HoldsPolearm();
    const bool combat = m_state.IsInCombatMode();

    const DarkGift* gift = m_state.GetSelectedGift();
    // The debug switch replaces only the charge minimum. Combat, the selected fury gift not being
    // in use, and the absence of a polearm are still required.
    const bool furyReady = combat && gift && gift->GetKind() == kDarkGiftFury && !gift->IsInUse() &&
                           (m_state.GetChargePoints() >= tune.furyMinimum ||
                            DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::DarkGiftsAlwaysAvailable)) &&
                           !polearm;
    EffectCreatureSlot& fury = *m_effectSlots[kFurySlot];
    if (fury.IsActive() && !fury.IsStopping() && !((!weapon && m_furyFromWeapon) || furyReady))
        fury.Stop();
    // A slot that is stopping but still active is not started again here; that waits for a later
    // call which finds it inactive.
    if (!fury.IsActive() && furyReady) {
        vyk::String name = vyk::String::FromText(environment.Name(tune.furyEffect));
        m_furyFromWeapon = false;
        // A weapon brings its own effect name, while the sound is the environment's in both cases.
        // The flag remembers which source was used.
        if (weapon) {
            WeaponInfoMsg info;
            weapon->HandleMsg(info);
            name = info.furyEffect;
            m_furyFromWeapon = true;
        }
        fury.Start(name, vyk::String::FromText(environment.Name(tune.furySound)), kFuryBone);
    }

    EffectCreatureSlot& glow = *m_effectSlots[kGlowSlot];
    const uint32_t glowBits = MalrekState::WeaponEmpowered | MalrekState::WeaponHeld;
    // Fury takes precedence: as soon as its slot is active the glow no longer qualifies and is
    // stopped below. This is why the fury slot is settled first.
    const bool glowing = (m_state.flags & glowBits) == glowBits && !polearm && combat && !fury.IsActive();
    if (!glowing) {
        if (glow.IsActive() && !glow.IsStopping())
            glow.Stop();
    } else if (!fury.Effect() && !glow.Effect()) {
        // Reached only when neither slot holds an effect, so the glow waits until the fury effect
        // has gone and does not lie over its end.
        glow.Start(vyk::String::FromText(environment.Name(tune.glowEffect)),
                   vyk::String::FromText(environment.Name(tune.glowSound)), tune.glowBone);
    }

    EffectCreatureSlot& wading = *m_effectSlots[kWadingSlot];
    // A damage rate other than zero is what counts as wading here; when it returns to zero the
    // effect is stopped once.
    if (m_state.waterDamageRate != 0.0f) {
        if (!wading.Effect())
            wading.Start(vyk::String::FromText(environment.Name(tune.wadingEffect)),
                         vyk::String::FromText(environment.Name(tune.wadingSound)), tune.wadingBone);
    } else if (wading.IsActive() && !wading.IsStopping()) {
        wading.Stop();
    }

    UpdateEngageMarker(combat);

    // The spawned creature goes once its script has run to its end.
    const vyk::ScriptObject* script = spawnedCreature ? spawnedCreature->Script() : nullptr;
    if (script && !script->Thread()) {
        // Deletion is only scheduled, and the pointer is dropped straight afterwards so that the
        // next call does not schedule the same creature again.
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(spawnedCreature);
        spawnedCreature = nullptr;
    }
}

void MalrekTopLevelBehavior::FinishScriptedEffect()
{
    // Only the script is stopped. The creature itself is removed by UpdateEffectCreatures, which
    // waits until the script has no thread.
    if (vyk::ScriptObject* script = spawnedCreature ? spawnedCreature->Script() : nullptr)
        script->StopObject();
}

void MalrekTopLevelBehavior::UpdateEngageMarker(bool combat)
{
    Creature* target = m_state.engageTarget.Get();
    // No target counts as unmarked; with one, its answer to the state message decides.
    bool unmarked = true;
    if (target) {
        CreatureStateMsg ask;
        target->HandleMsg(ask);
        unmarked = std::find(std::begin(kUnmarkedStates), std::end(kUnmarkedStates), ask.state) !=
                   std::end(kUnmarkedStates);
    }
    Creature* marked = m_markedCreature.Get();
    // Marking and unmarking take separate calls. When the target changes from A to B, one call
    // silences the marker and forgets A, and the next one finds nothing marked and attaches it to
    // B. The same happens when only the target bone changes.
    if (!marked) {
        if (!m_engageMarker || !combat || !target || unmarked)
            return;
        if (GameEffectState* game = EffectStateOf(m_engageMarker.Get())) {
            // The effect is told whom and which bone to follow before it emits, so nothing is
            // emitted at the former place.
            game->trackHandle = target->GetHandle();
            game->trackBone = m_state.engageTargetBone;
        }
        m_engageMarker->SetEmitting(true);
        m_markedCreature.Set(target);
        m_markedBone = m_state.engageTargetBone;
        return;
    }
    if (combat && target == marked && !unmarked && m_markedBone == m_state.engageTargetBone)
        return;
    if (m_engageMarker)
        m_engageMarker->SetEmitting(false);
    m_markedCreature.Set(nullptr);
    m_markedBone = -1;
}

void MalrekTopLevelBehavior::ApplyEnvironment(const void* image, int32_t size, const char* className)
{
    // Replaced first, because the tune read on the next line belongs to the new environment.
    m_state.environment = MalrekEnvironment(image, size, className);
    const MalrekEnvironmentTune& tune = m_state.environment.Tune();
    m_state.ladderTest.Reset();
    m_state.ladderTest.SetFromTune(tune.ladderTest);
    // Kept as a cosine so that ProbeAhead can compare it with a dot product without any
    // trigonometry per probe.
    m_state.wallCosine = std::cos(tune.wallAngle * kDegreesToRadians);
}

void MalrekTopLevelBehavior::CreateShadow()
{
    Creature* player = Player();
    if (!player)
        return;
    const MalrekEnvironmentTune& tune = m_state.environment.Tune();
    vyk::CreatureShadowDesc desc;
    desc.kind = tune.shadowKind;
    vyk::ModelShadowParams& params = desc.params;
    params.modelName = m_state.environment.Name(tune.shadowModel);
    params.maxDistance = tune.shadowMaxDistance;
    params.fadeStart = tune.shadowFadeStart;
    params.scaleHeight = tune.shadowScaleHeight;
    params.alphaHeight = tune.shadowAlphaHeight;
    params.maxSlopeDegrees = tune.shadowMaxSlope;
    params.sizeXBase = tune.shadowSizeXBase;
    params.sizeXFactor = tune.shadowSizeXFactor;
    params.sizeYBase = tune.shadowSizeYBase;
    params.sizeYFactor = tune.shadowSizeYFactor;
    params.alphaTolerance = tune.shadowAlphaTolerance;
    params.scaleTolerance = tune.shadowScaleTolerance;
    // The shadow's angles are handed over in degrees, unlike the wall angle above, which is
    // converted.
    params.headingToleranceDegrees = tune.shadowHeadingTolerance;
    params.anchorBone = tune.shadowAnchorBone;
    CreateCreatureShadow(player, desc);
}

} // namespace malrek
