#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimJoint.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace vyk {

namespace {

// The reel's channel of the joint, or the value it takes without one.
float ChannelOr(const AnimReel* reel, uint16_t id, uint8_t field, uint8_t axis, float time, float fallback)
{
    const int32_t position = reel ? reel->FindChannel(id, field, axis) : -1;
    return position < 0 ? fallback : reel->EvaluateAt(position, time, nullptr);
}

// The joint's matrix relative to its parent at the time: out of its bind translation, scaled, rotated
// about x, then y, then z, and moved to its animated translation. A clip query keeps no table of the
// joints' inverse scales, so a parent's scale is not undone.
void LocalMatrix(const AnimJoint& joint, const AnimReel* reel, float time, Matrix& out)
{
    const uint16_t id = uint16_t(joint.key & 0xFFFF);
    const float pivot[AnimReel::kAxisCount] = {joint.pivot.x, joint.pivot.y, joint.pivot.z};
    float rotation[AnimReel::kAxisCount], translation[AnimReel::kAxisCount], scale[AnimReel::kAxisCount];
    for (int32_t axis = 0; axis < AnimReel::kAxisCount; ++axis) {
        const uint8_t a = uint8_t(axis);
        rotation[axis] = ChannelOr(reel, id, AnimReel::kRotationField, a, time, 0.0f);
        translation[axis] = ChannelOr(reel, id, AnimReel::kTranslationField, a, time, pivot[axis]);
        scale[axis] = ChannelOr(reel, id, AnimReel::kScaleField, a, time, 1.0f);
    }
    out.SetIdentity();
    out.PostTranslate(-pivot[0], -pivot[1], -pivot[2]);
    if (scale[0] != 1.0f || scale[1] != 1.0f || scale[2] != 1.0f)
        out.PostScale(scale[0], scale[1], scale[2]);
    if (rotation[0] != 0.0f)
        out.RotateXSinCos(std::sin(rotation[0]), std::cos(rotation[0]));
    if (rotation[1] != 0.0f)
        out.RotateYSinCos(std::sin(rotation[1]), std::cos(rotation[1]));
    if (rotation[2] != 0.0f)
        out.RotateZSinCos(std::sin(rotation[2]), std::cos(rotation[2]));
    out.PostTranslate(translation[0], translation[1], translation[2]);
}

} // namespace

void AnimClip::GetJointMatrix(const AnimJoint& joint, Matrix& matrix, float time) const
{
    if (!joint.parent) {
        matrix.SetIdentity();
        return;
    }
    const float t = time < in ? in : time > out ? out : time;
    Matrix parentMatrix;
    GetJointMatrix(*joint.parent, parentMatrix, t);
    Matrix local;
    LocalMatrix(joint, reel, t, local);
    matrix.Multiply(parentMatrix, local);
}

} // namespace vyk
