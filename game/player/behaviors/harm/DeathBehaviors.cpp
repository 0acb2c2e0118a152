/*
 * Plays the player's dying and return. DeathBehavior animates, drains the health, fades the body,
 * with dust if asked, cuts the screen to black and passes to LimboBehavior, which asks for the
 * saved game and idles. WaterDeathBehavior drowns the player and asks for the restore itself.
 * ResurrectBehavior answers the restore message, puts the player back from the saved game, then
 * reveals and tints it until its dust is over. Each suspends the combat tests in Init and lifts
 * that in its destructor, and the stages within a behavior run off elapsed time guarded by
 * one-shot flags.
 */
#include "game/player/behaviors/harm/DeathBehaviors.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>

namespace malrek {

namespace {

// The fourth component is the opacity. kBlack and kClear are for the screen, kVisible and
// kTransparent for creatures, and the two of each pair differ only in that component.
const vyk::Vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const vyk::Vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};
const vyk::Vec4 kVisible{1.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kTransparent{1.0f, 1.0f, 1.0f, 0.0f};
// The sound groups a rebirth leaves playing.
const char* const kRebirthSoundGroups[] = {"sfx/enviro/interactable", "vo/generalspeech", "vo/ambient"};

bool DustDisabled()
{
    return DebugFlags::IsSet(kDebugFeature, FeatureDebugFlag::DontUseDeathDustEffect);
}

// The saved game takes the player as it is now.
void UpdateSavedGame(MalrekState* state)
{
    SavedGameManager* saves = SavedGameManager::Instance();
    if (saves && state->topLevel)
        saves->UpdateGame(state->topLevel->SavedGameRecord());
}

void ClearHudWord()
{
    if (GameUI* ui = GetGameUI())
        ui->ClearHudWord();
}

// Drains the player's health by the amount, never below the floor.
void DrainHealth(MalrekHealth* health, float amount, float floor)
{
    if (!health || !(health->Health() > floor))
        return;
    // With health 5, amount 10 and floor 1 the damage is 4, which stops at the floor.
    health->TakeDamage(std::min(amount, health->Health() - floor));
}

// The health over the time, as a rate; a time not above 0 counts as kMinDrainTime.
float DrainRate(const MalrekHealth* health, float time)
{
    // Health 80 over 4 seconds drains 20 a second; without a health object the rate is 0.
    return (health ? health->Health() : 0.0f) / (time > 0.0f ? time : DeathBehavior::kMinDrainTime);
}

} // namespace

void SetHudInput(bool enabled)
{
    GameUI* ui = GetGameUI();
    if (HUDHooks* hud = ui ? ui->GetHUD() : nullptr)
        hud->SetSelectorEnabled(enabled);
}

void SetCombatChecksSuspended(MalrekState* state, bool suspended)
{
    if (state && state->topLevel)
        state->topLevel->SetCombatTestSuspended(suspended);
}

// Both arrays must hold at least keys entries: duration i belongs to colour i. The cut goes out as
// a broadcast, unlike SendFade, which addresses one creature.
void SendScreenCut(const float* durations, const vyk::Vec4* colours, int32_t keys)
{
    vyk::StartScreenCutMsg cut;
    for (int32_t i = 0; i < keys; ++i) {
        cut.durations.Add(durations[i]);
        cut.colours.Add(colours[i]);
    }
    cut.flag = 0;
    vyk::BroadcastMsgToCreatures(cut, nullptr);
}

void SendFade(Creature* creature, float duration, const vyk::Vec4& colour)
{
    if (!creature)
        return;
    vyk::StartFadeMsg fade;
    fade.durations.Add(duration);
    fade.colours.Add(colour);
    creature->HandleMsg(fade);
}

// Undoes the fade to transparent with a fade of no duration, so whatever follows finds a visible
// player even when death is cut short.
DeathBehavior::~DeathBehavior()
{
    duster.reset();
    SendFade(GetPlayer(), 0.0f, kVisible);
    SetCombatChecksSuspended(m_state, false);
}

void DeathBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Data shorter than a DeathInitData is not read; the kind then falls back to
    // kWeaponLayerDeathState and no dust is asked for.
    const auto* record = PlayerInitDataSize(initData) >= sizeof(DeathInitData)
                             ? static_cast<const DeathInitData*>(initData)
                             : nullptr;
    const int32_t kind = record ? record->kind : kWeaponLayerDeathState;
    animating = kind >= 0 && kind <= kLastDeathAnim;
    if (animating)
        RequestAnimState(kind);
    deathTime = 0.0f;
    // Without a death animation the drain starts at once.
    timing = !animating;
    stateAnswer = kDyingState;
    typeAnswer = 0;
    turnToDust = record ? record->turnToDust : 0;
    droppedWeapon.Set(nullptr);
    AnnounceEvent(kDeathEvent);
    dustStarted = 0;
    const MalrekTuning& tune = *m_state->Tune();
    // Stays null when no dust is wanted, which HandleProcess reads as dust that is already over.
    if (turnToDust && !DustDisabled())
        duster = std::make_unique<DeathDuster>(tune.deathDustEffect);
    soundPlayed = fadeStarted = screenCutStarted = bodyGone = 0;
    // Counts down only after the screen cut has started, so a cut of 2 seconds is given 2 plus
    // kLimboMargin before limbo.
    limboTimer = tune.deathScreenCutTime + kLimboMargin;
    // Taken from the health at the moment of death, so the drain runs out as deathTime reaches
    // deathDustTime.
    drainRate = DrainRate(m_state->GetHealth(), tune.deathDustTime);
    m_state->LeaveStealth(nullptr, false);
    m_state->StopAura();
    // The destructor leaves this lock set; ResurrectBehavior::EndTint clears it.
    m_state->flags |= MalrekState::ActionLock;
    m_state->StopLook();
    // Saved before HandleProcess drains the health to nothing and drops the weapon.
    UpdateSavedGame(m_state);
    SetCombatChecksSuspended(m_state, true);
    SetHudInput(false);
}

