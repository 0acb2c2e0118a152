/*
 * Collision geometry for spheres, triangles, edges and planes. The swept tests build on one
 * another: the triangle test runs the sphere's centre against the face shifted out by the radius,
 * then tries the edges and, where an edge asks for it, the vertices. A sphere against a sphere
 * becomes a point test with the radii added. The plane functions clamp a point into the region
 * that a set of planes bounds, from projections onto single planes and onto the lines where two
 * meet. No state is kept between calls.
 */
#include "vykScene/collision/CollisionGeometry.h"

#include "vykSys/math/Geometry.h"

#include <cmath>

namespace vyk {

namespace {

// Below this the cross product of the move and the edge counts as zero: the move is parallel to the edge.
constexpr float kParallelBound = 1.0f / FLT_MAX;
// A move whose path crosses the edge's cylinder at a slope below this never reaches it.
constexpr float kMinCylinderSlope = 0.000001f;
// The slack of the barycentric weights of PointInTriangle.
constexpr float kWeightTolerance = 0.00001f;
// Squared components of the direction of two planes' line at or below this mean the planes are parallel.
constexpr float kMinLineComponentSquared = 1e-8f;

Vec3 DividedBy(const Vec3& v, float length) { return {v.x / length, v.y / length, v.z / length}; }

// With no move the direction is zero, so the point and edge tests report no contact before they
// would divide by the length.
Vec3 UnitOrZero(const Vec3& v, float length) { return length > 0.0f ? DividedBy(v, length) : Vec3{}; }

bool InsidePlane(const Plane& plane, const Vec3& p) { return !(plane.normal.Dot(p) + plane.d < 0.0f); }

// Whether p is inside every plane but the ones at skipA and skipB.
bool InsideOtherPlanes(const Vec3& p, int32_t count, const Plane* planes, int32_t skipA, int32_t skipB)
{
    for (int32_t j = 0; j < count; ++j)
        if (j != skipA && j != skipB && !InsidePlane(planes[j], p))
            return false;
    return true;
}

// Keeps candidate when it is at least as near to p as the best so far: a later candidate wins a tie.
void KeepNearer(const Vec3& p, const Vec3& candidate, bool* found, Vec3* best, float* bestDistance)
{
    float distance = (candidate - p).Length();
    if (*found && distance > *bestDistance)
        return;
    *found = true;
    *best = candidate;
    *bestDistance = distance;
}

} // namespace

void SweepHit::Clear()
{
    hit = 0;
    time = FLT_MAX;
    first = nullptr;
    second = nullptr;
    firstFeature = SweepFeature();
    secondFeature = SweepFeature();
}

bool SweptSphereVsPoint(const Vec3& start, const Vec3& displacement, const Vec3& point, float radius, SweepHit* hit,
                        float scale)
{
    hit->hit = 0;
    Vec3 move = displacement * scale;
    float length = move.Length();
    Vec3 u = UnitOrZero(move, length);
    Vec3 w = point - start;
    // How far along the move the centre passes nearest to the point. At 0 or less the sphere is
    // not closing in, and even an overlap is no contact.
    float m = w.Dot(u);
    if (m <= 0.0f)
        return false;
    // The bracket is the squared distance of the point from the path, so g is the square of half
    // the chord through a sphere of this radius around the point. Going back from m by its root
    // gives the entry.
    float g = radius * radius - (w.LengthSquared() - m * m);
    if (g < 0.0f)
        return false;
    m -= std::sqrt(g);
    if (m > length)
        return false;
    // The factor scale turns a fraction of the scaled move into one of displacement. From the
    // origin with displacement (10, 0, 0), scale 0.5, point (4, 0, 0) and radius 1, length is 5, m
    // is 4 - 1 = 3 and the time is 0.5 * 3 / 5 = 0.3, so the centre stops at x = 3. Time and
    // normal count only if hit ends up 1.
    hit->time = scale * m / length;
    hit->normal = (start + displacement * hit->time - point).Normalized();
    if (m >= 0.0f) {
        hit->hit = 1;
        return true;
    }
    // The sphere holds the point at the start: only a shallow overlap counts, as a contact at once.
    float depth = radius - w.Length();
    if (!(depth < kOverlapWindow))
        return false;
    hit->hit = 1;
    hit->time = 0.0f;
    return true;
}

bool SweptSphereVsEdge(const Vec3& start, const Vec3& displacement, const Vec3& a, const Vec3& b, float radius,
                       int32_t* endFlag, SweepHit* hit, float scale)
{
    hit->hit = 0;
    *endFlag = 0;
    Vec3 move = displacement * scale;
    float length = move.Length();
    Vec3 u = UnitOrZero(move, length);
    Vec3 edge = b - a;
    float edgeLength = edge.Length();
    Vec3 along = UnitOrZero(edge, edgeLength);
    Vec3 w = start - a;

    Vec3 c = u.Cross(along);
    float cLength = c.Length();
    Vec3 h;
    float d;
    float t0;
    if (cLength <= kParallelBound) {
        // h: the perpendicular from the edge's line toward the start.
        h = along.Cross(w).Cross(along);
        float hLength = h.Length();
        if (hLength <= kParallelBound) {
            d = 0.0f;
            h.Zero();
        } else {
            h = DividedBy(h, hLength);
            d = std::fabs(w.Dot(h));
            if (radius < d)
                return false;
        }
        t0 = 0.0f;
    } else {
        h = DividedBy(c, cLength);
        d = w.Dot(h); // the signed distance between the two lines
        // The end points lie on the edge's line, so a path that stays further than radius from it
        // cannot touch them either, and *endFlag may stay 0.
        if (std::fabs(d) > radius)
            return false;
        // Where along the move the centre's path comes closest to the edge's line.
        t0 = ((a - start) - h * d).Cross(along).Dot(h) / cLength;
    }

    Vec3 q = h.Cross(along).Normalized();
    // Up to sign, the sine of the angle between move and edge; near 0 for a parallel or zero move,
    // which ends here. Below, it stretches the half chord of the cylinder to a distance along the
    // move: radius 1, d 0.6 and slope 0.5 give 0.8 / 0.5 = 1.6 before t0.
    float slope = q.Dot(u);
    if (std::fabs(slope) < kMinCylinderSlope)
        return false;

    // The distance along the move at which the sphere first touches the edge's infinite cylinder.
    float t = t0 - std::fabs(std::sqrt(radius * radius - d * d) / slope);
    Vec3 centre = start + u * t;
    float k = (centre - a).Dot(along);
    Vec3 normal = (centre - (a + along * k)).Normalized();
    if (t0 >= 0.0f && t <= length && 0.0f <= k && k <= edgeLength) {
        if (t >= 0.0f) {
            hit->hit = 1;
            hit->time = scale * t / length;
            hit->normal = normal;
            return true;
        }
        // The start is already inside the cylinder. A deeper overlap falls through with k on the
        // edge, so *endFlag stays 0.
        float depth = radius - PointLineDistance(start, a, b);
        if (0.0f <= depth && depth < kOverlapWindow) {
            hit->hit = 1;
            hit->time = 0.0f;
            hit->normal = normal;
            return true;
        }
    }
    // Set even when the move ends too early, because SweptSphereVsPoint checks the reach itself.
    if (k < 0.0f)
        *endFlag = 1;
    else if (k > edgeLength)
        *endFlag = 2;
    return false;
}

bool SweptSphereVsEdgePoints(const Vec3& start, const Vec3& end, const Vec3& a, const Vec3& b, float radius)
{
    int32_t endFlag;
    SweepHit hit;
    return SweptSphereVsEdge(start, end - start, a, b, radius, &endFlag, &hit, 1.0f);
}

bool SweptSphereVsFace(const Vec3& start, const Vec3& move, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                       const Vec3& normal, float d, int32_t* noReach, SweepHit* hit, float scale, float approach)
{
    *noReach = 0;
    // The signed distance of start from the plane, positive in front. Both calls in
    // SweptSphereVsTriangle pass an approach below 0, which the division below relies on.
    float e = normal.Dot(start) + d;
    if (e < -kOverlapWindow)
        return false;
    if (e > -approach) {
        *noReach = 1;
        return false;
    }
    // With e = 2 and approach = -5, t is 0.4, and scale 0.5 makes the time 0.2. A start on the
    // plane or slightly behind it gives t <= 0 and is a contact at once.
    float t = -e / approach;
    Vec3 contact = start;
    if (t > 0.0f) {
        contact = start + move * t;
        hit->time = t * scale;
    } else {
        hit->time = 0.0f;
    }
    hit->hit = PointInTriangle(contact, v0, v1, v2, normal) ? 1 : 0;
    if (hit->hit)
        hit->normal = normal;
    return hit->hit != 0;
}

bool SweptSphereVsTriangle(const Vec3& start, const Vec3& displacement, float radius, const Vec3& v0, const Vec3& v1,
                           const Vec3& v2, const Vec3& normal, float d, SweepHit* hit, float scale, int32_t mode)
{
    Vec3 move = displacement * scale;
    float approach = move.Dot(normal);
    int32_t noReach;
    // A moving point meets the front face only; neither the edges nor the mode play a part.
    if (radius == 0.0f) {
        if (!(approach < 0.0f))
            return false;
        hit->contactKind = kContactPointFace;
        return SweptSphereVsFace(start, move, v0, v1, v2, normal, d, &noReach, hit, scale, approach);
    }
    if (approach < 0.0f) {
        // The sphere touches the face when its centre reaches the triangle shifted out by radius,
        // whose plane offset is d - radius. With the normal up, d = 0 and radius 2, that is at
        // height 2. The normal must be unit for this.
        Vec3 out = normal * radius;
        if (SweptSphereVsFace(start, move, v0 + out, v1 + out, v2 + out, normal, d - radius, &noReach, hit, scale,
                              approach)) {
            hit->contactKind = kContactFace;
            return true;
        }
        // The centre ends more than radius in front of the plane, so the edges and vertices, which
        // lie in it, are out of reach too.
        if (noReach == 1)
            return false;
    }
    if (mode == kEdgeClassInner)
        return false;
    if (!(approach < 0.0f) && mode != kEdgeClassOpen)
        return false;

    // Edges v0-v1, v1-v2, v2-v0, then the vertices whose edges asked for them. A vertex is asked for by
    // the edge it starts (flag 1) or the edge it ends (flag 2).
    const Vec3* corners[3] = {&v0, &v1, &v2};
    // Each record starts with hit 0, so a vertex that was not asked for drops out of the choice
    // below. Corner 0, for example, is tested when edge 0 gives flag 1 or edge 2 gives flag 2.
    SweepHit records[6];
    int32_t flags[3];
    for (int32_t i = 0; i < 3; ++i)
        SweptSphereVsEdge(start, displacement, *corners[i], *corners[(i + 1) % 3], radius, &flags[i], &records[i],
                          scale);
    for (int32_t i = 0; i < 3; ++i)
        if (flags[i] == 1 || flags[(i + 2) % 3] == 2)
            SweptSphereVsPoint(start, displacement, *corners[i], radius, &records[3 + i], scale);

    int32_t best = -1;
    // On equal times the later record wins, so a vertex goes before an edge.
    for (int32_t i = 0; i < 6; ++i)
        if (records[i].hit == 1 && (best < 0 || records[i].time <= records[best].time))
            best = i;
    if (best < 0)
        return false;
    *hit = records[best];
    // Has to follow the copy, which replaced the caller's whole record, its pointers and features
    // included.
    hit->contactKind = best < 3 ? kContactEdge : kContactVertex;
    return true;
}

bool SweptSphereVsSphere(const Vec3& start, const Vec3& displacement, float radius, const Vec3& sphereCentre,
                         float sphereRadius, SweepHit* hit, float scale)
{
    hit->contactKind = kContactSphere;
    // Radii 1 and 2 touch when the centres are 3 apart, just like a sphere of radius 3 reaching a
    // point.
    return SweptSphereVsPoint(start, displacement, sphereCentre, radius + sphereRadius, hit, scale);
}

void SweepToSphereContact(const Vec3& start, const Vec3& end, const Vec3& centre, float radius, Vec3* point)
{
    SweepHit hit;
    Vec3 move = end - start;
    *point = SweptSphereVsPoint(start, move, centre, radius, &hit, 1.0f) ? start + move * hit.time : end;
}

bool SphereTouchesTriangle(const Vec3& centre, float radius, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                           const Vec3& normal, float d)
{
    float e = normal.Dot(centre) + d;
    if (std::fabs(e) > radius)
        return false;
    // If the centre projected onto the plane falls outside the triangle, the nearest point is on
    // an edge, so the segments decide.
    if (PointInTriangle(centre - normal * e, v0, v1, v2, normal))
        return true;
    return SphereTouchesSegment(centre, radius, v0, v1) || SphereTouchesSegment(centre, radius, v1, v2) ||
           SphereTouchesSegment(centre, radius, v2, v0);
}

bool SphereTouchesSegment(const Vec3& centre, float radius, const Vec3& a, const Vec3& b)
{
    if (PointLineDistance(centre, a, b) > radius)
        return false;
    Vec3 along = b - a;
    float length;
    NormalizeWithLength(&along, &length);
    float k = (centre - a).Dot(along);
    if (0.0f <= k && k <= length)
        return true;
    return (centre - a).Length() <= radius || (centre - b).Length() <= radius;
}

bool SpheresOverlap(const Vec3& centreA, float radiusA, const Vec3& centreB, float radiusB)
{
    return (centreA - centreB).Length() < radiusA + radiusB;
}

bool PointInTriangle(const Vec3& p, const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& normal)
{
    // Work in the two axes left when the normal's largest axis is dropped, in their natural order.
    float nx = std::fabs(normal.x);
    float ny = std::fabs(normal.y);
    float nz = std::fabs(normal.z);
    float Vec3::*axisA = &Vec3::x;
    float Vec3::*axisB = &Vec3::y;
    // Dropping the largest axis keeps the projected triangle from shrinking toward a line, and so
    // den away from 0.
    if (nx > ny && nx > nz) {
        axisA = &Vec3::y;
        axisB = &Vec3::z;
    } else if (ny > nz) {
        axisB = &Vec3::z;
    }
    Vec3 d = p - v0;
    Vec3 e1 = v1 - v0;
    Vec3 e2 = v2 - v0;
    // The sign of den cancels in both quotients, so either winding works. For v0 (0, 0, 0), v1 (4,
    // 0, 0), v2 (0, 4, 0) and p (1, 2, 0), den is 16, u is 8 / 16 = 0.5 and v is 4 / 16 = 0.25;
    // their sum 0.75 is below 1, so p is inside.
    float den = e2.*axisB * e1.*axisA - e2.*axisA * e1.*axisB;
    float num = d.*axisB * e1.*axisA - d.*axisA * e1.*axisB;
    // This also turns away a triangle without area, where den is 0. The bound of 1 keeps den *
    // FLT_MAX itself finite.
    if (std::fabs(den) < 1.0f && std::fabs(den * FLT_MAX) <= std::fabs(num))
        return false; // the quotient would overflow
    float u = num / den; // the weight of e2
    if (u < -kWeightTolerance || u > 1.0f + kWeightTolerance)
        return false;
    float v = (d.*axisA * e2.*axisB - d.*axisB * e2.*axisA) / den; // the weight of e1
    if (v < -kWeightTolerance)
        return false;
    return !(u + v > 1.0f + kWeightTolerance);
}

Vec3 ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p)
{
    Vec3 along = b - a;
    float length;
    NormalizeWithLength(&along, &length);
    // When a equals b, along is zero, so t is 0 and a comes back.
    float t = (p - a).Dot(along);
    if (t > length)
        return b;
    if (t > 0.0f)
        return a + along * t;
    return a;
}

