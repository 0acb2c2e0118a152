/*
 * Runs the charm gift as three player behaviours that hand over by name: the cast leads to
 * b_charm, which leads to b_postcharm and then b_ready. They share the player state, where
 * selectedCreature names the target from the cast onwards and charmBand and charmHaze carry the
 * distance display. CharmBehavior settles in Init whether the charm takes hold, then checks range
 * and region each frame. The ways of cutting a charm short meet in HandleEndCharm, which releases
 * the creature before changing behaviour, while the destructor undoes what is still in place.
 */
#include "game/player/behaviors/gifts/CharmBehaviors.h"

#include "game/ai/states/GetSuckedBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/planning/path/PlanPath.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/behaviors/select/SelectCreatureBehavior.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace malrek {

namespace {

// The planner's option that plans the debug path with every refinement.
constexpr uint32_t kDebugPathFlags = 2;

} // namespace

void ShowGiftNote(const char* format, ...)
{
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::DontShowMonsterPrints))
        return;
    char text[vyk::DebugMessages::kTextSize];
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut to kTextSize - 1 characters and stays terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Passed through "%s" because the finished text may hold a percent sign, for instance from a
    // creature's name, which must not be read as a format again.
    vyk::DebugMessages::Add("%s", text);
}

CharmSelectFinishBehavior::~CharmSelectFinishBehavior()
{
    SuspendCombatTest(m_state, false);
}

void CharmSelectFinishBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    if (m_state->selectedCreature.Get()) {
        RequestAnimState(kCastAnim);
    } else {
        ShowGiftNote("charming thin air");
        ChangeBehaviorNow(GetBehaviorCreator("b_selectcreature"), BuildCharmSelection(m_state));
    }
    SuspendCombatTest(m_state, true);
}

vyk::BehaviorCreator CharmSelectFinishBehavior::Kind()
{
    return &CreateCharmSelectFinishBehavior;
}

void CharmSelectFinishBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // A reaction that ran takes the whole frame, so the cast animation is not stepped as well.
    if (RunReaction(kCastReaction))
        return;
    const int32_t result = AnimateStep(msg);
    if (result & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_charm"), nullptr);
}

bool CharmSelectFinishBehavior::HandleHudSelectionChanged(HudSelectionChangedMsg&)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

CharmBehavior::~CharmBehavior()
{
    // Freed before the player check, so a record still waiting is released even when the player is
    // gone. HandleProcess clears the pointer when it hands the record on, which keeps it from
    // being freed twice.
    FreePlayerInitData(pendingRecord);
    delete debugPath;
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // Set before the teardown below, so that an EndCharmMsg arriving during it can still release
    // the creature but no longer starts another behaviour change.
    ending = true;
    m_state->GetGift(kDarkGiftCharm)->Finish();
    SetHudInput(true);
    PlayerCameraLink* camera = PlayerCameraLink::Get();
    // The camera is moved only if it has left the player; a charm that ended at once skips the
    // runway flight.
    if (camera->FocusCreature() != player) {
        if (endImmediate)
            camera->Follow(player, true);
        else
            camera->FollowWithRunway(player, kCameraRunway);
    }
    m_state->charmBand = 0;
    // Only a creature still selected is released here. HandleEndCharm clears the selection after
    // its own release, so the creature is not told twice.
    if (Creature* charmed = m_state->selectedCreature.Get()) {
        ReactionMsg release;
        release.kind = kCharmReleased;
        release.source = player;
        charmed->HandleMsg(release);
        m_state->selectedCreature.Set(nullptr);
    }
    SuspendCombatTest(m_state, false);
}

