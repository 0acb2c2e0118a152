#pragma once

#include "vykScene/collision/TargetTest.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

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

struct PolywalkerParams {
    static constexpr float kDegreesToRadians = 0.017453292f;

    // Fills the test from the block: each boolean sets its flag bit (bits 16 to 31 stay the test's own),
    // the limit angles become the cosines the test compares with, the distances are copied.
    static void SetFromTune(vyk::TargetTest& test, const TargetTestTuneBlock& block);
};