void NormalizeWithLength(Vec3* v, float* length)
{
    *length = v->Length();
    v->Normalize();
}

bool PlanePlaneIntersection(const Plane& a, const Plane& b, Line* line)
{
    const Vec3& na = a.normal;
    const Vec3& nb = b.normal;
    // This runs along both planes, and dividing by its largest component keeps the point accurate.
    // The planes {(1, 0, 0), -1} and {(0, 1, 0), -2} give c = (0, 0, 1) and the point (1, 2, 0).
    Vec3 c = na.Cross(nb);
    float x2 = c.x * c.x;
    float y2 = c.y * c.y;
    float z2 = c.z * c.z;
    // The point of the line where the direction's largest coordinate is 0.
    if (z2 > x2 && z2 > y2 && z2 > kMinLineComponentSquared)
        line->point.Set((b.d * na.y - a.d * nb.y) / c.z, (a.d * nb.x - b.d * na.x) / c.z, 0.0f);
    else if (y2 > x2 && y2 > kMinLineComponentSquared)
        line->point.Set((na.z * b.d - nb.z * a.d) / -c.y, 0.0f, (a.d * nb.x - b.d * na.x) / -c.y);
    else if (x2 > kMinLineComponentSquared)
        line->point.Set(0.0f, (na.z * b.d - nb.z * a.d) / c.x, (a.d * nb.y - b.d * na.y) / c.x);
    else
        return false;
    line->direction = c.Normalized();
    return true;
}

