/*
 * Checks the matrix class against a double-precision reference, over sample matrices of the
 * different kinds. A kind says which entries are stored and which are implied, so the tests
 * compare through Meaning, which gives the full transform, and check the resulting kind
 * separately. Points are row vectors: in a reference product the left factor applies first, and
 * the translation sits in row 3. Exact comparisons cover in-place calls, alternative code paths
 * and operations that should not round. Each test seeds its own samples, so the order in which it
 * draws them decides its data.
 */
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vykSys/math/MathUtil.h"
#include "vykSys/tests/math/MathReference.h"

using mathref::DMat;
using mathref::ExpectNear;
using mathref::kKinds;
using mathref::Meaning;
using mathref::Mul;
using vyk::Matrix;
using vyk::Vec3;
using vyk::Vec4;

namespace {

// Allows for float rounding against the double reference. Tests with simpler arithmetic pass a
// tighter bound, or 0 where no rounding may happen.
constexpr double kTolerance = 2e-4;

// Calls check with a sample matrix of each kind as a and one of each kind as b: every ordered pair of
// kinds, a made before b from the samples.
template <class Check>
void ForEachKindPair(mathref::Samples& samples, Check&& check)
{
    for (int first : kKinds) {
        for (int second : kKinds) {
            SCOPED_TRACE(testing::Message() << "kinds " << first << " and " << second);
            Matrix a = samples.Make(first);
            Matrix b = samples.Make(second);
            // The matrices go by non-const reference, so a check may change them; they are made
            // anew for the next pair.
            check(a, b);
        }
    }
}

}  // namespace

TEST(MatrixTest, ProductsOfEveryKindPairMatchTheReference)
{
    mathref::Samples samples(1);
    ForEachKindPair(samples, [](Matrix& a, Matrix& b) {
        DMat expected = Mul(Meaning(b), Meaning(a));  // b applies first

        Matrix out;
        out.Multiply(a, b);
        // Kinds are ordered so that the larger one can represent both operands: a linear times an
        // affine matrix is affine.
        EXPECT_EQ(std::max(a.kind, b.kind), out.kind);
        ExpectNear(expected, out, kTolerance);

        // The same product by the member forms: *= adds a transform after the one held,
        // PreMultiply adds one before it. Both must agree with Multiply(a, b).
        Matrix post = b;
        post *= a;
        EXPECT_EQ(out.kind, post.kind);
        ExpectNear(expected, post, kTolerance);

        Matrix pre = a;
        pre.PreMultiply(b);
        EXPECT_EQ(out.kind, pre.kind);
        ExpectNear(expected, pre, kTolerance);

        // Here the output is also an operand. A product that wrote a row before it had finished
        // reading the operand would go wrong only in these calls.
        Matrix intoFirst = a;
        intoFirst.Multiply(intoFirst, b);
        ExpectNear(expected, intoFirst, kTolerance);
        Matrix intoSecond = b;
        intoSecond.Multiply(a, intoSecond);
        ExpectNear(expected, intoSecond, kTolerance);
    });
}

