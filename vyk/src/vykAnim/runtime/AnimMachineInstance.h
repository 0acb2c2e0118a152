#pragma once

#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>

namespace vyk {

class AnimFilterHolder;
struct AnimMotion;
struct AnimSeq;
struct AnimStateDef;
struct AnimStateMachine;
struct AnimTransition;
struct Vec3;

// The animation instance as the machines it owns, their filter managers, function states and the
// engine's animation functions see it.
class AnimMachineInstance : public AnimationInst {
public:
    static constexpr int32_t kMachineCount = 16;

    // Null while the instance has no holder.
    virtual AnimFilterHolder* GetFilterHolder() = 0;
    // A clip started: the attribute mask is recomputed once the current call is over.
    virtual void MarkAttributeMaskStale() = 0;
    // Set around a pose capture, so that the instance's world matrix and bones are brought up to date
    // for the capture alone.
    virtual void SetCapturing(bool capturing) = 0;
    virtual bool IsCapturing() const = 0;
    // Machine `index` (0 to 15), or null when the instance has none there.
    virtual AnimStateMachine* GetStateMachine(int32_t index) = 0;
    // Per joint, the inverse scale it leaves its children (see TransformToBoneMatrix); one entry without a
    // skeleton.
    virtual Vec3* GetInverseScales() = 0;
    // While Advance runs with a motion output: the 16 motions of the machines in this step; else null.
    virtual const AnimMotion* GetMachineMotions() const = 0;

    // What the state graph's actions ask of the instance. Both refuse machine numbers outside 0 to 15
    // with a message, and ending machine 0.
    // Enters the state (null: none) on the machine, making the machine when needed.
    virtual int32_t EnterMachineState(int32_t machine, const AnimStateDef* state, void* owner) = 0;
    // Ends the machine's state and plays the sequence on it with the transition.
    virtual int32_t PlayMachineSequence(int32_t machine, const AnimSeq* sequence, const AnimTransition* transition,
                                        void* owner) = 0;

    // A value an animation script hands over, never an address; 0 also frees the attachment buffer.
    virtual void SetAttachment(uint32_t /*value*/) {}
    // The machine whose clips move the entity.
    virtual void SetRootMotionMachine(int32_t machine) = 0;

    // A draw or a sheath (a weapon taken out or put away): the sequence plays on the machine as
    // PlayMachineSequence plays it, and the instance reports it in progress until the machine has played
    // its last clip or is given anything else. PlayMachineSequence's result.
    int32_t PlayDrawSheathSequence(int32_t machine, const AnimSeq* sequence, const AnimTransition* transition,
                                   void* owner);
    bool IsDrawSheathRunning();

protected:
    // A request on the machine ends the draw or sheath it plays; the instance's requests call it.
    void ForgetDrawSheath(int32_t machine)
    {
        if (machine == drawSheathMachine)
            drawSheathMachine = -1;
    }

private:
    // -1: none.
    int32_t drawSheathMachine = -1;
    const AnimSeq* drawSheathSequence = nullptr;
};

} // namespace vyk