Vec3 ClosestPointOnLine(const Line& line, const Vec3& p)
{
    Vec3 u = line.direction.Normalized();
    return line.point + u * (p - line.point).Dot(u);
}

Vec3 ProjectPointOnPlane(const Plane& plane, const Vec3& p)
{
    // Right for a unit normal only, as the bracket is then the signed distance to take off.
    return p - plane.normal * (plane.normal.Dot(p) + plane.d);
}

Vec3 ClampPointToPlanes(const Vec3& p, int32_t count, const Plane* planes)
{
    if (count > kMaxClampPlanes)
        count = kMaxClampPlanes;
    // No plane has index -1, so this tests them all. With a count of 0, p comes back unchanged.
    if (InsideOtherPlanes(p, count, planes, -1, -1))
        return p;

    bool found = false;
    Vec3 best;
    float bestDistance = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        Vec3 candidate = ProjectPointOnPlane(planes[k], p);
        // Plane k is left out because the projection lies on it and rounding could put it just
        // outside.
        if (InsideOtherPlanes(candidate, count, planes, k, k))
            KeepNearer(p, candidate, &found, &best, &bestDistance);
    }
    // Points where three or more planes meet are not tried.
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t i = k + 1; i < count; ++i) {
            Line line;
            if (!PlanePlaneIntersection(planes[k], planes[i], &line))
                continue;
            // With planes {(1, 0, 0), 0} and {(0, 1, 0), 0} and p (-3, -1, 2), each projection
            // fails the other plane, and this gives (0, 0, 2): what remains is the part along both
            // planes.
            Vec3 candidate = ClosestPointOnLine(line, p);
            if (InsideOtherPlanes(candidate, count, planes, k, i))
                KeepNearer(p, candidate, &found, &best, &bestDistance);
        }
    }
    return found ? best : Vec3{};
}

