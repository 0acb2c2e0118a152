#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

// A point of the plane.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Vec2&) const = default;
};

// The 2-D bounds of a set of points; the corners mean something only while the bounds are not empty.
struct Bounds2d {
    bool empty = true;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    // Widens the bounds by the points; empty bounds take the first point whole.
    void Add(const Vec2* points, int32_t count);
    // The overlap of the two: empty when either is, or when the overlap is; edges that only touch leave
    // a line or a point, which is not empty.
    void Intersect(const Bounds2d& other);
};

// The shared body of Hull2d handles. While the hull is valid the points are exactly the hull's vertices,
// counter-clockwise; otherwise they are the points added since, mixed with the old hull's. The bounds
// always cover every point added since the last clear.
class Hull2dImpl : public TaggedRefCount<AllocKind::VykSys> {
public:
    // Takes the array's storage in exchange for its own: the caller's array gets the old points.
    void SetPoints(Array<Vec2>& newPoints, bool valid);

    Array<Vec2> points{AllocKind::VykSys};
    bool hullValid = true;
    Bounds2d bounds;
};

// A counted, copy-on-write handle to a point set with its convex hull. Copying a handle shares the body;
// whatever changes the points first gives the handle a body of its own, so no other handle sees the
// change. The hull is computed only when its points are asked for; the bounds are kept on every change.
class Hull2d {
public:
    Hull2d();

    // No points, a valid empty hull and empty bounds.
    void Clear();
    // Nothing for a count of 0 or less.
    void AddPoints(const Vec2* points, int32_t count);
    // Never computes the hull.
    const Bounds2d& Bounds() const { return m_body->bounds; }
    // The points as they are stored: the hull's vertices while it is made, else the points added since.
    const Array<Vec2>& Points() const { return m_body->points; }
    // The hull's vertices, counter-clockwise from the point of smallest x (and largest y among those).
    const Array<Vec2>& HullPoints() const;
    // Makes this hull its overlap with the other by convex clipping: bounds that do not meet, or a clip
    // polygon of no area, leave it empty. An empty hull stays as it is.
    void Intersect(const Hull2d& other);

    // Whether the two handles share one body.
    bool SharesBodyWith(const Hull2d& other) const { return m_body == other.m_body; }

private:
    void MakeUnique();

    RefCountPtr<Hull2dImpl> m_body;
};

// How an edge from A to B meets a clipping line or plane, in a Sutherland-Hodgman pass: the pass emits B
// for kBothInside, the crossing for kLeaving, nothing for kBothOutside, the crossing then B for kEntering.
enum ClipEdgeCode : int32_t {
    kBothInside = 0,
    kLeaving = 1,
    kBothOutside = 2,
    kEntering = 3,
};

// Replaces the points by their convex hull, in place: counter-clockwise (y pointing up) from the point of
// smallest x and, among those, largest y, without collinear points and without repeating the first point.
// Points closer than 1e-6 on both axes count as one. Fewer than two points are left as they are.
void ComputeConvexHull(Array<Vec2>& points);

// The part of the subject polygon inside the convex, counter-clockwise clip polygon, into result. A clip
// polygon of less than 1e-6 area gives nothing; clip edges of 1e-6 or less are skipped. Works in two
// polygons shared by every call.
void ClipConvexPolygon(Array<Vec2>& result, const Array<Vec2>& clip, const Array<Vec2>& subject);

} // namespace vyk
