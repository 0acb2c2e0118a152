#pragma once

#include <cstdint>

#include "vykSys/math/MatrixRow.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

namespace vyk {

// A 4x4 transform of row vectors (v' = v * M, so A * B applies A first): the linear part R in rows 0 to 2,
// the translation t in row 3, the projective column in column 3. The kind says which entries mean
// anything; the others may hold stale values that no operation reads, and every operation branches on the
// kind to skip the work those entries would cost. Expand writes the implied entries out. Aligned to 16
// bytes so that rows never straddle a cache line, which costs arrays of matrices a fifth of their speed.
class alignas(16) Matrix {
public:
    // Kinds are compared as numbers: above kLinear means a translation, kFull means all sixteen entries.
    static constexpr int32_t kIdentity = 1;  // R = identity, t = 0, column 3 = (0, 0, 0, 1)
    static constexpr int32_t kLinear = 2;    // R; t = 0, column 3 = (0, 0, 0, 1)
    static constexpr int32_t kAffine = 4;    // R and t; column 3 = (0, 0, 0, 1)
    static constexpr int32_t kFull = 8;      // all sixteen

    // A new matrix is the identity, with every entry written.
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}};
    int32_t kind = kIdentity;

    void SetIdentity() { kind = kIdentity; }
    // Writes the entries that the kind implies into m; the kind stays.
    void Expand();
    Matrix Expanded() const
    {
        Matrix e = *this;
        e.Expand();
        return e;
    }

    void GetTranslation(Vec3* out) const
    {
        if (kind > kLinear)
            out->Set(m[3][0], m[3][1], m[3][2]);
        else
            out->Zero();
    }
    void SetFromArray(const float values[16]);
    void SetRotation(const Quat& q, const Vec3* translation = nullptr);
    void SetRows(const Vec3& row0, const Vec3& row1, const Vec3& row2, const Vec3* translation = nullptr);
    // Rx(x) * Ry(y) * Rz(z); the identity when all three angles are exactly 0.
    void SetEuler(const Vec3& angles);
    void SetEulerTranslation(const Vec3& angles, const Vec3& position);
    void SetAxisAngle(const Vec3& axis, float angle);
    void ToAxisAngle(Vec3* axis, float* angle) const;
    // A projection with the camera looking down -z; maps depth into [0, 1].
    void SetPerspective(float fov, float aspect, float nearZ, float farZ);

    // this = b * a: b applies first, then a. The kind is the larger of the two. this may be a or b.
    void Multiply(const Matrix& a, const Matrix& b) { MultiplyWith<MatrixRow>(a, b); }
    // Multiply in the given row form (ScalarMatrixRow or, on x86-64, Sse2MatrixRow); every form gives
    // the same bits, which is what this is for.
    template <typename Row>
    void MultiplyWith(const Matrix& a, const Matrix& b)
    {
        // Products of placements (kinds 2 and 4) are the common case and are worked here, inline.
        if (this != &a && this != &b) {
            int32_t kinds = a.kind | b.kind;
            if ((kinds & ~(kLinear | kAffine)) == 0) {
                PlacementProduct<Row>(*this, b, a);
                return;
            }
            if (kinds == kFull) {
                FullProduct<Row>(*this, b, a);
                return;
            }
        }
        MultiplyGeneral<Row>(a, b);
    }
    // this = this * m (this first, then m).
    Matrix& operator*=(const Matrix& m);
    // this = m * this (m first, then this).
    void PreMultiply(const Matrix& m);
    // R = R * m.R; the translation and column 3 stay.
    void MultiplyRotation(const Matrix& m);

    // Kinds 2 and 4 are inverted as rigid transforms: a scale in R is not undone. A singular matrix of kind
    // 8 becomes the identity and the result is false.
    bool Invert();
    bool Inverted(Matrix* out) const;
    // The full 4x4 inverse; source and destination may be the same. A singular source gives the identity
    // and false.
    static bool InvertGeneral(const Matrix& source, Matrix* destination);
    void Transpose();
    // All sixteen entries times s: a projective scale unless s is 1 or -1.
    void ScaleAll(float s);
    // Exact comparison of the transforms (a NaN entry is never equal).
    bool operator==(const Matrix& other) const;

    // this = this * R_axis(angle); nothing for angles within 0.0001 of 0.
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    void RotateXSinCos(float s, float c);
    void RotateYSinCos(float s, float c);
    void RotateZSinCos(float s, float c);
    // this = R_axis(angle) * this; nothing for angles within 0.0001 of 0.
    void PreRotateX(float angle);
    void PreRotateY(float angle);
    void PreRotateZ(float angle);
    void PreRotateXSinCos(float s, float c);
    void PreRotateYSinCos(float s, float c);
    void PreRotateZSinCos(float s, float c);

    void SetTranslation(const Vec3& t);
    void PostTranslateVec3(const Vec3& t) { PostTranslate(t.x, t.y, t.z); }
    // this = this * T(x, y, z)
    void PostTranslate(float x, float y, float z);
    // this = T(x, y, z) * this
    void PreTranslate(float x, float y, float z);
    // Sets the diagonal of R; a matrix of kind 1 or 2 becomes kind 4 with t = 0.
    void SetDiagonal(float sx, float sy, float sz);
    // this = this * S(sx, sy, sz)
    void PostScale(float sx, float sy, float sz);
    // this = S(sx, sy, sz) * this
    void PreScale(float sx, float sy, float sz);

    // out = in * R, plus t when there is one; column 3 is not used, even by kind 8. In the form that is
    // faster in a loop of calls: the row form where the compiler does not vectorise loops, the plain
    // floats of TransformFloats where it does (it then works several points of the loop at once). The
    // two give the same bits.
    void Transform(Vec3* out, const Vec3& in) const
    {
#if defined(VYK_VECTORIZES_LOOPS)
        TransformFloats(out, in);
#else
        TransformWith<MatrixRow>(out, in);
#endif
    }
    // Transform in plain floats, with the kind applied by selects rather than branches: every entry is
    // read, but one the kind leaves out never reaches the result. A loop of calls is then straight-line
    // code over entries the compiler keeps in registers. The sums run in the row forms' order.
    void TransformFloats(Vec3* out, const Vec3& in) const
    {
        const bool identity = kind == kIdentity;
        const bool moved = kind > kLinear;
        const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
        float x = in.x * m[0][0] + in.y * m[1][0] + in.z * m[2][0];
        float y = in.x * m[0][1] + in.y * m[1][1] + in.z * m[2][1];
        float z = in.x * m[0][2] + in.y * m[1][2] + in.z * m[2][2];
        x = moved ? x + tx : x;
        y = moved ? y + ty : y;
        z = moved ? z + tz : z;
        out->Set(identity ? in.x : x, identity ? in.y : y, identity ? in.z : z);
    }
    // Transform in the given row form, as MultiplyWith.
    template <typename Row>
    void TransformWith(Vec3* out, const Vec3& in) const
    {
        if (kind == kIdentity) {
            *out = in;
            return;
        }
        Row r = RotatedRow<Row>(in);
        if (kind > kLinear)
            r = r + Row::Load(m[3]);
        float xyz[3];
        r.StoreXyz(xyz);
        out->Set(xyz[0], xyz[1], xyz[2]);
    }
    void RotateVector(const Vec3& in, Vec3* out) const { *out = kind == kIdentity ? in : Rotated(in); }
    void RotateVectorInPlace(Vec3* v) const { RotateVector(*v, v); }
    void RotateVectors(const Vec3* in, Vec3* out, int count) const;
    // Transform over count points; in and out may be the same array.
    void TransformPoints(const Vec3* in, Vec3* out, int count) const;
    // (p, 1) * M: w is 1 except for kind 8.
    void TransformPoint(Vec4* out, const Vec3& p) const;
    void TransformVec4(Vec4* out, const Vec4& v) const;

