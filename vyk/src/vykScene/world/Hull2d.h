#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/BoundingRect.h"

#include <cstdint>

namespace vyk {

// A point of the plane: two floats, as the bounds take point pairs.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Vec2&) const = default;
};
static_assert(sizeof(Vec2) == 2 * sizeof(float), "points are read as float pairs");

// The 2-D bounds of a set of points, kept by hulls on every insertion. Edges that only touch overlap.
using Bounds2d = BoundingRect;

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

// The code of an edge whose measure outside the clipping line or plane is e at its start and decreases by
// f along it; for a crossing (kLeaving, kEntering) t is where along the edge, 0 to 1.
ClipEdgeCode ClassifyClipEdge(float e, float f, float* t);

// One Sutherland-Hodgman pass over a polygon: classify(a, b, &crossing) answers the code of each edge a to
// b (the last edge back to the first point) and the crossing where there is one. The clipped polygon ends up
// in polygon, the old one in scratch. True when an edge was cut or dropped.
template <class Point, class Classify>
bool ClipPolygonPass(Array<Point>& polygon, Array<Point>& scratch, Classify classify)
{
    scratch.Clear();
    bool cut = false;
    const int32_t count = polygon.Count();
    for (int32_t i = 0; i < count; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[i + 1 < count ? i + 1 : 0];
        Point crossing;
        const ClipEdgeCode code = classify(a, b, &crossing);
        cut = cut || code != kBothInside;
        if (code == kLeaving || code == kEntering)
            scratch.Add(crossing);
        if (code == kBothInside || code == kEntering)
            scratch.Add(b);
    }
    polygon.Swap(scratch);
    return cut;
}

// Replaces the points by their convex hull, in place: counter-clockwise (y pointing up) from the point of
// smallest x and, among those, largest y, without collinear points and without repeating the first point.
// Points closer than 1e-6 on both axes count as one. Fewer than two points are left as they are.
void ComputeConvexHull(Array<Vec2>& points);

// The part of the subject polygon inside the convex, counter-clockwise clip polygon, into result. A clip
// polygon of less than 1e-6 area gives nothing; clip edges of 1e-6 or less are skipped. Works in two
// polygons shared by every call.
void ClipConvexPolygon(Array<Vec2>& result, const Array<Vec2>& clip, const Array<Vec2>& subject);

} // namespace vyk
