#include "vykScene/world/Hull2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vyk {

namespace {

// Points closer than this on both axes are one point; clip edges no longer than it are skipped, and a
// clip polygon of less area clips everything away.
constexpr float kHullEpsilon = 1e-6f;

// The turn A, B, C: above 0 to the left.
float Turn(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// One chain of the monotone-chain hull over count sorted points, built in place: the chain ends up in
// points 0..i, every point left out is moved behind it. Answers i.
int32_t MakeHullChain(Vec2* points, int32_t count)
{
    int32_t i = 1;
    for (int32_t j = 2; j < count; ++j) {
        while (i > 0 && Turn(points[i - 1], points[i], points[j]) <= 0.0f)
            --i;
        ++i;
        if (i != j)
            std::swap(points[i], points[j]);
    }
    return i;
}

bool Near(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) < kHullEpsilon && std::fabs(a.y - b.y) < kHullEpsilon;
}

// Keeps the first of each run of points within kHullEpsilon of the last kept one, then drops closing points
// that repeat the first. Answers the count kept.
int32_t RemoveDuplicatePoints(Vec2* points, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (kept == 0 || !Near(points[i], points[kept - 1]))
            points[kept++] = points[i];
    }
    while (kept > 1 && Near(points[kept - 1], points[0]))
        --kept;
    return kept;
}

float SignedArea(const Array<Vec2>& polygon)
{
    const int32_t n = polygon.Count();
    if (n < 3)
        return 0.0f;
    const Vec2& origin = polygon[0];
    float twice = 0.0f;
    for (int32_t i = 2; i < n; ++i) {
        const Vec2& a = polygon[i - 1];
        const Vec2& b = polygon[i];
        twice += (a.x - origin.x) * (b.y - origin.y) - (a.y - origin.y) * (b.x - origin.x);
    }
    return twice * 0.5f;
}

// The edge A to B against the line through q with outward normal n: a point X is outside when
// n . (X - q) > 0. The crossing, when there is one, goes to out.
ClipEdgeCode ClipEdgeHalfPlane(const Vec2& a, const Vec2& b, const Vec2& q, const Vec2& n, Vec2* out)
{
    const float e = n.x * (a.x - q.x) + n.y * (a.y - q.y);
    const float f = -(n.x * (b.x - a.x) + n.y * (b.y - a.y));
    float t;
    const ClipEdgeCode code = ClassifyClipEdge(e, f, &t);
    if (code == kLeaving || code == kEntering) {
        out->x = a.x + t * (b.x - a.x);
        out->y = a.y + t * (b.y - a.y);
    }
    return code;
}

// The two polygons every clip works in, kept for the whole run so that clipping allocates only while
// they grow.
Array<Vec2>& PlaneScratch(int32_t which)
{
    static Array<Vec2> polygons[2] = {Array<Vec2>(AllocKind::VykSys), Array<Vec2>(AllocKind::VykSys)};
    return polygons[which];
}

// Where an intersection's result is made before its body takes it over in exchange for its old points.
Array<Vec2>& IntersectionResult()
{
    static Array<Vec2> result(AllocKind::VykSys);
    return result;
}

void CopyPoints(Array<Vec2>& to, const Array<Vec2>& from)
{
    to.Clear();
    to.Reserve(from.Count());
    for (const Vec2& point : from)
        to.Add(point);
}

} // namespace

ClipEdgeCode ClassifyClipEdge(float e, float f, float* t)
{
    if (f == 0.0f)
        return e > 0.0f ? kBothOutside : kBothInside;
    *t = e / f;
    if (*t > 1.0f)
        return f > 0.0f ? kBothOutside : kBothInside;
    if (*t >= 0.0f)
        return f > 0.0f ? kEntering : kLeaving;
    return f < 0.0f ? kBothOutside : kBothInside;
}

void Hull2dImpl::SetPoints(Array<Vec2>& newPoints, bool valid)
{
    points.Swap(newPoints);
    hullValid = valid;
    bounds = Bounds2d();
    if (!points.IsEmpty())
        bounds.Extend(&points[0].x, points.Count());
}

