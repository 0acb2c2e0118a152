#include "game/planning/path/PlanPath.h"

#include <utility>

namespace {

void RemoveDuplicates(RoutePoints& points)
{
    int32_t kept = 0;
    for (int32_t i = 1; i < points.Count(); ++i) {
        const RoutePoint& previous = points[kept];
        if ((points[i].position - previous.position).Length() < PlanPath::kMinSpacing &&
            RoutePoint::SameTag(points[i], previous))
            continue;
        ++kept;
        if (kept != i)
            points[kept] = std::move(points[i]);
    }
    vyk::ResizeArray(points, kept + 1);
}

float DistanceToLine(const vyk::Vec3& point, const vyk::Vec3& a, const vyk::Vec3& c)
{
    const vyk::Vec3 line = c - a;
    return (point - a).Cross(line).Length() / line.Length();
}

void RemoveCollinear(RoutePoints& points)
{
    int32_t kept = 0;
    const int32_t count = points.Count();
    for (int32_t i = 1; i + 1 < count; ++i) {
        const RoutePoint& a = points[kept];
        const RoutePoint& b = points[i];
        const vyk::Vec3& c = points[i + 1].position;
        const bool removable = !(b.pointFlags & RoutePoint::kFixed) &&
                               (a.position - c).Length() > PlanPath::kMinSpacing &&
                               DistanceToLine(b.position, a.position, c) < PlanPath::kMinSpacing &&
                               RoutePoint::SameTag(a, b);
        if (removable)
            continue;
        ++kept;
        if (kept != i)
            points[kept] = std::move(points[i]);
    }
    ++kept;
    if (kept != count - 1)
        points[kept] = std::move(points[count - 1]);
    vyk::ResizeArray(points, kept + 1);
}

} // namespace

void PlanPath::Simplify(RoutePoints& points)
{
    if (points.Count() >= 2)
        RemoveDuplicates(points);
    if (points.Count() >= 3)
        RemoveCollinear(points);
}
