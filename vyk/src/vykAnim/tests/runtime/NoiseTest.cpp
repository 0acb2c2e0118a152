#include "vykAnim/runtime/Noise.h"

#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using vyk::Vec3;

TEST(NoiseTest, GradientNoiseIsZeroAtEveryWholeNumber)
{
    for (float t : {0.0f, 1.0f, 2.0f, 255.0f, 256.0f, 1000.0f, -1.0f, -2.0f, -256.0f, -1001.0f})
        EXPECT_EQ(vyk::noise1(t), 0.0f) << t;
}

TEST(NoiseTest, GradientNoiseBelowZeroUsesTheGradientsOfTheWholeNumbersAround)
{
    const float* g = vyk::NoiseGradients();
    // At -0.5 the curve lies between -1 (entry 255) and 0 (entry 0): halfway, a = 0.5·g[255] and
    // b = -0.5·g[0] weigh equally.
    EXPECT_FLOAT_EQ(vyk::noise1(-0.5f), 0.25f * g[255] - 0.25f * g[0]);
    // The index is taken from the low 8 bits, so the curve repeats every 256.
    for (float t : {-0.5f, 0.25f, 3.7f, -130.2f})
        EXPECT_NEAR(vyk::noise1(t + 256.0f), vyk::noise1(t), 1e-4f) << t;
    // Not numbers and values too large for a fraction give 0 rather than an index out of range.
    EXPECT_EQ(vyk::noise1(1e30f), 0.0f);
    EXPECT_EQ(vyk::noise1(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(vyk::noise1(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(NoiseTest, GradientsLieWithinOneAndTheCurveMovesBetweenWholeNumbers)
{
    const float* g = vyk::NoiseGradients();
    bool anyNonZero = false;
    for (int32_t k = 0; k < vyk::kNoiseGradientCount; ++k) {
        EXPECT_GE(g[k], -1.0f);
        EXPECT_LE(g[k], 1.0f);
        anyNonZero = anyNonZero || g[k] != 0.0f;
    }
    EXPECT_TRUE(anyNonZero);
    // Near a whole number the curve leaves 0 along the gradient there.
    EXPECT_NEAR(vyk::noise1(5.001f), 0.001f * g[5], 1e-5f);
}

TEST(NoiseTest, WhiteNoiseDrawsEachAxisInTurnAndKeepsItsLimits)
{
    vyk::Noise noise;
    noise.amplitude = {1.0f, 2.0f, 10.0f};
    noise.centre = {5.0f, 0.0f, 0.0f};
    noise.minimum = {-100.0f, -100.0f, -3.0f};
    noise.maximum = {100.0f, 100.0f, 3.0f};

    vyk::GlobalRandom.Seed(99);
    vyk::Random expected = vyk::GlobalRandom;
    for (int i = 0; i < 200; ++i) {
        Vec3 v;
        noise.Sample(123.0f, &v);
        const auto draw = [&expected] { return float(expected.Next() >> 17) * vyk::Noise::kUnitScale - 1.0f; };
        const float x = draw() * 1.0f + 5.0f;
        const float y = draw() * 2.0f;
        const float z = std::clamp(draw() * 10.0f, -3.0f, 3.0f);
        EXPECT_EQ(v, (Vec3{x, y, z})) << i;
    }
}

TEST(NoiseTest, WhiteNoiseWithEqualLimitsAlwaysGivesThatValue)
{
    vyk::Noise noise;
    noise.amplitude = {50.0f, 50.0f, 50.0f};
    noise.minimum = {0.5f, -2.0f, 7.0f};
    noise.maximum = noise.minimum;
    for (int i = 0; i < 50; ++i) {
        Vec3 v;
        noise.Sample(0.0f, &v);
        EXPECT_EQ(v, noise.minimum);
    }
    // Crossed limits: the maximum, applied last, wins.
    noise.minimum = {1.0f, 1.0f, 1.0f};
    noise.maximum = {-1.0f, -1.0f, -1.0f};
    Vec3 v;
    noise.Sample(0.0f, &v);
    EXPECT_EQ(v, noise.maximum);
}

TEST(NoiseTest, GradientNoiseGeneratorGivesThreeEqualAxesAtTheScaledInput)
{
    vyk::GNoise noise;
    noise.frequency = 2.5f;
    for (float input : {0.0f, 0.3f, -1.7f, 12.1f}) {
        Vec3 v;
        noise.Sample(input, &v);
        const float expected = vyk::noise1(input * 2.5f);
        EXPECT_EQ(v, (Vec3{expected, expected, expected})) << input;
    }
}

} // namespace
