/*
 * Takes the player out of normal play for cinematics, interactions, looking around and free
 * flight. Init sets up the state, the frames step the animation, and the destructors undo the
 * locks and flags set in Init, so that leaving by another route restores them too. The cinematic
 * works with a SpeechHandler, the interaction plays a sequence the object answers with, and the
 * flight moves the position directly. The cinematic, the step after it and the interaction hand
 * back to b_ready.
 */
#include "game/player/behaviors/scripted/CinematicBehaviors.h"

#include "game/ai/speech/SpeechHandler.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>

namespace malrek {

namespace {

// The ground probe's option: static geometry only.
constexpr uint32_t kGroundProbeOption = 2;

bool Held(const vyk::ChannelSource* input, int32_t channel)
{
    return input && (input->Digital(channel) & vyk::DigitalDown) != 0;
}

// The cinematic of the record, when the record reaches that far.
Creature* CinematicOf(const void* initData)
{
    // The size is checked first, as a shorter record has no cinematic field to read.
    if (PlayerInitDataSize(initData) < sizeof(CinematicInitData))
        return nullptr;
    return static_cast<const CinematicInitData*>(initData)->cinematic;
}

} // namespace

bool AnimationEnded(int32_t result)
{
    // The sequence's last clip ended (2), or the state finished (4).
    return (result & (0x2 | MalrekBehavior::kAnimStateFinished)) != 0;
}

bool StepAnimationEnded(MalrekBehavior& behavior, vyk::ProcessMsg& msg)
{
    return AnimationEnded(behavior.AnimateStep(msg));
}

void SuspendCombatTest(MalrekState* state, bool suspended)
{
    if (MalrekTopLevelBehavior* root = state ? state->TopLevelBehavior() : nullptr)
        root->SetCombatTestSuspended(suspended);
}

bool PlayAnsweredSequence(Creature* player, vyk::RefCount* sequence)
{
    // A dynamic_cast of null gives null, so a missing sequence, player or animation ends in false,
    // which tells InteractBehavior's Init to request its own state.
    auto* handle = dynamic_cast<vyk::AnimSeqHandle*>(sequence);
    auto* machines = player ? dynamic_cast<vyk::AnimMachineInstance*>(player->GetAnimationInst()) : nullptr;
    if (!handle || !handle->sequence || !machines)
        return false;
    machines->PlayMachineSequence(0, handle->sequence, nullptr, static_cast<vyk::AnimOwner*>(player));
    return true;
}

InCinematicBehavior::InCinematicBehavior() = default;

InCinematicBehavior::~InCinematicBehavior()
{
    if (m_state) {
        // Runs however the cinematic ends, so the lock does not outlast this behaviour when
        // another takes its place.
        m_state->flags &= ~uint32_t(MalrekState::ActionLock);
        m_state->SetMobEnabled(1);
    }
}

vyk::BehaviorCreator InCinematicBehavior::Kind()
{
    return &CreateInCinematicBehavior;
}

void InCinematicBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    RequestAnimState(0);
    // Null for a shorter record; the speech handler is still made, with a null cinematic.
    cinematic.Set(CinematicOf(initData));
    speech = std::make_unique<SpeechHandler>(player, cinematic.Get(), kSpeechName, kSpeechControllerKind,
                                             kIdleAnimation);
    SnapToGround();
    m_state->SetMobEnabled(0);
    m_state->flags |= MalrekState::ActionLock;
}