Hull2d::Hull2d() : m_body(new Hull2dImpl) {}

void Hull2d::MakeUnique()
{
    if (m_body->GetRefCount() <= 1)
        return;
    Hull2dImpl* copy = new Hull2dImpl;
    CopyPoints(copy->points, m_body->points);
    copy->hullValid = m_body->hullValid;
    copy->bounds = m_body->bounds;
    m_body = copy;
}

void Hull2d::Clear()
{
    if (m_body->points.IsEmpty())
        return;
    // A shared body is left to its other handles; copying its points only to drop them would be waste.
    if (m_body->GetRefCount() > 1) {
        m_body = new Hull2dImpl;
        return;
    }
    m_body->points.Clear();
    m_body->hullValid = true;
    m_body->bounds = Bounds2d();
}

void Hull2d::AddPoints(const Vec2* points, int32_t count)
{
    if (count <= 0)
        return;
    MakeUnique();
    Hull2dImpl& body = *m_body;
    body.bounds.Extend(&points->x, count);
    body.points.AddEach(count, [points](int32_t i) { return points[i]; });
    body.hullValid = false;
}

const Array<Vec2>& Hull2d::HullPoints() const
{
    // Every handle of a shared body would compute the same hull: the body may be changed in place.
    Hull2dImpl& body = *m_body;
    if (!body.hullValid) {
        ComputeConvexHull(body.points);
        body.hullValid = true;
    }
    return body.points;
}

void Hull2d::Intersect(const Hull2d& other)
{
    if (m_body->points.IsEmpty())
        return;
    MakeUnique();
    Bounds2d overlap = m_body->bounds;
    overlap.Intersect(other.Bounds());
    if (overlap.empty) {
        Clear();
        return;
    }
    const Array<Vec2>& mine = HullPoints();
    const Array<Vec2>& theirs = other.HullPoints();
    // The smaller polygon clips, so that there are as few passes as possible.
    const bool mineClips = mine.Count() < theirs.Count();
    Array<Vec2>& result = IntersectionResult();
    ClipConvexPolygon(result, mineClips ? mine : theirs, mineClips ? theirs : mine);
    m_body->SetPoints(result, true);
}

void ComputeConvexHull(Array<Vec2>& points)
{
    const int32_t n = points.Count();
    if (n < 2)
        return;
    // Slot n takes a copy of the first point, which closes the upper chain.
    points.Add(Vec2());
    Vec2* p = points.begin();
    std::sort(p, p + n, [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y > b.y); });
    const int32_t lower = MakeHullChain(p, n);
    p[n] = p[0];
    std::sort(p + lower, p + n + 1,
              [](const Vec2& a, const Vec2& b) { return a.x > b.x || (a.x == b.x && a.y < b.y); });
    const int32_t upper = MakeHullChain(p + lower, n + 1 - lower);
    const int32_t kept = RemoveDuplicatePoints(p, lower + upper);
    while (points.Count() > kept)
        points.RemoveLast();
}

void ClipConvexPolygon(Array<Vec2>& result, const Array<Vec2>& clip, const Array<Vec2>& subject)
{
    result.Clear();
    if (SignedArea(clip) < kHullEpsilon)
        return;
    Array<Vec2>& polygon = PlaneScratch(0);
    Array<Vec2>& scratch = PlaneScratch(1);
    CopyPoints(polygon, subject);
    const int32_t count = clip.Count();
    for (int32_t i = 0; i < count; ++i) {
        const Vec2& q = clip[i];
        const Vec2& next = clip[i + 1 < count ? i + 1 : 0];
        const float dx = next.x - q.x;
        const float dy = next.y - q.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > kHullEpsilon))
            continue;
        const Vec2 normal{dy / length, -dx / length};
        ClipPolygonPass(polygon, scratch, [&](const Vec2& a, const Vec2& b, Vec2* crossing) {
            return ClipEdgeHalfPlane(a, b, q, normal, crossing);
        });
    }
    CopyPoints(result, polygon);
}

} // namespace vyk
