/*
 * Runs a scripted scene as a small state machine on the creature's script states. SetupLighting
 * looks up the state indices and subscribes to the per-frame message, so it has to come before the
 * rest. A handshake of value 1 then starts the scene, and Process carries it from the cinematic
 * state through one of two ended states and the end-of-cinematic state to the do-nothing state,
 * moving on when a state's script thread is gone. Say and PlayAnimation_ enrol creatures as
 * participants, whom End releases. g_runningCinematic is shared by all instances and keeps a
 * second scene from starting.
 */
#include "game/scriptclasses/cinematic/Scinematicscript.h"

#include "game/ai/speech/ControllerBehavior.h"
#include "game/ai/speech/SpeechHandler.h"
#include "game/camera/GameCamera.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/input/Input.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/script/natives/ValueTypes.h"
#include "vykRender/camera/Camera.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace {

// Not owned. Handshake sets it and ReleaseScene clears it; the destructor calls that too for a
// running scene, so a destroyed scene does not go on blocking others.
Creature* g_runningCinematic = nullptr;

} // namespace

vyk::Camera* Scinematicscript::ViewCamera(int32_t view)
{
    const CamViewManager* views = CamViewManager::Instance();
    if (!views || view < 0 || view >= views->Count() || !views->View(view))
        return nullptr;
    return views->View(view)->MainCamera();
}

Scinematicscript::Scinematicscript(vyk::ScriptType* type) : _Scinematicscript(type) {}

Scinematicscript::~Scinematicscript()
{
    // Only a scene that got through Handshake has anything to undo. The volume goes back to 1
    // because the script may have changed it.
    if (!m_running)
        return;
    ReleaseScene();
    BroadcastMask(GetCreatureOf(), 0.0f, 0.0f);
    SpeechHandler::SetConversationVolume(1.0f);
}

Creature* Scinematicscript::RunningCinematic()
{
    return g_runningCinematic;
}

int32_t Scinematicscript::ParticipantCount() const
{
    return m_participants.Count();
}

void Scinematicscript::SetupLighting(bool /*flag*/)
{
    m_cinematicState = scriptbind::StateIndex(*this, "cinematicstate");
    m_doNothingState = scriptbind::StateIndex(*this, "donothingstate");
    m_endOfCinematicState = scriptbind::StateIndex(*this, "endofcinematicstate");
    m_endedWithAbortState = scriptbind::StateIndex(*this, "endedwithabortstate");
    m_endedWithoutAbortState = scriptbind::StateIndex(*this, "endedwithoutabortstate");
    m_cameraMaster.Set(nullptr);
    m_closingFadeStarted = false;
    m_restoreControls = false;
    m_running = false;
    m_branchAllowed = false;
    m_fadeDuration = 1.0f;
    Creature* creature = GetCreatureOf();
    if (!creature)
        return;
    // Always simulated, and the script natives cannot take that away: the scene must move on whether
    // or not its creature is seen.
    creature->SetFlags(Creature::kUpdateRateAlways | Creature::kUpdateRateOption);
    // This subscription brings the ProcessMsg that drives Process; without it a started scene
    // would not move on.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
}

bool Scinematicscript::HandleMsg(vyk::Msg& msg)
{
    bool handled = true;
    if (auto* process = dynamic_cast<vyk::ProcessMsg*>(&msg)) {
        Process(process->dt);
    } else if (auto* handshake = dynamic_cast<ConversationHandshakeMsg*>(&msg)) {
        Handshake(*handshake);
    } else if (dynamic_cast<vyk::DrawMsg*>(&msg)) {
        handled = !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DebugConversationStuff);
    } else if (dynamic_cast<CinematicFinishingMsg*>(&msg)) {
        // Outside the cinematic state this message is ignored, so a scene that is already ending
        // is not ended twice.
        if (CurrentState() == m_cinematicState)
            End(m_endedWithAbortState);
    } else if (auto* leaving = dynamic_cast<RemoveFromConversationMsg*>(&msg)) {
        // Runs backwards because RemoveAt moves later entries, and those have been looked at
        // already.
        for (int32_t i = m_participants.Count() - 1; i >= 0; --i) {
            if (m_participants[i].Get() == leaving->creature)
                m_participants.RemoveAt(i);
        }
    } else {
        handled = false;
    }
    // The base class gets every message, even one handled here; the flag only adds to the base's
    // answer.
    return Szr2creaturescript::HandleMsg(msg) || handled;
}

