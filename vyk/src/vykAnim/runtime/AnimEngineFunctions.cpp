#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"

#include <cstring>

// The engine's tests and actions that read or set a state machine. Argument values that index the
// animation's records are checked against their arrays: an index out of range names no record.

namespace vyk {

// Out of range, the test asks whether the machine has no current state.
bool AnimFuncLookup::InState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    return machine && machine->state == (data ? data->StateAt(ArgData::IntegerAt(args, 0)) : nullptr);
}

bool AnimFuncLookup::PlayingClip(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*,
                                 void*)
{
    const int32_t clip = ArgData::IntegerAt(args, 0);
    if (!machine || !data || clip < 0 || clip >= data->clips.Count())
        return false;
    return machine->clip == &data->clips[clip];
}

bool AnimFuncLookup::PlayingSequence(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*,
                                     void*)
{
    const int32_t sequence = ArgData::IntegerAt(args, 0);
    if (!machine || !data || sequence < 0 || sequence >= data->seqs.Count())
        return false;
    return machine->sequence == &data->seqs[sequence];
}

bool AnimFuncLookup::OtherMachineInState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args,
                                         void*, void*)
{
    if (!machine || !machine->instance)
        return false;
    const AnimStateMachine* other = machine->instance->GetStateMachine(ArgData::IntegerAt(args, 0));
    return other && other->state == (data ? data->StateAt(ArgData::IntegerAt(args, 1)) : nullptr);
}

bool AnimFuncLookup::StateNamed(const AnimTables*, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    const ArgData* name = ArgData::At(args, 0);
    if (!machine || !machine->state || !machine->state->name || !name || name->type != ArgData::kString ||
        !name->value.text)
        return false;
    return std::strcmp(machine->state->name, name->value.text) == 0;
}

bool AnimFuncLookup::ClipAtEnd(const AnimTables*, AnimStateMachine* machine, const ArgData*, void*, void*)
{
    if (!machine)
        return false;
    return machine->time == (machine->speed > 0.0f ? machine->out : machine->in);
}

bool AnimFuncLookup::SequenceEntryZero(const AnimTables*, AnimStateMachine* machine, const ArgData*, void*, void*)
{
    return machine && machine->sequenceEntry && machine->sequenceEntry->clip == 0;
}

// The next clip starts where this one stands, over its whole range.
void AnimFuncLookup::ContinueAtCurrentTime(const ArgData*, AnimStateMachine* machine, void*)
{
    if (!machine)
        return;
    machine->startOverride = machine->time;
    machine->inOffset = 0.0f;
    machine->outOffset = 0.0f;
    machine->overrideFlags = (machine->overrideFlags | AnimStateMachine::kOverridesPending) &
                             ~uint32_t(AnimStateMachine::kInOverride | AnimStateMachine::kOutOverride);
}

// The next clip starts where this one stands, narrowed to the two offsets around that time.
void AnimFuncLookup::ContinueWithinWindow(const ArgData* args, AnimStateMachine* machine, void*)
{
    if (!machine)
        return;
    machine->startOverride = machine->time;
    machine->inOffset = ArgData::FloatAt(args, 0);
    machine->outOffset = ArgData::FloatAt(args, 1);
    machine->overrideFlags |=
        AnimStateMachine::kOverridesPending | AnimStateMachine::kInOverride | AnimStateMachine::kOutOverride;
}

// The value is handed over as a number: a script cannot make the instance take an address.
void AnimFuncLookup::SetAttachment(const ArgData* args, AnimStateMachine* machine, void*)
{
    if (machine && machine->instance)
        machine->instance->SetAttachment(uint32_t(ArgData::IntegerAt(args, 0)));
}

void AnimFuncLookup::SelectRootMotionMachine(const ArgData* args, AnimStateMachine* machine, void*)
{
    if (machine && machine->instance)
        machine->instance->SetRootMotionMachine(ArgData::IntegerAt(args, 0));
}

// Mode 0 also frees the pose held.
void AnimFuncLookup::SetCaptureMode(const ArgData* args, AnimStateMachine* machine, void*)
{
    if (machine && machine->holder)
        machine->holder->SetCaptureMode(ArgData::IntegerAt(args, 0));
}

} // namespace vyk
