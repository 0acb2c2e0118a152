#pragma once

#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/runtime/BonePose.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimFilterHolder;
class AnimFuncStateEntity;
class AnimMachineInstance;
class FunctionMatrixMap;
class Matrix;

// Decides, bone by bone, which source supplies a joint's transform: a machine's clip (normal), a
// machine's blend into its clip (transition), a function state (function), or, once two are installed,
// the child with the highest priority for the joint (priority). Every manager belongs to one machine;
// the holder owns the top manager and through it every manager below.
class AnimFilterMgr {
public:
    enum Kind : int32_t {
        kNormal = 0,
        kTransition = 1,
        kPriority = 2,
        kFunction = 4,
    };

    // The joint count is the machine's holder's.
    explicit AnimFilterMgr(AnimStateMachine* machine);
    AnimFilterMgr(const AnimFilterMgr&) = delete;
    AnimFilterMgr& operator=(const AnimFilterMgr&) = delete;

    virtual int32_t GetKind() const = 0;
    virtual ~AnimFilterMgr() = default;
    // Puts this manager on top of its machine's holder: the new top manager.
    virtual AnimFilterMgr* Install();
    // Removes the managers of the machine (all of them for null): what remains.
    virtual AnimFilterMgr* Remove(AnimStateMachine* machine);
    virtual AnimFilterMgr* FindByMachine(AnimStateMachine* machine);
    // Called on the new top manager after every change of the configuration.
    virtual void Rebind() {}
    virtual AnimFilterMgr* GetSourceForBone(const SkeletonJoint& joint, bool useCache);
    virtual int32_t GetBonePriority(BoneKey key) const;
    // Once per frame, before the queries below.
    virtual void PrepareForGets() {}
    // True when out is the joint's matrix relative to its parent, false when it is its world matrix.
    virtual bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance) = 0;
    // The attribute records of the id: six, eight, ten and seven floats; true when any channel exists.
    virtual bool GetGroup0Attributes(uint32_t id, float* out, AnimMachineInstance* instance);
    virtual bool GetGroup3Attributes(uint32_t id, float* out, AnimMachineInstance* instance);
    virtual bool GetGroup2Attributes(uint32_t id, float* out, AnimMachineInstance* instance);
    virtual bool GetGroup1Attributes(uint32_t id, float* out, AnimMachineInstance* instance);
    virtual void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance) = 0;
    // A new pose of every joint from this manager's GetBoneTransform; the caller owns it.
    virtual PoseTransform* CapturePose();

    AnimStateMachine* GetMachine() const { return m_machine; }
    int32_t JointCount() const { return m_jointCount; }

protected:
    // The one record query the four attribute slots share.
    virtual bool GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance* instance) = 0;
    AnimFilterHolder& Holder() const { return *m_machine->holder; }

    AnimStateMachine* m_machine;
    int32_t m_jointCount;
};

// What the normal and transition managers share: the channels of the root joint and the attribute
// records read from the machine's reel at an evaluation time.
class ChannelFilterMgr : public AnimFilterMgr {
public:
    explicit ChannelFilterMgr(AnimStateMachine* machine);

protected:
    // The time the attribute records are read at.
    virtual float AttributeTime() const = 0;
    bool GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance* instance) override;
    // The root's transform from the root channels at the machine's time.
    void RootTransform(const SkeletonJoint& joint, BoneTransform* out) const;

    BoneChannelSet m_root;
};

// Plays its machine's clip at the machine's time.
class NormalFilterMgr : public ChannelFilterMgr {
public:
    explicit NormalFilterMgr(AnimStateMachine* machine);

    int32_t GetKind() const override { return kNormal; }
    // Whether the joint of that index takes its transform from this manager's clip.
    bool Claims(uint32_t index) const;
    // Finds the frame of the machine's time in its reel once, for every channel of the frame.
    void PrepareForGets() override;
    int32_t GetBonePriority(BoneKey key) const override;
    bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance) override;
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance) override;

protected:
    float AttributeTime() const override { return m_machine->time; }

private:
    const BoneChannelSet& SetOf(uint32_t index) const { return index == 0 ? m_root : m_sets[index - 1]; }

    // Joints 1 .. count - 1.
    std::unique_ptr<BoneChannelSet[]> m_sets;
};

// One joint of a blend: from the captured pose to the new clip's entry pose.
struct TransitionBoneBlend {
    Quat fromRotation;
    Vec3 fromTranslation;
    Vec3 fromScale{1.0f, 1.0f, 1.0f};
    Quat toRotation;
    Vec3 toTranslation;
    Vec3 toScale{1.0f, 1.0f, 1.0f};
    // Quat::PrepareSlerp's cosine, 1 / sine and angle.
    Vec3 slerpCache;
    uint8_t claimed = 0;
};

