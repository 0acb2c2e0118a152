#pragma once

#include "vykAnim/runtime/MatrixMaps.h"
#include "vykScene/bone/BoneHandle.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class PhysAnimEntity;
}

// Turns the bones its machine wins toward a target: a joint of a creature, a point, or a fixed
// orientation, fading its influence in after a tracking call and out after Stop, and turning at most
// turnRate per second (in quaternion angle, half the rotation angle). The owner's eye joint is where it
// looks from. The player looks at things with it, monsters aim with it, turrets track with it.
class BoneOrientHandle : public BoneHandle<vyk::boneOrientAFSEntity> {
public:
    enum Flag : uint32_t {
        kTrackCreature = 0x1,
        kTrackPosition = 0x2,
        kFixedOrientation = 0x4,
        kActive = 0x8,
        // Set by the caller together with offsetRotation.
        kApplyOffsetRotation = 0x10,
        // Set by the caller: weight and orientation stay, and the bones keep receiving them.
        kSuspended = 0x20,
    };

    // Without an animation instance prints "Error creating BoneOrientHandle: AnimInst is NULL" and is never
    // called back; its bone setters then do nothing. data is the machine's priority table (owned).
    BoneOrientHandle(vyk::PhysAnimEntity* owner, int32_t eyeJoint, int32_t machine, vyk::AnimationInst* instance,
                     vyk::AnimPriority* data);

    // Once per animation update; the step is left as it is. 0.
    int32_t Update(float* step, void* extra) override;

    // Aims at the pivot of the creature's joint; the creature is held weakly.
    void TrackCreature(vyk::PhysAnimEntity* creature, int32_t joint);
    void TrackPosition(const vyk::Vec3& point);
    // Normalised.
    void SetOrientation(const vyk::Quat& orientation);
    // Fades out.
    void Stop();
    // Seconds to fade in or out; 0 or less jumps.
    void SetBlendTime(float seconds);
    float GetBlendTime() const { return m_blendTime; }
    // The largest turn per second, in quaternion angle.
    void SetAngleLimit(float rate) { m_turnRate = rate; }
    // By joint id; a joint without a blend entry gets one with no source.
    void SetBoneWeights(const vyk::Map<uint16_t, float>& weights);
    // A joint's share of the turn and the rotation added to its target, as its blend entry keeps them.
    struct BoneBlend {
        float weight = 1.0f;
        vyk::Quat offset;
    };
    // By joint id: the weight and offset are copied into the joint's blend entry (one with no source when it
    // has none); the next rebind keeps the weight and clears the offset.
    void SetBoneBlends(const vyk::Map<uint16_t, BoneBlend>& blends);
    // By joint id: Euler angles in radians, the smallest first.
    void SetBoneAngleLimits(const vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits>& limits);
    // In local space the bones are given the orientation relative to the owner's.
    void SetLocalSpace(bool local);
    // The bones keep the world orientations they show now as offsets.
    void CaptureBoneOrientations();

    float GetWeight() const { return m_weight; }
    // The current world orientation.
    const vyk::Quat& GetOrientation() const { return m_orientation; }

    // Applied after the target when kApplyOffsetRotation is set.
    vyk::Quat offsetRotation;
    // Added to the direction to the target.
    vyk::Vec3 targetOffset;
    uint32_t flags = 0;

private:
    // The target's orientation now; the current one while the target creature is gone.
    vyk::Quat DesiredOrientation();
    // The world position of the joint's pivot on the entity, or (0, 0, 0) without one.
    static vyk::Vec3 JointPosition(vyk::PhysAnimEntity* entity, int32_t joint);
    // Null without an entity, and once its filter manager is gone.
    vyk::WorldOrientBlendMatrixMap* BlendMap() const;
    // Hands the orientation and the weight to the blend map.
    void Apply();

    float m_blendTime = 0.0f;
    float m_turnRate;
    vyk::PhysAnimEntity* m_owner;
    int32_t m_eyeJoint;
    vyk::Quat m_fixedOrientation;
    vyk::Vec3 m_targetPosition;
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_targetCreature;
    int32_t m_targetJoint = 0;
    // 1 / blendTime, set only while blendTime is above 0.
    float m_inverseBlendTime = 0.0f;
    float m_weight = 0.0f;
    vyk::Quat m_orientation;
};
