#pragma once

#include <cmath>

namespace vyk {

class Matrix;
struct Quat;

// A point, a direction, a scale or a set of Euler angles (radians: about x, then y, then z). Three floats
// and nothing else: three-float records elsewhere share this layout. Vectors are row vectors, v' = v * M.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void Set(float newX, float newY, float newZ) { x = newX; y = newY; z = newZ; }
    void Zero() { x = y = z = 0.0f; }

    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vec3&) const = default;

    // this = a - b
    void Subtract(const Vec3& a, const Vec3& b) { Set(a.x - b.x, a.y - b.y, a.z - b.z); }

    float Dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // this x v
    Vec3 Cross(const Vec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return RootOrZero(LengthSquared()); }
    float LengthSquaredXY() const { return x * x + y * y; }
    float LengthXY() const { return RootOrZero(LengthSquaredXY()); }

    // Divides by the length; a vector whose squared length is not above 0 becomes (0, 0, 0).
    void Normalize()
    {
        float squared = LengthSquared();
        if (!(squared > 0.0f)) {
            Zero();
            return;
        }
        float length = std::sqrt(squared);
        Set(x / length, y / length, z / length);
    }
    Vec3 Normalized() const
    {
        Vec3 v = *this;
        v.Normalize();
        return v;
    }

    // True when every component lies strictly inside (-0.0001, 0.0001).
    bool IsNearZero() const { return NearZero(x) && NearZero(y) && NearZero(z); }
    // True when no component is infinite or not a number.
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    // this = (1 - t) * a + t * b
    void Lerp(const Vec3& a, const Vec3& b, float t)
    {
        float u = 1.0f - t;
        Set(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z);
    }

    // Rotations about one axis by the right-hand rule: RotateZ by +pi/2 takes (1, 0, 0) to (0, 1, 0).
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);

    // this = this * m, and this = v * m, by the matrix's kind.
    void TransformBy(const Matrix& m);
    void SetTransformed(const Vec3& v, const Matrix& m);

    // The Euler angles of a rotation; a pitch of +-pi/2 about y puts the whole remaining turn into x.
    void SetEulerFromMatrix(const Matrix& m);
    void SetEulerFromQuat(const Quat& q);
    // Each component into [0, 2pi).
    void WrapAngles();

    // Orients m (made the identity first unless keep is set) so that it maps (1, 0, 0) onto this direction.
    void BuildHeadingPitchMatrix(Matrix* m, bool keep) const;

private:
    static float RootOrZero(float squared) { return squared == 0.0f ? 0.0f : std::sqrt(squared); }
    static bool NearZero(float c) { return -0.0001f < c && c < 0.0001f; }
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
inline Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 operator*(float s, const Vec3& v) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace vyk
