#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

// What drawing needs of the animation runtime, which lives above this layer: a model's skeleton and the
// per-entity animation instance that poses it. The animation runtime implements both.

namespace vyk {

class Matrix;
class RenderDevice;
struct AnimStateMachine;
struct Vec3;

// A joint of a skeleton's tree: its 16-bit id and its links to its first child and its next sibling.
struct SkeletonJoint {
    uint16_t id;
    const SkeletonJoint* firstChild;
    const SkeletonJoint* nextSibling;
};

// The joint table an animated model builds from its cooked joint records and hands to the render contexts
// of its instances. Owned by the model, not by the contexts. This form keeps the records and their count;
// the animation runtime derives its own skeletons, with the joint tree, from it.
class Skeleton {
public:
    // No joints.
    Skeleton() : m_joints(AllocKind::Model) {}
    // A copy of the records; null gives no joints.
    explicit Skeleton(const Array<BoneData>* joints) : m_joints(AllocKind::Model)
    {
        if (joints)
            m_joints = *joints;
    }
    virtual ~Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    virtual int32_t JointCount() const { return m_joints.Count(); }
    // The joint of that id in the tree, or null; a skeleton without a tree has none.
    virtual const SkeletonJoint* FindJoint(uint16_t /*id*/) const { return nullptr; }
    const Array<BoneData>& Joints() const { return m_joints; }

private:
    Array<BoneData> m_joints;
};

// A per-entity animation instance, as a render context's skeleton instance. The context owns it and deletes
// it with itself.
class AnimationInst {
public:
    virtual ~AnimationInst() = default;

    // Whether the instance is bound to an animation source; texture offsets are asked for only then.
    virtual bool HasSource() const = 0;
    // Whether the instance holds texture-offset data: its model instance then commits its render context
    // before drawing.
    virtual bool HasOffsetData() const = 0;
    // The texture offset for a 32-bit key; false, with offset untouched, when the instance has none for it.
    virtual bool GetTextureOffset(uint32_t key, Vec3* offset) = 0;
    // With a matrix, replaces the world matrix; with null, keeps it. Either way the bone matrices are
    // brought up to date.
    virtual void SetWorldMatrix(const Matrix* world) = 0;
    // The world matrix of a joint; the key holds the joint record's two 16-bit indices, the bone index in the
    // high half. The pose is evaluated at most once per frame.
    virtual void GetBoneMatrix(uint32_t jointKey, Matrix* out) = 0;

    // What animation streams and the engine's animation functions ask of the runtime; an instance without
    // state machines keeps the neutral answers.
    // State machine `index` (0 to 15), or null when the instance has none there.
    virtual AnimStateMachine* GetStateMachine(int32_t /*index*/) { return nullptr; }
    // Sends machine `machine` to state `state`; a closing stream sends every instance to (0, 0, 0).
    virtual void RequestState(int32_t /*machine*/, int32_t /*state*/, int32_t /*flags*/) {}
    // A value an animation script hands over, never an address; 0 also frees the attachment buffer.
    virtual void SetAttachment(uint32_t /*value*/) {}
    // The machine whose clips move the entity.
    virtual void SetRootMotionMachine(int32_t /*machine*/) {}

    // What the entity an instance poses asks of it; an instance without machines, links or a skeleton
    // gives the neutral answers.
    // Takes the world matrix and forgets every evaluated bone, so that the next query evaluates afresh.
    virtual void SetWorldMatrixAndReset(const Matrix& world) { SetWorldMatrix(&world); }
    // Chooses the level of detail from the device's view.
    virtual void UpdateLod(RenderDevice* /*device*/) {}
    // Whether the instance follows a parent instance; Unlink leaves it and answers the parent it had.
    virtual bool IsLinked() const { return false; }
    virtual AnimationInst* Unlink() { return nullptr; }
    // The bind translation of the joint of the key relative to its parent; (0, 0, 0) without a skeleton.
    virtual void GetBonePivot(uint32_t /*key*/, Vec3* out) { out->Zero(); }
    // The six values of the attribute channels of the key: the first three a centre, the last three a
    // vector whose length is a radius. Six zeros without them.
    virtual void GetGroup0Attributes(uint32_t /*key*/, float out[6])
    {
        for (int32_t i = 0; i < 6; ++i)
            out[i] = 0.0f;
    }
    // Word index (0 to 4) of the union of the attribute words of the reels the machines play.
    virtual uint32_t GetAttributeWord(int32_t /*index*/) const { return 0; }
};

// Where an animated model instance gets its skeleton instance: the animation source an entity hands to
// its model instance. The animation runtime implements it.
class AnimationSource {
public:
    virtual ~AnimationSource() = default;
    // A new skeleton instance for the skeleton (null for a rigid model), owned by the caller; null when
    // the source has none to give.
    virtual AnimationInst* CreateSkeletonInstance(const Skeleton* skeleton) = 0;
};

} // namespace vyk
