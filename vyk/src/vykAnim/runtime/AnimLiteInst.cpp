#include "vykAnim/runtime/AnimLiteInst.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimOwner.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

// Without a skeleton the one joint is a root with key 0 at the origin.
const SkeletonJoint kLoneJoint{};
// The light instance's group 3 record leaves its third value alone as well as its seventh.
const AttributeLayout kLiteGroup3 = [] {
    AttributeLayout layout = LayoutOf(AttributeGroup::kGroup3);
    layout.channels[2].field = AttributeLayout::kNotWritten;
    return layout;
}();
constexpr BoneKey kAbsentBone = 0xFFFFFFFFu;

float GameTime()
{
    const AnimationSystem* system = AnimationSystem::Instance();
    return system ? system->GameTime() : 0.0f;
}

} // namespace

AnimationInst* AnimLite::CreateInstance(const Skeleton* skeleton)
{
    auto* instance = new (AllocKind::Animation) AnimLiteInst(this, skeleton);
    instance->RequestState(0, nullptr, 0);
    return instance;
}

AnimLiteInst::AnimLiteInst(AnimLite* lite, const Skeleton* skeleton)
    : m_lite(lite),
      m_skeleton(skeleton),
      m_jointEvaluated(AllocKind::AnimationInst),
      m_jointMatrices(AllocKind::AnimationInst),
      m_jointChannels(AllocKind::AnimationInst)
{
    animation = lite;
    const int32_t count = JointCount();
    m_jointEvaluated.AddEach(count, [](int32_t) { return uint8_t(0); });
    m_jointMatrices.AddEach(count, [](int32_t) { return Matrix(); });
    m_jointChannels.AddEach(count, [](int32_t) { return BoneChannelSet{{-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0}; });
}

AnimLiteInst::~AnimLiteInst() = default;

int32_t AnimLiteInst::JointCount() const
{
    return m_skeleton && m_skeleton->JointCount() > 0 ? m_skeleton->JointCount() : 1;
}

const SkeletonJoint& AnimLiteInst::JointOf(BoneKey key) const
{
    if (!m_skeleton || m_skeleton->JointCount() == 0)
        return kLoneJoint;
    const uint32_t index = BoneKeyIndex(key);
    return m_skeleton->Joint(index < uint32_t(m_skeleton->JointCount()) ? int32_t(index) : 0);
}

uint16_t AnimLiteInst::RootId() const
{
    return JointOf(0).Id();
}

int32_t AnimLiteInst::FindState(const Symbol& name)
{
    const AnimLite::ReelList& reels = m_lite->GetReels();
    const char* text = name.CText();
    for (int32_t i = 0; i < reels.Count(); ++i) {
        if (reels[i] && std::strcmp(reels[i]->GetName().CText(), text) == 0)
            return i;
    }
    if (reels.Count() == 1 && reels[0] && !reels[0]->GetScope().IsEmpty() && std::strcmp(text, "default") == 0)
        return 0;
    return -1;
}

const char* AnimLiteInst::GetStateName(int32_t)
{
    return m_reel ? m_reel->GetName().CText() : "";
}

int32_t AnimLiteInst::RequestHandle(ExternalAnim* handle, AnimOwner*, int32_t)
{
    if (!handle)
        return 0;
    int32_t result = 0;
    if (handle->GetKind() == ExternalAnim::kLiteReel) {
        if (AnimReel* reel = static_cast<ExtLiteAnim*>(handle)->reel.Get()) {
            Play(reel);
            result = 1;
        }
    }
    handle->ReleaseRef();
    return result;
}

int32_t AnimLiteInst::RequestState(int32_t index, AnimOwner*, int32_t)
{
    const AnimLite::ReelList& reels = m_lite->GetReels();
    // A reel the animation could not find keeps its number with no reel: there is nothing to play.
    if (index < 0 || index >= reels.Count() || !reels[index])
        return 0;
    Play(reels[index].Get());
    return 1;
}

int32_t AnimLiteInst::RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine)
{
    return RequestHandle(handle, owner, machine);
}

int32_t AnimLiteInst::RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine)
{
    return RequestState(index, owner, machine);
}

void AnimLiteInst::Play(AnimReel* reel)
{
    m_time = 0.0f;
    m_reel = reel;
    m_reelCursor = AnimReelWindow{};
    m_reelCursor.SetRange(0.0f, reel->GetDuration(), *reel);
    for (int32_t i = 0; i < JointCount(); ++i) {
        BoneChannelSet& set = m_jointChannels[i];
        set.Build(reel, JointOf(MakeBoneKey(uint32_t(i), 0)).Id(), nullptr);
        bool all = true;
        for (int16_t channel : set.channels)
            all = all && channel >= 0;
        set.claimed = all ? 1 : 0;
    }
    ChannelClassMasks masks;
    reel->GetChannelClassMasks(masks);
    const uint32_t words[kAttributeWordCount] = {masks.class1000, masks.class3000, masks.class2000, masks.field20,
                                                 masks.type8};
    for (int32_t w = 0; w < kAttributeWordCount; ++w)
        attributeMask[w] = words[w];
}

