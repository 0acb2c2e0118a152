#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

// How a machine moves through the compiled state graph: entering states (tests and actions), stepping
// them every frame, and playing sequences of clips.

namespace vyk {

namespace {

// A type-2 chain that comes back to a state already evaluated in the same call would loop for ever; a
// longer chain than the states it can visit is cut there too.
constexpr int32_t kMaxChain = 64;

const AnimStateDef* StateOf(const AnimTables* data, int32_t index)
{
    return data ? data->StateAt(index) : nullptr;
}

const AnimSeq* SequenceOf(const AnimTables* data, int32_t index)
{
    return data ? data->SequenceAt(index) : nullptr;
}

} // namespace

const AnimClip* AnimStateMachine::ClipOf(const AnimSeqEntry* entry) const
{
    if (!entry || !tables || entry->clip < 0 || entry->clip >= tables->clips.Count())
        return nullptr;
    return &tables->clips[entry->clip];
}

bool AnimStateMachine::SequenceFinished() const
{
    return !ClipOf(sequenceEntry);
}

void AnimStateMachine::ReportState(const char* what, const AnimStateDef* about) const
{
    const Animation* animation = ownerInstance ? ownerInstance->GetAnimation() : nullptr;
    DebugPrint("AnimStateMachine::EnterState: %s in animation '%s' at state '%s'\n", what,
               animation ? animation->GetName().CText() : "", about && about->name ? about->name : "");
}

int32_t AnimStateMachine::EnterState(const AnimTables* data, const AnimStateDef* newState,
                                     AnimMachineInstance* owningInstance, void* owner)
{
    tables = data;
    enteredState = newState;
    machineFlags &= uint8_t(~kSequenceOutsideState);
    // A sequence without a transition of its own blends with the exit transition of the state the
    // machine was in when the call began, however long the chain.
    const AnimTransition* exitTransition = state ? state->defaultTransition : nullptr;
    const AnimStateDef* visited[kMaxChain];
    int32_t visitedCount = 0;
    const AnimStateDef* evaluated = newState;
    while (evaluated) {
        for (int32_t i = 0; i < visitedCount; ++i) {
            if (visited[i] == evaluated) {
                ReportState("a chain of go-to actions comes back to a state it entered", evaluated);
                state = evaluated;
                return 1;
            }
        }
        if (visitedCount == kMaxChain) {
            ReportState("a chain of go-to actions is too long", evaluated);
            state = evaluated;
            return 1;
        }
        visited[visitedCount++] = evaluated;

        const AnimTransTest* fired = nullptr;
        for (const AnimTransTest& test : evaluated->transitions) {
            if (test.test && test.test(data, this, test.args, const_cast<AnimStateDef*>(evaluated), owner)) {
                fired = &test;
                break;
            }
        }
        if (!fired) {
            // A sound state graph gives every state a test that fires.
            ReportState("no test fires", evaluated);
            state = evaluated;
            return 1;
        }
        DestroyFuncState();
        const AnimStateDef* next = nullptr;
        if (!RunActions(evaluated, fired->targets, exitTransition, owningInstance, owner, &next) || next == evaluated) {
            // A list without a go-to action ends the evaluation; so does one going to its own state.
            state = evaluated;
            return 1;
        }
        evaluated = next;
    }
    state = nullptr;
    DestroyFuncState();
    if (holder)
        holder->RemoveMachine(this);
    return 1;
}

bool AnimStateMachine::RunActions(const AnimStateDef* evaluated, const Array<AnimStateEntry>& actions,
                                  const AnimTransition* exitTransition, AnimMachineInstance* owningInstance,
                                  void* owner, const AnimStateDef** next)
{
    bool goes = false;
    for (const AnimStateEntry& action : actions) {
        switch (action.kind) {
        case AnimStateEntry::kPlaySequence:
            if (const AnimSeq* played = SequenceOf(tables, action.index))
                PlaySequence(played, action.transition ? action.transition : exitTransition, owner);
            break;
        case AnimStateEntry::kGoToState: {
            // A target outside the states (null) ends the machine once the list is done.
            const AnimStateDef* target = StateOf(tables, action.index);
            *next = target;
            goes = true;
            if (target == evaluated)
                return true;
            break;
        }
        case AnimStateEntry::kSpawnState:
            if (owningInstance)
                owningInstance->EnterMachineState(int32_t(action.last), StateOf(tables, action.index), owner);
            break;
        case AnimStateEntry::kSpawnSequence:
            if (owningInstance)
                owningInstance->PlayMachineSequence(int32_t(action.last), SequenceOf(tables, action.index),
                                                    action.transition, owner);
            break;
        case AnimStateEntry::kStartFuncState: {
            const AnimFuncState* funcStateDef = reinterpret_cast<const AnimFuncState*>(action.last);
            if (funcStateDef && funcStateDef->factory) {
                DestroyFuncState();
                funcState = funcStateDef->factory->Create(funcStateDef, this, action.transition, action.args);
            }
            break;
        }
        case AnimStateEntry::kRunAction:
            if (action.last)
                reinterpret_cast<AnimActionFunc>(action.last)(action.args, this, owner);
            break;
        default:
            break;
        }
    }
    return goes;
}

int32_t AnimStateMachine::NumberInInstance() const
{
    for (int32_t i = 0; ownerInstance && i < AnimMachineInstance::kMachineCount; ++i) {
        if (ownerInstance->GetStateMachine(i) == this)
            return i;
    }
    return -1;
}

int32_t AnimStateMachine::Advance(float& dt, AnimMotion* motionOut, const AnimTables* data, void* owner)
{
    if (!state && !funcState) {
        // A sequence played outside any state steps to its end, then the machine is idle.
        if (!(machineFlags & kSequenceOutsideState))
            return kIdle;
        const int32_t played = AdvanceSequence(dt, motionOut, owner);
        if (played != kSequenceDone)
            return played;
        machineFlags &= uint8_t(~kSequenceOutsideState);
        return played | kIdle;
    }
    if (AtClipEnd() && SequenceFinished())
        EnterState(data, enteredState, instance, owner);

    int32_t result = 0;
    if (funcState) {
        result = funcState->Update(this, dt, motionOut, owner);
        if (machineFlags & kEndStateAfterStep) {
            // Ending the state destroys the function state, which could not do it while it ran.
            machineFlags &= uint8_t(~kEndStateAfterStep);
            const int32_t number = NumberInInstance();
            if (ownerInstance && number >= 0)
                ownerInstance->RequestState(-1, static_cast<AnimOwner*>(owner), number);
        }
        if (!state)
            return result | kIdle;
    } else {
        result = AdvanceSequence(dt, motionOut, owner);
    }

    if (enteredState && enteredState->continueTest &&
        !enteredState->continueTest(data, this, enteredState->continueArgs, const_cast<AnimStateDef*>(enteredState),
                                    owner)) {
        EnterState(data, StateOf(data, enteredState->continueState), instance, owner);
        return result;
    }
    if (AtClipEnd() && SequenceFinished() && state == enteredState)
        result |= kIdle;
    return result;
}

int32_t AnimStateMachine::PlaySequence(const AnimSeq* newSequence, const AnimTransition* startTransition, void* owner)
{
    if (clip && sequence && sequence->events)
        sequence->events->FireSkipped(sequenceTime, 1.0f, owner);
    sequence = newSequence;
    sequenceTime = 0.0f;
    sequenceEntry = newSequence ? newSequence->first : nullptr;
    if (const AnimClip* first = ClipOf(sequenceEntry))
        StartClip(first, startTransition ? startTransition : sequenceEntry->transition, owner);
    return 1;
}

int32_t AnimStateMachine::AdvanceSequence(float& dt, AnimMotion* motionOut, void* owner)
{
    if (!clip) {
        // Nothing has been played: nothing moves.
        if (motionOut)
            *motionOut = AnimMotion{};
        return kSequenceDone;
    }
    const float t0 = dt;
    const float s0 = sequenceTime;
    const int32_t ended = AdvanceClip(dt, motionOut, owner);
    sequenceTime = s0 + (t0 - dt);
    if (sequence && sequence->events)
        sequence->events->FireCrossed(sequenceTime, s0, owner);
    if (!ended)
        return kClipRunning;
    if (SequenceFinished())
        return kSequenceDone;
    // The run of entries always ends with a terminating entry; one that runs off the table ends there.
    const AnimSeqEntry* next = sequenceEntry + 1;
    if (next >= tables->seqEntries.end())
        return kSequenceDone;
    sequenceEntry = next;
    const AnimClip* nextClip = ClipOf(sequenceEntry);
    if (!nextClip)
        return kSequenceDone;
    // The time left over in the step is not carried into the new clip.
    StartClip(nextClip, sequenceEntry->transition, owner);
    return kNextClip;
}

int32_t AnimTables::EnterStateByIndex(AnimStateMachine* machine, int32_t index, AnimMachineInstance* instance,
                                      void* owner) const
{
    if (index == -1)
        return machine->EnterState(this, nullptr, instance, owner);
    if (index < -1 || index >= stateDefs.Count())
        return 0;
    return machine->EnterState(this, &stateDefs[index], instance, owner);
}

void AnimTables::SetStateId(const Symbol& name, int32_t index)
{
    StateIDMap[name] = index;
}

float AnimTables::GetFirstReelChannelValue(uint16_t id, uint8_t field, uint8_t axis) const
{
    if (reels.Count() == 0 || !reels[0])
        return AnimReel::kMissing;
    return reels[0]->EvaluateFirst(id, field, axis);
}

int32_t AnimTables::FindFirstReelChannel(uint16_t id, uint8_t field, uint8_t axis) const
{
    if (reels.Count() == 0 || !reels[0])
        return -1;
    return reels[0]->FindChannel(id, field, axis);
}

void AnimMotion::Apply(Vec3* angles, Vec3* position, Vec3* scaleOut) const
{
    Matrix turn;
    turn.SetEuler(*angles);
    Vec3 moved;
    turn.RotateVector(translation, &moved);
    *position += moved;
    *angles += rotation;
    if (scaleOut)
        *scaleOut = scale;
}

} // namespace vyk