vyk::BehaviorCreator DeathBehavior::Kind()
{
    return CreateDeathBehavior;
}

void DeathBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    // A copy, because msg.dt is zeroed below when nothing animates while limboTimer still has to
    // run.
    const float dt = msg.dt;
    vyk::AnimationInst* animation = player->GetAnimationInst();
    if (animation) {
        const char* weaponLayer = animation->GetStateName(MalrekState::kWeaponLayer);
        if (weaponLayer && *weaponLayer)
            animation->RequestState(kWeaponLayerDeathState, nullptr, MalrekState::kWeaponLayer);
    }
    if (timing) {
        deathTime += dt;
        DrainHealth(m_state->GetHealth(), dt * drainRate, 0.0f);
    }
    if (!animating) {
        msg.dt = 0.0f;
    } else {
        // The end of the animation starts the clock. The drain above has already been passed, so
        // deathTime first grows on the next frame.
        const int32_t flags = AnimateStep(msg);
        if (flags & kAnimStateFinished) {
            animating = 0;
            timing = 1;
        }
    }
    const bool pastDust = deathTime > tune.deathDustTime;
    // Runs once, with or without a duster: health goes to nothing, the answers turn from dying to
    // dead and the weapon is let go.
    if (pastDust && !dustStarted) {
        dustStarted = 1;
        // The drain's rounding never leaves a sliver of health behind.
        if (MalrekHealth* health = m_state->GetHealth())
            health->Kill();
        // A duster that fails to start is dropped and so counts as over.
        if (duster && !duster->Start(player))
            duster.reset();
        stateAnswer = kDeadState;
        typeAnswer = kDeadType;
        // Remembered before DropWeapon so that the weapon can still be found and deleted at the
        // end, whatever becomes of the state's own handle.
        droppedWeapon.Set(m_state->weapon.Get());
        if (droppedWeapon.Get())
            m_state->DropWeapon();
    }
    if (deathTime > tune.deathSoundTime && !soundPlayed) {
        soundPlayed = 1;
        if (!tune.deathSound.IsEmpty())
            PlaySoundAtCreature(tune.deathSound.CText());
    }
    if (pastDust && !fadeStarted) {
        fadeStarted = 1;
        // A fade end of 5 and a dust time of 3 give a fade of 2 seconds; an end before the dust
        // gives kMinFadeTime.
        SendFade(player, std::max(kMinFadeTime, tune.deathFadeEndTime - tune.deathDustTime), kTransparent);
    }
    // Waits for both the fade itself and its planned end, since the fade may be lengthened to
    // kMinFadeTime.
    if (dustStarted && !bodyGone && !player->IsFading() && deathTime > tune.deathFadeEndTime) {
        bodyGone = 1;
        m_state->RemoveAccessory(kDroppedAccessory);
        RequestAnimState(0);
        animating = 1;
    }
    // Without dust to watch, the cut follows the death animation at once.
    const bool dustOver = !duster || DustDisabled() || (dustStarted && !duster->IsPlaying());
    // While timing is off the death animation is still playing, so even a death without dust waits
    // for it. The duster goes only after the cut has been sent.
    if (timing && dustOver) {
        if (!screenCutStarted)
            CutToBlack();
        duster.reset();
    }
    if (!screenCutStarted)
        return;
    limboTimer -= dt;
    if (limboTimer > 0.0f)
        return;
    // The handle is weak, so a weapon already gone is skipped. Standing in a region is only
    // logged; the deletion is asked for either way.
    if (Creature* weapon = droppedWeapon.Get()) {
        if (RegionDBase* region = weapon->CurrentRegion())
            DebugPrint("Malrek's weapon '%s' should not be in a region when Malrek dies.  It is in '%s'\n",
                       weapon->Name().CText(), region->Name().CText());
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(weapon);
        droppedWeapon.Set(nullptr);
    }
    ChangeBehaviorNow(CreateLimboBehavior, nullptr);
}

