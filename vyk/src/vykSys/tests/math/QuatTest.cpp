/*
 * Checks quaternion products, conversions and interpolation against double-precision references
 * and against the matrix class. A quaternion product applies its right operand first, while a
 * reference matrix product applies its left one first, so the order is swapped when the two are
 * compared. Since q and -q are the same orientation, some checks compare by angle and others
 * demand a particular sign. Several tests fix how far a quaternion may drift from unit length
 * before it is corrected, and what zero or almost equal input gives.
 */
#include "vykSys/math/Quat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/tests/math/MathReference.h"

using mathref::DQuat;
using mathref::ExpectNear;
using vyk::Matrix;
using vyk::Quat;
using vyk::Vec3;

namespace {

// Gives the arc between two unit quaternions, which is half the turn between the orientations: 1
// radian of rotation is 0.5 here. The absolute value makes q and -q count as equal, and the cap at
// 1 keeps rounding from giving acos a NaN.
double AngleBetween(const Quat& a, const Quat& b)
{
    return std::acos(std::min(1.0, std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z +
                                              double(a.w) * b.w)));
}

// Slerp in double from its definition: along the great arc of the shorter way round.
DQuat ReferenceSlerp(const Quat& a, const Quat& b, double t)
{
    DQuat p = mathref::ToD(a), q = mathref::ToD(b);
    double d = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    // A negative dot product means the arc to q is the long way round; -q is the same orientation
    // on the near side.
    if (d < 0) {
        q = {-q.x, -q.y, -q.z, -q.w};
        d = -d;
    }
    double angle = std::acos(std::min(1.0, d));
    double wa = 1 - t, wb = t;
    // At a vanishing angle both sines go to 0 and their ratio is undefined, so the linear weights
    // stay in use.
    if (angle > 1e-9) {
        wa = std::sin((1 - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    }
    DQuat r{wa * p.x + wb * q.x, wa * p.y + wb * q.y, wa * p.z + wb * q.z, wa * p.w + wb * q.w};
    // The float inputs are only nearly unit length, and the linear weights cut across the arc, so
    // the result is scaled back to unit.
    double n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return {r.x / n, r.y / n, r.z / n, r.w / n};
}

// Compares component by component, so the sign counts: -q fails against q although it is the same
// rotation.
void ExpectNear(const DQuat& expected, const Quat& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

}  // namespace

TEST(QuatTest, ProductAppliesTheRightOperandFirst)
{
    mathref::Samples samples(20);
    for (int i = 0; i < 8; ++i) {
        Quat a = samples.Orientation(), b = samples.Orientation();
        Quat ab;
        ab.Product(a, b);
        ExpectNear(mathref::Hamilton(mathref::ToD(a), mathref::ToD(b)), ab, 1e-6);

        Matrix ma, mb, mab;
        ma.SetRotation(a);
        mb.SetRotation(b);
        mab.SetRotation(ab);
        ExpectNear(mathref::Mul(mathref::Meaning(mb), mathref::Meaning(ma)), mab, 1e-5);

        // Rotating by the quaternion is the same as multiplying by its matrix.
        Vec3 v = samples.Point(), byQuat, byMatrix;
        ab.Rotate(&byQuat, v);
        mab.Transform(&byMatrix, v);
        ExpectNear(byMatrix, byQuat, 1e-4);

        // Both forms must arrive at a * b: one puts a to the left of b, the other puts b to the
        // right of a.
        Quat left = b, right = a;
        left.MultiplyLeft(a);
        right.MultiplyRight(b);
        ExpectNear(ab, left, 1e-6);
        ExpectNear(ab, right, 1e-6);
    }
}

TEST(QuatTest, MatrixFromQuatIsTheRotationAboutItsAxis)
{
    Quat q;
    // The axis has length 3, so the reference uses {1/3, 2/3, -2/3}.
    q.SetAxisAngle({1, 2, -2}, 0.8f);
    Matrix m;
    m.SetRotation(q);
    ExpectNear(mathref::Rotation(1.0 / 3, 2.0 / 3, -2.0 / 3, 0.8), m, 1e-6);

    Vec3 turned;
    Quat quarter;
    quarter.SetAxisAngle({0, 0, 1}, vyk::kHalfPi);
    quarter.Rotate(&turned, {1, 0, 0});
    ExpectNear(Vec3{0, 1, 0}, turned, 1e-6);
}

TEST(QuatTest, NormalizeOnlyActsOutsideTheTolerance)
{
    struct Case {
        Quat in;
        Quat expected;
    };
    // Within the tolerance the value stays bit for bit; zero stays zero instead of dividing by 0;
    // {0, 3, 0, 4} has length 5 and becomes {0, 0.6, 0, 0.8}.
    const Case cases[] = {
        {{0, 0, 0, 0.9999999f}, {0, 0, 0, 0.9999999f}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        Quat q = c.in;
        q.Normalize();
        EXPECT_EQ(c.expected, q) << c.in.x << " " << c.in.y << " " << c.in.z << " " << c.in.w;
    }
}

TEST(QuatTest, MultiplyRenormalisesDriftAndTurnsZeroIntoTheIdentity)
{
    // The raw product has w = 1.1 * 1.1 = 1.21, outside the tolerance, so Multiply scales it back
    // to 1.
    Quat drifted{0, 0, 0, 1.1f};
    Quat q;
    q.Multiply(drifted, drifted);
    ExpectNear(Quat{0, 0, 0, 1}, q, 1e-7);

    // This drift is small enough to be left alone, hence the exact comparison.
    Quat close{0, 0, 0, 1.000001f};
    q.Multiply(close, Quat{});
    EXPECT_EQ(close, q);

    // Multiply replaces a zero product with the identity, while Product returns the raw zero.
    q.Multiply(Quat{0, 0, 0, 0}, Quat{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Quat{}, q);
    q.Product(Quat{0, 0, 0, 0}, Quat{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ((Quat{0, 0, 0, 0}), q);
}

TEST(QuatTest, SetEulerIsTheSameRotationAsTheMatrix)
{
    mathref::Samples samples(21);
    for (int i = 0; i < 8; ++i) {
        Vec3 angles = samples.Angles();
        Quat q;
        q.SetEuler(angles);
        Matrix fromQuat;
        fromQuat.SetRotation(q);
        ExpectNear(mathref::Euler(angles.x, angles.y, angles.z), fromQuat, 1e-5);
    }
}

TEST(QuatTest, SetFromMatrixRecoversTheOrientation)
{
    Quat q;
    q.SetFromMatrix(Matrix{});
    EXPECT_EQ(Quat{}, q);

    Matrix halfTurn;
    halfTurn.RotateY(vyk::kPi);
    q.SetFromMatrix(halfTurn);
    // The half turn puts w at cos(π/2) = 0 and the whole length into y.
    ExpectNear(Quat{0, 1, 0, 0}, q, 1e-6);

    // Turns near a half turn, where the trace says little about w, about several axes.
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2f, -1, 0.3f}};
    for (const Vec3& axis : axes)
        for (float angle : {0.3f, 2.0f, 3.0f, 3.1415f}) {
            Quat original;
            original.SetAxisAngle(axis, angle);
            Matrix m;
            m.SetRotation(original, nullptr);
            m.m[3][0] = 99;  // junk outside the linear part
            q.SetFromMatrix(m);
            // The bound is loose because acos is steep near 1: an error of 5e-7 in the dot product
            // already shows as an angle of 1e-3.
            EXPECT_NEAR(0.0, AngleBetween(original, q), 1e-3) << angle;
            EXPECT_NEAR(1.0, q.Dot(q), 1e-5);
            // At 3.1415 w is only about 5e-5, so rounding may give it either sign. At 3.0 it is
            // about 0.07 and has to come out positive.
            if (angle <= 3.0f) {
                EXPECT_GE(q.w, 0.0f) << angle;
            }
        }
}

TEST(QuatTest, SlerpFollowsTheShorterArc)
{
    mathref::Samples samples(23);
    for (int i = 0; i < 6; ++i) {
        Quat a = samples.Orientation(), b = samples.Orientation();
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            Quat q;
            q.Slerp(a, b, t);
            ExpectNear(ReferenceSlerp(a, b, t), q, 2e-5);

            // PrepareSlerp takes b by pointer and may change it, so it gets a copy, and
            // SlerpCached must be given that copy with its cache, not the original b.
            Quat cachedB = b;
            Vec3 cache;
            Quat::PrepareSlerp(a, &cachedB, &cache);
            Quat cached;
            cached.SlerpCached(a, cachedB, t, cache);
            ExpectNear(q, cached, 1e-6);
        }
    }
}

TEST(QuatTest, SlerpBetweenNearlyEqualOrientationsBlendsLinearly)
{
    // The two lie 0.0005 apart as quaternions, where the sine weights come close to 0 / 0.
    Quat a;
    a.SetAxisAngle({0, 0, 1}, 0.001f);
    Quat b;
    b.SetAxisAngle({0, 0, 1}, 0.002f);
    Quat q;
    q.Slerp(a, b, 0.5f);
    ExpectNear(ReferenceSlerp(a, b, 0.5), q, 1e-6);
    EXPECT_FALSE(std::isnan(q.w));

    for (float t : {0.0f, 0.3f, 1.0f}) {
        // These are the same orientation with opposite signs, so the result must be the identity
        // for every t, with no swing or shrinking in between.
        q.Slerp(Quat{0, 0, 0, 1}, Quat{0, 0, 0, -1}, t);
        EXPECT_EQ(Quat{}, q) << t;
    }
}

TEST(QuatTest, RotateTowardsTurnsByAtMostTheStep)
{
    Quat a;
    Quat b;
    b.SetAxisAngle({0, 1, 0}, 1.0f);  // 0.5 apart in quaternion space
    Quat q;
    q.RotateTowards(a, b, 0.2f);
    // The step is measured in quaternion space: 0.2 of the 0.5 is covered and 0.3 remains.
    EXPECT_NEAR(0.2, AngleBetween(a, q), 1e-5);
    EXPECT_NEAR(0.3, AngleBetween(q, b), 1e-5);

    // A step longer than the remaining 0.5 must end exactly on b, not beyond it.
    q.RotateTowards(a, b, 0.6f);
    EXPECT_EQ(b, q);
    // A negative step is a size too: it must not run past b.
    q.RotateTowards(a, b, -0.6f);
    EXPECT_EQ(b, q);

    // The negated b is the same orientation, so the step still goes the short way and the result
    // stays on a's side, with w positive.
    Quat farSide{-b.x, -b.y, -b.z, -b.w};
    q.RotateTowards(a, farSide, 0.2f);
    EXPECT_NEAR(0.2, AngleBetween(a, q), 1e-5);
    EXPECT_GT(q.w, 0.0f);
}

TEST(QuatTest, AxisAngleRoundTripsAndCopesWithDrift)
{
    Quat q;
    q.SetAxisAngle({0, 0, -3}, 1.5f);
    Vec3 axis;
    float angle = 0;
    q.ToAxisAngle(&axis, &angle);
    // The axis is scaled to unit length but keeps its direction, so the angle stays positive.
    EXPECT_NEAR(1.5f, angle, 1e-6);
    ExpectNear(Vec3{0, 0, -1}, axis, 1e-6);

    // Orientations are kept unit only within a tolerance, so w may stand just above 1.
    Quat drifted{0, 0, 0, 1.000004f};
    drifted.ToAxisAngle(&axis, &angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_EQ((Vec3{0, 0, 0}), axis);

    // An axis of length 0 gives no direction to turn about, so the result is the identity. A
    // longer axis is scaled to unit length first.
    q.SetAxisAngleTolerant({0, 0, 0}, 1.0f);
    EXPECT_EQ(Quat{}, q);
    q.SetAxisAngleTolerant({0, 2, 0}, vyk::kPi);
    ExpectNear(Quat{0, 1, 0, 0}, q, 1e-6);
}
