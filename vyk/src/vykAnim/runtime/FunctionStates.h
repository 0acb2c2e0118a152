#pragma once

#include "vykAnim/lookup/LipSyncSource.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

// The engine's function states: six that take over the bones they win through a matrix map, and three
// that only move clip times. Their factories are the function lookup's (AnimFuncStateFactory.h).

namespace vyk {

class AnimationInst;
class FunctionFilterMgr;
class FunctionMatrixMap;

// A function state that takes over bones: its filter manager gives every joint it wins by priority the
// transform of its matrix map. Its step consumes the whole time step and moves nothing. The manager
// lives in the instance's filter holder; destroying the entity takes the manager out of the holder, so
// that no manager is left to call a destroyed entity, and a manager destroyed first is forgotten.
class BoneFuncStateEntity : public AnimFuncStateEntity {
public:
    // While rebinding, so that the holder finds what the joint would show without this function state.
    static constexpr int32_t kRebindingPriority = -127;

    // Takes the map.
    BoneFuncStateEntity(const AnimFuncState* state, AnimStateMachine* machine, FunctionMatrixMap* map);
    ~BoneFuncStateEntity() override;

    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;
    int32_t GetBonePriority(BoneKey key) const override;
    void ManagerDestroyed() override { m_manager = nullptr; }

    // Hands the map to a new FunctionFilterMgr and installs it for the machine; the machine's clip
    // managers leave. Without a filter holder the entity keeps the map and controls nothing.
    void Install();

    AnimStateMachine* GetMachine() const { return m_machine; }
    // Null once the manager that owned it is gone.
    FunctionMatrixMap* GetMap() const;

protected:
    // For every joint this function state supplies now: bind(joint, the manager that would supply it
    // without this function state, or null when none would).
    template <typename Bind>
    void ForEachWonJoint(Bind&& bind);

    AnimStateMachine* m_machine;
    // Until installed.
    std::unique_ptr<FunctionMatrixMap> m_ownMap;
    FunctionFilterMgr* m_manager = nullptr;
    bool m_rebinding = false;
};

// Orientation targets blended over the managers beneath: Rebind finds, for every joint it wins, the
// manager it blends from.
class worldOrientBlendAFSEntity : public BoneFuncStateEntity {
public:
    using BoneFuncStateEntity::BoneFuncStateEntity;
    void Rebind() override;
};

class NoiseBlendAFSEntity : public BoneFuncStateEntity {
public:
    using BoneFuncStateEntity::BoneFuncStateEntity;
    void Rebind() override;
};

// The weighted sum of the other machines, for the bones and for the motion.
class CrossBlendAFSEntity : public BoneFuncStateEntity {
public:
    using BoneFuncStateEntity::BoneFuncStateEntity;
    // The motion out is the weighted sum of the machines' motions of this step; the own machine's is left
    // out, as its bones are.
    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;
    void Rebind() override;
    // Input n is the playback rate (speed) of machine n, a source of the blend; false for the own machine
    // and for a machine that does not exist.
    bool GetInputValue(int32_t input, float* out) const override;
    bool SetInputValue(int32_t input, float value) override;

private:
    AnimStateMachine* SourceMachine(int32_t input) const;
};

// Plays its machine's clip and sets a target machine's time from one of the clip's channels (field 4,
// axis 0), read as a fraction of the target clip.
class driveClipTimeAFSEntity : public AnimFuncStateEntity {
public:
    driveClipTimeAFSEntity(const AnimFuncState* state, int32_t targetMachine, int32_t channelIndex)
        : AnimFuncStateEntity(state), target(targetMachine), channel(channelIndex)
    {
    }

    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;

    // -1: none (refused).
    int32_t target;
    // -1 when the reel has no driving channel.
    int32_t channel;
};

// Moves a target machine's time along a smooth random curve within its clip.
class randomClipTimeAFSEntity : public AnimFuncStateEntity {
public:
    using AnimFuncStateEntity::AnimFuncStateEntity;

    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;

    // -1: none (refused).
    int32_t target = -1;
    float time = 0.0f;
    float amplitude = 0.0f;
    float centre = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float frequency = 0.0f;
};

// Opens its machine's clip as a mouth, from closed at in to open at out, by the speaker's lip stream.
// Once the stream ends (or without one) the mouth closes and the machine's state ends in the same step,
// after the step has returned.
class LipSyncAFSEntity : public AnimFuncStateEntity {
public:
    LipSyncAFSEntity(const AnimFuncState* state, LipSyncSource* speaker, int32_t mouthChannel)
        : AnimFuncStateEntity(state), source(speaker), channel(mouthChannel)
    {
    }

    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;

    float time = 0.0f;
    RefCountPtr<LipSyncSource> source;
    int32_t channel;
};

// What game code sets on a machine's function state. Both answer false when the instance has no such
// machine or its function state is of another kind.
// Replaces the given parts (Euler rotation, translation, scale) of the joint's entry in a local state.
bool SetLocalBone(AnimationInst* instance, int32_t machine, int32_t jointId, const Vec3* rotation,
                  const Vec3* translation, const Vec3* scale);
// Sets the weight of machine index (0 to 15) in a cross blend.
bool SetCrossBlendWeight(AnimationInst* instance, int32_t machine, int32_t index, float weight);
// The speaker and mouth channel that the next lip-sync state takes; a speaker of null leaves it none.
void SetPendingLipSyncSource(LipSyncSource* speaker, int32_t mouthChannel);

} // namespace vyk
