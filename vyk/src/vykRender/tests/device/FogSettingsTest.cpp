/*
 * Checks the fog amount, from 0 for clear to 1 for full, against a table of modes and distances
 * and then at the ends of a linear band.
 */
#include "vykRender/device/FogSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using vyk::FogSettings;

namespace {

struct FogCase {
    const char* name;
    int32_t mode;
    float distance;
    // Linear fog is the fraction of the band covered: at 300, (300 - 100) / (500 - 100) = 0.5. The
    // exponential modes give 1 - exp(-d) and 1 - exp(-d * d) with d = density * distance, so they
    // agree at 100, where d is 1, and part at 300, where the exponents are -3 and -9.
    float expected;
};

// Linear fog from 100 to 500; density 0.01 for the exponential modes.
const FogCase kFogCases[] = {
    {"linear before start", FogSettings::kLinear, 50.0f, 0.0f},
    {"linear at start", FogSettings::kLinear, 100.0f, 0.0f},
    {"linear half way", FogSettings::kLinear, 300.0f, 0.5f},
    {"linear at end", FogSettings::kLinear, 500.0f, 1.0f},
    {"linear past end", FogSettings::kLinear, 900.0f, 1.0f},
    {"exponential at the eye", FogSettings::kExponential, 0.0f, 0.0f},
    {"exponential at 100", FogSettings::kExponential, 100.0f, 1.0f - std::exp(-1.0f)},
    {"exponential at 300", FogSettings::kExponential, 300.0f, 1.0f - std::exp(-3.0f)},
    {"exponential squared at the eye", FogSettings::kExponentialSquared, 0.0f, 0.0f},
    {"exponential squared at 100", FogSettings::kExponentialSquared, 100.0f, 1.0f - std::exp(-1.0f)},
    {"exponential squared at 300", FogSettings::kExponentialSquared, 300.0f, 1.0f - std::exp(-9.0f)},
    {"unknown mode", 3, 300.0f, 0.0f},
};

TEST(FogSettingsTest, AmountByModeAndDistance)
{
    for (const FogCase& c : kFogCases) {
        FogSettings fog;
        fog.enabled = true;
        fog.mode = c.mode;
        fog.start = 100.0f;
        fog.end = 500.0f;
        fog.density = 0.01f;
        EXPECT_NEAR(fog.Amount(c.distance), c.expected, 1e-6f) << c.name;
        fog.enabled = false;
        EXPECT_EQ(fog.Amount(c.distance), 0.0f) << c.name << ", fog off";
    }
}

// The mode is not set here, so the exact ends rest on a fresh FogSettings being linear.
TEST(FogSettingsTest, LinearFogIsExactAtItsEndsAndNeverDividesByZero)
{
    FogSettings fog;
    fog.enabled = true;
    fog.start = 123.4f;
    fog.end = 567.8f;
    EXPECT_EQ(fog.Amount(123.4f), 0.0f);
    EXPECT_EQ(fog.Amount(567.8f), 1.0f);

    // A band of no width: clear up to it, full beyond it.
    fog.start = fog.end = 200.0f;
    EXPECT_EQ(fog.Amount(200.0f), 0.0f);
    EXPECT_EQ(fog.Amount(200.5f), 1.0f);
}

} // namespace
