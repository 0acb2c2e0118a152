/*
 * Works out expected results by direct formulas and compares them with what the library gives. A
 * test draws its inputs from Samples, builds the expected DMat with functions such as Mul and
 * Euler, and passes it with the library's matrix to ExpectNear, which reads that matrix through
 * Meaning. Matrices here are for row vectors: translation sits in row 3, and in Mul(a, b) it is a
 * that takes effect first.
 */
#pragma once

// Double-precision reference for the math tests: 4x4 products, inverses, rotations built from first
// principles (Rodrigues' formula, the Hamilton product), and generators of sample matrices whose implied
// entries hold junk, so that an operation that reads them is caught.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

namespace mathref {

// Starts as the identity, so Translation, Scaling and Rotation set only the entries that differ
// from it.
struct DMat {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// What the matrix means, read through its kind.
inline DMat Meaning(const vyk::Matrix& matrix)
{
    // Reading matrix.m directly would pick up the junk that Samples::Make leaves in the entries a
    // kind implies.
    vyk::Matrix e = matrix.Expanded();
    DMat d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d.m[r][c] = e.m[r][c];
    return d;
}

inline DMat Mul(const DMat& a, const DMat& b)
{
    DMat p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // A DMat starts as the identity, so without this the sums on the diagonal would begin
            // at 1.
            p.m[r][c] = 0;
            for (int k = 0; k < 4; ++k)
                p.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    return p;
}

inline DMat Transposed(const DMat& a)
{
    DMat t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = a.m[c][r];
    return t;
}

// Gauss-Jordan elimination with partial pivoting.
inline DMat Inverse(const DMat& a)
{
    double w[4][8];
    // The left half is a and the right half the identity. The row operations that turn the left
    // half into the identity turn the right half into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            w[r][c] = c < 4 ? a.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        // The row with the largest entry in this column is swapped up, so a zero on the diagonal,
        // as in a matrix that exchanges two axes, does not end in a division by zero.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        for (int c = 0; c < 8; ++c)
            std::swap(w[col][c], w[pivot][c]);
        // Kept in a variable because the loop overwrites w[col][col] with 1 on its way. The matrix
        // must be invertible: for a singular one p can be zero, and the result then holds
        // infinities or NaN.
        double p = w[col][col];
        for (int c = 0; c < 8; ++c)
            w[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            // Kept for the same reason: the loop clears w[r][col] while later columns still need
            // the factor.
            double f = w[r][col];
            for (int c = 0; c < 8; ++c)
                w[r][c] -= f * w[col][c];
        }
    }
    DMat inv;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv.m[r][c] = w[r][c + 4];
    return inv;
}

inline DMat Translation(double x, double y, double z)
{
    DMat t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

inline DMat Scaling(double x, double y, double z)
{
    DMat s;
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    return s;
}

// The right-hand rotation about a unit axis, for row vectors: the transpose of Rodrigues' column form.
inline DMat Rotation(double ax, double ay, double az, double angle)
{
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    double col[3][3] = {{c + ax * ax * k, ax * ay * k - az * s, ax * az * k + ay * s},
                        {ay * ax * k + az * s, c + ay * ay * k, ay * az * k - ax * s},
                        {az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k}};
    // The copy swaps rows and columns. For a quarter turn about z, col[1][0] is 1 and lands in
    // m[0][1], so the row vector (1, 0, 0) turns into (0, 1, 0).
    DMat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = col[j][i];
    return r;
}

// Rotate about x, then y, then z.
inline DMat Euler(double x, double y, double z)
{
    return Mul(Mul(Rotation(1, 0, 0, x), Rotation(0, 1, 0, y)), Rotation(0, 0, 1, z));
}

// The arrays must not be the same one, since out[0] is written before in[0] is read for the next
// column. The result is not divided by its fourth component.
inline void Apply(const DMat& a, const double in[4], double out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * a.m[0][c] + in[1] * a.m[1][c] + in[2] * a.m[2][c] + in[3] * a.m[3][c];
}

struct DQuat {
    double x, y, z, w;
};

// The order matters: x times y gives +z, y times x gives -z. As a rotation the product applies b
// first and then a, the reverse of Mul, so its matrix is Mul(QuatRotation(b), QuatRotation(a)).
inline DQuat Hamilton(const DQuat& a, const DQuat& b)
{
    return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline DQuat ToD(const vyk::Quat& q) { return {q.x, q.y, q.z, q.w}; }

// The rotation matrix of a unit quaternion, through its axis and angle.
inline DMat QuatRotation(const DQuat& q)
{
    double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without a vector part there is no axis to divide out, and the rotation is the identity
    // whether w is 1 or -1.
    if (n == 0)
        return DMat{};
    // For a unit quaternion n is the sine and w the cosine of half the angle: with both at 0.7071
    // the half angle is pi/4 and the angle pi/2. Using both keeps small angles accurate, where the
    // arc cosine of w alone would lose digits.
    double angle = 2 * std::atan2(n, q.w);
    return Rotation(q.x / n, q.y / n, q.z / n, angle);
}

inline void ExpectNear(const DMat& expected, const vyk::Matrix& actual, double tolerance)
{
    DMat a = Meaning(actual);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], a.m[r][c], tolerance) << "entry [" << r << "][" << c << "]";
}

inline void ExpectNear(const DMat& expected, const DMat& actual, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "entry [" << r << "][" << c << "]";
}

inline void ExpectNear(const vyk::Vec3& expected, const vyk::Vec3& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A test must settle the sign first.
inline void ExpectNear(const vyk::Quat& expected, const vyk::Quat& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// A repeatable source of sample values.
class Samples {
public:
    explicit Samples(unsigned seed) : m_engine(seed) {}
    // Each draw moves the engine on, so adding or reordering draws in a test changes the values
    // that follow.
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
    vyk::Vec3 Point() { return {Uniform(-10, 10), Uniform(-10, 10), Uniform(-10, 10)}; }
    // The middle angle stays short of pi/2 and the others short of pi. Within these limits a
    // rotation has just one set of Euler angles, so a test can compare recovered angles directly.
    vyk::Vec3 Angles() { return {Uniform(-3, 3), Uniform(-1.5f, 1.5f), Uniform(-3, 3)}; }
    vyk::Quat Orientation()
    {
        vyk::Quat q;
        q.SetEuler(Angles());
        return q;
    }

    // A matrix of the given kind: a rotation with a scale for kind 2, plus a translation for kind 4, plus a
    // projective column for kind 8. Every entry the kind implies holds junk.
    vyk::Matrix Make(int kind)
    {
        vyk::Matrix m;
        for (auto& row : m.m)
            for (float& entry : row)
                entry = 977.0f;
        m.kind = kind;
        // An identity leaves with all sixteen entries still junk; only its kind says what it
        // means.
        if (kind == vyk::Matrix::kIdentity)
            return m;
        vyk::Matrix r;
        r.SetEuler(Angles());
        // The factors stay away from zero, so the linear part can be inverted.
        r.PostScale(Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2));
        // Only the 3x3 part is copied, since taking all of r would overwrite the junk in the last
        // row and column.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.m[i][j] = r.m[i][j];
        if (kind >= vyk::Matrix::kAffine) {
            vyk::Vec3 t = Point();
            m.m[3][0] = t.x;
            m.m[3][1] = t.y;
            m.m[3][2] = t.z;
        }
        // For the kinds below this one the last column stays junk.
        if (kind == vyk::Matrix::kFull) {
            m.m[0][3] = Uniform(-0.5f, 0.5f);
            m.m[1][3] = Uniform(-0.5f, 0.5f);
            m.m[2][3] = Uniform(-0.5f, 0.5f);
            m.m[3][3] = Uniform(1, 2);
        }
        return m;
    }

private:
    std::mt19937 m_engine;
};

// The kinds Make can build, for tests that run through them all. Being inline, the array is one
// object however many sources include this header.
inline constexpr int kKinds[] = {vyk::Matrix::kIdentity, vyk::Matrix::kLinear, vyk::Matrix::kAffine,
                                 vyk::Matrix::kFull};

}  // namespace mathref
