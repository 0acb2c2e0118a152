/*
 * Runs a machine's current clip: starting it, moving its clock, and giving out its events, root
 * motion and channel values. StartClip copies the clip's values and, for a blend, captures the
 * outgoing pose and sets the time one blend length ahead of the clip's entry point. AdvanceClip
 * then lets MoveTime decide how far the clock goes, and either the transition window or the clip
 * itself supplies the motion of that step. PlaySequence and AdvanceSequence drive these two, and
 * Bind has to come first for the instance and its filter holder to take part.
 */
#include "vykAnim/runtime/AnimStateMachine.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykAnim/system/AnimationSystem.h"

#include <cmath>
#include <limits>

namespace vyk {

namespace {

// The root joint's channels carry the clip's root motion and its flag channel.
constexpr uint16_t kRootJointId = 0;

} // namespace

AnimStateMachine::AnimStateMachine()
{
    for (int16_t& channel : rootChannels)
        channel = -1;
}

AnimStateMachine::~AnimStateMachine()
{
    DestroyFuncState();
}

void AnimStateMachine::DestroyFuncState()
{
    // The machine owns its function state. Clearing the pointer lets the destructor and EnterState
    // call this whether or not one exists.
    delete funcState;
    funcState = nullptr;
}

bool AnimStateMachine::IsBlendingEnabled()
{
    const AnimationSystem* system = AnimationSystem::Instance();
    return !system || system->IsBlendingEnabled();
}

void AnimStateMachine::Bind(AnimMachineInstance* owner)
{
    instance = owner;
    ownerInstance = owner;
    holder = owner ? owner->GetFilterHolder() : nullptr;
}

int32_t AnimStateMachine::StartClip(const AnimClip* newClip, const AnimTransition* startTransition, void* owner)
{
    // The outgoing clip's events need its own time and speed, so this comes before those fields
    // are overwritten below.
    if (events)
        events->FireSkipped(time, speed, owner);
    if (ownerInstance)
        ownerInstance->MarkAttributeMaskStale();

    const AnimTransition* blend = startTransition ? startTransition : newClip->transition;
    float duration = 0.0f;
    // A blend time of 0 or less counts as no transition. Clearing the flag keeps AdvanceClip from
    // finishing a blend left over from the previous clip.
    if (!IsBlendingEnabled() || !blend || blend->blendTime <= 0.0f) {
        blend = nullptr;
        machineFlags &= uint8_t(~kTransitionPending);
    } else {
        duration = blend->blendTime;
        // The capture has to happen while the reel, time and speed are still those of the outgoing
        // clip; after the assignments below, the old pose could no longer be read.
        if (ownerInstance) {
            ownerInstance->SetCapturing(true);
            ownerInstance->SetWorldMatrix(nullptr);
        }
        if (holder)
            holder->CaptureCurrentPose(this);
        if (ownerInstance)
            ownerInstance->SetCapturing(false);
        machineFlags |= kTransitionPending;
    }

    const bool forwards = newClip->speed >= 0.0f;
    window.transition = blend;
    // The window lies just outside the clip, on the side it starts from. With in 1, out 3 and a
    // blend of 0.5, it is 0.5 to 1 forwards and 3 to 3.5 backwards.
    window.start = forwards ? newClip->in - duration : newClip->out;
    window.end = forwards ? newClip->in : newClip->out + duration;

    clip = newClip;
    in = newClip->in;
    out = newClip->out;
    speed = newClip->speed;
    reel = newClip->reel;
    events = newClip->events;
    motion = newClip->motion;
    transition = newClip->transition;
    priority = newClip->priority;
    name = newClip->name;
    entry = forwards ? in : out;

    // The overrides serve one clip start and are then used up. A negative startOverride leaves the
    // entry alone, and the offsets can only narrow the clip: with in 0, out 4, start 2, inOffset
    // -0.5 and outOffset 1, it runs from 1.5 to 3.
    if (overrideFlags & kOverridesPending) {
        overrideFlags &= ~uint32_t(kOverridesPending);
        if (startOverride >= 0.0f)
            entry = startOverride;
        if ((overrideFlags & kInOverride) && entry + inOffset > in)
            in = entry + inOffset;
        if ((overrideFlags & kOutOverride) && entry + outOffset < out)
            out = entry + outOffset;
    }
    // A time short of entry is how MoveTime recognises a running blend.
    time = forwards ? entry - duration : entry + duration;

    // Needs the final in and out, so it follows the overrides.
    ResetReelCursor();
    FillRootChannels();
    if (holder)
        holder->StartMachineClip(this, duration);
    return 1;
}

AnimStateMachine::ClockStep AnimStateMachine::MoveTime(float dt)
{
    ClockStep step;
    step.previous = time;
    step.windowEntry = entry;
    if (speed > 0.0f) {
        if (step.previous < entry) {
            step.inWindow = true;
            step.reached = step.previous + dt;
            if (step.reached >= entry) {
                // The blend runs in real time, and only what is left past entry is scaled by
                // speed. With entry 1, speed 2, time 0.9 and dt 0.3, reached is 1.2 and time
                // becomes 1.4.
                time = entry + (step.reached - entry) * speed;
                // With the blend over, entry returns to in, so a start override no longer makes
                // times between in and itself count as the window.
                entry = in;
                step.completed = true;
            } else {
                time = step.reached;
            }
        } else {
            time = step.previous + speed * dt;
        }
        if (time >= out) {
            time = out;
            step.ended = 1;
        }
    } else if (speed < 0.0f) {
        if (step.previous > entry) {
            step.inWindow = true;
            step.reached = step.previous - dt;
            if (step.reached <= entry) {
                // The same in reverse, speed being negative: entry 3, speed -2, time 3.1 and dt
                // 0.3 give reached 2.8 and time 2.6.
                time = entry + (entry - step.reached) * speed;
                entry = out;
                step.completed = true;
            } else {
                time = step.reached;
            }
        } else {
            time = step.previous + speed * dt;
        }
        if (time <= in) {
            time = in;
            step.ended = 1;
        }
    } else if (step.previous >= entry) {
        step.still = true;
    } else {
        step.inWindow = true;
        step.reached = step.previous + dt;
        if (step.reached >= entry) {
            time = entry;
            entry = in;
            step.completed = true;
        } else {
            time = step.reached;
        }
        // Makes the caller count the whole dt as used even when time was stopped at entry: with
        // entry 1, time 0.9 and dt 0.3, previous becomes 0.7.
        step.previous = time - dt;
    }
    return step;
}

int32_t AnimStateMachine::AdvanceClip(float& dt, AnimMotion* motionOut, void* owner)
{
    // Cleared before anything can return, so a still clip, or a step that does not read the
    // channel, leaves it off.
    flagChannelOn = 0;
    const ClockStep step = MoveTime(dt);
    if (step.still) {
        // A still clip swallows the whole step.
        if (motionOut)
            *motionOut = AnimMotion{};
        dt = 0.0f;
        return 0;
    }
    const float previous = step.previous;
    const bool inWindow = step.inWindow;
    const bool completed = step.completed;

    // A blend ends when the step crosses entry, or at the first step that finds it pending with
    // the time already beyond the window. The holder is then told to go on without a blend.
    if (completed || (!inWindow && (machineFlags & kTransitionPending))) {
        if (holder)
            holder->StartMachineClip(this, 0.0f);
        machineFlags &= uint8_t(~kTransitionPending);
    }

    if (inWindow) {
        // MoveTime has already replaced entry when the blend completes, so the window is finished
        // with the copy taken before that.
        const float now = completed ? step.windowEntry + kWindowEndReach : step.reached;
        window.Advance(now, previous, speed, motionOut, owner);
        if (completed && events)
            events->FireCrossed(time, previous, owner);
    } else if (events) {
        FireClipEvents(previous, owner);
    }

    // Turns clip time back into step time. With speed 2, out 3, time 2.8 and dt 0.3, time stops at
    // 3, 0.1 is used and 0.2 stays in dt. Speed cannot be 0 in the division, as a still clip has
    // returned above.
    float consumed = time - previous;
    if (!inWindow)
        consumed /= speed;
    else if (speed < 0.0f)
        consumed = -consumed;
    dt -= consumed;
    if (dt < kLeftoverFloor)
        dt = 0.0f;

    // Inside the window, window.Advance has been given motionOut already.
    if (!inWindow && motionOut)
        RootMotion(previous, time, *motionOut);
    if (reelCursor.stream)
        reelCursor.stream->SetInstanceTime(instance, time);
    if (ownerInstance && reel && (ownerInstance->GetAttributeMask()[AnimationInst::kAttributeFlags] & 1))
        flagChannelOn = uint32_t(reel->IsFlagChannelOn(kRootJointId, time, &reelCursor));
    return step.ended;
}

float AnimStateMachine::EvaluateChannel(uint32_t key, int32_t field, int32_t axis, float at) const
{
    if (reel)
        return reel->EvaluateChannel(uint16_t(key & 0xFFFF), uint8_t(field), uint8_t(axis), at, &reelCursor);
    // Without a reel the joint is at rest: scale 1, translation at its pivot, and 0 for the rest.
    if (field == AnimReel::kScaleField)
        return 1.0f;
    if (field == AnimReel::kTranslationField && axis >= 0 && axis < AnimReel::kAxisCount) {
        Vec3 pivot;
        if (ownerInstance)
            ownerInstance->GetBonePivot(key, &pivot);
        const float values[AnimReel::kAxisCount] = {pivot.x, pivot.y, pivot.z};
        return values[axis];
    }
    return 0.0f;
}

void AnimStateMachine::GetAttributeMask(ChannelClassMasks& out) const
{
    if (reel)
        reel->GetChannelClassMasks(out);
    else
        out = {};
}

void AnimStateMachine::FireClipEvents(float previous, void* owner) const
{
    // Widened at the clip's ends, so that an event at in fires in the first step from in and one at out
    // in the step that ends the clip.
    float from = previous;
    float to = time;
    if (speed > 0.0f) {
        if (from == in)
            from -= kClipEndWidening;
        // Exact comparison works here because MoveTime assigns out itself when it stops the clock
        // at the end.
        if (to == out)
            to += kClipEndWidening;
    } else {
        if (from == out)
            from += kClipEndWidening;
        if (to == in)
            to -= kClipEndWidening;
    }
    events->FireCrossed(to, from, owner);
}

void AnimStateMachine::RootMotion(float from, float to, AnimMotion& motionOut) const
{
    // A clip with a stored motion gives out a share of it by the time covered: over a length of 2,
    // a step of 0.5 yields a quarter. The reel's root channels are then not read.
    if (motion) {
        const float length = out - in;
        if (length == 0.0f) {
            motionOut = AnimMotion{};
            return;
        }
        const float f = std::fabs(to - from) / length;
        motionOut.translation = motion->translation * f;
        motionOut.rotation = motion->rotation * f;
        motionOut.scale = motion->scale * f;
        return;
    }
    float change[kRootChannelCount];
    for (int32_t i = 0; i < kRootChannelCount; ++i) {
        const float delta = reel ? reel->EvaluateDeltaAt(rootChannels[i], from, to, &reelCursor) : AnimReel::kMissing;
        change[i] = delta == AnimReel::kMissing ? 0.0f : delta;
    }
    // The indices follow FillRootChannels, field times three plus axis.
    motionOut.rotation.Set(change[0], change[1], change[2]);
    motionOut.translation.Set(change[3], change[4], change[5]);
    motionOut.scale.Set(change[6], change[7], change[8]);
}

void AnimStateMachine::ResetReelCursor()
{
    reelCursor.cachedFrame = 0;
    reelCursor.cachedFraction = 0.0f;
    // NaN equals no time, itself included, so the first sample cannot match the cached time and
    // reuse a frame of the previous reel.
    reelCursor.cachedTime = std::numeric_limits<float>::quiet_NaN();
    if (reel)
        reelCursor.SetRange(in, out, *reel);
}

// Looked up once per clip start, so that RootMotion can read by position at each step without
// searching. A missing channel, or no reel, is stored as -1.
void AnimStateMachine::FillRootChannels()
{
    for (int32_t field = 0; field < AnimReel::kAxisCount; ++field) {
        for (int32_t axis = 0; axis < AnimReel::kAxisCount; ++axis) {
            const int32_t position = reel ? reel->FindChannel(kRootJointId, uint8_t(field), uint8_t(axis)) : -1;
            rootChannels[field * AnimReel::kAxisCount + axis] = int16_t(position);
        }
    }
}

} // namespace vyk