void DeathBehavior::CutToBlack()
{
    screenCutStarted = 1;
    const float time = m_state->Tune()->deathScreenCutTime;
    SendScreenCut(&time, &kBlack, 1);
    ClearHudWord();
}

// Answered without taking damage, so a hit cannot hasten the drain.
bool DeathBehavior::HandleGetHit(GetHitMsg&)
{
    return true;
}

bool DeathBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = stateAnswer;
    return true;
}

bool DeathBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = typeAnswer;
    return true;
}

bool DeathBehavior::HandleReaction(ReactionMsg& msg)
{
    msg.accepted = false;
    return true;
}

bool DeathBehavior::HandleCinematicStarting(CinematicStartingMsg& msg)
{
    DebugPrint("cinematic '%s' is starting while Malrek is dying.  nothing good will come of this.\n",
               msg.cinematic ? msg.cinematic->Name().CText() : "");
    return false;
}

vyk::Behavior* CreateDeathBehavior()
{
    return new (vyk::AllocKind::Behaviors) DeathBehavior;
}

// Ends a rebirth that was cut short: EndTint also frees the action lock, and it needs m_state,
// hence the test. A rebirth of no duration skips the step that shows the player, so the fade here
// makes up for it.
ResurrectBehavior::~ResurrectBehavior()
{
    if (m_state && !rebirthDone)
        EndTint();
    if (!visibleRestored)
        SendFade(GetPlayer(), 0.0f, kVisible);
    duster.reset();
    SetCombatChecksSuspended(m_state, false);
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        for (const char* group : kRebirthSoundGroups)
            sounds->SetGroupPaused(false, vyk::Symbol::FromText(group));
}

void ResurrectBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    rebirthDone = soundPlayed = visibleRestored = dusterMade = 0;
    rebirthTime = 0.0f;
    readyAfter = 1;
    typeAnswer = kRebornType;
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(0);
    const MalrekTuning& tune = *m_state->Tune();
    tint = vyk::Vec4{tune.rebirthTint[0], tune.rebirthTint[1], tune.rebirthTint[2], 1.0f};
    m_state->flags |= MalrekState::ActionLock;
    SetCombatChecksSuspended(m_state, true);
    SetHudInput(true);
}

vyk::BehaviorCreator ResurrectBehavior::Kind()
{
    return CreateResurrectBehavior;
}

