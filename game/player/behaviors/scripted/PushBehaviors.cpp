/*
 * Carries the player through moving a block as a chain of behaviours: take hold, hold, push or
 * pull once and hold again, then let go. MalrekState carries what passes between them: pushTarget
 * is the block in reach, pushEngaged the one held, and targetTest the alignment data the later
 * steps point to. Taking hold has to finish first, because it fills pushEngaged, which the hold
 * and the moves read; letting go empties it. The pushing mark, combat suspension, mob switch and
 * action lock set in an Init are undone in the same behaviour's destructor, so they do not depend
 * on how the behaviour ends.
 */
#include "game/player/behaviors/scripted/PushBehaviors.h"

#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

PrepareToPushBehavior::~PrepareToPushBehavior()
{
    if (m_state)
        m_state->pushing = 0;
}

vyk::BehaviorCreator PrepareToPushBehavior::Kind()
{
    return &CreatePrepareToPushBehavior;
}

// Asks the block how it wants to be held: it may answer with a sequence to play and a target test
// to align to. Without an answer the generic animation runs and m_block is left unset.
void PrepareToPushBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    StartInteractMsg interact;
    interact.interactor = player;
    interact.name = vyk::String::FromText(kInteractorName);
    Creature* block = m_state->pushTarget.Get();
    m_state->pushObject.Set(block);
    m_state->pushing = 1;
    // No block in reach is a block that does not answer.
    if (!block || !block->HandleMsg(interact)) {
        DebugPrint("Malrek's object to interact with doesn't handle StartInteractMsg\n");
        RequestAnimState(kTakeHoldState);
        return;
    }
    if (!PlayAnsweredSequence(player, interact.sequence.Get()))
        RequestAnimState(kTakeHoldState);
    // The message dies with this call, so the test is copied into the state and m_alignTest points
    // at the copy. The hold and the moves align to that same copy.
    if (interact.targetTest) {
        m_state->targetTest = *interact.targetTest;
        m_alignTest = &m_state->targetTest;
        m_alignTarget = block;
    }
    m_block.Set(block);
}

void PrepareToPushBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (!StepAnimationEnded(*this, msg))
        return;
    // Only now does the block count as held; ReadyToPushBehavior reads pushEngaged in its Init, so
    // this comes before the change.
    m_state->pushEngaged.Set(m_state->pushTarget.Get());
    ChangeBehaviorNow(GetBehaviorCreator("b_readytopush"), nullptr);
}

ReadyToPushBehavior::~ReadyToPushBehavior()
{
    SuspendCombatTest(m_state, false);
}

void ReadyToPushBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    m_block.Set(m_state->pushEngaged.Get());
    m_alignTest = &m_state->targetTest;
    m_alignTarget = m_block.Get();
    RequestAnimState(kHoldState);
    SuspendCombatTest(m_state, true);
}

void ReadyToPushBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // A reaction that runs ends the frame here, so the reach check below does not ask for a cancel
    // on top of it.
    if (RunReaction(kReaction))
        return;
    StepAnimationEnded(*this, msg);
    Creature* inReach = m_state->pushTarget.Get();
    if (!inReach || inReach != m_state->pushEngaged.Get())
        ChangeBehaviorNow(GetBehaviorCreator("b_cancelpush"), nullptr);
}

PushPullBaseBehavior::~PushPullBaseBehavior()
{
    if (!m_state)
        return;
    SuspendCombatTest(m_state, false);
    m_state->pushing = 0;
    m_state->SetMobEnabled(1);
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
}

// Needs reaction and pushAnim filled in by the derived class beforehand, since the animation is
// requested from here.
void PushPullBaseBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    Creature* block = m_state->pushEngaged.Get();
    m_state->pushObject.Set(block);
    m_state->pushing = 1;
    m_block.Set(block);
    m_alignTest = &m_state->targetTest;
    m_alignTarget = block;
    m_state->interaction = 1;
    RequestAnimState(pushAnim);
    SuspendCombatTest(m_state, true);
    // Creatures leave the player alone while it moves the block.
    m_state->SetMobEnabled(0);
    m_state->flags |= MalrekState::ActionLock;
}

void PushPullBaseBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(reaction))
        return;
    // One animation is one move; afterwards the hold decides afresh whether another follows.
    if (StepAnimationEnded(*this, msg))
        ChangeBehaviorNow(GetBehaviorCreator("b_readytopush"), nullptr);
}

// Reports the message as handled even when the block is gone, in which case nothing moves.
bool PushPullBaseBehavior::HandlePushPullObject(PushPullObjectMsg& msg)
{
    if (Creature* block = m_block.Get()) {
        PushPullMsg move;
        move.player = GetPlayer();
        move.value = msg.value;
        block->HandleMsg(move);
    }
    return true;
}

void PushBehavior::Init(const void* initData)
{
    // Set before the base Init, which requests pushAnim at once.
    reaction = kReaction;
    pushAnim = kPushState;
    PushPullBaseBehavior::Init(initData);
}

vyk::BehaviorCreator PushBehavior::Kind()
{
    return &CreatePushBehavior;
}

void PullBehavior::Init(const void* initData)
{
    reaction = kReaction;
    pushAnim = kPullState;
    PushPullBaseBehavior::Init(initData);
}

vyk::BehaviorCreator PullBehavior::Kind()
{
    return &CreatePullBehavior;
}

// Emptied on leaving rather than on entry, so the block stays engaged while the letting go plays.
CancelPushBehavior::~CancelPushBehavior()
{
    if (m_state)
        m_state->pushEngaged.Set(nullptr);
}

vyk::BehaviorCreator CancelPushBehavior::Kind()
{
    return &CreateCancelPushBehavior;
}

void CancelPushBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (m_state && GetPlayer())
        RequestAnimState(kLetGoState);
}

void CancelPushBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (StepAnimationEnded(*this, msg))
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

vyk::Behavior* CreatePrepareToPushBehavior()
{
    return new (vyk::AllocKind::Behaviors) PrepareToPushBehavior;
}

vyk::Behavior* CreateReadyToPushBehavior()
{
    return new (vyk::AllocKind::Behaviors) ReadyToPushBehavior;
}

vyk::Behavior* CreatePushBehavior()
{
    return new (vyk::AllocKind::Behaviors) PushBehavior;
}

vyk::Behavior* CreatePullBehavior()
{
    return new (vyk::AllocKind::Behaviors) PullBehavior;
}

vyk::Behavior* CreateCancelPushBehavior()
{
    return new (vyk::AllocKind::Behaviors) CancelPushBehavior;
}

} // namespace malrek
