#pragma once

#include "vykAnim/runtime/BonePose.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykAnim/runtime/SkeletonAnimInst.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class AnimLite;
class AnimReel;

// A handle naming one reel of a light-weight animation.
class ExtLiteAnim : public ExternalAnim {
public:
    ExtLiteAnim() : ExternalAnim(kLiteReel) {}

    // A new handle on the reel holding one reference: the one a request, or the caller, lets go of.
    static ExtLiteAnim* Held(AnimReel* reel);

    RefCountPtr<AnimReel> reel;
};

// The instance of a light-weight animation: it loops one reel of the list at a time, directly, with no
// state machines, transitions, filter managers, function states, events or levels of detail. Its
// "states" are the reels, named by the reels' own names.
class AnimLiteInst final : public SkeletonAnimInst<AnimationInst> {
public:
    // Advance's result at the end of the reel: all three status bits of machine 0.
    static constexpr uint32_t kReelEnded = 7;

    // skeleton may be null: the instance then has one joint. Plays nothing until a reel is requested.
    AnimLiteInst(AnimLite* lite, const Skeleton* skeleton);
    ~AnimLiteInst() override;

    // The reel whose name's text is the name's, byte by byte; "default" names a single reel that a cell
    // group holds. -1 when none.
    int32_t FindState(const Symbol& name) override;
    // The current reel's name.
    const char* GetStateName(int32_t machine) override;
    int32_t RequestHandle(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    // An index of the list plays that reel from its start: 1. Anything else changes nothing: 0.
    int32_t RequestState(int32_t index, AnimOwner* owner, int32_t machine) override;
    // Loops the reel: kReelEnded at its end, with what the step did not use left in dt; the wrap is taken
    // at the next step. Without a reel: 0, dt as it was.
    uint32_t Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner) override;
    void Rebuild(const char*) override {}
    void SetReelTime(float time) override { m_time = time; }
    float GetReelTime() override { return m_time; }
    // A handle for the reel of the name made lower case.
    ExternalAnim* GetStateHandle(const char* name) override;
    void UpdateLod(const RenderDevice*) override {}
    void DescribeState(String* out) override;

    const AnimReel* GetReel() const { return m_reel.Get(); }
    // The joint's ten channel words.
    const BoneChannelSet& GetJointChannels(int32_t joint) const { return m_jointChannels[joint]; }
    uint32_t IsFlagChannelOn() const { return m_flagChannelOn; }
    // The one reel plays as machine 0.
    bool FlagChannelOn(int32_t machine) override { return machine == 0 && m_flagChannelOn != 0; }

private:
    // The joint's local matrix, then its parent's matrix or, for a root past joint 0, the world matrix.
    void ComputeBoneMatrix(const SkeletonJoint& joint, Matrix* out) override;
    // From the joint's channels at the current time.
    void JointTransform(const SkeletonJoint& joint, BoneTransform* out) override;
    // Straight from the reel at the current time.
    bool ReadRecord(AttributeGroup group, uint32_t id, float* out) override;
    // The reel cursor goes to the current time.
    void SyncPose() override;

    const AnimLite& Lite() const;
    // Makes the reel current from time 0.
    void Play(AnimReel* reel);
    // The root joint's id: its channels move the entity.
    uint16_t RootId() const;

    float m_time = 0.0f;
    RefCountPtr<AnimReel> m_reel;
    AnimReelWindow m_reelCursor;
    uint32_t m_flagChannelOn = 0;
    // Per joint: the nine channels, and in place of a claim whether all nine exist.
    Array<BoneChannelSet> m_jointChannels;
};

} // namespace vyk