bool AddConstraintPlane(ConstraintPlaneList* list, const Vec3& normal, float distance)
{
    if (list->count >= kMaxClampPlanes)
        return false;
    for (int32_t i = 0; i < list->count; ++i) {
        Plane& plane = list->planes[i];
        if (plane.normal == normal) {
            // The smaller d is the tighter plane: with the normal up, d = 1 admits heights from
            // -1, d = -1 only from 1.
            if (distance < plane.d)
                plane.d = distance;
            return true;
        }
    }
    list->planes[list->count++] = {normal, distance};
    return true;
}

Vec3 ClampToConstraintPlanes(const Vec3& p, int32_t count, const Plane* planes)
{
    if (count > kMaxClampPlanes)
        count = kMaxClampPlanes;
    Plane moved[kMaxClampPlanes];
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& n = planes[i].normal;
        float offLine = (p - n * n.Dot(p)).Length();
        float d1 = planes[i].d - 0.01f * offLine;
        // Lowering d moves the plane inward, and fabs makes the 5 percent do so for a negative d1
        // too. With d = 1 and offLine = 10, d1 is 0.9 and the result 0.9 - 0.045 - 0.0025 =
        // 0.8525.
        moved[i] = {n, d1 - 0.05f * std::fabs(d1) - 0.0025f};
    }
    return ClampPointToPlanes(p, count, moved);
}

} // namespace vyk