// Works through the checks in order and returns at the first that fails. A failure only stores
// pendingCreator, and the first HandleProcess makes the change. HUD input, the range origin and
// the gift's use are touched only after the last check, so a refused charm does not use the gift.
void CharmBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    RequestAnimState(kCharmAnim);
    SuspendCombatTest(m_state, true);
    Creature* charmed = m_state->selectedCreature.Get();
    if (!charmed) {
        Refuse();
        return;
    }
    ShowGiftNote("charming %s", charmed->Name().CText());

    DarkGiftActionMsg action;
    action.player = player;
    action.gift = kDarkGiftCharm;
    // A creature that answers the gift action itself needs no charm: the player goes to b_ready
    // with no record instead of back to aiming.
    if (charmed->HandleMsg(action) && action.answer) {
        ShowGiftNote("I can charm myself, thank you.");
        pendingCreator = GetBehaviorCreator("b_ready");
        return;
    }
    CreatureStateMsg state;
    if (charmed->HandleMsg(state) && state.state == kBusyState) {
        ShowGiftNote("I'm too busy to be charmed.");
        Refuse();
        return;
    }
    ReactionMsg attempt;
    attempt.kind = kCharmAttempt;
    attempt.source = player;
    charmed->HandleMsg(attempt);
    if (!attempt.accepted) {
        ShowGiftNote("I'm too busy to be charmed.");
        Refuse();
        return;
    }
    if (!IsCharmableCreature(charmed)) {
        ShowGiftNote("Your Jedi mind tricks will not work on me.");
        Refuse();
        return;
    }
    SetHudInput(false);
    // Range is measured from this fixed point, not from the player, so the player's own movement
    // cannot break the charm.
    charmOrigin = charmed->Position();
    if (DarkGift* gift = m_state->GetSelectedGift())
        gift->Use();
    ShowGiftNote("What is thy bidding, my Master");
}

void CharmBehavior::Refuse()
{
    pendingCreator = GetBehaviorCreator("b_selectcreature");
    pendingRecord = BuildCharmSelection(m_state);
}

vyk::BehaviorCreator CharmBehavior::Kind()
{
    return &CreateCharmBehavior;
}

void CharmBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (pendingCreator) {
        // The record now belongs to the next behaviour. The member is cleared first because the
        // change may destroy this object, whose destructor frees whatever is still pending.
        void* record = pendingRecord;
        pendingRecord = nullptr;
        ChangeBehaviorNow(pendingCreator, record);
        return;
    }
    if (RunReaction(kCharmReaction)) {
        msg.dt = 0.0f;
        return;
    }
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, true);
    msg.dt -= consumed;
    Creature* charmed = m_state->selectedCreature.Get();
    // The selection is a handle and can empty by itself when the creature goes away. The charm
    // animation is then allowed to finish before recovery starts.
    if (!charmed) {
        if (result & kAnimStateFinished)
            ChangeBehaviorNow(GetBehaviorCreator("b_postcharm"), NewPlayerRecord<PostCharmInitData>(m_state, 0, false));
        return;
    }
    pathTimer -= consumed;
    UpdateRange(charmed);
}

// Ends the charm when the creature is out of bounds, then refreshes band and haze. The region is
// tested only within range, so at most one end is requested per call, and a creature without a
// region skips that test.
void CharmBehavior::UpdateRange(Creature* charmed)
{
    const MalrekTuning& tune = *m_state->Tune();
    const float d = (charmOrigin - charmed->Position()).Length();
    if (d > tune.charmRange) {
        ShowGiftNote("%s: out of charm range", charmed->Name().CText());
        EndCharm();
    } else if (RegionDBase* region = charmed->CurrentRegion();
               region && !region->TouchesSphere(charmed->Position(), kRegionRadius)) {
        EndCharm();
    }
    // A cinematic hides the band, but the range and region tests above still apply.
    if (!notInCinematic) {
        m_state->charmBand = 0;
        return;
    }
    const float near = tune.charmRange * tune.charmNearFraction;
    m_state->charmBand = d <= near ? 1 : 2;
    const float span = tune.charmRange - near;
    // Haze rises from 0 at the near limit to 1 at full range. With a range of 1000 and a near
    // fraction of 0.6, near is 600 and span 400: a distance of 700 gives band 2 and haze 0.25,
    // while 500 gives band 1 and a haze clamped to 0. A span of 0 would divide by zero, so haze
    // then steps straight from 0 to 1.
    m_state->charmHaze = span > 0.0f ? std::clamp((d - near) / span, 0.0f, 1.0f) : (d > near ? 1.0f : 0.0f);
}

// Goes through the player's message handling instead of ending directly, so internal causes and
// outside senders of EndCharmMsg share HandleEndCharm.
void CharmBehavior::EndCharm()
{
    EndCharmMsg end;
    if (Creature* player = GetPlayer())
        player->HandleMsg(end);
}

