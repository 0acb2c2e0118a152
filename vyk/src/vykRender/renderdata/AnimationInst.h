#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// What drawing, entities and cameras need of the animation runtime, which lives above this layer: a model's
// skeleton and the per-entity animation instance that poses it. The animation runtime implements the
// instance.

namespace vyk {

class AnimData;
class AnimOwner;
class Animation;
class ExternalAnim;
class Matrix;
class RenderDevice;
class String;
class Symbol;
struct AnimMotion;

// A joint's key: joint index << 16 | joint id. The id names the joint's channels in reels; its bits 0x7000
// are group bits. Joint 0 is the root.
using BoneKey = uint32_t;

inline constexpr BoneKey MakeBoneKey(uint32_t index, uint32_t id)
{
    return index << 16 | (id & 0xFFFF);
}
inline constexpr uint32_t BoneKeyIndex(BoneKey key)
{
    return key >> 16;
}
inline constexpr uint16_t BoneKeyId(BoneKey key)
{
    return uint16_t(key & 0xFFFF);
}

// A joint of a skeleton: its place in the tree, its key and the bind data the bone evaluation reads.
struct SkeletonJoint {
    // Flag bits.
    static constexpr uint32_t kKeepsParentScale = 2;
    // The joint's level of detail is the flags word's top three bits.
    static constexpr int32_t kLodShift = 29;
    static constexpr int32_t kBindWords = 12;

    uint16_t Id() const { return BoneKeyId(key); }

    // Null for the root.
    const SkeletonJoint* parent = nullptr;
    const SkeletonJoint* firstChild = nullptr;
    const SkeletonJoint* nextSibling = nullptr;
    uint32_t data[2] = {};
    uint32_t flags = 0;
    // 0 to 7; the joint follows its parent rigidly while the instance's level of detail is above it.
    uint32_t lod = 0;
    BoneKey key = 0;
    // Indexes the per-joint arrays of an instance.
    int32_t index = 0;
    // The bind translation: the joint's rest position as a point of the model's space, where the vertices
    // are (not an offset from the parent joint). A bone matrix turns the joint about it and carries it to
    // the joint's translation, which equals the pivot at rest, so that the rest pose leaves every vertex where
    // the model puts it.
    Vec3 pivot;
    float bind[kBindWords] = {};
};

// The joint table an animated model builds from its cooked joint records and hands to the render contexts
// and animation instances of its instances. Owned by the model; every joint's parent and children lie in
// the same table.
class Skeleton {
public:
    // No joints.
    Skeleton() : m_joints(AllocKind::Model) {}
    // The joints of the records, linked into their tree; null gives no joints.
    explicit Skeleton(const Array<BoneData>* joints);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    int32_t JointCount() const { return m_joints.Count(); }
    // i in [0, JointCount()).
    const SkeletonJoint& Joint(int32_t i) const { return m_joints[i]; }
    // The first joint whose id equals the id, both taken as signed 16-bit values; null when none has it.
    const SkeletonJoint* FindJoint(int32_t id) const;

private:
    Array<SkeletonJoint> m_joints;
};

// A per-entity animation instance: the object through which entity, behaviour and camera code request
// animation states, advance animation time, read the root motion and get bone matrices. A render context
// owns its model instance's and deletes it with itself. The owner handed to requests and to Advance is the
// entity the instance moves; it may be null. Machine numbers are 0 to 15.
class AnimationInst {
public:
    // The attribute words of the reels the machines play, in attributeMask's order.
    enum AttributeWord : int32_t {
        kAttributeGroup1 = 0,
        kAttributeGroup3 = 1,
        kAttributeGroup2 = 2,
        // Bit 0: the root motion channel.
        kAttributeGroup0 = 3,
        // Bit 0: the flag channel.
        kAttributeFlags = 4,
        kAttributeWordCount = 5,
    };

    AnimationInst() = default;
    virtual ~AnimationInst();
    AnimationInst(const AnimationInst&) = delete;
    AnimationInst& operator=(const AnimationInst&) = delete;

