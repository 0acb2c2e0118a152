#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/BonePose.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

void AnimClip::GetJointMatrix(const SkeletonJoint& joint, Matrix& matrix, float time) const
{
    if (!joint.parent) {
        matrix.SetIdentity();
        return;
    }
    const float t = time < in ? in : time > out ? out : time;
    Matrix parentMatrix;
    GetJointMatrix(*joint.parent, parentMatrix, t);
    // A clip query keeps no table of the joints' inverse scales, so a parent's scale is not undone.
    BoneChannelSet channels;
    channels.Build(reel, joint.Id(), nullptr);
    BoneTransform transform;
    channels.Evaluate(reel, nullptr, joint.pivot, t, transform);
    Matrix local;
    TransformToBoneMatrix(joint, transform, nullptr, &local);
    matrix.Multiply(parentMatrix, local);
}

} // namespace vyk