// Blends every joint but the root from the pose captured at the start to the new clip's entry pose, by
// m_delta, which rises from 0 to 1 as the machine's time reaches the clip's entry point.
class TransitionFilterMgr : public ChannelFilterMgr {
public:
    TransitionFilterMgr(AnimStateMachine* machine, float duration);

    int32_t GetKind() const override { return kTransition; }
    int32_t GetBonePriority(BoneKey key) const override;
    // Sets m_delta from the time left before the entry point, shaped by the blend curve.
    void PrepareForGets() override;
    bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance) override;
    bool GetGroup1Attributes(uint32_t id, float* out, AnimMachineInstance* instance) override;
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance) override;

    float GetDelta() const { return m_delta; }
    float GetDuration() const { return m_duration; }

protected:
    // The clip's entry: in when it plays forwards, out when backwards.
    float AttributeTime() const override { return m_machine->speed >= 0.0f ? m_machine->in : m_machine->out; }

private:
    // The blended rotation, translation and scale of joint i >= 1.
    void Blend(const TransitionBoneBlend& blend, Quat* rotation, Vec3* translation, Vec3* scale) const;

    float m_duration;
    float m_delta = 0.0f;
    // Joints 1 .. count - 1.
    std::unique_ptr<TransitionBoneBlend[]> m_blends;
};

// Combines up to 16 managers, one per machine: each joint goes to the child with the highest priority
// for it, the lower slot winning ties. It exists exactly while two or more managers are installed. Its
// machine is a record of its own, bound to the instance of the machine that made it, so that it never
// matches a real machine when managers are removed by machine.
class PriorityFilterMgr : public AnimFilterMgr {
public:
    static constexpr int32_t kSlots = 16;
    static constexpr uint8_t kNoWinner = 255;

    // first goes in slot 0, second in slot 1.
    PriorityFilterMgr(AnimFilterMgr* first, AnimFilterMgr* second);
    // The children stay.
    ~PriorityFilterMgr() override = default;

    int32_t GetKind() const override { return kPriority; }
    AnimFilterMgr* Install() override { return this; }
    AnimFilterMgr* Remove(AnimStateMachine* machine) override;
    AnimFilterMgr* FindByMachine(AnimStateMachine* machine) override;
    void Rebind() override;
    AnimFilterMgr* GetSourceForBone(const SkeletonJoint& joint, bool useCache) override;
    int32_t GetBonePriority(BoneKey key) const override;
    void PrepareForGets() override;
    bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance) override;
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance) override;

    // Puts the manager into the first free slot and recomputes the winners.
    void Add(AnimFilterMgr* child);
    AnimFilterMgr* GetChild(int32_t slot) const { return m_children[slot]; }
    // The slot that supplies the joint of that index, kNoWinner when none.
    uint8_t GetWinner(int32_t joint) const { return m_winners[joint]; }

protected:
    bool GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance* instance) override;

private:
    void ComputeWinners();
    // The slot with the highest priority for the key, now.
    uint8_t Winner(BoneKey key) const;
    // The child the table gives the joint of the key, null when none.
    AnimFilterMgr* WinnerOf(uint32_t index) const;

    AnimFilterMgr* m_children[kSlots] = {};
    std::unique_ptr<uint8_t[]> m_winners;
    AnimStateMachine m_record;
};

// A function state's manager: the state's entity gives the priorities, its matrix map the transforms.
class FunctionFilterMgr : public AnimFilterMgr {
public:
    // Takes the map; the entity stays its own, and hears when the manager goes first.
    FunctionFilterMgr(AnimStateMachine* machine, AnimFuncStateEntity* entity, FunctionMatrixMap* map);
    ~FunctionFilterMgr() override;

    int32_t GetKind() const override { return kFunction; }
    void Rebind() override;
    // The entity's; unclaimed once the entity is gone.
    int32_t GetBonePriority(BoneKey key) const override;
    bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance) override;
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance) override;

    AnimFuncStateEntity* GetEntity() const { return m_entity; }
    // A destroyed entity leaves its manager with none.
    void SetEntity(AnimFuncStateEntity* entity) { m_entity = entity; }
    FunctionMatrixMap* GetMap() const { return m_map.get(); }

protected:
    bool GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance* instance) override;

private:
    AnimFuncStateEntity* m_entity;
    std::unique_ptr<FunctionMatrixMap> m_map;
};

} // namespace vyk
