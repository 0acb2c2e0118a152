/*
 * Checks the scalar helpers for angles, clamping, motion formulas, logarithms and products against
 * values worked out by hand. The tests share no state and need no order. Table-driven cases hold
 * an input beside its expected result, and exact comparisons stand where a near one would hide a
 * small remainder.
 */
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using vyk::kPi;
using vyk::kTwoPi;

TEST(MathUtilTest, WrapTwoPiGivesOneTurnAndSnapsWholeTurnsToZero)
{
    struct Case {
        float angle;
        float expected;
    };
    // 7π loses three whole turns and leaves π; -0.5 gains one turn.
    const Case cases[] = {
        {-0.5f, kTwoPi - 0.5f}, {kTwoPi, 0}, {7 * kPi, kPi},      {0, 0},
        {1e-8f, 0},             {1, 1},      {-3 * kTwoPi, 0},    {kTwoPi + 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        float wrapped = vyk::WrapTwoPi(c.angle);
        EXPECT_NEAR(c.expected, wrapped, 2e-6) << c.angle;
        EXPECT_GE(wrapped, 0.0f);
        EXPECT_LT(wrapped, kTwoPi);
    }
    // The range excludes 2π itself, so a whole turn must be exactly 0, which the near check above
    // does not prove.
    EXPECT_EQ(0.0f, vyk::WrapTwoPi(kTwoPi));
}

TEST(MathUtilTest, WrapAnglePiKeepsPiAndWrapsAbove)
{
    struct Case {
        float angle;
        float expected;
    };
    // The range is (-π, π]: 3π/2 drops a turn to -π/2, and -π becomes π.
    const Case cases[] = {{3 * kPi / 2, -kPi / 2}, {kPi, kPi}, {-kPi / 2, -kPi / 2}, {-kPi, kPi}};
    for (const Case& c : cases) {
        float a = c.angle;
        vyk::WrapAnglePi(&a);
        EXPECT_NEAR(c.expected, a, 2e-6) << c.angle;
    }
}

TEST(MathUtilTest, AngleNearestPicksTheRepresentativeClosestToTheReference)
{
    // 0.1 lies 6.1 from the reference 6.2, but 0.1 + 2π ≈ 6.383 lies only 0.183 away.
    EXPECT_NEAR(0.1f + kTwoPi, vyk::AngleNearest(0.1f, 6.2f), 1e-5);
    EXPECT_NEAR(-0.1f, vyk::AngleNearest(kTwoPi - 0.1f, 0), 1e-5);
    EXPECT_NEAR(1.0f, vyk::AngleNearest(1.0f + 2 * kTwoPi, 1.5f), 1e-5);
}

TEST(MathUtilTest, ClampsKeepValuesInRange)
{
    struct Case {
        float value, lo, hi, expected;
    };
    const Case cases[] = {{-1, 0, 1, 0}, {2, 0, 1, 1}, {0.5f, 0, 1, 0.5f}};
    for (const Case& c : cases) {
        float v = c.value;
        vyk::ClampFloat(&v, c.lo, c.hi);
        EXPECT_EQ(c.expected, v);
    }
    float v = -5;
    vyk::ClampFloatAbs(&v, 2);
    EXPECT_EQ(-2.0f, v);
    v = 5;
    vyk::ClampFloatAbs(&v, 2);
    EXPECT_EQ(2.0f, v);
}

TEST(MathUtilTest, KinematicFormulasAgreeWithEachOther)
{
    // The distance is 3 * 1.5 - 0.5 * 2 * 1.5² = 2.25, and the inverse formulas must recover v and
    // a from it.
    float v = 3, a = -2, t = 1.5f;
    float s = vyk::KinematicDistance(v, a, t);
    EXPECT_FLOAT_EQ(3 * 1.5f - 2.25f, s);
    EXPECT_FLOAT_EQ(v, vyk::KinematicStartSpeed(s, a, t));
    EXPECT_FLOAT_EQ(a, vyk::KinematicAcceleration(s, v, t));
    EXPECT_FLOAT_EQ(2.0f, vyk::KinematicTime(vyk::KinematicDistance(0, 4, 2), 0, 4));
    // A distance of -8 takes as long as 8: from rest, its sign does not matter.
    EXPECT_FLOAT_EQ(2.0f, vyk::KinematicTime(-8, 0, 4));

    // Without speed or positive acceleration the distance is not reached, and the result is 0
    // rather than NaN or infinity.
    EXPECT_EQ(0.0f, vyk::KinematicTime(10, 0, 0));
    EXPECT_EQ(0.0f, vyk::KinematicTime(10, 0, -1));
    // No time to cover a distance in has no answer; 0 rather than infinity.
    EXPECT_EQ(0.0f, vyk::KinematicStartSpeed(5, 1, 0));
    EXPECT_EQ(0.0f, vyk::KinematicAcceleration(5, 1, 0));
}

TEST(MathUtilTest, CeilLog2)
{
    struct Case {
        int32_t a;
        int expected;
    };
    // The result is the smallest n with 2^n >= a, and 0 for a <= 1. Above 2^30 it is 31, although
    // 2^31 itself does not fit in int32_t.
    const Case cases[] = {{-5, 0}, {0, 0},         {1, 0},         {2, 1},         {3, 2},
                          {256, 8}, {257, 9},      {1 << 30, 30},  {(1 << 30) + 1, 31}, {INT32_MAX, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, vyk::CeilLog2(c.a)) << c.a;
}

TEST(MathUtilTest, DifferenceOfProductsIsZeroWhenBothFactorsVanish)
{
    EXPECT_EQ(2 * 3 - 4 * 5, vyk::DifferenceOfProducts(2, 3, 4, 5));
    // The factor 1e-39 is below the normal float range. Exact arithmetic would give 2e-9, but the
    // result must be exactly 0.
    EXPECT_EQ(0.0f, vyk::DifferenceOfProducts(1e30f, 1e-39f, -1e30f, 1e-39f));
    EXPECT_FLOAT_EQ(-6.0f, vyk::DifferenceOfProducts(1e30f, 1e-39f, 2, 3));
}