void InCinematicBehavior::SnapToGround()
{
    Creature* player = GetPlayer();
    const vyk::Vec3 feet = player->Position();
    const vyk::Vec3 start{feet.x, feet.y, feet.z + kProbeAbove};
    vyk::Vec3 end{feet.x, feet.y, feet.z - kProbeBelow};
    vyk::ProbeResult result;
    // Without ground in reach the player stays where it is, and the log names the cinematic.
    if (!vyk::ProbeLine(start, &end, player, &result, kGroundMask, kGroundProbeOption)) {
        Creature* running = cinematic.Get();
        DebugPrint("Starting cinematic '%s' in midair.\n", running ? running->Name().CText() : "none");
        return;
    }
    // With the feet at z 100 and ground at 97 the gap is 3: a kSnapTolerance of 3 or more leaves
    // the player alone, a smaller one puts it at 97 + kPlaceAbove.
    if (std::fabs(end.z - feet.z) <= kSnapTolerance)
        return;
    player->SetPosition({end.x, end.y, end.z + kPlaceAbove});
    // Set at once, without blending: the snap state's pose, then the idle one.
    if (vyk::AnimationInst* animation = player->GetAnimationInst()) {
        animation->RequestStateQuiet(kSnapState, static_cast<vyk::AnimOwner*>(player), 0);
        animation->RequestStateQuiet(0, static_cast<vyk::AnimOwner*>(player), 0);
    }
    // The requests above went straight to the animation, so the recorded state is set by hand to
    // match.
    m_state->animState = 0;
    PlayerCameraLink* link = PlayerCameraLink::Get();
    if (link && !link->HasTransition()) {
        link->SelectCameraSetup("normal");
        link->Follow(player, true);
        link->EndSuperJumpCamera();
    }
    if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior()) {
        // Clears the motion from before the snap, which could otherwise carry the player off the
        // spot it was put on.
        root->motion.velocity = vyk::Vec3();
        root->motion.acceleration = vyk::Vec3();
    }
    m_state->Teleported();
}

void InCinematicBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // Kept before AnimateStep gets the message, so the speech advances by the frame's full time
    // whatever is left in msg.dt.
    const float dt = msg.dt;
    const int32_t result = AnimateStep(msg);
    if (speech)
        speech->Step(dt, uint32_t(result));
}

bool InCinematicBehavior::HandleTeleport(TeleportMsg& msg)
{
    Creature* player = GetPlayer();
    if (!player)
        return true;
    vyk::Vec3 rotation = player->Rotation();
    // Only the heading comes from the message; the other two angles stay as they were.
    rotation.z = msg.heading;
    player->SetPosRot(msg.position, rotation);
    if (m_state)
        m_state->Teleported();
    return true;
}

bool InCinematicBehavior::HandleConversationHandshake(ConversationHandshakeMsg&)
{
    return true;
}

bool InCinematicBehavior::HandlePhraseHandshake(PhraseHandshakeMsg& msg)
{
    return speech && speech->PhraseStart(msg);
}

bool InCinematicBehavior::HandleCinematicFinishing(CinematicFinishingMsg&)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

vyk::BehaviorCreator PostCinematicBehavior::Kind()
{
    return &CreatePostCinematicBehavior;
}

void PostCinematicBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(0);
    // The default record carries no cinematic: nothing is announced for it.
    if (Creature* finished = CinematicOf(initData)) {
        CinematicFinishingMsg finishing;
        finishing.cinematic = finished;
        vyk::BroadcastMsgToCreatures(finishing, GetPlayer());
    }
    // Asked for with or without a cinematic, and after the broadcast, so that the announcement
    // goes out before the behaviour is replaced.
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

void PostCinematicBehavior::HandleProcess(vyk::ProcessMsg&) {}

InteractBehavior::InteractBehavior() = default;

InteractBehavior::~InteractBehavior()
{
    SuspendCombatTest(m_state, false);
    // The message is a member because HandleLoopInteractionTest can play its sequence again; what
    // it holds is dropped here.
    interact.sequence = nullptr;
    interact.name = vyk::String();
}

vyk::BehaviorCreator InteractBehavior::Kind()
{
    return &CreateInteractBehavior;
}

void InteractBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    interact.interactor = player;
    interact.name = vyk::String::FromText(kInteractorName);
    Creature* object = m_state->nearbyInteractable.Get();
    if (object && object->HandleMsg(interact)) {
        // Falls back to the general interact state when the object accepted but gave no playable
        // sequence.
        if (!PlayAnsweredSequence(player, interact.sequence.Get()))
            RequestAnimState(kInteractState);
        if (interact.targetTest) {
            // m_alignTest points at this copy in the state, not at the test the object supplied,
            // which may not last as long.
            m_state->targetTest = *interact.targetTest;
            m_alignTest = &m_state->targetTest;
            m_alignTarget = object;
        }
        m_interactable.Set(object);
        m_state->interaction = interact.flag;
    } else {
        m_state->interaction = 0;
        RequestAnimState(kInteractState);
    }
    // Recorded even when the object refused or there was none; HandleActivateInteractable forwards
    // to whatever is here.
    m_state->lastInteracted.Set(object);
    SuspendCombatTest(m_state, true);
}

void InteractBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (StepAnimationEnded(*this, msg))
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool InteractBehavior::HandleActivateInteractable(ActivateInteractableMsg& msg)
{
    Creature* object = m_state ? m_state->lastInteracted.Get() : nullptr;
    if (!object)
        return true;
    msg.activator = GetPlayer();
    msg.kind = 0;
    object->HandleMsg(msg);
    return true;
}

bool InteractBehavior::HandleLoopInteractionTest(LoopInteractionTestMsg&)
{
    // Holding the control starts the sequence again; otherwise it runs out and HandleProcess sends
    // the player to b_ready.
    if (m_state && Held(m_state->input, kUseControl))
        PlayAnsweredSequence(GetPlayer(), interact.sequence.Get());
    return true;
}

LookAroundBehavior::~LookAroundBehavior()
{
    if (m_state)
        m_state->flags &= ~uint32_t(MalrekState::LookingAround);
}

vyk::BehaviorCreator LookAroundBehavior::Kind()
{
    return &CreateLookAroundBehavior;
}

void LookAroundBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(0);
    m_state->flags |= MalrekState::LookingAround;
}

void LookAroundBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(kReaction))
        return;
    // The result is dropped: an animation that ends does not end the look.
    StepAnimationEnded(*this, msg);
}

vyk::BehaviorCreator CheatBehavior::Kind()
{
    return &CreateCheatBehavior;
}

void CheatBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (m_state && GetPlayer())
        RequestAnimState(kFlyState);
}

vyk::Vec3 CheatBehavior::LocalMotion() const
{
    const vyk::ChannelSource* input = m_state->input;
    const MalrekTuning& tune = *m_state->Tune();
    // Each axis gets the full speed, so forward and up together at s 100 move at about 141 units
    // per second.
    const float s = Held(input, kFastButton) ? tune.flyFastSpeed : tune.flySpeed;
    vyk::Vec3 motion;
    if (m_state->stickDirection == MalrekState::kStickForward)
        motion.x = s;
    else if (m_state->stickDirection == MalrekState::kStickBackward)
        motion.x = -s;
    if (Held(input, kLeftButton))
        motion.y = -s;
    else if (Held(input, kRightButton))
        motion.y = s;
    if (Held(input, kUpButton))
        motion.z = s;
    else if (Held(input, kDownButton))
        motion.z = -s;
    return motion;
}

void CheatBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    // Taken before Animate, as the flight covers the whole frame whatever the animation uses.
    const float dt = msg.dt;
    m_state->flags |= MalrekState::KeepAirborne;
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    m_state->SetCombatMode(false);
    // Still in the player's own axes; it is rotated after TurnWithStick, so the step follows the
    // new heading.
    const vyk::Vec3 motion = LocalMotion() * dt;
    TurnWithStick(m_state->Tune()->flyTurnRate, dt, false);
    vyk::Matrix turn;
    // Only the heading is used, so up and down stay vertical whatever the player's other angles.
    turn.SetEuler({0.0f, 0.0f, player->Rotation().z});
    vyk::Vec3 world;
    turn.RotateVector(motion, &world);
    player->SetPosition(player->Position() + world);
    msg.dt = 0.0f;
}

bool CheatBehavior::HandleGetHit(GetHitMsg&)
{
    // Answers the hit as handled without reading it, so a hit changes nothing here.
    return true;
}

// The Kind methods return the addresses of these creators, so each class needs its own.
vyk::Behavior* CreateInCinematicBehavior()
{
    return new (vyk::AllocKind::Behaviors) InCinematicBehavior;
}

vyk::Behavior* CreatePostCinematicBehavior()
{
    return new (vyk::AllocKind::Behaviors) PostCinematicBehavior;
}

vyk::Behavior* CreateInteractBehavior()
{
    return new (vyk::AllocKind::Behaviors) InteractBehavior;
}

vyk::Behavior* CreateLookAroundBehavior()
{
    return new (vyk::AllocKind::Behaviors) LookAroundBehavior;
}

vyk::Behavior* CreateCheatBehavior()
{
    return new (vyk::AllocKind::Behaviors) CheatBehavior;
}

} // namespace malrek