void ResurrectBehavior::TakeSavedGame(const SavedGameData& game)
{
    m_state->checkpointReached = true;
    m_state->lastCheckpoint = game.checkpoint;
    CopyMatrixByKind(game.respawnTransform, m_state->checkpointTransform);
    // Put there at once, as a teleport: a solid body moved by its transform would be swept from where it
    // stood and stop against whatever lay between.
    if (Creature* player = GetPlayer()) {
        vyk::Vec3 scale;
        vyk::Vec3 rotation;
        vyk::Vec3 position;
        vyk::DecomposeTransform(game.respawnTransform, &scale, &rotation, &position);
        player->SetPosRot(position, rotation);
        m_state->Teleported();
    }
    // Speed from before the death must not carry on at the checkpoint.
    if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
        root->motion.velocity = vyk::Vec3();
    if (MalrekLore* lore = m_state->GetLore())
        lore->SetLevel(game.loreLevel, game.loreAmount);
    // A value of -1 leaves the present gift selected. A saved gift that is unknown or not
    // available becomes gift 0.
    if (game.darkGift != -1) {
        const DarkGift* saved = m_state->GetGift(game.darkGift);
        m_state->SelectDarkGift(saved && saved->IsAvailable() ? game.darkGift : 0);
    }
    m_state->playTime = game.playTime;
    // A weapon already in hand is kept, so the restore does not make a second one.
    if (!game.weaponName.IsEmpty() && game.weaponValue >= 0 && !m_state->weapon.Get())
        m_state->RebirthWeapon(game.weaponName, game.weaponValue);
    if (game.accessoryBone >= 0)
        m_state->AttachAccessory(MalrekState::kAccessoryKind, game.accessoryBone);
}

bool ResurrectBehavior::HandleRestoreGame(RestoreGameMsg& msg)
{
    if (!m_state)
        return true;
    if (msg.game)
        TakeSavedGame(*msg.game);
    vyk::Array<Creature*> accessories(vyk::AllocKind::Player);
    // Gathered after TakeSavedGame, so that a weapon or accessory it brought back is in the list.
    // The list is kept for HandleProcess and TintFaded and holds weak handles, as its creatures
    // may go meanwhile.
    m_state->GetAccessories(accessories);
    faded.Clear();
    for (Creature* accessory : accessories)
        faded.Add(WeakCreature(accessory));
    if (Creature* weapon = m_state->weapon.Get())
        faded.Add(WeakCreature(weapon));
    faded.Add(WeakCreature(GetPlayer()));
    for (const WeakCreature& one : faded) {
        if (Creature* creature = one.Get()) {
            // Unhidden but fully transparent: HandleProcess later needs just a fade to show them.
            vyk::HideMsg show(false);
            creature->HandleMsg(show);
            SendFade(creature, 0.0f, kTransparent);
        }
    }
    const float times[] = {0.0f, m_state->Tune()->rebirthScreenFadeTime};
    const vyk::Vec4 colours[] = {kBlack, kClear};
    SendScreenCut(times, colours, 2);
    return true;
}

void ResurrectBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    // The clock takes the whole frame, while whoever runs next gets what the animation left: 0.03
    // with 0.02 consumed leaves 0.01.
    const float dt = msg.dt;
    msg.dt -= consumed;
    if (!dusterMade) {
        dusterMade = 1;
        if (vyk::AnimationInst* animation = player->GetAnimationInst())
            if (int16_t* detail = animation->GetDetailFlagsAddress())
                *detail = 0;
        if (!DustDisabled()) {
            duster = std::make_unique<RebirthDuster>(tune.rebirthEffect, tune.rebirthSpread, tune.rebirthSpeedMin,
                                                     tune.rebirthSpeedMax);
            if (!duster->Start(player))
                duster.reset();
        }
    }
    rebirthTime += dt;
    // A rebirth of no duration is over as soon as it starts: no tint to fade.
    const bool timeless = !(tune.rebirthDuration > 0.0f);
    if (rebirthTime > tune.rebirthTintStart && !timeless) {
        if (!visibleRestored) {
            visibleRestored = 1;
            for (const WeakCreature& one : faded)
                SendFade(one.Get(), 0.0f, kVisible);
        }
        // With a tint start of 1 and a duration of 4 the amount is 0.75 at time 2 and 0 at time 5.
        TintFaded(1.0f - (rebirthTime - tune.rebirthTintStart) / tune.rebirthDuration);
    }
    if (rebirthTime > tune.rebirthSoundTime && !soundPlayed) {
        soundPlayed = 1;
        if (!tune.rebirthSound.IsEmpty())
            PlaySoundAtCreature(tune.rebirthSound.CText());
    }
    // timeless is tested first, which keeps the division from a duration of 0.
    if (timeless || rebirthTime / tune.rebirthDuration > kDusterEnd)
        duster.reset();
    // The dust decides the end: with no duster, because it is disabled, failed or was just
    // dropped, the rebirth finishes in this frame.
    if (duster && duster->IsPlaying())
        return;
    EndTint();
    rebirthDone = 1;
    if (readyAfter)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

