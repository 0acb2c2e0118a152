/*
 * Checks vector arithmetic, and above all that the several routes to one rotation agree: a vector
 * turned directly, a Matrix, a Quat and the heading-pitch builders. The routes are compared with
 * one another, so a few cases worked by hand pin down the sign and the order of turns that a
 * shared mistake would hide. Random inputs come from mathref::Samples, started with a number fixed
 * in the test. Results that pass through trigonometry are mostly compared within a tolerance.
 */
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include "vykSys/math/HeadingPitch.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/tests/math/MathReference.h"

using mathref::ExpectNear;
using vyk::Matrix;
using vyk::Quat;
using vyk::Vec3;

TEST(Vec3Test, IsNearZeroIsStrictOnBothSides)
{
    struct Case {
        Vec3 v;
        bool nearZero;
    };
    // The limit applies to each component, not to the length: the third vector is about 0.000127
    // long and still counts as near zero.
    const Case cases[] = {
        {{0.0001f, 0, 0}, false},
        {{0, -0.0001f, 0}, false},
        {{0.00009f, -0.00009f, 0}, true},
        {{0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nearZero, c.v.IsNearZero()) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST(Vec3Test, ZeroVectorHasNoLengthAndNormalisesToZero)
{
    Vec3 zero;
    EXPECT_EQ(0.0f, zero.Length());
    zero.Normalize();
    EXPECT_EQ((Vec3{0, 0, 0}), zero);

    Vec3 v{3, 0, 4};
    EXPECT_EQ(5.0f, v.Length());
    EXPECT_EQ(3.0f, v.LengthXY());
    ExpectNear(Vec3{0.6f, 0, 0.8f}, v.Normalized(), 1e-7);
    EXPECT_EQ((Vec3{3, 0, 4}), v);
}

TEST(Vec3Test, CrossFollowsTheRightHandRule)
{
    EXPECT_EQ((Vec3{0, 0, 1}), (Vec3{1, 0, 0}.Cross({0, 1, 0})));
    EXPECT_EQ((Vec3{1, 0, 0}), (Vec3{0, 1, 0}.Cross({0, 0, 1})));
    Vec3 a{1, 2, 3}, b{-4, 5, 0.5f};
    Vec3 c = a.Cross(b);
    EXPECT_NEAR(0.0f, c.Dot(a), 1e-5);
    EXPECT_NEAR(0.0f, c.Dot(b), 1e-5);
}

TEST(Vec3Test, AxisRotationsAgreeWithTheMatrixRotations)
{
    using VecTurn = void (Vec3::*)(float);
    using MatrixTurn = void (Matrix::*)(float);
    const std::pair<VecTurn, MatrixTurn> axes[] = {
        {&Vec3::RotateX, &Matrix::RotateX}, {&Vec3::RotateY, &Matrix::RotateY}, {&Vec3::RotateZ, &Matrix::RotateZ}};
    mathref::Samples samples(30);
    for (auto [vecTurn, matrixTurn] : axes) {
        Vec3 v = samples.Point();
        float angle = samples.Uniform(-3, 3);
        Matrix m;
        (m.*matrixTurn)(angle);
        Vec3 expected;
        m.Transform(&expected, v);
        (v.*vecTurn)(angle);
        ExpectNear(expected, v, 1e-5);
    }
    // A quarter turn takes x to y. Without this fixed case, both classes could turn the wrong way
    // and still agree.
    Vec3 x{1, 0, 0};
    x.RotateZ(vyk::kHalfPi);
    ExpectNear(Vec3{0, 1, 0}, x, 1e-7);
}

TEST(Vec3Test, EulerAnglesRoundTripThroughMatrixAndQuat)
{
    mathref::Samples samples(31);
    for (int i = 0; i < 10; ++i) {
        Vec3 angles = samples.Angles();
        Matrix m;
        m.SetEuler(angles);
        Vec3 fromMatrix;
        fromMatrix.SetEulerFromMatrix(m);
        ExpectNear(angles, fromMatrix, 1e-4);

        vyk::Quat q;
        q.SetEuler(angles);
        Vec3 fromQuat;
        fromQuat.SetEulerFromQuat(q);
        ExpectNear(angles, fromQuat, 1e-4);
    }
    Vec3 none;
    none.SetEulerFromMatrix(Matrix{});
    EXPECT_EQ((Vec3{0, 0, 0}), none);
}

TEST(Vec3Test, EulerAnglesOfAPitchOfNinetyDegreesPutTheTurnIntoX)
{
    // At this pitch the x and z turns share one axis, so 0.4 and 0.3 cannot be told apart again.
    // The angles come back different, and the rebuilt matrix is what has to match.
    Matrix m;
    m.SetEuler({0.4f, vyk::kHalfPi, 0.3f});
    Vec3 angles;
    angles.SetEulerFromMatrix(m);
    EXPECT_EQ(0.0f, angles.z);
    EXPECT_NEAR(vyk::kHalfPi, angles.y, 1e-3);
    Matrix rebuilt;
    rebuilt.SetEuler(angles);
    ExpectNear(mathref::Meaning(m), rebuilt, 1e-3);
}

TEST(Vec3Test, WrapAnglesBringsEveryComponentIntoOneTurn)
{
    Vec3 v{-0.5f, 7.0f, 1.0f};
    v.WrapAngles();
    // -0.5 becomes about 5.783 and 7 becomes about 0.717, while 1 is already in range and stays
    // exact.
    EXPECT_NEAR(vyk::kTwoPi - 0.5f, v.x, 1e-6);
    EXPECT_NEAR(7.0f - vyk::kTwoPi, v.y, 1e-6);
    EXPECT_EQ(1.0f, v.z);
}

TEST(Vec3Test, HeadingPitchMatrixPointsTheXAxisAlongTheVector)
{
    const Vec3 directions[] = {{1, 0, 0},  {0, 1, 0},   {-1, -1, 0}, {2, -1, 3},
                               {0, 0, 5},  {0, 0, -1},  {-0.3f, 0.2f, -4}};
    for (const Vec3& d : directions) {
        Matrix m;
        m.m[3][0] = 50;  // junk in an implied entry
        d.BuildHeadingPitchMatrix(&m, false);
        Vec3 axis;
        m.Transform(&axis, {1, 0, 0});
        ExpectNear(d.Normalized(), axis, 1e-5);
        EXPECT_LE(m.kind, Matrix::kLinear);
    }
    // Kept: the turn comes after what the matrix already did.
    Matrix kept;
    kept.SetTranslation({1, 2, 3});
    Vec3{0, 1, 0}.BuildHeadingPitchMatrix(&kept, true);
    Vec3 moved;
    // The origin first moves to (1, 2, 3), and the quarter turn towards y then takes (1, 2) to
    // (-2, 1). The other order would leave (1, 2, 3).
    kept.Transform(&moved, {0, 0, 0});
    ExpectNear(Vec3{-2, 1, 3}, moved, 1e-5);
}

TEST(Vec3Test, HeadingPitchQuatIsTheOrientationOfTheHeadingPitchMatrix)
{
    // Half turns of heading either way, straight up, down and no direction at all, and last two turns
    // that the matrix leaves out as too small.
    const Vec3 directions[] = {{1, 0, 0},         {0, 1, 0},     {-1, -1, 0},      {2, -1, 3},
                               {-0.3f, 0.2f, -4}, {-1, 0, 0.5f}, {-1, -0.00001f, 0}, {0, 0, 5},
                               {0, 0, -1},        {0, 0, 0},     {1, 0.00005f, 0}, {1, 2, 0.00005f}};
    for (const Vec3& d : directions) {
        Matrix m;
        d.BuildHeadingPitchMatrix(&m, false);
        Quat fromMatrix;
        fromMatrix.SetFromMatrix(m);
        const Quat q = vyk::HeadingPitchQuat(d);
        // q and -q are the same orientation, so the sign of the dot product is dropped.
        EXPECT_NEAR(std::fabs(q.Dot(fromMatrix)), 1.0f, 1e-6f) << d.x << " " << d.y << " " << d.z;
        // Without unit length, a dot product near 1 would not prove equal orientations.
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-6f);
    }
}
