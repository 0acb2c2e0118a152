/*
 * Steers one world orientation toward a target and hands it, with a fading weight, to the blend
 * map of a boneOrient state. The tracking calls only store a target and set flags; Update does the
 * work, moving the weight, finding the desired orientation, turning toward it at a limited rate
 * and passing the result on through Apply. The bone setters write straight into the blend map
 * instead, so they have an effect only while the entity and its map exist.
 */
#include "vykScene/bone/BoneOrientHandle.h"

#include "vykAnim/runtime/AnimInst.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/HeadingPitch.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>

using vyk::Quat;
using vyk::Vec3;

namespace {

const vyk::Vec4 kLookColor{0.0f, 1.0f, 1.0f, 1.0f};

void AddLookLine(const Vec3& eye, const Vec3& target)
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (device && DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisplayBoneOrients))
        device->DebugLines().Add({kLookColor, eye, kLookColor, target});
}

} // namespace

BoneOrientHandle::BoneOrientHandle(vyk::PhysAnimEntity* owner, int32_t eyeJoint, int32_t machine,
                                   vyk::AnimationInst* instance, vyk::AnimPriority* data)
    : BoneHandle(vyk::g_boneOrientAFSFactory, machine, instance, data),
      m_turnRate(vyk::kTwoPi),
      m_owner(owner),
      m_eyeJoint(eyeJoint)
{
    if (!instance)
        DebugPrint("Error creating BoneOrientHandle: AnimInst is NULL\n");
}

int32_t BoneOrientHandle::Update(float* step, void*)
{
    const float dt = *step;
    // Tested before kActive, so suspension freezes a fade-out as well as a turn.
    if (flags & kSuspended) {
        Apply();
        return 0;
    }
    if (!(flags & kActive)) {
        if (m_weight <= 0.0f)
            return 0;
        // With a blend time of 0.5 the inverse is 2, so a step of 0.1 takes 0.2 off the weight.
        // The update that reaches 0 still calls Apply, so the map receives the zero; later ones
        // return early.
        m_weight = m_blendTime <= 0.0f ? 0.0f : std::max(m_weight - dt * m_inverseBlendTime, 0.0f);
        Apply();
        return 0;
    }
    // Read before the weight rises. A handle starting from no influence takes the desired
    // orientation at once, as a turn from the old one would be visible while fading in.
    const bool snap = m_weight <= 0.0f;
    if (m_weight < 1.0f)
        m_weight = m_blendTime <= 0.0f ? 1.0f : std::min(m_weight + dt * m_inverseBlendTime, 1.0f);
    Quat desired = DesiredOrientation();
    if (flags & kApplyOffsetRotation)
        desired.Multiply(Quat(desired), offsetRotation);
    desired.Normalize();
    if (snap) {
        m_orientation = desired;
    } else {
        // The default rate of 2 pi with a step of 0.02 allows about 0.126 in quaternion angle, a
        // rotation of about 14 degrees.
        m_orientation.RotateTowards(Quat(m_orientation), desired, dt * m_turnRate);
        m_orientation.Normalize();
    }
    Apply();
    return 0;
}

Quat BoneOrientHandle::DesiredOrientation()
{
    // The fixed orientation is the fallback whenever neither tracking flag is set;
    // kFixedOrientation itself is not tested.
    if (!(flags & (kTrackCreature | kTrackPosition)))
        return m_fixedOrientation;
    const Vec3 eye = JointPosition(m_owner, m_eyeJoint);
    Vec3 target = m_targetPosition;
    // The creature wins over the stored point should both flags be set.
    if (flags & kTrackCreature) {
        vyk::PhysAnimEntity* creature = m_targetCreature ? m_targetCreature->Get() : nullptr;
        // A target that has gone leaves the bones where they are turned now.
        if (!creature)
            return m_orientation;
        target = JointPosition(creature, m_targetJoint);
    }
    AddLookLine(eye, target);
    // The orientation of the direction's heading-and-pitch matrix.
    return vyk::HeadingPitchQuat(target - eye + targetOffset);
}