// Starts the scene only once every refusal has been passed, and changes no field before that.
// Among other things the value must be 1, no cinematic may be running, and a living player must
// answer.
void Scinematicscript::Handshake(const ConversationHandshakeMsg& msg)
{
    if (msg.value != 1) {
        DebugPrint("Cinematic '%s' got a handshake value other than CINEMATIC_START.\n", OwnName());
        return;
    }
    Creature* self = GetCreatureOf();
    if (g_runningCinematic) {
        if (g_runningCinematic != self)
            DebugPrint("Cinematic '%s' is trying to start while cinematic '%s' is still running\n", OwnName(),
                       g_runningCinematic->Name().CText());
        return;
    }
    if (CurrentState() == m_cinematicState) {
        DebugPrint("Cinematic '%s' is trying to start in state %d.  It must be in cinematicState.\n", OwnName(),
                   CurrentState());
        return;
    }
    // Without a player there is no one to take the controls from: refused as for a dying one.
    Creature* player = vyk::FindPlayerCreature();
    CreatureStateMsg state;
    // The order of the tests matters: the player must exist before it is asked, and HandleMsg
    // fills in the state that the last two tests read.
    if (!player || !player->HandleMsg(state) || state.state == kPlayerDyingState || state.state == kPlayerDeadState) {
        DebugPrint("Cinematic '%s' not started because Malrek is dying or dead.\n", OwnName());
        return;
    }
    CinematicStartingMsg starting;
    starting.cinematic = self;
    // Sent before anything is taken or set, so a receiver that asks RunningCinematic at this
    // moment still gets null.
    Announce(starting);

    const GameCamView* view = GetSingleCamView();
    const GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    Creature* focus = camera ? camera->GetFocusCreature() : nullptr;
    // Remembers whom the camera followed, for RestoreCameraMaster; with no view, camera or focus
    // creature the player stands in.
    m_cameraMaster.Set(focus ? focus : player);

    const Input* input = Input::Instance();
    // True only when the controls were on. If something else had already turned them off,
    // ReleaseScene leaves them off.
    m_restoreControls = input && input->IsEnabled();
    if (m_restoreControls)
        Input::SetEnabled(false);
    Input::SetSkipEnabled(true);

    m_running = true;
    m_fadeCountdown = 0.0f;
    g_runningCinematic = self;
    Branch(m_cinematicState);
}

// Makes at most one move per frame, since the state is read once at the top. Thread() being null
// is the sign that the state's script code has run out.
void Scinematicscript::Process(float dt)
{
    const int32_t state = CurrentState();
    if (state == m_cinematicState) {
        const Input* input = Input::Instance();
        // The skip works only with the debug flag set, and is tested first: a press on the frame
        // in which the code runs out still counts as an abort.
        if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::AllowAbortFromCinematics) && input &&
            (input->Digital(kSkipChannel) & kSkipPressed))
            End(m_endedWithAbortState);
        else if (StateFinished())
            End(m_endedWithoutAbortState);
    } else if (state == m_endedWithAbortState || state == m_endedWithoutAbortState) {
        if (StateFinished())
            Branch(m_endOfCinematicState);
    } else if (state == m_endOfCinematicState && StateFinished()) {
        // The closing fade takes several frames: one starts it, the next ones count it down, and a
        // last one finishes. With a duration of 1.0 and frames of 0.25 the countdown goes 1.0,
        // 0.75, 0.5, 0.25, 0, and Finish comes on the sixth frame. A zero or negative duration
        // finishes on the second.
        if (!m_closingFadeStarted) {
            BroadcastMask(GetCreatureOf(), m_fadeDuration, 0.0f);
            m_fadeCountdown = m_fadeDuration > 0.0f ? m_fadeDuration : 0.0f;
            m_closingFadeStarted = true;
        } else if (m_fadeCountdown > 0.0f) {
            m_fadeCountdown -= dt;
        } else {
            Finish();
        }
    }
}

// Clears the fade fields so that the next scene can fade again, and releases before branching so
// that the scene no longer counts as running when the do-nothing state is entered.
void Scinematicscript::Finish()
{
    m_fadeCountdown = 0.0f;
    m_closingFadeStarted = false;
    ReleaseScene();
    Branch(m_doNothingState);
}

void Scinematicscript::ReleaseScene()
{
    CinematicFinishingMsg finishing;
    finishing.cinematic = GetCreatureOf();
    // Announced while g_runningCinematic is still set, so receivers can still ask which scene is
    // ending.
    Announce(finishing);
    if (m_restoreControls)
        Input::SetEnabled(true);
    m_restoreControls = false;
    Input::SetSkipEnabled(false);
    m_running = false;
    g_runningCinematic = nullptr;
}

