/*
 * Plays one reel at a time straight from the reel list, with the current time, the reel and its
 * cursor as the state the rest works from. State requests and handles both end in Play, which
 * resets that state and looks up the joints' channels and the attribute mask for the new reel.
 * Advance then moves the time and reads the root's change over the step as motion. Bone queries
 * and attribute records read the same reel at the same time through the shared cursor, so they
 * depend on the last step or on SetReelTime.
 */
#include "vykAnim/runtime/AnimLiteInst.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

// The light instance's group 3 record leaves its third value alone as well as its seventh.
const AttributeLayout kLiteGroup3 = [] {
    AttributeLayout layout = LayoutOf(AttributeGroup::kGroup3);
    layout.channels[2].field = AttributeLayout::kNotWritten;
    return layout;
}();

} // namespace

AnimationInst* AnimLite::CreateInstance(const Skeleton* skeleton)
{
    auto* instance = new (AllocKind::Animation) AnimLiteInst(this, skeleton);
    // Reel 0 starts at once. When the list is empty or its first entry has no reel, the request is
    // refused and the instance plays nothing until a later one.
    instance->RequestState(0, nullptr, 0);
    return instance;
}

// The base is built first, so JointCount() can size the list here. Each channel starts at -1,
// meaning none, until Play looks it up.
AnimLiteInst::AnimLiteInst(AnimLite* lite, const Skeleton* skeleton)
    : SkeletonAnimInst(lite, skeleton),
      m_jointChannels(JointCount(), BoneChannelSet{{-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0}, AllocKind::AnimationInst)
{
}

AnimLiteInst::~AnimLiteInst() = default;

const AnimLite& AnimLiteInst::Lite() const
{
    // The constructor takes nothing but an AnimLite and hands it to the base, which is what makes
    // this cast valid.
    return *static_cast<const AnimLite*>(animation);
}

uint16_t AnimLiteInst::RootId() const
{
    return JointOf(0).Id();
}

int32_t AnimLiteInst::FindState(const Symbol& name)
{
    const AnimLite::ReelList& reels = Lite().GetReels();
    const char* text = name.CText();
    for (int32_t i = 0; i < reels.Count(); ++i) {
        // Entries without a reel are passed over, and of two reels with the same name the one with
        // the lower index is found.
        if (reels[i] && std::strcmp(reels[i]->GetName().CText(), text) == 0)
            return i;
    }
    // Tried after the names, so a reel whose own name is "default" is found by the loop first.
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
    // One reference is given up whatever the handle's kind and whether or not anything played. It
    // must come after Play, which stores the reel in m_reel: the handle may be gone from here on.
    handle->ReleaseRef();
    return result;
}

int32_t AnimLiteInst::RequestState(int32_t index, AnimOwner*, int32_t)
{
    const AnimLite::ReelList& reels = Lite().GetReels();
    // A reel the animation could not find keeps its number with no reel: there is nothing to play.
    if (index < 0 || index >= reels.Count() || !reels[index])
        return 0;
    Play(reels[index].Get());
    return 1;
}

void AnimLiteInst::Play(AnimReel* reel)
{
    m_time = 0.0f;
    m_reel = reel;
    m_reelCursor = AnimReelWindow{};
    m_reelCursor.SetRange(0.0f, reel->GetDuration(), *reel);
    for (int32_t i = 0; i < JointCount(); ++i) {
        BoneChannelSet& set = m_jointChannels[i];
        set.Build(reel, Joint(i).Id(), nullptr);
        bool all = true;
        for (int16_t channel : set.channels)
            all = all && channel >= 0;
        set.claimed = all ? 1 : 0;
    }
    ChannelClassMasks masks;
    reel->GetChannelClassMasks(masks);
    // The masks are copied by position, so this order has to agree with the word numbers used by
    // readers of attributeMask, such as kAttributeFlags in Advance.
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
    // The previous step stopped at the end, so the wrap happens here and motion is measured from
    // 0. With duration 2, time 1.75 and dt 0.5, the first step stops at 2 and leaves 0.25 in dt; a
    // second step with that 0.25 goes from 0 to 0.25.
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
        // A channel the reel lacks counts as no change, 0, for scale too, since these values are
        // differences over the step and not poses.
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
    // Whatever time the step left.
    HandRootToLinkOwner(owner);
    return result;
}

void AnimLiteInst::SyncPose()
{
    if (m_reel)
        m_reelCursor.Sample(m_time, *m_reel);
}

void AnimLiteInst::JointTransform(const SkeletonJoint& joint, BoneTransform* out)
{
    m_jointChannels[joint.index].Evaluate(m_reel.Get(), &m_reelCursor, joint.pivot, m_time, *out);
}

void AnimLiteInst::ComputeBoneMatrix(const SkeletonJoint& joint, Matrix* out)
{
    // Joint 0 without a parent takes the world matrix as it is. Its channels are not applied here,
    // because Advance reports the root's movement as motion instead.
    if (joint.parent || joint.index > 0) {
        BoneTransform local;
        JointTransform(joint, &local);
        TransformToBoneMatrix(joint, local, nullptr, out);
        Matrix parent;
        if (joint.parent)
            GetBoneMatrix(joint.parent->key, &parent);
        else
            parent = worldMatrix;
        *out *= parent;
    } else {
        *out = worldMatrix;
    }
}

bool AnimLiteInst::ReadRecord(AttributeGroup group, uint32_t id, float* out)
{
    const AttributeLayout& layout = group == AttributeGroup::kGroup3 ? kLiteGroup3 : LayoutOf(group);
    return ReadAttributes(layout, id, m_reel.Get(), &m_reelCursor, m_time, out);
}

ExtLiteAnim* ExtLiteAnim::Held(AnimReel* reel)
{
    auto* handle = new ExtLiteAnim;
    handle->reel = reel;
    handle->AddRef();
    return handle;
}

ExternalAnim* AnimLiteInst::GetStateHandle(const char* name)
{
    String lower = String::FromText(name);
    lower.ToLower();
    const int32_t index = FindState(Symbol::FromString(lower));
    if (index < 0)
        return nullptr;
    // FindState returns only indices that have a reel, so the handle is not made on null.
    return ExtLiteAnim::Held(Lite().GetReels()[index].Get());
}

void AnimLiteInst::DescribeState(String* out)
{
    if (!out)
        return;
    const char* name = m_reel ? m_reel->GetName().CText() : nullptr;
    *out = name ? String::FromTwoTexts(name, uint32_t(std::strlen(name)), "\n", 1) : String();
}

} // namespace vyk
