#pragma once

#include "vykSys/math/Vec3.h"

namespace vyk {

class Matrix;

// An orientation: vector part x, y, z first, w last; the identity is (0, 0, 0, 1). Orientations stay
// close to unit length and are renormalised only when the squared length leaves [0.99999, 1.00001], so
// that chains of products do not pay a square root each time.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr float kUnitLow = 0.99999f;
    static constexpr float kUnitHigh = 1.00001f;

    void Set(float newX, float newY, float newZ, float newW) { x = newX; y = newY; z = newZ; w = newW; }
    void SetIdentity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }
    bool operator==(const Quat&) const = default;

    // The same rotation as Matrix::SetEuler with the same angles.
    void SetEuler(const Vec3& angles);
    void SetFromMatrix(const Matrix& m);
    void SetAxisAngle(const Vec3& axis, float angle);
    // As SetAxisAngle, but a zero axis gives the identity and a nearly unit axis is used as it is.
    void SetAxisAngleTolerant(const Vec3& axis, float angle);
    // The axis is (0, 0, 0) when the rotation is a whole turn or none.
    void ToAxisAngle(Vec3* axis, float* angle) const;

    float Dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    Quat Conjugate() const { return {-x, -y, -z, w}; }

    // Divides by the length when the squared length is above 0 and outside [0.99999, 1.00001].
    void Normalize()
    {
        float squared = Dot(*this);
        if (squared > 0.0f && (squared < kUnitLow || squared > kUnitHigh))
            DivideBy(std::sqrt(squared));
    }

    // this = a (x) b, the Hamilton product, as it comes: the rotation of b first, then that of a.
    void Product(const Quat& a, const Quat& b)
    {
        Set(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
            a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
            a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
    }
    // The products that keep an orientation: renormalised when they drift, the identity when they vanish.
    void Multiply(const Quat& a, const Quat& b)
    {
        Product(a, b);
        KeepUnit();
    }
    void MultiplyLeft(const Quat& other) { Multiply(other, Quat(*this)); }
    void MultiplyRight(const Quat& other) { Multiply(Quat(*this), other); }

    // out = the vector part of this (x) (v, 0) (x) conjugate; the same as v * (the matrix of this).
    void Rotate(Vec3* out, const Vec3& v) const;

    // Component-wise (1 - t) * a + t * b, not renormalised.
    void Lerp(const Quat& a, const Quat& b, float t);
    // Along the shorter arc; linear weights when the two are closer than a cosine of 0.99999.
    void Slerp(const Quat& a, const Quat& b, float t);
    // For many interpolations between the same two: negates b in place when that makes the arc shorter and
    // fills cache with (cosine, 1 / sine, angle) for SlerpCached.
    static void PrepareSlerp(const Quat& a, Quat* b, Vec3* cache);
    void SlerpCached(const Quat& a, const Quat& b, float t, const Vec3& cache);
    // Turns a toward b by at most step, an angle in quaternion space (half the rotation angle).
    void RotateTowards(const Quat& a, const Quat& b, float step);

private:
    void DivideBy(float length) { Set(x / length, y / length, z / length, w / length); }
    void KeepUnit()
    {
        float squared = Dot(*this);
        if (!(squared > 0.0f))
            SetIdentity();
        else if (squared < kUnitLow || squared > kUnitHigh)
            DivideBy(std::sqrt(squared));
    }
    // this = wa * a + wb * b, then Normalize.
    void Blend(const Quat& a, float wa, const Quat& b, float wb);
};

}  // namespace vyk