#if defined(__SSE2__)
// The vector and scalar row forms give the same bits for every pair of kinds, in fresh and in aliased
// products, and for points; also with entries that round differently in any other order (sums of
// large and small terms), signed zeros, and values near the float range's ends.
TEST(MatrixTest, VectorAndScalarFormsGiveTheSameBits)
{
    mathref::Samples samples(5);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ForEachKindPair(samples, [round, &samples](Matrix& a, Matrix& b) {
            // One round in five, ten of the fifty, gets the extreme entries. They are written
            // whatever the kind, so they can also land in entries that the kind implies.
            if (round % 5 == 1) {
                a.m[0][0] = 1e30f;
                b.m[1][1] = -0.0f;
                a.m[3][0] = 3e-39f;
                b.m[2][0] = -1e-30f;
            }
            Matrix vector, scalar;
            vector.MultiplyWith<vyk::Sse2MatrixRow>(a, b);
            scalar.MultiplyWith<vyk::ScalarMatrixRow>(a, b);
            // Comparing bytes is stricter than ==: it tells -0 from +0, and accepts a NaN only if
            // its bits match too. All 16 entries are compared, implied ones included.
            EXPECT_EQ(std::memcmp(vector.m, scalar.m, sizeof vector.m), 0);
            EXPECT_EQ(vector.kind, scalar.kind);
            // Multiply picks its own row form, which must give these bits as well.
            Matrix machine;
            machine.Multiply(a, b);
            EXPECT_EQ(std::memcmp(machine.m, scalar.m, sizeof machine.m), 0);

            // In place, with the output as first operand. Each form gets its own copy of a, since
            // the call overwrites it.
            Matrix inPlaceVector = a, inPlaceScalar = a;
            inPlaceVector.MultiplyWith<vyk::Sse2MatrixRow>(inPlaceVector, b);
            inPlaceScalar.MultiplyWith<vyk::ScalarMatrixRow>(inPlaceScalar, b);
            EXPECT_EQ(std::memcmp(inPlaceVector.m, inPlaceScalar.m, sizeof inPlaceVector.m), 0);

            const Vec3 p = samples.Point();
            Vec3 vectorPoint, scalarPoint;
            a.TransformWith<vyk::Sse2MatrixRow>(&vectorPoint, p);
            a.TransformWith<vyk::ScalarMatrixRow>(&scalarPoint, p);
            EXPECT_EQ(std::memcmp(&vectorPoint, &scalarPoint, sizeof vectorPoint), 0);
            // The other ways to transform a point, including a batch of one, must also give the
            // scalar form's bits, so callers can switch between them without changing results.
            Vec3 floats, single;
            a.TransformFloats(&floats, p);
            EXPECT_EQ(std::memcmp(&floats, &scalarPoint, sizeof floats), 0);
            a.Transform(&single, p);
            EXPECT_EQ(std::memcmp(&single, &scalarPoint, sizeof single), 0);
            Vec3 batch;
            a.TransformPoints(&p, &batch, 1);
            EXPECT_EQ(std::memcmp(&batch, &scalarPoint, sizeof batch), 0);
        });
    }
}
#endif

TEST(MatrixTest, ProductTransformsAPointByBThenByA)
{
    mathref::Samples samples(2);
    ForEachKindPair(samples, [&samples](Matrix& a, Matrix& b) {
        Matrix out;
        out.Multiply(a, b);
        Vec3 p = samples.Point();
        Vec4 once, first, twice;
        out.TransformPoint(&once, p);
        b.TransformPoint(&first, p);
        // The second step has to carry w along: when b is a full matrix, first.w need not be 1,
        // and treating the intermediate as a plain point would lose it.
        a.TransformVec4(&twice, first);
        // The bound is ten times wider because the point goes through two rounded transforms on
        // one side and a rounded product on the other.
        EXPECT_NEAR(twice.x, once.x, kTolerance * 10);
        EXPECT_NEAR(twice.y, once.y, kTolerance * 10);
        EXPECT_NEAR(twice.z, once.z, kTolerance * 10);
        EXPECT_NEAR(twice.w, once.w, kTolerance * 10);
    });
}

TEST(MatrixTest, MultiplyByTheIdentityCopiesTheOtherOperandAndItsKind)
{
    mathref::Samples samples(3);
    Matrix identity;
    for (int kind : kKinds) {
        Matrix other = samples.Make(kind);
        Matrix left, right;
        left.Multiply(identity, other);
        right.Multiply(other, identity);
        EXPECT_EQ(kind, left.kind);
        EXPECT_EQ(kind, right.kind);
        // Exact equality: multiplying by the identity must not introduce rounding.
        EXPECT_TRUE(left == other);
        EXPECT_TRUE(right == other);
    }
}

TEST(MatrixTest, MultiplyRotationTakesOnlyTheLinearPartWhateverTheKind)
{
    mathref::Samples samples(4);
    ForEachKindPair(samples, [](Matrix& target, Matrix& other) {
        DMat before = Meaning(target);
        DMat linear = Meaning(other);
        // Replace row 3 and column 3 of the reference with those of the identity, which drops the
        // translation and projective part of other.
        for (int i = 0; i < 4; ++i) {
            linear.m[3][i] = i == 3 ? 1 : 0;
            linear.m[i][3] = i == 3 ? 1 : 0;
        }
        // Only the upper 3x3 block comes from the product. The target's own translation and last
        // column must stay as they were.
        DMat expected = before;
        DMat product = Mul(before, linear);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                expected.m[r][c] = product.m[r][c];

        target.MultiplyRotation(other);
        ExpectNear(expected, target, kTolerance);
    });
}