uint32_t AnimLiteInst::Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner)
{
    if (!m_reel)
        return 0;
    const float duration = m_reel->GetDuration();
    float from = m_time;
    if (m_time >= duration) {
        m_time -= duration;
        from = 0.0f;
    }
    m_time += dt;
    uint32_t result = 0;
    if (m_time > duration) {
        dt = m_time - duration;
        m_time = duration;
        result = kReelEnded;
    } else {
        dt = 0.0f;
    }
    if (motionOut) {
        const uint16_t root = RootId();
        const auto change = [&](uint8_t field, uint8_t axis) {
            const float delta = m_reel->EvaluateDelta(root, field, axis, from, m_time, &m_reelCursor);
            return delta == AnimReel::kMissing ? 0.0f : delta;
        };
        motionOut->rotation.Set(change(0, 0), change(0, 1), change(0, 2));
        // The light reels' root moves along axis 1 for x, against it, and along axis 0 for y.
        motionOut->translation.Set(-change(1, 1), change(1, 0), change(1, 2));
        motionOut->scale.Set(change(2, 0), change(2, 1), change(2, 2));
    }
    if (attributeMask[kAttributeFlags] & 1)
        m_flagChannelOn = uint32_t(m_reel->IsFlagChannelOn(RootId(), m_time, &m_reelCursor));
    if (owner && m_link.IsLinked()) {
        Matrix root;
        GetBoneMatrix(0, &root);
        owner->SetTransformFromAnimation(root);
        m_boneStamp = -1.0f;
        m_link.Invalidate();
    }
    return result;
}

void AnimLiteInst::SetWorldMatrix(const Matrix* world)
{
    if (world)
        m_worldMatrix = *world;
    if (m_reel)
        m_reelCursor.Sample(m_time, *m_reel);
}

int32_t AnimLiteInst::SetWorldMatrixAndReset(const Matrix& world)
{
    m_worldMatrix = world;
    for (uint8_t& mark : m_jointEvaluated)
        mark = 0;
    return 0;
}

void AnimLiteInst::JointTransform(const SkeletonJoint& joint, BoneTransform* out) const
{
    m_jointChannels[joint.index].Evaluate(m_reel.Get(), &m_reelCursor, joint.pivot, m_time, *out);
}

void AnimLiteInst::GetBoneMatrix(BoneKey key, Matrix* out)
{
    const float now = GameTime();
    if (now > m_boneStamp) {
        for (uint8_t& mark : m_jointEvaluated)
            mark = 0;
        m_boneStamp = now;
    }
    if (m_link.IsLinked())
        m_link.Update(this, now);
    const SkeletonJoint& joint = JointOf(key);
    const int32_t i = joint.index;
    if (m_jointEvaluated[i]) {
        *out = m_jointMatrices[i];
        return;
    }
    if (joint.parent || i > 0) {
        BoneTransform local;
        JointTransform(joint, &local);
        TransformToBoneMatrix(joint, local, nullptr, out);
        Matrix parent;
        if (joint.parent)
            GetBoneMatrix(joint.parent->key, &parent);
        else
            parent = m_worldMatrix;
        *out *= parent;
    } else {
        *out = m_worldMatrix;
    }
    m_jointMatrices[i] = *out;
    m_jointEvaluated[i] = 1;
}

bool AnimLiteInst::ReadRecord(AttributeGroup group, uint32_t id, float* out) const
{
    const AttributeLayout& layout = group == AttributeGroup::kGroup3 ? kLiteGroup3 : LayoutOf(group);
    return ReadAttributes(layout, id, m_reel.Get(), &m_reelCursor, m_time, out);
}

bool AnimLiteInst::GetGroup0Attributes(uint32_t id, float* out)
{
    return ReadRecord(AttributeGroup::kGroup0, id, out);
}

bool AnimLiteInst::GetGroup3Attributes(uint32_t id, float* out)
{
    return ReadRecord(AttributeGroup::kGroup3, id, out);
}

bool AnimLiteInst::GetGroup2Attributes(uint32_t id, float* out)
{
    return ReadRecord(AttributeGroup::kGroup2, id, out);
}

bool AnimLiteInst::GetGroup1Attributes(uint32_t id, float* out)
{
    return ReadRecord(AttributeGroup::kGroup1, id, out);
}

void AnimLiteInst::GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale)
{
    BoneTransform t;
    JointTransform(JointOf(key), &t);
    *translation = t.translation;
    *rotation = t.rotation;
    *scale = t.scale;
}

void AnimLiteInst::GetBonePivot(BoneKey key, Vec3* out)
{
    *out = JointOf(key).pivot;
}

BoneKey AnimLiteInst::FindBone(int32_t id)
{
    if (!m_skeleton)
        return BoneKeyId(BoneKey(id));
    const SkeletonJoint* joint = m_skeleton->FindJoint(id);
    return joint ? joint->key : kAbsentBone;
}

int32_t AnimLiteInst::Link(AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* offsetPosition,
                           const Vec3* offsetRotation)
{
    return m_link.LinkTo(this, m_skeleton, parent, parentId, ownId, offsetPosition, offsetRotation);
}

int32_t AnimLiteInst::TransformBones(const Matrix& m)
{
    for (int32_t i = 0; i < m_jointMatrices.Count(); ++i) {
        if (m_jointEvaluated[i])
            m_jointMatrices[i] *= m;
    }
    return m_jointMatrices.Count();
}

ExternalAnim* AnimLiteInst::GetStateHandle(const char* name)
{
    String lower = String::FromText(name);
    lower.ToLower();
    const int32_t index = FindState(Symbol::FromString(lower));
    if (index < 0)
        return nullptr;
    auto* handle = new ExtLiteAnim;
    handle->reel = m_lite->GetReels()[index];
    handle->AddRef();
    return handle;
}

void AnimLiteInst::DescribeState(String* out)
{
    if (!out)
        return;
    const char* name = m_reel ? m_reel->GetName().CText() : nullptr;
    *out = name ? String::FromTwoTexts(name, uint32_t(std::strlen(name)), "\n", 1) : String();
}

Animation* AnimLiteInst::GetAnimation()
{
    return m_lite.Get();
}

} // namespace vyk