void Scinematicscript::End(int32_t next)
{
    // A participant that went meanwhile is addressed no more.
    for (const WeakCreature& participant : m_participants) {
        if (Creature* creature = participant.Get()) {
            ConversationHandshakeMsg ending;
            ending.value = 2;
            creature->HandleMsg(ending);
        }
    }
    // Emptied so that a later scene's Join does not take these creatures for enrolled and skip
    // their handshake.
    m_participants.Clear();
    Branch(next);
}

void Scinematicscript::Branch(int32_t state)
{
    m_branchAllowed = true;
    GotoState(state);
}

void Scinematicscript::OnStateChanged()
{
    _Scinematicscript::OnStateChanged();
    // The permission is good for one change: it is taken back below, so a later change by the
    // script itself is reported.
    if (!m_branchAllowed)
        DebugPrint("cinematic '%s' should not branch.\n", OwnName());
    m_branchAllowed = false;
}

void Scinematicscript::Announce(vyk::Msg& msg)
{
    // A player of the cinematic's region hears it with the region, and only once.
    Creature* self = GetCreatureOf();
    if (self)
        vyk::BroadcastMsgToRegionCreatures(msg, self);
    Creature* player = vyk::FindPlayerCreature();
    if (player && (!self || player->HomeRegion() != self->HomeRegion()))
        player->HandleMsg(msg);
}

// Alpha 1 is full black and 0 is clear; Fade sends the first, the closing fade and the destructor
// the second.
void Scinematicscript::BroadcastMask(Creature* except, float duration, float alpha)
{
    vyk::StartScreenMaskMsg mask;
    mask.wipeFrac = kMaskWipe;
    mask.duration = duration;
    mask.colour = {0.0f, 0.0f, 0.0f, alpha};
    vyk::BroadcastMsgToCreatures(mask, except);
}

// Enrols a creature once: only its first line or animation sends the handshake, so a different
// listener later on sends no new one. The creature must not be null; both callers check.
void Scinematicscript::Join(Creature* creature, Creature* listener)
{
    for (const WeakCreature& participant : m_participants) {
        if (participant.Get() == creature)
            return;
    }
    m_participants.Add(WeakCreature(creature));
    ConversationHandshakeMsg joining;
    joining.value = 1;
    joining.creature = creature;
    joining.other = listener;
    joining.controlling = GetCreatureOf();
    creature->HandleMsg(joining);
}

vyk::Sequence* Scinematicscript::Wait(float seconds)
{
    return StartBehavior(vyk::CreateBehaviorOf<vyk::WaitBehavior>, &seconds);
}

vyk::Sequence* Scinematicscript::StallOutsideScene(const char* method)
{
    DebugPrint("You can only call \"%s\" from the cinematic state\n Creature %s is calling it %s", method, OwnName(),
               "from some other state.");
    return Wait(kMisplacedCallStall);
}

vyk::Sequence* Scinematicscript::Say(vyk::ScriptObject* /*owner*/, scriptwords::NativeSlot<Creature> speaker,
                                     scriptwords::NativeSlot<Creature> listener, const vyk::String& sound,
                                     const vyk::String& animation, bool turn)
{
    if (CurrentState() != m_cinematicState)
        return StallOutsideScene("Say");
    Creature* talker = speaker.Value();
    Creature* hearer = listener.Value();
    if (!talker || sound.IsEmpty() || animation.IsEmpty())
        return nullptr;
    if (talker == hearer)
        DebugPrint("in cinematic '%s' the creature '%s' should not talk to itself.  use NULL if you don't want a "
                   "listener.\n",
                   OwnName(), talker->Name().CText());
    if (talker->IsHibernating()) {
        DebugPrint("hibernated creature '%s' should not speak in cinematic '%s'\n", talker->Name().CText(), OwnName());
        return nullptr;
    }
    if (hearer && hearer->IsHibernating()) {
        DebugPrint("hibernated creature '%s' should not listen in cinematic '%s'\n", hearer->Name().CText(),
                   OwnName());
        return nullptr;
    }
    Join(talker, hearer);
    // The last two values are the turn flags of speaker and listener: the script decides for the
    // speaker, and the listener's is always true.
    const ControllerInitData record{ControllerBehavior::kSpeak, sound.CText(), animation.CText(), talker, hearer,
                                    turn, true};
    return StartBehavior(vyk::CreateBehaviorOf<ControllerBehavior>, &record);
}

