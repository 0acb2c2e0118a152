#include "vykSys/math/Quat.h"

#include <algorithm>

#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// From this cosine up, 1 / sin(angle) is too large to trust and slerp blends linearly.
constexpr float kSlerpLinear = 0.99999f;
constexpr float kSameOrientation = 0.00001f;  // 1 - cosine at or below which two are one

// b as seen from a along the shorter arc (b or its negation, one orientation), and the cosine between
// them, 0 or more.
struct Arc {
    Quat to;
    float cosine;
};

Arc ShorterArc(const Quat& a, const Quat& b)
{
    const float d = a.Dot(b);
    if (d < 0.0f)
        return {{-b.x, -b.y, -b.z, -b.w}, -d};
    return {b, d};
}

}  // namespace

void Quat::SetEuler(const Vec3& angles)
{
    float sx = std::sin(angles.x / 2.0f), cx = std::cos(angles.x / 2.0f);
    float sy = std::sin(angles.y / 2.0f), cy = std::cos(angles.y / 2.0f);
    float sz = std::sin(angles.z / 2.0f), cz = std::cos(angles.z / 2.0f);
    Set(sx * cy * cz - cx * sy * sz,
        cx * sy * cz + sx * cy * sz,
        cx * cy * sz - sx * sy * cz,
        sx * sy * sz + cx * cy * cz);
}

void Quat::SetFromMatrix(const Matrix& matrix)
{
    Matrix e = matrix.Expanded();
    const float(*m)[4] = e.m;
    // t is 4w^2. Near a half turn it is the small difference of numbers near 1 and carries no accurate
    // digits, so w is taken from it only while it is above 1 (turns below 120 degrees).
    float t = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    if (t > 1.0f) {
        float s = 0.5f / std::sqrt(t);
        Set(s * (m[1][2] - m[2][1]), s * (m[2][0] - m[0][2]), s * (m[0][1] - m[1][0]), 0.25f / s);
    } else {
        // Work from the largest diagonal entry, where the square root is well away from 0.
        int i = m[1][1] > m[0][0] ? 1 : 0;
        if (m[2][2] > m[i][i])
            i = 2;
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;
        float q[3];
        // Rounding can take the sum a hair below 0 for a proper rotation.
        float h = std::sqrt(std::max(0.0f, m[i][i] - (m[j][j] + m[k][k]) + 1.0f));
        q[i] = h / 2.0f;
        if (h != 0.0f)
            h = 0.5f / h;
        w = h * (m[j][k] - m[k][j]);
        q[j] = h * (m[i][j] + m[j][i]);
        q[k] = h * (m[k][i] + m[i][k]);
        x = q[0];
        y = q[1];
        z = q[2];
        // Where w can be told apart from 0 it keeps its sign: not negative.
        if (t > 0.0f && w < 0.0f)
            Set(-x, -y, -z, -w);
    }
    w = std::clamp(w, -1.0f, 1.0f);
}

void Quat::SetAxisAngle(const Vec3& axis, float angle)
{
    Vec3 unit = axis.Normalized();
    float s = std::sin(angle / 2.0f);
    Set(s * unit.x, s * unit.y, s * unit.z, std::cos(angle / 2.0f));
}

void Quat::SetAxisAngleTolerant(const Vec3& axis, float angle)
{
    float squared = axis.LengthSquared();
    if (!(squared > 0.0f)) {
        SetIdentity();
        return;
    }
    Vec3 unit = axis;
    if (squared < kUnitLow || squared > kUnitHigh)
        unit.Normalize();
    float s = std::sin(angle / 2.0f);
    Set(s * unit.x, s * unit.y, s * unit.z, std::cos(angle / 2.0f));
}

void Quat::ToAxisAngle(Vec3* axis, float* angle) const
{
    // w may stand a little outside [-1, 1] since unit length is only kept within a tolerance.
    float half = std::acos(std::clamp(w, -1.0f, 1.0f));
    *angle = 2.0f * half;
    float s = std::sin(half);
    if (s == 0.0f)
        axis->Zero();
    else
        axis->Set(x / s, y / s, z / s);
}

void Quat::Rotate(Vec3* out, const Vec3& v) const
{
    Quat turned;
    turned.Product(*this, Quat{v.x, v.y, v.z, 0.0f});
    Quat result;
    result.Product(turned, Conjugate());
    out->Set(result.x, result.y, result.z);
}

void Quat::Lerp(const Quat& a, const Quat& b, float t)
{
    float u = 1.0f - t;
    Set(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w);
}

void Quat::Blend(const Quat& a, float wa, const Quat& b, float wb)
{
    Set(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    Normalize();
}

void Quat::Slerp(const Quat& a, const Quat& b, float t)
{
    const Quat from = a;
    const auto [to, d] = ShorterArc(from, b);
    if (d == 1.0f) {
        *this = to;
        return;
    }
    float wa = 1.0f - t;
    float wb = t;
    if (d < kSlerpLinear) {
        float angle = std::acos(d);
        float sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    Blend(from, wa, to, wb);
}

void Quat::PrepareSlerp(const Quat& a, Quat* b, Vec3* cache)
{
    const Arc arc = ShorterArc(a, *b);
    *b = arc.to;
    const float d = arc.cosine;
    cache->x = d;
    if (d != 1.0f && 1.0f - d > kSameOrientation) {
        cache->z = std::acos(d);
        cache->y = 1.0f / std::sin(cache->z);
    }
}

void Quat::SlerpCached(const Quat& a, const Quat& b, float t, const Vec3& cache)
{
    if (cache.x == 1.0f) {
        *this = b;
        return;
    }
    Quat from = a;
    Quat to = b;
    float wa = 1.0f - t;
    float wb = t;
    if (cache.x < kSlerpLinear) {
        wa = cache.y * std::sin((1.0f - t) * cache.z);
        wb = cache.y * std::sin(t * cache.z);
    }
    Blend(from, wa, to, wb);
}

void Quat::RotateTowards(const Quat& a, const Quat& b, float step)
{
    const Quat from = a;
    const auto [to, d] = ShorterArc(from, b);
    if (1.0f - d <= kSameOrientation) {
        *this = to;
        return;
    }
    float angle = std::acos(d);
    // The step is a size: a negative one must not run past b.
    float size = std::fabs(step);
    if (angle < size) {
        *this = to;
        return;
    }
    float f = size / angle;
    float sine = std::sin(angle);
    float wa = std::sin(angle * (1.0f - f)) / sine;
    float wb = std::sin(angle * f) / sine;
    Set(wa * from.x + wb * to.x, wa * from.y + wb * to.y, wa * from.z + wb * to.z, wa * from.w + wb * to.w);
}

}  // namespace vyk
