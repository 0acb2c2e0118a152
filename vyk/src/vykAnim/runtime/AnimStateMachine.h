#pragma once

#include "vykAnim/runtime/TransitionWindow.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class AnimFilterHolder;
class AnimFuncStateEntity;
class AnimMachineInstance;
class AnimReel;
struct AnimClip;
struct AnimEvents;
struct AnimMotion;
struct AnimPriority;
struct AnimSeq;
struct AnimSeqEntry;
struct AnimStateEntry;
struct AnimStateDef;
struct AnimTables;
struct AnimTransition;
struct ChannelClassMasks;

// One of an animation instance's state machines: where it stands in the state graph and the clock of
// the clip it plays. The fields from in to name are always copied together from one clip, and stay
// readable between clips. A blended start puts the time D seconds before the clip's entry point in the
// direction of play; the window is in force until the time passes entry. A machine is idle (no state
// and no function state), in a state playing a sequence, in a state whose sequence has finished, or
// driven by a function state, which it owns.
struct AnimStateMachine {
    enum OverrideFlag : uint32_t {
        // The overrides wait for the next clip start, which consumes them.
        kOverridesPending = 1,
        // The next clip's in becomes at least entry + inOffset.
        kInOverride = 2,
        // The next clip's out becomes at most entry + outOffset.
        kOutOverride = 4,
    };
    enum MachineFlag : uint8_t {
        kTransitionPending = 1,
        // The function state has finished: the machine's state ends once the state's step has returned.
        kEndStateAfterStep = 2,
        // A sequence handed to the machine outside any state plays to its end; entering a state ends it.
        kSequenceOutsideState = 4,
    };
    // rootChannels: index field * 3 + axis for rotation, translation and scale.
    static constexpr int32_t kRootChannelCount = 9;
    // A step that completes the window reaches this far past its entry point, so that the transition's
    // events at the window's very end fire.
    static constexpr float kWindowEndReach = 0.001f;
    // A step that leaves less than this much time consumes the whole step.
    static constexpr float kLeftoverFloor = 0.001f;
    // Events at a clip's in and out fire in the steps that start or end there.
    static constexpr float kClipEndWidening = 0.0001f;

    // Step results: the low bits, and the bit of an idle machine or a finished state.
    enum StepResult : int32_t {
        kClipRunning = 0,
        kNextClip = 1,
        kSequenceDone = 3,
        kIdle = 4,
    };

    AnimStateMachine();
    // Destroys the function state.
    ~AnimStateMachine();
    AnimStateMachine(const AnimStateMachine&) = delete;
    AnimStateMachine& operator=(const AnimStateMachine&) = delete;

    // The state graph. Entering runs the state's tests in order and carries out the actions of the
    // first that fires; null makes the machine idle and takes its managers out of the holder. Always 1.
    int32_t EnterState(const AnimTables* data, const AnimStateDef* newState, AnimMachineInstance* owningInstance,
                       void* owner);
    // One frame's step: the state's tests again when its sequence has finished, then the function state's
    // or the sequence's step, then the stay test. dt is left holding what the step did not consume.
    int32_t Advance(float& dt, AnimMotion* motionOut, const AnimTables* data, void* owner);
    // Starts the sequence's first clip with the transition, else the entry's own. Always 1.
    int32_t PlaySequence(const AnimSeq* newSequence, const AnimTransition* startTransition, void* owner);
    // Steps the current clip and the sequence's events; kClipRunning, kNextClip or kSequenceDone.
    int32_t AdvanceSequence(float& dt, AnimMotion* motionOut, void* owner);
    // Destroys the function state, if any.
    void DestroyFuncState();
    // Whether the time stands at the clip's end in the direction of play.
    bool AtClipEnd() const { return time == (speed > 0.0f ? out : in); }
    // Whether the sequence has no clip left (also when there is no current entry).
    bool SequenceFinished() const;
    // The machine's number in its owning instance, -1 when it has none.
    int32_t NumberInInstance() const;