vyk::Sequence* Scinematicscript::PlayAnimation_(vyk::ScriptObject* /*owner*/, scriptwords::NativeSlot<Creature> creature,
                                                const vyk::String& animation)
{
    if (CurrentState() != m_cinematicState)
        return StallOutsideScene("PlayAnimation");
    Creature* actor = creature.Value();
    if (!actor || animation.IsEmpty())
        return nullptr;
    Join(actor, nullptr);
    const ControllerInitData record{ControllerBehavior::kPlayAnimation, "", animation.CText(), actor, nullptr,
                                    true, true};
    return StartBehavior(vyk::CreateBehaviorOf<ControllerBehavior>, &record);
}

void Scinematicscript::EnablePlayerControls(bool /*on*/)
{
    DebugPrint("EnablePlayerControls doesn't do anything.\n  Please remove it from scripts.\n");
}

void Scinematicscript::TeleportPlayer(scriptwords::NativeSlot<WaypointList> path)
{
    const WaypointList* points = FinitePoints("TeleportPlayer", path);
    Creature* player = vyk::FindPlayerCreature();
    if (!points || !player || points->count == 0 || !points->points)
        return;
    TeleportMsg teleport;
    teleport.position = points->points[0];
    teleport.heading = player->Rotation().z;
    // With one point the player keeps its heading; with more it faces from the first to the
    // second. Points (0, 0) and (0, 5) give atan2(5, 0), about 1.571 radians.
    if (points->count > 1)
        teleport.heading = std::atan2(points->points[1].y - points->points[0].y,
                                      points->points[1].x - points->points[0].x);
    player->HandleMsg(teleport);
}

vyk::Sequence* Scinematicscript::Fade(vyk::ScriptObject* /*owner*/, int32_t /*unused*/, float duration)
{
    if (CurrentState() != m_cinematicState) {
        DebugPrint("You can only call \"Fade\" from the cinematic state\n Creature '%s' is calling it %s", OwnName(),
                   "from some other state.");
        return nullptr;
    }
    // Kept because the closing fade in Process reuses it; it also lasts into later scenes until
    // another Fade or SetupLighting.
    m_fadeDuration = duration;
    BroadcastMask(GetCreatureOf(), duration, 1.0f);
    return Wait(duration < 0.0f ? 0.0f : duration);
}

void Scinematicscript::RestoreCameraMaster()
{
    Creature* master = m_cameraMaster.Get();
    if (!master) {
        DebugPrint("cinematic attempting to restore camera master creature to NULL");
        return;
    }
    const GameCamView* view = GetSingleCamView();
    GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    if (camera && vyk::FindPlayerCreature())
        camera->FollowCreature(master);
}

vyk::Sequence* Scinematicscript::StartCinematic(vyk::ScriptObject* /*owner*/, const vyk::String& name)
{
    DebugPrint("Cinematic '%s' is trying to start cinematic '%s' which is not allowed.\n", OwnName(), name.CText());
    return nullptr;
}

void Scinematicscript::SetConversationVolume(float volume)
{
    // Negative and NaN volumes become 0; there is no upper limit here.
    SpeechHandler::SetConversationVolume(volume > 0.0f ? volume : 0.0f);
}

void Scinematicscript::SetFieldOfView(float degrees, int32_t view)
{
    if (vyk::Camera* camera = ViewCamera(view))
        camera->SetFieldOfView(degrees * NTrotation::kDegreesToRadians);
}

float Scinematicscript::GetFieldOfView(int32_t view)
{
    const vyk::Camera* camera = ViewCamera(view);
    return camera ? camera->GetFieldOfView() * NTrotation::kRadiansToDegrees : 0.0f;
}

vyk::Sequence* Scinematicscript::PlayAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& animation,
                                               int32_t /*unused*/)
{
    DebugPrint("cinematic '%s' calls Animation->PlayAnimation('%s') but it should call "
               "Actions->PlayAnimation_(animatingCreature,'%s') instead\n",
               OwnName(), animation.CText(), animation.CText());
    return nullptr;
}

vyk::Sequence* Scinematicscript::LoadLevel(vyk::ScriptObject* /*owner*/, const vyk::String& region)
{
    DebugPrint("Cinematic '%s' is trying to load level '%s' which is not allowed.\n", OwnName(), region.CText());
    return nullptr;
}
