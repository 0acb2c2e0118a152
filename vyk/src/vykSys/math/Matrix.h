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
    void Multiply(const Matrix& a, const Matrix& b)
    {
        // Products of placements (kinds 2 and 4) are the common case and are worked here, inline.
        if (this != &a && this != &b) {
            int32_t kinds = a.kind | b.kind;
            if ((kinds & ~(kLinear | kAffine)) == 0) {
                PlacementProduct(*this, b, a);
                return;
            }
            if (kinds == kFull) {
                FullProduct(*this, b, a);
                return;
            }
        }
        MultiplyGeneral(a, b);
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

    // out = in * R, plus t when there is one; column 3 is not used, even by kind 8.
    void Transform(Vec3* out, const Vec3& in) const
    {
        if (kind == kIdentity) {
            *out = in;
            return;
        }
        MatrixRow r = RotatedRow(in);
        if (kind > kLinear)
            r += LoadMatrixRow(m[3]);
        out->Set(r[0], r[1], r[2]);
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
    void MultiplyGeneral(const Matrix& a, const Matrix& b);
    // out = first * second (first applies first), any kinds; out is neither operand.
    static void Product(Matrix& out, const Matrix& first, const Matrix& second);

    // out = first * second (first applies first) for kinds 2 and 4; out is neither operand. Four lanes at a
    // time, then column 3 is set to what the kind implies so that stale implied entries of the operands
    // never build up in the result.
    static void PlacementProduct(Matrix& out, const Matrix& first, const Matrix& second)
    {
        MatrixRow s0 = LoadMatrixRow(second.m[0]);
        MatrixRow s1 = LoadMatrixRow(second.m[1]);
        MatrixRow s2 = LoadMatrixRow(second.m[2]);
        for (int r = 0; r < 3; ++r)
            StoreMatrixRow(out.m[r], WithLane3(CombineRows(LoadMatrixRow(first.m[r]), s0, s1, s2), 0.0f));
        int32_t kind = first.kind > second.kind ? first.kind : second.kind;
        out.kind = kind;
        if (kind == kLinear)
            return;
        MatrixRow t;
        if (first.kind == kAffine) {
            t = CombineRows(LoadMatrixRow(first.m[3]), s0, s1, s2);
            if (second.kind == kAffine)
                t += LoadMatrixRow(second.m[3]);
        } else {
            t = LoadMatrixRow(second.m[3]);
        }
        StoreMatrixRow(out.m[3], WithLane3(t, 1.0f));
    }

    // out = first * second for two matrices of kind 8; out is neither operand.
    static void FullProduct(Matrix& out, const Matrix& first, const Matrix& second)
    {
        MatrixRow f[4], s[4];
        for (int r = 0; r < 4; ++r) {
            f[r] = LoadMatrixRow(first.m[r]);
            s[r] = LoadMatrixRow(second.m[r]);
        }
        StoreFullProduct(out, f, s);
    }
    // out = the 4x4 product of the rows f and s, kind 8.
    static void StoreFullProduct(Matrix& out, const MatrixRow f[4], const MatrixRow s[4])
    {
        for (int r = 0; r < 4; ++r)
            StoreMatrixRow(out.m[r], CombineRows(f[r], s[0], s[1], s[2]) + SplatLane<3>(f[r]) * s[3]);
        out.kind = kFull;
    }

    // v * R in lanes 0 to 2; lane 3 holds whatever column 3 makes of it.
    MatrixRow RotatedRow(const Vec3& v) const
    {
        return v.x * LoadMatrixRow(m[0]) + v.y * LoadMatrixRow(m[1]) + v.z * LoadMatrixRow(m[2]);
    }
    Vec3 Rotated(const Vec3& v) const
    {
        MatrixRow r = RotatedRow(v);
        return {r[0], r[1], r[2]};
    }
    void SetLinearRows(float r00, float r01, float r02, float r10, float r11, float r12, float r20, float r21,
                       float r22);
};

}  // namespace vyk
