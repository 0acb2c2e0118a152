#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
class Collideable;
class Matrix;

// A class-data block that describes a target test: sixteen booleans for the test's flag bits 0 to 15, the
// three limit angles in degrees (facing, facing the viewer, the viewer's cone) and the distances. It lies in
// class data as it stands here (little-endian, packed).
struct TargetTestTuneBlock {
    int32_t flags[16];
    float facingAngle;
    float facingViewerAngle;
    float viewerConeAngle;
    float maxDistance;
    float horizontalTolerance;
    float longitudinalTolerance;
    float lateralTolerance;
    float heightBand;
    float eyeHeight;
};
static_assert(sizeof(TargetTestTuneBlock) == 100);

// A record behaviours fill to ask two questions about a target seen from a viewer: whether it qualifies
// (distance, height, facing, cones, offsets along and across its facing, line of sight), and how the
// viewer moves and turns this frame to reach a stance relative to it, each at a limited rate. Flag bits 0
// to 15 choose the tests and adjustments; bits 16 to 31 belong to the caller and are kept by Reset.
// Angles are the viewer's Euler angles; the third is its heading about the vertical axis.
struct TargetTest {
    enum Flag : uint32_t {
        kDistance = 0x1,
        kHorizontalDistance = 0x2,
        kFacing = 0x4,
        kSameFacing = 0x8, // the facing test and turn take the target's facing rather than its reverse
        kFacesViewer = 0x10,
        kViewerCone = 0x20, // also: the turn faces the target
        kLongitudinal = 0x40,
        kLateral = 0x80,
        kHeightBand = 0x100,
        kLineOfSight = 0x200,
        kAlignTurn = 0x400,
        kAlignLongitudinal = 0x800,
        kAlignLateral = 0x1000,
        kUnused = 0x2000,
        kAlignDistance = 0x4000,
        kBoneMatrix = 0x8000, // bone variants: the joint's matrix as it is, rather than its pivot
        kOwnBits = 0xFFFF,
    };

    // The probe mask and flags of the line of sight.
    static constexpr uint32_t kSightMask = 0x20;
    static constexpr float kDefaultEyeHeight = 5.0f;

    uint32_t flags = 0;
    // The target's facing in its own space.
    Vec3 axis{1.0f, 0.0f, 0.0f};
    float maxDistance = 0.0f;
    float horizontalTolerance = 0.0f;
    float facingMinCos = 0.0f;
    float facingViewerMinCos = 0.0f;
    float viewerConeMinCos = 0.0f;
    float longitudinalTolerance = 0.0f;
    float lateralTolerance = 0.0f;
    float heightBand = 0.0f;
    float eyeHeight = kDefaultEyeHeight;
    // Units per second.
    float longitudinalRate = 0.0f;
    float lateralRate = 0.0f;
    float spare0 = 0.0f;
    // Radians per second.
    float turnRate = 0.0f;
    float distanceRate = 0.0f;
    float longitudinalOffset = 0.0f;
    float lateralOffset = 0.0f;
    float spare1 = 0.0f;
    // Radians, added to the target's facing about the vertical axis.
    float facingYawOffset = 0.0f;
    float preferredDistance = 0.0f;
    // The target joint of the bone variants.
    int32_t bone = 0;

    TargetTest() = default;
    TargetTest(const TargetTest&) = default;
    // Takes the other's parameters and its flag bits 0 to 15; bits 16 to 31 stay this record's own.
    TargetTest& operator=(const TargetTest& other);

    // Every parameter back to its default and flag bits 0 to 15 cleared.
    void Reset();
    // Fills the test from the block: each boolean sets its flag bit (bits 16 to 31 stay the test's own),
    // the limit angles become the cosines the test compares with, the distances are copied.
    void SetFromTune(const TargetTestTuneBlock& block);

    // Whether every enabled test passes for the target placed by the matrix, seen from position with the
    // angles. The line of sight passes by ignore's records and lets expected stand in the way.
    bool Test(const Vec3& position, const Vec3& angles, const Matrix& target, const Collideable* ignore,
              const Collideable* expected) const;
    // Test against the test's joint of the instance; false without an instance.
    bool TestTarget(const Vec3& position, const Vec3& angles, AnimationInst* target, const Collideable* ignore,
                    const Collideable* expected) const;

    // Turns and moves the viewer toward the stance by at most the rates times dt; true when every enabled
    // adjustment needed no more than that (a turn only when the viewer already faced the way). The turn
    // changes the heading alone, the moves the position alone.
    bool Align(Vec3* position, Vec3* angles, const Vec3& targetPosition, const Vec3& targetFacing, float dt) const;
    bool AlignToMatrix(Vec3* position, Vec3* angles, const Matrix& target, float dt) const;
    // Align to the test's joint of the instance; false without an instance.
    bool AlignToEntity(Vec3* position, Vec3* angles, AnimationInst* target, float dt) const;

private:
    // The target's facing on the ground: the world facing turned by the yaw offset, flattened, unit.
    Vec3 GroundFacing(const Vec3& worldFacing) const;
    // The matrix of the test's joint; in the pivot form, when findsOwnIndex, a joint the instance does
    // not know is taken by index 0.
    void BoneTarget(AnimationInst& instance, bool findsOwnIndex, Matrix* out) const;
};

} // namespace vyk
