/*
 * Answers bone queries for a posed skeleton from a matrix cache kept for one game time. A query
 * compares the clock with boneStamp; a later time clears the marks, and an unmarked joint is
 * computed by the derived class and stored. World matrix changes and the handover to a link's
 * owner decide which cached matrices survive. A missing or empty skeleton is replaced by a single
 * root joint, so index 0 is always valid.
 */
#include "vykAnim/runtime/SkeletonAnimInst.h"

#include "vykAnim/runtime/AnimOwner.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"

namespace vyk {

namespace {

// Without joints the one joint is a root with key 0 at the origin.
const SkeletonJoint kRootAlone{};
// FindBone's answer for an id the skeleton lacks: id -1, index -1.
constexpr BoneKey kAbsentBone = 0xFFFFFFFFu;

// Runs the request with the program-wide blending switch off.
template <typename Request>
int32_t WithoutBlending(Request request)
{
    // The earlier setting is put back rather than true, so a call made while blending is already
    // off leaves it off.
    AnimationSystem* system = AnimationSystem::Instance();
    const bool was = system && system->IsBlendingEnabled();
    if (system)
        system->SetBlendingEnabled(false);
    const int32_t result = request();
    if (system)
        system->SetBlendingEnabled(was);
    return result;
}

bool HasJoints(const Skeleton* skeleton)
{
    return skeleton && skeleton->JointCount() > 0;
}

int32_t JointCountOf(const Skeleton* skeleton)
{
    return HasJoints(skeleton) ? skeleton->JointCount() : 1;
}

} // namespace

// Both arrays get at least one entry. The skeleton and its joints are held by plain pointer and
// read as one contiguous run, so they must outlive the instance.
template <class Interface>
SkeletonAnimInst<Interface>::SkeletonAnimInst(Animation* played, const Skeleton* skeletonPlayed)
    : skeleton(skeletonPlayed),
      jointEvaluated(JointCountOf(skeletonPlayed), uint8_t(0), AllocKind::AnimationInst),
      jointMatrices(JointCountOf(skeletonPlayed), Matrix(), AllocKind::AnimationInst),
      joints(HasJoints(skeletonPlayed) ? &skeletonPlayed->Joint(0) : &kRootAlone),
      animationRef(played)
{
    this->animation = played;
}

template <class Interface>
SkeletonAnimInst<Interface>::~SkeletonAnimInst() = default;

template <class Interface>
const SkeletonJoint& SkeletonAnimInst<Interface>::JointOf(BoneKey key) const
{
    const uint32_t index = BoneKeyIndex(key);
    return Joint(index < uint32_t(JointCount()) ? int32_t(index) : 0);
}

template <class Interface>
int32_t SkeletonAnimInst<Interface>::RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine)
{
    return WithoutBlending([&] { return this->RequestHandle(handle, owner, machine); });
}

template <class Interface>
int32_t SkeletonAnimInst<Interface>::RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine)
{
    return WithoutBlending([&] { return this->RequestState(index, owner, machine); });
}

// No marks are cleared here, so this method itself leaves matrices cached for the current game
// time alone. A null world keeps the old matrix but still syncs the pose.
template <class Interface>
void SkeletonAnimInst<Interface>::SetWorldMatrix(const Matrix* world)
{
    if (world)
        worldMatrix = *world;
    SyncPose();
}

template <class Interface>
int32_t SkeletonAnimInst<Interface>::SetWorldMatrixAndReset(const Matrix& world)
{
    worldMatrix = world;
    ClearBoneMarks();
    return 0;
}

template <class Interface>
void SkeletonAnimInst<Interface>::ClearBoneMarks()
{
    for (uint8_t& mark : jointEvaluated)
        mark = 0;
}

template <class Interface>
float SkeletonAnimInst<Interface>::BoneClock()
{
    // Without a system the time is 0, still above the initial stamp of -1, so the first query
    // clears the marks and later ones reuse the cache.
    const AnimationSystem* system = AnimationSystem::Instance();
    return system ? system->GameTime() : 0.0f;
}

template <class Interface>
void SkeletonAnimInst<Interface>::StartBoneTime(float now)
{
    ClearBoneMarks();
    // Set before the hook runs, so that a bone query made from the hook does not start the same
    // time again.
    boneStamp = now;
    OnBoneCacheCleared();
}

template <class Interface>
int32_t SkeletonAnimInst<Interface>::TransformBones(const Matrix& m)
{
    for (int32_t i = 0; i < JointCount(); ++i) {
        // An unmarked joint is left out because its stored matrix is not valid and is overwritten
        // at its next query.
        if (jointEvaluated[i])
            jointMatrices[i] *= m;
    }
    return JointCount();
}

template <class Interface>
void SkeletonAnimInst<Interface>::HandRootToLinkOwner(AnimOwner* owner)
{
    if (!owner || !link.IsLinked())
        return;
    Matrix root;
    GetBoneMatrix(0, &root);
    owner->SetTransformFromAnimation(root);
    // This follows the query above because that query may itself set the stamp to the current
    // time.
    boneStamp = -1.0f;
    link.Invalidate();
}

template <class Interface>
void SkeletonAnimInst<Interface>::GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale)
{
    BoneTransform transform;
    JointTransform(JointOf(key), &transform);
    *translation = transform.translation;
    *rotation = transform.rotation;
    *scale = transform.scale;
}

template <class Interface>
void SkeletonAnimInst<Interface>::GetBonePivot(BoneKey key, Vec3* out)
{
    const uint32_t index = BoneKeyIndex(key);
    if (skeleton && index < uint32_t(skeleton->JointCount()))
        *out = skeleton->Joint(int32_t(index)).pivot;
    else
        out->Zero();
}

template <class Interface>
BoneKey SkeletonAnimInst<Interface>::FindBone(int32_t id)
{
    if (!skeleton)
        return MakeBoneKey(0, uint32_t(id));
    const SkeletonJoint* joint = skeleton->FindJoint(id);
    return joint ? joint->key : kAbsentBone;
}

template <class Interface>
int32_t SkeletonAnimInst<Interface>::Link(AnimationInst* parent, int32_t parentId, int32_t ownId,
                                          const Vec3* offsetPosition, const Vec3* offsetRotation)
{
    return link.LinkTo(this, skeleton, parent, parentId, ownId, offsetPosition, offsetRotation);
}

// The header declares these two as extern templates, so their member code is generated here;
// another Interface needs a line in both places.
template class SkeletonAnimInst<AnimationInst>;
template class SkeletonAnimInst<AnimMachineInstance>;

} // namespace vyk