// One identity has the default kind, the other is promoted to affine by a zero translation. Both
// must give the same result, without picking up the translation of the affine operand.
TEST(MatrixTest, MultiplyRotationOfTheIdentityDoesNotDependOnItsKind)
{
    mathref::Samples samples(5);
    Matrix rotation = samples.Make(Matrix::kAffine);
    Matrix asKind1;
    Matrix asKind4;
    asKind4.SetTranslation({0, 0, 0});
    asKind1.MultiplyRotation(rotation);
    asKind4.MultiplyRotation(rotation);
    EXPECT_TRUE(asKind1 == asKind4);
    Vec3 t;
    asKind1.GetTranslation(&t);
    EXPECT_EQ((Vec3{0, 0, 0}), t);
}

TEST(MatrixTest, InvertMatchesTheReferenceForEveryKind)
{
    mathref::Samples samples(6);
    for (int kind : kKinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Matrix m = samples.Make(kind);
        if (kind == Matrix::kLinear || kind == Matrix::kAffine) {
            // Those kinds are inverted as rigid transforms: give them an orthonormal R.
            m.SetRotation(samples.Orientation());
            if (kind == Matrix::kAffine)
                m.SetTranslation(samples.Point());
        }
        Matrix inverse;
        EXPECT_TRUE(m.Inverted(&inverse));
        // Inverting keeps the kind, so a rigid transform does not turn into a full matrix on the
        // way.
        EXPECT_EQ(kind, inverse.kind);
        ExpectNear(mathref::Inverse(Meaning(m)), inverse, kTolerance);

        // The inverse followed by m must cancel out, leaving the identity, which is what DMat{}
        // stands for.
        inverse *= m;
        ExpectNear(DMat{}, inverse, kTolerance);
    }
}

// Unlike Invert, InvertGeneral does not assume an orthonormal linear part, so the samples are used
// as made.
TEST(MatrixTest, InvertGeneralUndoesScaleAndProjection)
{
    mathref::Samples samples(7);
    for (int kind : {Matrix::kLinear, Matrix::kAffine, Matrix::kFull}) {
        Matrix m = samples.Make(kind);
        Matrix inverse;
        EXPECT_TRUE(Matrix::InvertGeneral(m, &inverse));
        EXPECT_EQ(kind, inverse.kind);
        ExpectNear(mathref::Inverse(Meaning(m)), inverse, kTolerance);

        // The source may also be the destination, and the result must be exactly the same as with
        // separate matrices.
        Matrix inPlace = m;
        EXPECT_TRUE(Matrix::InvertGeneral(inPlace, &inPlace));
        EXPECT_TRUE(inPlace == inverse);
    }
}

TEST(MatrixTest, InvertingASingularMatrixGivesTheIdentityAndFails)
{
    // The second row is twice the first, so the determinant is 0.
    float rankTwo[16] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // The determinant is 1e-30 * 1e-30 = 1e-60, far below the smallest float, so in float it
    // becomes 0 although the matrix is invertible on paper.
    float denormalDeterminant[16] = {1e-30f, 0, 0, 0, 0, 1e-30f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const float* values : {rankTwo, denormalDeterminant}) {
        Matrix m;
        m.SetFromArray(values);
        // Starting from a copy of m shows that a failed call really writes the identity instead of
        // leaving the output alone.
        Matrix inverse = m;
        EXPECT_FALSE(Matrix::InvertGeneral(m, &inverse));
        EXPECT_EQ(Matrix::kIdentity, inverse.kind);
        // Invert works on m itself, so on failure the original values are gone and m is the
        // identity.
        EXPECT_FALSE(m.Invert());
        EXPECT_EQ(Matrix::kIdentity, m.kind);
    }
}

