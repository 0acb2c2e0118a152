/*
 * Turns a joint's reel channels into the matrix that places it under its parent, and reads rows of
 * attribute floats from a reel. For a bone, Build resolves the channel positions once, Evaluate
 * samples them into a transform, and TransformToBoneMatrix makes the matrix. The conversions share
 * the caller's table of inverse scales, indexed by joint: a joint writes its own entry and reads
 * its parent's, so a parent has to be converted before its children. Attribute reads keep no
 * positions; they look their channels up again on each call, guided by a constant layout per
 * group.
 */
#include "vykAnim/runtime/BonePose.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykSys/math/Matrix.h"

#include <cmath>
#include <numbers>

namespace vyk {

namespace {

constexpr float kTinyScale = 0.01f;
constexpr float kTinyScaleInverse = 100.0f;
constexpr uint32_t kAttributeIdBits = 0x8FFF;

bool IsUnit(const Vec3& scale)
{
    return scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f;
}

// 0.5 gives 2 and 0.02 gives 50, while 0.005 gives 100 instead of 200. Zero also gives 100, which
// keeps infinities out of the children's matrices.
float InverseOf(float scale)
{
    if (scale == 1.0f)
        return 1.0f;
    return scale < kTinyScale ? kTinyScaleInverse : 1.0f / scale;
}

// Steps 1 to 3: out of the bind translation, scaled; the joint's inverse scale stored.
void BeginBoneMatrix(const SkeletonJoint& joint, const Vec3& scale, Vec3* inverseScales, Matrix* out)
{
    out->SetIdentity();
    out->PostTranslate(-joint.pivot.x, -joint.pivot.y, -joint.pivot.z);
    const bool unit = IsUnit(scale);
    if (!unit)
        out->PostScale(scale.x, scale.y, scale.z);
    // The entry is written for a unit scale too: children read it without knowing whether the
    // joint was scaled, and would otherwise undo whatever the table held before.
    if (inverseScales)
        inverseScales[joint.index] = unit ? Vec3{1.0f, 1.0f, 1.0f} : InverseScale(scale);
}

// Steps 5 and 6: the parent's scale undone unless the joint keeps it, moved to the translation.
void EndBoneMatrix(const SkeletonJoint& joint, const Vec3& translation, const Vec3* inverseScales, Matrix* out)
{
    // A parent scaled by 2 on x has left 0.5 in the table, which takes the doubling out of this
    // joint's own shape. This comes before the translation, so the joint's offset is not
    // multiplied by the inverse.
    if (joint.parent && !(joint.flags & SkeletonJoint::kKeepsParentScale) && inverseScales) {
        const Vec3& undo = inverseScales[joint.parent->index];
        if (!IsUnit(undo))
            out->PostScale(undo.x, undo.y, undo.z);
    }
    out->PostTranslate(translation.x, translation.y, translation.z);
}

// The id a layout's channels are keyed by.
uint32_t LayoutId(const AttributeLayout& layout, uint32_t id)
{
    // Group bits replace the id's bits 0x7000: in group 1 the id 0x3005 becomes 0x0005, then
    // 0x1005.
    return layout.groupBits ? (id & kAttributeIdBits) | layout.groupBits : id;
}

// Output slots and fields of the four records.
constexpr AttributeLayout kLayouts[] = {
    // Group 0: the id as it comes; field 20, axes 0, 1, 2, 4, 5, 6.
    {0, 6, {{20, 0}, {20, 1}, {20, 2}, {20, 4}, {20, 5}, {20, 6}}, 6, false, 0.0f, {0, 0, 0, 0, 0, 0}},
    // Group 1, animated cameras: position (field 7) and rotation in degrees (field 8), then -1.
    {0x1000, 7, {{7, 0}, {7, 1}, {7, 2}, {8, 0}, {8, 1}, {8, 2}}, 6, true, -1.0f,
     {0, 0, 0, 0, 0, 0, std::numbers::pi_v<float> / 4.0f}},
    // Group 2: fields 10, 18 and 12, axes 0 to 2, then 1.
    {0x2000, 10, {{10, 0}, {10, 1}, {10, 2}, {18, 0}, {18, 1}, {18, 2}, {12, 0}, {12, 1}, {12, 2}}, 9, true, 1.0f,
     {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
    // Group 3: field 14 axes 0 to 2, field 15 axis 0, field 16 axes 0 and 1, a slot left alone, field 17
    // axis 0.
    {0x3000, 8,
     {{14, 0}, {14, 1}, {14, 2}, {15, 0}, {16, 0}, {16, 1}, {AttributeLayout::kNotWritten, 0}, {17, 0}}, 8, false,
     0.0f, {0, 0, 0, 0, 1, 1, 1, 0}},
};

} // namespace

void BoneChannelSet::Build(const AnimReel* reel, uint16_t jointId, const AnimPriority* priority)
{
    bool any = false;
    for (int32_t i = 0; i < kChannelCount; ++i) {
        const int32_t position = reel ? reel->FindChannel(jointId, uint8_t(i / 3), uint8_t(i % 3)) : -1;
        channels[i] = int16_t(position);
        any = any || position >= 0;
    }
    // One channel is enough to claim the whole joint: with only a z rotation in the reel, Evaluate
    // fills the other eight values with fallbacks.
    claimed = int16_t(!priority || priority->useAnimReel == 0 || any);
}

void BoneChannelSet::Evaluate(const AnimReel* reel, const AnimReelWindow* window, const Vec3& pivot, float time,
                              BoneTransform& out) const
{
    float values[kChannelCount];
    static constexpr float kFallback[3] = {0.0f, 0.0f, 1.0f};
    const float pivotValues[3] = {pivot.x, pivot.y, pivot.z};
    for (int32_t i = 0; i < kChannelCount; ++i) {
        // A channel position is an index into the reel it was found in, so the reel given here has
        // to be the one given to Build.
        if (reel && channels[i] >= 0)
            values[i] = reel->EvaluateAt(channels[i], time, window);
        else
            values[i] = i / 3 == AnimReel::kTranslationField ? pivotValues[i % 3] : kFallback[i / 3];
    }
    out.rotation.Set(values[0], values[1], values[2]);
    out.translation.Set(values[3], values[4], values[5]);
    out.scale.Set(values[6], values[7], values[8]);
}

Vec3 InverseScale(const Vec3& scale)
{
    return {InverseOf(scale.x), InverseOf(scale.y), InverseOf(scale.z)};
}

void TransformToBoneMatrix(const SkeletonJoint& joint, const BoneTransform& transform, Vec3* inverseScales,
                           Matrix* out)
{
    BeginBoneMatrix(joint, transform.scale, inverseScales, out);
    const Vec3& r = transform.rotation;
    // The rotation stands between the two halves so that the joint turns about its own pivot,
    // which the first half has moved to the origin. A zero angle is skipped because it turns
    // nothing, which saves the sine and cosine.
    if (r.x != 0.0f)
        out->RotateXSinCos(std::sin(r.x), std::cos(r.x));
    if (r.y != 0.0f)
        out->RotateYSinCos(std::sin(r.y), std::cos(r.y));
    if (r.z != 0.0f)
        out->RotateZSinCos(std::sin(r.z), std::cos(r.z));
    EndBoneMatrix(joint, transform.translation, inverseScales, out);
}

void TransformToBoneMatrix(const SkeletonJoint& joint, const Vec3& translation, const Quat& rotation,
                           const Vec3& scale, Vec3* inverseScales, Matrix* out)
{
    BeginBoneMatrix(joint, scale, inverseScales, out);
    Matrix turn;
    turn.SetRotation(rotation);
    out->Multiply(turn, *out);
    EndBoneMatrix(joint, translation, inverseScales, out);
}

const AttributeLayout& LayoutOf(AttributeGroup group)
{
    return kLayouts[int32_t(group)];
}

uint32_t AttributeId(AttributeGroup group, uint32_t id)
{
    return LayoutId(LayoutOf(group), id);
}

void WriteAttributeDefaults(AttributeGroup group, float* out)
{
    // Fills valueCount slots, including the extra value and slots a read leaves alone. In group 1
    // the seventh slot becomes pi / 4 here, whereas a read puts -1 there.
    const AttributeLayout& layout = LayoutOf(group);
    for (int32_t i = 0; i < layout.valueCount; ++i)
        out[i] = layout.defaults[i];
}

bool ReadAttributes(AttributeGroup group, uint32_t id, const AnimReel* reel, const AnimReelWindow* window, float time,
                    float* out)
{
    return ReadAttributes(LayoutOf(group), id, reel, window, time, out);
}

bool ReadAttributes(const AttributeLayout& layout, uint32_t id, const AnimReel* reel, const AnimReelWindow* window,
                    float time, float* out)
{
    const uint16_t channelId = uint16_t(LayoutId(layout, id));
    bool any = false;
    for (int32_t i = 0; i < layout.channelCount; ++i) {
        const AttributeLayout::Channel& channel = layout.channels[i];
        // The slot keeps the caller's value, so it has to be filled beforehand if it is going to
        // be used, for instance with the defaults.
        if (channel.field == AttributeLayout::kNotWritten)
            continue;
        const int32_t position = reel ? reel->FindChannel(channelId, uint8_t(channel.field), uint8_t(channel.axis)) : -1;
        any = any || position >= 0;
        out[i] = position >= 0 ? reel->EvaluateAt(position, time, window) : AnimReel::kMissing;
    }
    if (layout.hasExtra)
        out[layout.channelCount] = layout.extraValue;
    // Absent channels have overwritten their slots with kMissing even when this is false, so
    // defaults written before the call do not survive in them.
    return any;
}

} // namespace vyk