void ResurrectBehavior::TintFaded(float amount)
{
    for (const WeakCreature& one : faded)
        if (Creature* creature = one.Get())
            creature->SetFadeColor(tint, amount);
}

// Needs m_state. Amount 0 takes the tint off, and only the lock's bit is cleared from the flags.
void ResurrectBehavior::EndTint()
{
    TintFaded(0.0f);
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
}

bool ResurrectBehavior::HandleDetectorResults(vyk::DetectorResultsMsg&)
{
    return true;
}

bool ResurrectBehavior::HandleGetHit(GetHitMsg&)
{
    return true;
}

bool ResurrectBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = typeAnswer;
    return true;
}

bool ResurrectBehavior::HandleReaction(ReactionMsg& msg)
{
    msg.accepted = false;
    return true;
}

bool ResurrectBehavior::HandleCinematicStarting(CinematicStartingMsg&)
{
    // Cleared first, so a later frame of this behavior cannot ask for b_ready over the cinematic.
    readyAfter = 0;
    ChangeBehaviorNow(GetBehaviorCreator("b_incinematic"), nullptr);
    return true;
}

vyk::Behavior* CreateResurrectBehavior()
{
    return new (vyk::AllocKind::Behaviors) ResurrectBehavior;
}

// Stops the rumble Init starts, on each way out of the drowning.
WaterDeathBehavior::~WaterDeathBehavior()
{
    RumbleManager::StopEffect(vyk::String::FromText(kRumble));
    SetCombatChecksSuspended(m_state, false);
}

void WaterDeathBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    drownTime = 0.0f;
    screenCutStarted = restored = 0;
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(kDrownAnim);
    RumbleManager::PlayEffect(vyk::String::FromText(kRumble));
    drainRate = DrainRate(m_state->GetHealth(), m_state->Tune()->drownTime);
    m_state->flags |= MalrekState::ActionLock;
    SetCombatChecksSuspended(m_state, true);
    UpdateSavedGame(m_state);
}

vyk::BehaviorCreator WaterDeathBehavior::Kind()
{
    return CreateWaterDeathBehavior;
}

void WaterDeathBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    const MalrekTuning& tune = *m_state->Tune();
    const float dt = msg.dt;
    drownTime += dt;
    // The floor keeps the last of the health until the restore step below, where Kill takes it.
    DrainHealth(m_state->GetHealth(), dt * drainRate, kDrainFloor);
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    msg.dt -= consumed;
    if (drownTime >= tune.drownTime && !screenCutStarted) {
        screenCutStarted = 1;
        SendScreenCut(&tune.drownCutTime, &kBlack, 1);
        ClearHudWord();
        RequestAnimState(kDrownedAnim);
    }
    // With a drownTime of 6 and a drownCutTime of 2 the screen is cut at 6 and the restore asked
    // for at 8, once the cut has had its time.
    if (drownTime >= tune.drownTime + tune.drownCutTime && !restored) {
        restored = 1;
        m_state->RemoveAccessory(DeathBehavior::kDroppedAccessory);
        // Comes before RestoreGame, so the kill cannot fall on restored health.
        if (MalrekHealth* health = m_state->GetHealth())
            health->Kill();
        RestoreGame();
    }
    // The drowning spends the frame: nothing follows it but the restore.
    msg.dt = 0.0f;
}

bool WaterDeathBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kDrowningState;
    return true;
}

vyk::Behavior* CreateWaterDeathBehavior()
{
    return new (vyk::AllocKind::Behaviors) WaterDeathBehavior;
}

} // namespace malrek

LimboBehavior::~LimboBehavior()
{
    if (m_state && m_state->topLevel)
        m_state->topLevel->SetCombatTestSuspended(false);
}

void LimboBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state)
        return;
    if (GameUI* ui = GetGameUI())
        ui->SetEnemy(nullptr);
    // Asked for once, on entry; HandleProcess then does nothing but wait.
    RestoreGame();
    if (m_state->topLevel)
        m_state->topLevel->SetCombatTestSuspended(true);
}

vyk::BehaviorCreator LimboBehavior::Kind()
{
    return CreateLimboBehavior;
}

void LimboBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    // Uses up the whole frame. The class has no way out of its own and stays until something else
    // changes the behavior.
    msg.dt = 0.0f;
}

vyk::Behavior* CreateLimboBehavior()
{
    return new (vyk::AllocKind::Behaviors) LimboBehavior;
}
