/*
 * Starts a draw or sheath sequence and remembers its machine and sequence, so that its progress
 * can be asked for later.
 */
#include "vykAnim/runtime/AnimMachineInstance.h"

#include "vykAnim/runtime/AnimStateMachine.h"

namespace vyk {

int32_t AnimMachineInstance::PlayDrawSheathSequence(int32_t machine, const AnimSeq* sequence,
                                                    const AnimTransition* transition, void* owner)
{
    const int32_t result = PlayMachineSequence(machine, sequence, transition, owner);
    // Recorded only after the play, because a request on the machine calls ForgetDrawSheath, which
    // would clear the number again.
    drawSheathMachine = sequence ? machine : -1;
    drawSheathSequence = sequence;
    return result;
}

bool AnimMachineInstance::IsDrawSheathRunning()
{
    const AnimStateMachine* machine = drawSheathMachine >= 0 ? GetStateMachine(drawSheathMachine) : nullptr;
    return machine && machine->sequence == drawSheathSequence && !machine->SequenceFinished();
}

} // namespace vyk
