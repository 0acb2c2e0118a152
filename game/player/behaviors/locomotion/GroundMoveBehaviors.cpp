/*
 * Steers the player on the ground while the animation's root motion carries it. Each step runs its
 * reaction first and stops if that took over, then animates, takes the time the animation consumed
 * off msg.dt and turns with the stick over that same time. The run also feeds the stick into its
 * blend before animating, and leans by the resulting speed estimate afterwards. The steps use
 * m_state unchecked, so they need an Init that found one.
 */
#include "game/player/behaviors/locomotion/GroundMoveBehaviors.h"

#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cmath>

namespace malrek {

void BaseGroundMoveBehavior::UpdateLean(float dt, float speedEstimate, float* lean)
{
    const MalrekTuning& tune = *m_state->Tune();
    const float target = speedEstimate > tune.runLeanSpeed
                             ? m_state->GetStickAxis(0) * tune.runLeanAngle * MalrekState::kDegreesToRadians
                             : 0.0f;
    // The step is capped both ways: at a runLeanRate of 90 degrees per second and a dt of 0.05,
    // *lean moves by at most 4.5 degrees, held in radians.
    const float limit = tune.runLeanRate * MalrekState::kDegreesToRadians * dt;
    *lean += std::clamp(target - *lean, -limit, limit);
    if (vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst())
        animation->SetControllerRotation(kLeanMachine, kLeanController, {*lean, 0.0f, 0.0f});
}

ReadyBehavior::~ReadyBehavior()
{
    if (m_state)
        m_state->SetLookAtAllowed(false);
}

void ReadyBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    firstFrame = 1;
    if (m_state)
        m_state->SetLookAtAllowed(true);
}

vyk::BehaviorCreator ReadyBehavior::Kind()
{
    return CreateReadyBehavior;
}

void ReadyBehavior::StepGroundMove(vyk::ProcessMsg& msg)
{
    if (RunReaction(kReaction))
        return;
    if (firstFrame) {
        firstFrame = 0;
        RequestAnimState(kAnimState);
    }
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    msg.dt -= consumed;
    TurnWithStick(m_state->Tune()->readyTurnRate, consumed, false);
}

void RunBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    lean = 0.0f;
    if (!m_state)
        return;
    RequestAnimState(kAnimState);
    // The weights and rates are set along with the state, so the run does not wait for its first
    // step to match the stick.
    UpdateRunBlend();
}

vyk::BehaviorCreator RunBehavior::Kind()
{
    return CreateRunBehavior;
}

void RunBehavior::StepGroundMove(vyk::ProcessMsg& msg)
{
    if (RunReaction(kReaction))
        return;
    // JumpBehavior's TakeoffVelocity reads this flag to choose a forward jump.
    m_state->flags |= MalrekState::Running;
    UpdateRunBlend();
    float consumed = 0.0f;
    AnimateWithContacts(msg, &consumed, nullptr);
    msg.dt -= consumed;
    TurnWithStick(m_state->Tune()->runTurnRate, consumed, false);
    UpdateLean(consumed, speedEstimate, &lean);
}

void RunBehavior::UpdateRunBlend()
{
    const vyk::ChannelSource& input = m_state->InputChannels();
    const float x = input.Analog(0);
    const float y = input.Analog(1);
    // A stick at (1, 1) has length 1.41; without the cap the slow run's weight 1 - m would go
    // negative.
    const float m = std::min(std::sqrt(x * x + y * y), 1.0f);
    const float rate = m_state->Tune()->runAnimRate;
    const float slowRate = rate * (m + 1.0f);
    const float fullRate = rate * (0.5f * m + 0.5f);
    // A player whose animation lacks the machine runs unblended: the settings are refused and nothing else
    // changes.
    if (vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst()) {
        animation->SetBlendWeight(kBlendMachine, 0, m);
        animation->SetBlendWeight(kBlendMachine, 1, 1.0f - m);
        animation->SetFuncInputValue(kBlendMachine, 0, fullRate);
        animation->SetFuncInputValue(kBlendMachine, 1, slowRate);
    }
    // With runAnimRate 1 and m 0.5 the slow run plays at 1.5 and the full run at 0.75: 1.5 * 0.5 *
    // 93.75 + 0.75 * 0.5 * 250 gives about 164 units per second. At m 0 it is 93.75, at m 1 it is
    // 250.
    speedEstimate = slowRate * (1.0f - m) * kSlowRunSpeed + fullRate * m * kFullRunSpeed;
}

void WalkBackBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (m_state)
        RequestAnimState(kAnimState);
}

void WalkBackBehavior::StepGroundMove(vyk::ProcessMsg& msg)
{
    if (RunReaction(kReaction))
        return;
    float consumed = 0.0f;
    AnimateWithContacts(msg, &consumed, nullptr);
    msg.dt -= consumed;
    TurnWithStick(m_state->Tune()->walkBackTurnRate, consumed, false);
}

vyk::Behavior* CreateReadyBehavior()
{
    return new (vyk::AllocKind::Behaviors) ReadyBehavior;
}

vyk::Behavior* CreateRunBehavior()
{
    return new (vyk::AllocKind::Behaviors) RunBehavior;
}

vyk::Behavior* CreateWalkBackBehavior()
{
    return new (vyk::AllocKind::Behaviors) WalkBackBehavior;
}

} // namespace malrek