    // The state's index, -2 when the animation has none of that name.
    virtual int32_t FindState(const Symbol& name) = 0;
    // The machine's current state name without its first three characters; "" when there is none.
    virtual const char* GetStateName(int32_t machine) = 0;
    // Enters the handle's state on the machine and releases the caller's reference to the handle.
    virtual int32_t RequestHandle(ExternalAnim* handle, AnimOwner* owner, int32_t machine) = 0;
    // FindState, with a message for a name not found, then RequestState with the index found.
    virtual int32_t RequestStateByName(const Symbol& name, AnimOwner* owner, int32_t machine);
    // -1 ends the machine; machine 0 is never ended.
    virtual int32_t RequestState(int32_t index, AnimOwner* owner, int32_t machine) = 0;
    // The same requests with blending off for the call: the states entered start their clips at once.
    virtual int32_t RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine) = 0;
    virtual int32_t RequestStateByNameQuiet(const Symbol& name, AnimOwner* owner, int32_t machine);
    virtual int32_t RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine) = 0;
    // Steps every machine by dt, which is left holding the least time any machine left over. Bits 3i to
    // 3i + 2 of the result hold machine i's step result. motionOut, when given, receives the root motion.
    virtual uint32_t Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner) = 0;
    // With a matrix, replaces the world matrix; with null, keeps it. Either way the pose is brought up to
    // date for this frame's queries.
    virtual void SetWorldMatrix(const Matrix* world) = 0;
    // Replaces the world matrix and forgets every cached bone matrix. 0.
    virtual int32_t SetWorldMatrixAndReset(const Matrix& world) = 0;
    // The cached bone matrices, one per joint; valid for the joints computed in this frame.
    virtual Matrix* GetBoneMatrices() = 0;
    // The world matrix of a joint; the pose is evaluated at most once per game time.
    virtual void GetBoneMatrix(BoneKey key, Matrix* out) = 0;
    // The attribute records of the id (the group bits of the id are replaced by the group's): six, eight,
    // ten and seven floats. True when the reel has any of the record's channels.
    virtual bool GetGroup0Attributes(uint32_t id, float* out) = 0;
    virtual bool GetGroup3Attributes(uint32_t id, float* out) = 0;
    virtual bool GetGroup2Attributes(uint32_t id, float* out) = 0;
    virtual bool GetGroup1Attributes(uint32_t id, float* out) = 0;
    // The joint's translation, Euler rotation and scale relative to its parent.
    virtual void GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale) = 0;
    // The joint's bind translation relative to its parent; (0, 0, 0) without a skeleton.
    virtual void GetBonePivot(BoneKey key, Vec3* out) = 0;
    virtual float GetChannelValue(uint32_t key) = 0;
    virtual int16_t* GetDetailFlagsAddress();
    virtual int16_t GetDetailFlags() const;
    // Compiles the animation's script again (a development aid).
    virtual void Rebuild(const char* scriptName) = 0;
    // A light-weight instance's reel time; nothing and 0 for others.
    virtual void SetReelTime(float time);
    virtual float GetReelTime();
    // The key of the skeleton's joint of that id; (id -1, index -1) when absent.
    virtual BoneKey FindBone(int32_t id) = 0;
    virtual bool IsLinked() = 0;
    // Keeps the joint ownId of this instance at the joint parentId of the parent, with the offsets (null:
    // zero).
    virtual int32_t Link(AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* offsetPosition,
                         const Vec3* offsetRotation) = 0;
    // The old parent.
    virtual AnimationInst* Unlink() = 0;
    // The instance this one is linked to, null when none.
    virtual AnimationInst* GetLinkParent() { return nullptr; }
    // Every cached joint matrix J becomes J, then m. The joint count.
    virtual int32_t TransformBones(const Matrix& m) = 0;
    // The ids of the linked joints with only the bits 0x8FFF kept; -1 each when not linked.
    virtual void GetLinkBones(int32_t* parentId, int32_t* ownId) = 0;
    // A handle naming the state, with one reference for the caller; null when there is no such state.
    virtual ExternalAnim* GetStateHandle(const char* name) = 0;
    virtual const AnimData* GetStateUserData(int32_t machine);
    // Picks the level of detail from the squared distance to the device's view position.
    virtual void UpdateLod(const RenderDevice* device) = 0;
    virtual void SetCheapLink(bool cheap);
    // Machine 0's state, sequence, clip and reel names, a line each.
    virtual void DescribeState(String* out);
    // The machine whose clips supply the joint.
    virtual int32_t GetMachineOfBone(BoneKey key);
    // The joint whose pivot lies nearest the line through a and b; b receives that pivot's world position.
    virtual BoneKey FindNearestBone(const Vec3& a, Vec3* b);
    virtual Animation* GetAnimation() = 0;
    virtual void SetDirty(bool dirty);
    // Whether the flag channel of what the machine plays is on: animations mark stretches of a clip with
    // it, and game code gives the mark its meaning. False for a machine the instance does not have.
    virtual bool FlagChannelOn(int32_t /*machine*/) { return false; }
    // What game code steers in a machine's running function state. Each answers false, doing nothing, when
    // the machine lacks the thing named.
    // One weight of the machine's blend: the share of the blended source of that index.
    virtual bool SetBlendWeight(int32_t /*machine*/, int32_t /*index*/, float /*weight*/) { return false; }
    // An input value of the machine's animation function; out is untouched on false.
    virtual bool GetFuncInputValue(int32_t /*machine*/, int32_t /*input*/, float* /*out*/) { return false; }
    virtual bool SetFuncInputValue(int32_t /*machine*/, int32_t /*input*/, float /*value*/) { return false; }
    // The Euler rotation (radians) of a procedural bone controller of the machine, relative to the
    // controlled joint's parent.
    virtual bool SetControllerRotation(int32_t /*machine*/, int32_t /*controller*/, const Vec3& /*rotation*/)
    {
        return false;
    }
    // The pose is read and applied again, as though its world matrix had just been set: every bone, and a
    // link to a parent, is worked out afresh at the next query, within the same game time. For a linked
    // instance whose parent moved since its bones were last asked for. 0.
    virtual int32_t ReapplyPose() { return 0; }
    // Empties the array, then appends the world positions of the model's skinned points; none for an
    // instance that keeps none, which is every instance unless it says otherwise.
    virtual void GetSkinnedPoints(Array<Vec3>* out) { out->Clear(); }

    // What the model layer asks of a skeleton instance for texture offsets.
    // Whether the instance plays an animation; texture offsets are asked for only then.
    virtual bool HasSource() const { return animation != nullptr; }
    // Whether the instance holds texture-offset data: its model instance then commits its render context
    // before drawing.
    virtual bool HasOffsetData() const { return false; }
    // The texture offset for a 32-bit key; false, with offset untouched, when the instance has none for it.
    virtual bool GetTextureOffset(uint32_t /*key*/, Vec3* /*offset*/) { return false; }

    uint16_t GetLodLevel() const { return lodLevel; }
    // kAttributeWordCount words.
    const uint32_t* GetAttributeMask() const { return attributeMask; }

protected:
    // 0 to 8: joints whose lod lies below it follow their parents.
    uint16_t lodLevel = 0;
    // Bit 0 makes every joint follow its parent.
    int16_t detailFlags = 0;
    uint32_t attributeMask[kAttributeWordCount] = {};
    // The animation played; the derived instance holds the reference.
    Animation* animation = nullptr;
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