Vec3 BoneOrientHandle::JointPosition(vyk::PhysAnimEntity* entity, int32_t joint)
{
    return entity ? entity->GetBonePosition(int16_t(joint), false) : Vec3();
}

vyk::WorldOrientBlendMatrixMap* BoneOrientHandle::BlendMap() const
{
    return m_entity ? m_entity->GetBlendMap() : nullptr;
}

void BoneOrientHandle::Apply()
{
    vyk::WorldOrientBlendMatrixMap* map = BlendMap();
    if (!map)
        return;
    Quat handed = m_orientation;
    // In relative mode the map expects orientations as seen from the owner: an owner heading 90
    // degrees and a world heading of 120 give 30. The owner's quaternion is normalised first
    // because the conjugate is the inverse only at unit length. Without an owner the world
    // orientation goes through unchanged.
    if (map->IsRelativeMode()) {
        Quat owner;
        if (m_owner)
            owner.SetFromMatrix(*m_owner->GetTransform());
        owner.Normalize();
        handed.Multiply(owner.Conjugate(), m_orientation);
    }
    map->SetAllTargets(handed);
    map->SetGlobalWeight(m_weight);
}

void BoneOrientHandle::TrackCreature(vyk::PhysAnimEntity* creature, int32_t joint)
{
    m_targetCreature = creature ? creature->GetHandle() : nullptr;
    m_targetJoint = joint;
    // The target kinds replace each other, while the caller's own bits survive: 0x1C (offset
    // rotation, active, fixed) becomes 0x19.
    flags = (flags & ~(kTrackPosition | kFixedOrientation)) | kTrackCreature | kActive;
}

void BoneOrientHandle::TrackPosition(const Vec3& point)
{
    m_targetPosition = point;
    flags = (flags & ~(kTrackCreature | kFixedOrientation)) | kTrackPosition | kActive;
}

void BoneOrientHandle::SetOrientation(const Quat& orientation)
{
    m_fixedOrientation = orientation;
    m_fixedOrientation.Normalize();
    flags = (flags & ~(kTrackCreature | kTrackPosition)) | kFixedOrientation | kActive;
}

void BoneOrientHandle::Stop()
{
    // The target and its flag stay; Update then lowers the weight while the bones hold their last
    // orientation.
    flags &= ~uint32_t(kActive);
}

void BoneOrientHandle::SetBlendTime(float seconds)
{
    m_blendTime = seconds;
    // The inverse may be left from an earlier time when seconds is 0 or less; Update tests
    // m_blendTime before using it.
    if (seconds > 0.0f)
        m_inverseBlendTime = 1.0f / seconds;
}

void BoneOrientHandle::SetBoneWeights(const vyk::Map<uint16_t, float>& weights)
{
    // Weights given without a map are dropped, not kept for a later one.
    vyk::WorldOrientBlendMatrixMap* map = BlendMap();
    if (!map)
        return;
    for (const auto& [joint, weight] : weights)
        map->SetWeight(joint, weight);
}

void BoneOrientHandle::SetBoneBlends(const vyk::Map<uint16_t, BoneBlend>& blends)
{
    vyk::WorldOrientBlendMatrixMap* map = BlendMap();
    if (!map)
        return;
    for (const auto& [joint, blend] : blends) {
        map->SetWeight(joint, blend.weight);
        map->SetOffset(joint, blend.offset);
    }
}

void BoneOrientHandle::SetBoneAngleLimits(const vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits>& limits)
{
    vyk::WorldOrientBlendMatrixMap* map = BlendMap();
    if (!map)
        return;
    for (const auto& [joint, limit] : limits)
        map->SetLimits(joint, limit);
}

void BoneOrientHandle::SetLocalSpace(bool local)
{
    // The targets already in the map are not converted here; the next Apply hands over one that
    // suits the new mode.
    if (vyk::WorldOrientBlendMatrixMap* map = BlendMap())
        map->SetRelativeMode(local);
}

void BoneOrientHandle::CaptureBoneOrientations()
{
    vyk::WorldOrientBlendMatrixMap* map = BlendMap();
    if (map && LiveInstance())
        map->CaptureOffsets(LiveInstance());
}
