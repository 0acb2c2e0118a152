/*
 * Loads a target test's limits from a tuning block in a single pass, without checking the values.
 */
#include "game/planning/walker/PolywalkerParams.h"

#include <cmath>

void PolywalkerParams::SetFromTune(vyk::TargetTest& test, const TargetTestTuneBlock& block)
{
    uint32_t bits = 0;
    for (uint32_t i = 0; i < 16; ++i)
        if (block.flags[i])
            bits |= 1u << i;
    // The bits in kOwnBits are cleared first, so a boolean that is now false also drops a bit left
    // by an earlier fill. With only flags[0] and flags[3] set, bits is 9.
    test.flags = (test.flags & ~uint32_t(vyk::TargetTest::kOwnBits)) | bits;
    // A wider angle gives a smaller cosine: 60 degrees becomes 0.5, 90 becomes about 0.
    test.facingMinCos = std::cos(block.facingAngle * kDegreesToRadians);
    test.facingViewerMinCos = std::cos(block.facingViewerAngle * kDegreesToRadians);
    test.viewerConeMinCos = std::cos(block.viewerConeAngle * kDegreesToRadians);
    test.maxDistance = block.maxDistance;
    test.horizontalTolerance = block.horizontalTolerance;
    test.longitudinalTolerance = block.longitudinalTolerance;
    test.lateralTolerance = block.lateralTolerance;
    test.heightBand = block.heightBand;
    test.eyeHeight = block.eyeHeight;
}