TEST(MatrixTest, TransformsMatchTheReferenceForEveryKind)
{
    mathref::Samples samples(8);
    for (int kind : kKinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Matrix m = samples.Make(kind);
        DMat meaning = Meaning(m);
        Vec3 points[3] = {samples.Point(), samples.Point(), samples.Point()};

        Vec3 batch[3];
        m.TransformPoints(points, batch, 3);
        Vec3 rotated[3];
        m.RotateVectors(points, rotated, 3);
        for (int i = 0; i < 3; ++i) {
            const Vec3& p = points[i];
            double in[4] = {p.x, p.y, p.z, 1}, out[4];
            mathref::Apply(meaning, in, out);
            // Transform uses R and t only, whatever the kind; TransformPoint also gives w.
            Vec3 single;
            m.Transform(&single, p);
            ExpectNear(Vec3{float(out[0]), float(out[1]), float(out[2])}, single, kTolerance);
            // One point at a time or in a batch, the result must be exactly equal, not just close.
            EXPECT_EQ(single, batch[i]);
            Vec4 full;
            m.TransformPoint(&full, p);
            EXPECT_NEAR(out[3], full.w, kTolerance);
            EXPECT_EQ(single, (Vec3{full.x, full.y, full.z}));

            // With w = 0 the translation drops out, which is how RotateVectors treats directions.
            double direction[4] = {p.x, p.y, p.z, 0}, turned[4];
            mathref::Apply(meaning, direction, turned);
            ExpectNear(Vec3{float(turned[0]), float(turned[1]), float(turned[2])}, rotated[i], kTolerance);

            // With w = 0.5 half of the translation is added, so a version that assumed w = 1 would
            // fail here.
            Vec4 homogeneous;
            m.TransformVec4(&homogeneous, {p.x, p.y, p.z, 0.5f});
            double half[4] = {p.x, p.y, p.z, 0.5}, halfOut[4];
            mathref::Apply(meaning, half, halfOut);
            EXPECT_NEAR(halfOut[0], homogeneous.x, kTolerance);
            EXPECT_NEAR(halfOut[3], homogeneous.w, kTolerance);
        }
        // Input and output may be the same array.
        m.TransformPoints(points, points, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(batch[i], points[i]);
    }
}

TEST(MatrixTest, RotationsOfTheIdentityAreExactAxisTurns)
{
    Matrix m;
    m.RotateZ(vyk::kHalfPi);
    EXPECT_EQ(Matrix::kLinear, m.kind);
    // Row 0 is where the x axis goes: a quarter turn about z takes it to y.
    ExpectNear(Vec3{0, 1, 0}, Vec3{m.m[0][0], m.m[0][1], m.m[0][2]}, 1e-6);
    Vec3 turned;
    m.Transform(&turned, {1, 0, 0});
    ExpectNear(Vec3{0, 1, 0}, turned, 1e-6);

    // Turns this small are skipped in both directions of sign, so the matrix must stay exactly as
    // it was, not just within rounding.
    Matrix tiny = mathref::Samples(9).Make(Matrix::kAffine);
    Matrix before = tiny;
    tiny.RotateX(0.00005f);
    tiny.PreRotateY(-0.00005f);
    EXPECT_EQ(before.kind, tiny.kind);
    EXPECT_TRUE(tiny == before);
}

TEST(MatrixTest, PostAndPreRotationsMatchTheReference)
{
    mathref::Samples samples(10);
    using Member = void (Matrix::*)(float);
    struct Case {
        Member post;
        Member pre;
        double ax, ay, az;
    };
    const Case cases[] = {{&Matrix::RotateX, &Matrix::PreRotateX, 1, 0, 0},
                          {&Matrix::RotateY, &Matrix::PreRotateY, 0, 1, 0},
                          {&Matrix::RotateZ, &Matrix::PreRotateZ, 0, 0, 1}};
    for (const Case& axis : cases)
        for (int kind : kKinds) {
            SCOPED_TRACE(testing::Message() << "axis " << axis.ax << axis.ay << axis.az << ", kind " << kind);
            Matrix m = samples.Make(kind);
            float angle = samples.Uniform(-3, 3);
            DMat turn = mathref::Rotation(axis.ax, axis.ay, axis.az, angle);

            Matrix post = m;
            (post.*axis.post)(angle);
            // A turn makes an identity linear, while the larger kinds keep theirs.
            EXPECT_EQ(std::max(kind, int(Matrix::kLinear)), post.kind);
            // A post rotation applies after m and so stands on the right in the reference; a pre
            // rotation applies before m and stands on the left.
            ExpectNear(Mul(Meaning(m), turn), post, kTolerance);

            Matrix pre = m;
            (pre.*axis.pre)(angle);
            EXPECT_EQ(std::max(kind, int(Matrix::kLinear)), pre.kind);
            ExpectNear(Mul(turn, Meaning(m)), pre, kTolerance);
        }
}

TEST(MatrixTest, SetEulerRotatesAboutXThenYThenZ)
{
    Matrix zero;
    zero.SetEuler({0, 0, 0});
    // Zero angles must leave the identity kind, which keeps later products cheap to recognise as
    // copies.
    EXPECT_EQ(Matrix::kIdentity, zero.kind);

    Matrix euler, rotated;
    euler.SetEuler({0, 0, 0.5f});
    rotated.RotateZ(0.5f);
    EXPECT_EQ(Matrix::kLinear, euler.kind);
    // With only a z angle the result must be exactly that of RotateZ, with no rounding from the
    // two zero turns.
    EXPECT_TRUE(euler == rotated);

    mathref::Samples samples(11);
    for (int i = 0; i < 8; ++i) {
        Vec3 angles = samples.Angles();
        euler.SetEuler(angles);
        ExpectNear(mathref::Euler(angles.x, angles.y, angles.z), euler, 1e-5);
    }
}

TEST(MatrixTest, TranslationsAndScalesMatchTheReferenceForEveryKind)
{
    mathref::Samples samples(12);
    for (int kind : kKinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Matrix m = samples.Make(kind);
        DMat meaning = Meaning(m);
        Vec3 v = samples.Point();
        // The sizes stay between 0.5 and 2, away from 0, and the negative y factor adds a
        // mirroring.
        Vec3 s{samples.Uniform(0.5f, 2), samples.Uniform(-2, -0.5f), samples.Uniform(0.5f, 2)};
        // A translation needs at least an affine matrix and a scale at least a linear one; a
        // larger kind stays as it is.
        int moved = std::max(kind, int(Matrix::kAffine));
        int scaled = std::max(kind, int(Matrix::kLinear));

        Matrix post = m;
        // The post forms act after m, so they also move or scale its existing translation. The pre
        // forms act on the point before m does.
        post.PostTranslateVec3(v);
        EXPECT_EQ(moved, post.kind);
        ExpectNear(Mul(meaning, mathref::Translation(v.x, v.y, v.z)), post, kTolerance);

        Matrix pre = m;
        pre.PreTranslate(v.x, v.y, v.z);
        EXPECT_EQ(moved, pre.kind);
        ExpectNear(Mul(mathref::Translation(v.x, v.y, v.z), meaning), pre, kTolerance);

        Matrix postScale = m;
        postScale.PostScale(s.x, s.y, s.z);
        EXPECT_EQ(scaled, postScale.kind);
        ExpectNear(Mul(meaning, mathref::Scaling(s.x, s.y, s.z)), postScale, kTolerance);

        Matrix preScale = m;
        preScale.PreScale(s.x, s.y, s.z);
        EXPECT_EQ(scaled, preScale.kind);
        ExpectNear(Mul(mathref::Scaling(s.x, s.y, s.z), meaning), preScale, kTolerance);
    }
}

TEST(MatrixTest, SetTranslationAndSetDiagonalPromoteToAffine)
{
    Matrix identity;
    // The identity kind ignores its stored entries. Promotion to affine makes them count, so
    // SetTranslation has to write the implied values first or this 5 would show up.
    identity.m[0][1] = 5;  // junk in an implied entry
    identity.SetTranslation({1, 2, 3});
    EXPECT_EQ(Matrix::kAffine, identity.kind);
    ExpectNear(mathref::Translation(1, 2, 3), identity, 0);

    Matrix full = mathref::Samples(13).Make(Matrix::kFull);
    // A full matrix must not be reduced to affine, or its projective column would be ignored.
    full.SetTranslation({1, 2, 3});
    EXPECT_EQ(Matrix::kFull, full.kind);
    EXPECT_EQ(1.0f, full.m[3][0]);

    Matrix linear;
    linear.RotateZ(0.3f);
    // A linear matrix implies a zero translation whatever row 3 holds. SetDiagonal promotes it to
    // affine, so it must clear these 7s before they start to count.
    linear.m[3][0] = linear.m[3][1] = linear.m[3][2] = 7;  // stale translation
    linear.SetDiagonal(2, 3, 4);
    EXPECT_EQ(Matrix::kAffine, linear.kind);
    Vec3 t;
    linear.GetTranslation(&t);
    EXPECT_EQ((Vec3{0, 0, 0}), t);
    EXPECT_EQ(2.0f, linear.m[0][0]);
    EXPECT_EQ(4.0f, linear.m[2][2]);
}

TEST(MatrixTest, ScaleAllByMinusOneKeepsTheMatrixAffine)
{
    Matrix m;
    // For -1 only x, y and z change sign and w stays 1, so an affine matrix is enough.
    m.ScaleAll(-1);
    EXPECT_EQ(Matrix::kAffine, m.kind);
    ExpectNear(mathref::Scaling(-1, -1, -1), m, 0);

    Matrix projective;
    projective.RotateX(0.4f);
    // Factor 2 also scales m[3][3], and a w other than 1 can only be held by a full matrix.
    projective.ScaleAll(2);
    EXPECT_EQ(Matrix::kFull, projective.kind);
    EXPECT_EQ(2.0f, projective.m[3][3]);
}

TEST(MatrixTest, TransposeMatchesTheReferenceForEveryKind)
{
    mathref::Samples samples(14);
    for (int kind : kKinds) {
        Matrix m = samples.Make(kind);
        DMat expected = mathref::Transposed(Meaning(m));
        m.Transpose();
        // Tolerance 0, because transposing only moves entries. A translation moves into the last
        // column.
        ExpectNear(expected, m, 0);
    }
}

TEST(MatrixTest, EqualityComparesTheTransformsBothWays)
{
    Matrix rotation;
    rotation.RotateY(0.7f);
    // The kinds differ here. If == looked only at the entries stored by its left operand, rotation
    // == moved would miss the translation.
    Matrix moved = rotation;
    moved.SetTranslation({0, 0, 1});
    EXPECT_FALSE(rotation == moved);
    EXPECT_FALSE(moved == rotation);

    // A zero translation changes the kind but not the transform, so the two are still equal.
    Matrix sameAsRotation = rotation;
    sameAsRotation.SetTranslation({0, 0, 0});
    EXPECT_TRUE(rotation == sameAsRotation);
    EXPECT_TRUE(sameAsRotation == rotation);

    Matrix identity;
    Matrix explicitIdentity;
    explicitIdentity.SetFromArray(&identity.m[0][0]);
    EXPECT_TRUE(identity == explicitIdentity);

    // NaN differs from itself, so a shortcut by address or by bytes would wrongly report equality.
    Matrix withNaN = moved;
    withNaN.m[3][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(withNaN == withNaN);
}

TEST(MatrixTest, AxisAngleRoundTrips)
{
    Matrix m;
    // The axis need not be unit length: {0, 2, 0} gives the turn about {0, 1, 0}, and the way back
    // returns the unit axis.
    m.SetAxisAngle({0, 2, 0}, 1.2f);
    ExpectNear(mathref::Rotation(0, 1, 0, 1.2), m, 1e-6);
    Vec3 axis;
    float angle = 0;
    m.ToAxisAngle(&axis, &angle);
    EXPECT_NEAR(1.2f, angle, 1e-5);
    ExpectNear(Vec3{0, 1, 0}, axis, 1e-5);
}

TEST(MatrixTest, PerspectiveMapsTheNearAndFarPlanesToDepthZeroAndOne)
{
    Matrix m;
    m.SetPerspective(1.0f, 1.5f, 0.5f, 100.0f);
    EXPECT_EQ(Matrix::kFull, m.kind);
    Vec4 nearPoint, farPoint, edge;
    // The view looks along -z, so the near plane lies at z = -0.5. Depth is z / w, after the
    // perspective division.
    m.TransformPoint(&nearPoint, {0, 0, -0.5f});
    m.TransformPoint(&farPoint, {0, 0, -100});
    EXPECT_NEAR(0.0, nearPoint.z / nearPoint.w, 1e-6);
    EXPECT_NEAR(1.0, farPoint.z / farPoint.w, 1e-5);
    // A point on the top edge of the view, at half the field of view above the axis.
    m.TransformPoint(&edge, {0, std::tan(0.5f) * 10, -10});
    EXPECT_NEAR(1.0, edge.y / edge.w, 1e-5);
}
