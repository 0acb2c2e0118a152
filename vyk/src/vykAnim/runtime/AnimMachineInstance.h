#pragma once

#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>

namespace vyk {

struct AnimStateMachine;
struct ChannelClassMasks;
struct Vec3;

// The filter holder's side of a clip start: the instance's holder captures poses for blended starts
// and installs the manager that takes the machine's bones from its clip.
class AnimClipHolder {
public:
    virtual ~AnimClipHolder() = default;

    // Keeps the pose that every joint shows now, for a blended start to blend from.
    virtual void CaptureCurrentPose() = 0;
    // Installs the machine's clip manager: one that blends in over duration seconds when duration is
    // above 0, else one that plays the clip as it is.
    virtual void StartMachineClip(AnimStateMachine* machine, float duration) = 0;
};

// The animation instance as the machines it owns see it while they play clips: the marks a clip start
// leaves on it, the attribute mask it keeps and the bind pose of its skeleton.
class AnimMachineInstance : public AnimationInst {
public:
    // Null while the instance has no holder.
    virtual AnimClipHolder* GetFilterHolder() = 0;
    // A clip started: the attribute mask is recomputed once the current call is over.
    virtual void MarkAttributeMaskStale() = 0;
    // Set around a pose capture, so that the instance's world matrix and bones are brought up to date
    // for the capture alone.
    virtual void SetCapturing(bool capturing) = 0;
    // The union of the attribute words of the reels the machines play.
    virtual const ChannelClassMasks& GetAttributeMask() const = 0;
    // The bind translation of the joint of the key relative to its parent; (0, 0, 0) without a skeleton.
    virtual void GetBonePivot(uint32_t key, Vec3* out) = 0;
};

} // namespace vyk