private:
    template <typename Row>
    void MultiplyGeneral(const Matrix& a, const Matrix& b);
    // out = first * second (first applies first), any kinds; out is neither operand.
    template <typename Row>
    static void Product(Matrix& out, const Matrix& first, const Matrix& second);

    // out = first * second (first applies first) for kinds 2 and 4; out is neither operand. Four lanes at a
    // time, then column 3 is set to what the kind implies so that stale implied entries of the operands
    // never build up in the result.
    template <typename Row>
    static void PlacementProduct(Matrix& out, const Matrix& first, const Matrix& second)
    {
        const Row s0 = Row::Load(second.m[0]);
        const Row s1 = Row::Load(second.m[1]);
        const Row s2 = Row::Load(second.m[2]);
        CombineRows(Row::Load(first.m[0]), s0, s1, s2).WithLane3(0.0f).Store(out.m[0]);
        CombineRows(Row::Load(first.m[1]), s0, s1, s2).WithLane3(0.0f).Store(out.m[1]);
        CombineRows(Row::Load(first.m[2]), s0, s1, s2).WithLane3(0.0f).Store(out.m[2]);
        int32_t kind = first.kind > second.kind ? first.kind : second.kind;
        out.kind = kind;
        if (kind == kLinear)
            return;
        Row t = Row::Load(second.m[3]);
        if (first.kind == kAffine) {
            Row moved = CombineRows(Row::Load(first.m[3]), s0, s1, s2);
            t = second.kind == kAffine ? moved + t : moved;
        }
        t.WithLane3(1.0f).Store(out.m[3]);
    }

    // out = first * second for two matrices of kind 8; out is neither operand.
    template <typename Row>
    static void FullProduct(Matrix& out, const Matrix& first, const Matrix& second)
    {
        StoreFullProduct(out, Row::Load(first.m[0]), Row::Load(first.m[1]), Row::Load(first.m[2]),
                         Row::Load(first.m[3]), Row::Load(second.m[0]), Row::Load(second.m[1]),
                         Row::Load(second.m[2]), Row::Load(second.m[3]));
    }
    // out = the 4x4 product of the rows f and s, kind 8. Rows in arguments rather than arrays, so that
    // they stay in registers.
    template <typename Row>
    static void StoreFullProduct(Matrix& out, Row f0, Row f1, Row f2, Row f3, Row s0, Row s1, Row s2, Row s3)
    {
        (CombineRows(f0, s0, s1, s2) + f0.template Splat<3>() * s3).Store(out.m[0]);
        (CombineRows(f1, s0, s1, s2) + f1.template Splat<3>() * s3).Store(out.m[1]);
        (CombineRows(f2, s0, s1, s2) + f2.template Splat<3>() * s3).Store(out.m[2]);
        (CombineRows(f3, s0, s1, s2) + f3.template Splat<3>() * s3).Store(out.m[3]);
        out.kind = kFull;
    }

    // v * R in lanes 0 to 2; lane 3 holds whatever column 3 makes of it.
    template <typename Row>
    Row RotatedRow(const Vec3& v) const
    {
        return Row::Broadcast(v.x) * Row::Load(m[0]) + Row::Broadcast(v.y) * Row::Load(m[1]) +
               Row::Broadcast(v.z) * Row::Load(m[2]);
    }
    Vec3 Rotated(const Vec3& v) const
    {
        float xyz[3];
        RotatedRow<MatrixRow>(v).StoreXyz(xyz);
        return {xyz[0], xyz[1], xyz[2]};
    }
    void SetLinearRows(float r00, float r01, float r02, float r10, float r11, float r12, float r20, float r21,
                       float r22);
    // The linear rows of SetEuler for angles that are not all 0; the kind stays.
    void SetEulerRows(const Vec3& angles);
};

}  // namespace vyk