    // Sets both instance fields and the holder to the instance's filter holder.
    void Bind(AnimMachineInstance* owner);
    // Makes the clip current, blending into it over the transition (else the clip's own) unless blending
    // is off; consumes the start overrides. Always 1.
    int32_t StartClip(const AnimClip* newClip, const AnimTransition* startTransition, void* owner);
    // Advances the clip by dt, which is left holding the part of the step not consumed; the motion of
    // the step goes to motionOut when given. 1 when the clip reached its end in this step.
    int32_t AdvanceClip(float& dt, AnimMotion* motionOut, void* owner);
    // The reel's channel of the key's joint id at the time, AnimReel::kMissing when the reel lacks it.
    // Without a reel: scale 1, the joint's bind translation, else 0.
    float EvaluateChannel(uint32_t key, int32_t field, int32_t axis, float at) const;
    // The reel's attribute words; all zero without a reel.
    void GetAttributeMask(ChannelClassMasks& out) const;

    // The program-wide blending switch; the instance's quiet requests turn it off for their duration.
    static bool IsBlendingEnabled();

    float time = 0.0f;
    // The time the transition window leads to; after the window, the clip end behind the direction of play.
    float entry = 0.0f;
    float in = -1.0f;
    float out = -1.0f;
    // Game code may change it; its sign is the direction of play.
    float speed = 1.0f;
    const AnimReel* reel = nullptr;
    const AnimEvents* events = nullptr;
    const AnimMotion* motion = nullptr;
    const AnimTransition* transition = nullptr;
    const AnimPriority* priority = nullptr;
    const char* name = nullptr;
    uint32_t overrideFlags = 0;
    // Negative: none.
    float startOverride = -1.0f;
    float inOffset = 0.0f;
    float outOffset = 0.0f;
    const AnimClip* clip = nullptr;
    TransitionWindow window;
    // Every evaluation of the reel goes through it. It also holds the stream this machine's play time
    // drives (null when none) and the per-channel cursor table.
    AnimReelWindow reelCursor;
    AnimMachineInstance* instance = nullptr;
    uint32_t flagChannelOn = 0;
    AnimFilterHolder* holder = nullptr;
    AnimMachineInstance* ownerInstance = nullptr;
    // Identifies the machine to the filter managers.
    AnimStateMachine* self = this;
    // -1 where the reel lacks the channel.
    int16_t rootChannels[kRootChannelCount];
    uint8_t machineFlags = 0;
    const AnimSeq* sequence = nullptr;
    const AnimSeqEntry* sequenceEntry = nullptr;
    // Seconds played in the current sequence.
    float sequenceTime = 0.0f;
    const AnimStateDef* state = nullptr;
    // The state last passed to entering.
    const AnimStateDef* enteredState = nullptr;
    AnimFuncStateEntity* funcState = nullptr;
    // The compiled data the machine's states belong to: sequence entries name their clips by index.
    const AnimTables* tables = nullptr;

private:
    // What moving the time by a step did: the time it started from, where a step inside the window got to
    // and the entry point the window led to.
    struct ClockStep {
        float previous = 0.0f;
        float reached = 0.0f;
        float windowEntry = 0.0f;
        bool inWindow = false;
        bool completed = false;
        // Speed 0 outside the window: nothing moved.
        bool still = false;
        int32_t ended = 0;
    };

    // Moves the time by dt: at rate 1 inside the window, at the speed outside it, up to the clip end.
    ClockStep MoveTime(float dt);
    // The clip's events crossed by a step outside the window, from previous to the time reached.
    void FireClipEvents(float previous, void* owner) const;
    // The clip's root motion over [from, to] outside the window.
    void RootMotion(float from, float to, AnimMotion& motionOut) const;
    void ResetReelCursor();
    void FillRootChannels();
    // The clip a sequence entry names, null for a terminating entry or an index outside the clips.
    const AnimClip* ClipOf(const AnimSeqEntry* entry) const;
    // Names the animation and the state in a message about the state graph.
    void ReportState(const char* what, const AnimStateDef* about) const;
    // Carries out a fired test's actions in order; true when a go-to action named the state to evaluate
    // next (null: none, which ends the machine). Going to the evaluated state stops at once.
    bool RunActions(const AnimStateDef* evaluated, const Array<AnimStateEntry>& actions,
                    const AnimTransition* exitTransition, AnimMachineInstance* owningInstance, void* owner,
                    const AnimStateDef** next);
};

} // namespace vyk