bool CharmBehavior::HandleEndCharm(EndCharmMsg& msg)
{
    if (!m_state)
        return true;
    if (Creature* charmed = m_state->selectedCreature.Get()) {
        ReactionMsg release;
        release.kind = kCharmReleased;
        release.source = GetPlayer();
        charmed->HandleMsg(release);
        m_state->selectedCreature.Set(nullptr);
    }
    if (!ending) {
        // Stored before the change, because the destructor reads it to choose how the camera
        // returns.
        endImmediate = msg.endImmediate;
        ChangeBehaviorNow(GetBehaviorCreator("b_postcharm"),
                          NewPlayerRecord<PostCharmInitData>(m_state, 0, endImmediate));
    }
    return true;
}

bool CharmBehavior::HandleGetHit(GetHitMsg& msg)
{
    EndCharm();
    return MalrekBehavior::HandleGetHit(msg);
}

bool CharmBehavior::HandleInterestingEvent(InterestingEventMsg& msg)
{
    Creature* charmed = m_state ? m_state->selectedCreature.Get() : nullptr;
    // Events from other creatures are ignored by comparing the source with the selected one.
    if (charmed && msg.source == charmed && (msg.kind == kDyingEvent || msg.kind == kDeadEvent))
        EndCharm();
    return false;
}

bool CharmBehavior::HandleHudSelectionChanged(HudSelectionChangedMsg&)
{
    EndCharm();
    return true;
}

bool CharmBehavior::HandleCinematicStarting(CinematicStartingMsg&)
{
    notInCinematic = false;
    return true;
}

bool CharmBehavior::HandleCinematicFinishing(CinematicFinishingMsg&)
{
    notInCinematic = true;
    return true;
}

bool CharmBehavior::HandleCharmedCanInteract(CharmedCanInteractMsg& msg)
{
    if (m_state)
        m_state->charmedCanInteract = msg.canInteract;
    return true;
}

bool CharmBehavior::HandleDraw(vyk::DrawMsg&)
{
    Creature* player = GetPlayer();
    Creature* charmed = m_state ? m_state->selectedCreature.Get() : nullptr;
    if (!player || !charmed || !DebugFlags::IsSet(kDebugGame, GameDebugFlag::DrawPathFromMalrekToCharmVictim))
        return false;
    // pathTimer starts at 0, so the first draw with the flag on plans at once. HandleProcess
    // counts it down by the animation time consumed, even while the flag is off. A failed plan
    // leaves debugPath null and pathValid false, so nothing is drawn until the longer retry delay
    // has passed.
    if (pathTimer <= 0.0f) {
        delete debugPath;
        debugPath = PlanPath::CreateToPoint(charmed, charmed->Position(), player->Position(), kDebugPathFlags,
                                            nullptr, nullptr);
        pathValid = debugPath != nullptr;
        pathTimer = pathValid ? kPathRefresh : kPathRetry;
    }
    if (pathValid)
        debugPath->DebugDraw({1.0f, 1.0f, 0.0f, 1.0f});
    return false;
}

void PostCharmBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // No release is sent here: CharmBehavior enters recovery only after releasing the creature or
    // finding it gone.
    m_state->selectedCreature.Set(nullptr);
    RequestAnimState(kRecoveryAnim);
    m_state->charmBand = 0;
    // The charm's destructor resets the band but not the haze or the interact flag, so both are
    // cleared here, before the next charm.
    m_state->charmHaze = 0.0f;
    m_state->charmedCanInteract = false;
}

vyk::BehaviorCreator PostCharmBehavior::Kind()
{
    return &CreatePostCharmBehavior;
}

void PostCharmBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (StepAnimationEnded(*this, msg))
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

vyk::Behavior* CreateCharmSelectFinishBehavior()
{
    return new (vyk::AllocKind::Behaviors) CharmSelectFinishBehavior;
}

vyk::Behavior* CreateCharmBehavior()
{
    return new (vyk::AllocKind::Behaviors) CharmBehavior;
}

vyk::Behavior* CreatePostCharmBehavior()
{
    return new (vyk::AllocKind::Behaviors) PostCharmBehavior;
}

} // namespace malrek
