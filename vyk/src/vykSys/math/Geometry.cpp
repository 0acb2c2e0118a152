/*
 * Tests segments against boxes, measures point sets, and builds or splits transforms for row
 * vectors, where a matrix's rows are the images of the axes. The segment test runs from cheap to
 * costly: the rejection by faces, then the end points, then the crossing of each face. The
 * bounding sphere builds on the extents, and both read their points through one strided reader.
 */
#include "vykSys/math/Geometry.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "vykSys/math/MathUtil.h"

namespace vyk {

namespace {

constexpr float kFloatMax = 3.4028235e38f;

float Axis(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vec3 PointAt(const void* points, int stride, int index)
{
    Vec3 p;
    // Copying the bytes puts no alignment demand on the records, and widening index before the
    // multiplication keeps large offsets from overflowing int.
    std::memcpy(&p, static_cast<const char*>(points) + static_cast<ptrdiff_t>(index) * stride, sizeof p);
    return p;
}

bool WithinAxis(float value, const Box& box, int axis)
{
    return Axis(box.min, axis) <= value && value <= Axis(box.max, axis);
}

}  // namespace

// True is only a maybe. Against the box 0..1, the segment (-1, 0.5, 0.5) to (0.5, 3, 0.5) passes,
// yet it is already at y = 2.17 when it reaches x = 0.
bool SegmentMayTouchBox(const Vec3& start, const Vec3& end, const Box& box)
{
    for (int a = 0; a < 3; ++a) {
        float p = Axis(start, a), q = Axis(end, a);
        if (p < Axis(box.min, a) && q < Axis(box.min, a))
            return false;
        if (p > Axis(box.max, a) && q > Axis(box.max, a))
            return false;
    }
    return true;
}

bool SegmentIntersectsBox(const Vec3& start, const Vec3& end, const Box& box)
{
    if (!SegmentMayTouchBox(start, end, box))
        return false;
    if (box.ContainsPoint(start) || box.ContainsPoint(end))
        return true;
    Vec3 d = end - start;
    // Both ends are outside here, so a segment that meets the box must cross one of its faces.
    // From (-1, 0.5, 0.5) to (3, 0.5, 0.5) the face x = 0 of the box 0..1 gives t = 0.25, with y
    // and z in range.
    for (int a = 0; a < 3; ++a) {
        float da = Axis(d, a);
        if (da == 0.0f)
            continue;
        for (float face : {Axis(box.min, a), Axis(box.max, a)}) {
            float t = (face - Axis(start, a)) / da;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            int b = (a + 1) % 3, c = (a + 2) % 3;
            if (WithinAxis(Axis(start, b) + t * Axis(d, b), box, b) &&
                WithinAxis(Axis(start, c) + t * Axis(d, c), box, c))
                return true;
        }
    }
    return false;
}

void ComputeExtents(int count, const void* points, int stride, Vec3* outMin, Vec3* outMax, const Matrix* matrix)
{
    Vec3 lo{kFloatMax, kFloatMax, kFloatMax};
    Vec3 hi{NegativeFloatMax, NegativeFloatMax, NegativeFloatMax};
    for (int i = 0; i < count; ++i) {
        Vec3 p = PointAt(points, stride, i);
        if (matrix)
            p.SetTransformed(p, *matrix);
        lo.Set(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
        hi.Set(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
    }
    *outMin = lo;
    *outMax = hi;
}

void ComputeBoundingSphere(int count, const void* points, int stride, Vec3* centre, float* radius)
{
    if (count <= 0)
        return;
    Vec3 lo, hi;
    ComputeExtents(count, points, stride, &lo, &hi);
    Vec3 c{(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    // Squared distances order the points just as well, so a single square root at the end is
    // enough.
    float largest = NegativeFloatMax;
    for (int i = 0; i < count; ++i) {
        float squared = (PointAt(points, stride, i) - c).LengthSquared();
        if (squared > largest)
            largest = squared;
    }
    *centre = c;
    *radius = std::sqrt(largest);
}

void BoxCorners(const Vec3& min, const Vec3& max, Vec3 corners[8])
{
    for (int level = 0; level < 2; ++level) {
        float y = level == 0 ? min.y : max.y;
        Vec3* four = corners + 4 * level;
        // Each level runs round its rectangle, so corners i and i + 4 are joined by an edge along
        // y.
        four[0].Set(min.x, y, min.z);
        four[1].Set(min.x, y, max.z);
        four[2].Set(max.x, y, max.z);
        four[3].Set(max.x, y, min.z);
    }
}

float PointLineDistance(const Vec3& p, const Vec3& a, const Vec3& b)
{
    Vec3 edge = b - a;
    float edgeSquared = edge.LengthSquared();
    if (!(edgeSquared > 0.0f))
        return (p - a).Length();
    // The cross product's length is |edge| times the distance. With a = (0, 0, 0), b = (2, 0, 0)
    // and p = (5, 3, 0) this is sqrt(36 / 4) = 3, although p lies beyond b.
    return std::sqrt(edge.Cross(p - a).LengthSquared() / edgeSquared);
}

void ComposeTransform(const Vec3& scale, const Vec3& euler, const Vec3& position, Matrix* out)
{
    Matrix scaling;
    scaling.PostScale(scale.x, scale.y, scale.z);
    out->SetEulerTranslation(euler, position);
    // The second argument acts first, so the scale reaches the points before the rotation and
    // leaves the position unscaled.
    out->Multiply(*out, scaling);
}

void DecomposeTransform(const Matrix& m, Vec3* scale, Vec3* euler, Vec3* position)
{
    m.GetTranslation(position);
    euler->SetEulerFromMatrix(m);
    // An identity's entries may never have been written, so their lengths can't be measured.
    if (m.kind == Matrix::kIdentity) {
        scale->Set(1.0f, 1.0f, 1.0f);
        return;
    }
    Vec3 rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r].Set(m.m[r][0], m.m[r][1], m.m[r][2]);
    scale->Set(rows[0].Length(), rows[1].Length(), rows[2].Length());
}

// The direction must have unit length: then 1 - a * a equals f * f, and row 0 is the x axis with
// its part along the direction removed, rescaled to length 1. Direction (0, 0, 1) gives f = 1 and
// the identity rows.
void BasisFromDirection(Matrix* m, const Vec3& direction)
{
    float a = direction.x, b = direction.y, c = direction.z;
    float f = std::sqrt(b * b + c * c);
    if (f <= MinNormalizableLength) {
        // Along x: row 1 is the limit of the general rows as the direction turns onto x from z's side.
        m->SetRows({0.0f, 0.0f, -a}, {0.0f, 1.0f, 0.0f}, direction);
        return;
    }
    m->SetRows({f, -a * b / f, -a * c / f}, {0.0f, c / f, -b / f}, direction);
}

void MakeLookAtMatrix(Matrix& out, const Vec3& from, const Vec3& to)
{
    const Vec3 forward{to.x - from.x, to.y - from.y, to.z - from.z};
    // This is the z axis crossed with forward, which keeps side level. Forward (1, 0, 0) gives
    // side (0, 1, 0) and up (0, 0, 1).
    const Vec3 side{-forward.y, forward.x, 0.0f};
    const Vec3 up = forward.Cross(side);
    out.SetRows(forward.Normalized(), side.Normalized(), up.Normalized(), &from);
}

}  // namespace vyk
