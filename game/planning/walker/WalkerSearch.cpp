/*
 * Finds a walk between two points by letting a Polywalker go straight at the goal a few times.
 * WalkerSearch steps, has TrimWalkToClosest cut the step where it came nearest to the goal,
 * appends the rest to the list and aims again from there. The walker's own position and the end of
 * the list can therefore differ after a cut, and the walker is restarted to bring them together.
 * StraightWalk uses the same cut on a single step.
 */
#include "game/planning/walker/WalkerSearch.h"

#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "vykScene/collision/CollisionGeometry.h"

namespace {

using vyk::Vec3;

// A step aims this short of a far goal, so that it stops before the goal rather than overshooting it,
// and this far past a near one, so that it reaches it.
constexpr float kFarGoal = 48.0f;
constexpr float kShortOfFarGoal = 24.0f;
constexpr float kPastNearGoal = 6.0f;
// A step longer than this that moves less than a tenth of itself is stuck.
constexpr float kStuckStep = 12.0f;
constexpr float kStuckFraction = 0.1f;
constexpr float kRestartMoved = 0.1f;
constexpr float kCutSpacing = 0.01f;
constexpr float kStraightWalkExtra = 12.0f;

RoutePoint GoalPoint(const Vec3& position)
{
    RoutePoint point;
    point.position = position;
    point.kind = RoutePoint::kGoal;
    return point;
}

} // namespace

bool TrimWalkToClosest(RoutePoints& points, const Vec3& target, Vec3& closest)
{
    if (points.IsEmpty())
        return false;
    // A walk with no plain segment keeps its end: a caller walks on from there.
    closest = points.Last().position;
    if (points.Count() < 2)
        return false;
    int32_t best = -1;
    Vec3 bestPoint;
    float bestDistance = 0.0f;
    for (int32_t i = points.Count() - 2; i >= 0; --i) {
        if (points[i].kind != RoutePoint::kPlain)
            continue;
        const Vec3 at = vyk::ClosestPointOnSegment(points[i].position, points[i + 1].position, target);
        const float distance = (at - target).Length();
        if (best == -1 || distance < bestDistance) {
            best = i;
            bestPoint = at;
            bestDistance = distance;
        }
    }
    if (best == -1)
        return false;
    // Read before the resize drops it, since the result depends on how far the cut lies from the
    // old end.
    const Vec3 walkEnd = points.Last().position;
    vyk::ResizeArray(points, best + 1);
    // A cut at the very start of the walk would leave a single point, so the end is then added
    // even though it coincides with the start.
    if ((bestPoint - points[best].position).Length() > kCutSpacing || points.Count() == 1)
        points.Add(GoalPoint(bestPoint));
    closest = bestPoint;
    return (bestPoint - walkEnd).Length() > kCutSpacing;
}

bool WalkerSearch(const Vec3& from, const Vec3& to, RoutePoints& points, bool restricted, vyk::Collideable* mover,
                  uint32_t clearanceMask, const Polywalker* walker)
{
    points.Clear();
    if (restricted)
        clearanceMask |= kMoverAvoidMask;
    Polywalker pw;
    if (walker && walker->IsWalking()) {
        pw = *walker;
        pw.SetClearanceMask(clearanceMask);
    } else if (!pw.Start(mover, from, clearanceMask)) {
        return false;
    }

    Vec3 cur = from;
    RoutePoints walked{vyk::AllocKind::PlannerEci};
    for (int32_t step = 0; step < kWalkerSearchSteps; ++step) {
        const Vec3 dir = to - cur;
        const float d = dir.Length();
        // From 100 units away the step is 76 long; from 24 it is 30, enough to pass the goal and
        // be trimmed back to it.
        const float length = d > kFarGoal ? d - kShortOfFarGoal : d + kPastNearGoal;
        const Vec3 end = pw.Step(dir, length, walked);
        // Progress is measured in a straight line, so a step of 76 that ends less than 7.6 from
        // its start gives up the search.
        if (length > kStuckStep && (end - cur).Length() / length < kStuckFraction)
            return false;
        const bool overshot = TrimWalkToClosest(walked, to, cur);
        // The end of the previous step gives way to the first point of this one, so the joint is
        // not listed twice.
        if (!points.IsEmpty() && !walked.IsEmpty())
            points.RemoveLast();
        for (const RoutePoint& point : walked)
            points.Add(point);
        if ((cur - to).Length() < kWalkerSearchReach)
            return true;
        // Without an overshoot the walker already stands at the end of the list and can go on;
        // after one it stands beyond cur and has to start again there.
        if (!overshot)
            continue;
        if (!pw.Start(mover, cur, clearanceMask))
            return false;
        const Vec3 q = pw.Position();
        // A restart can place the walker a little away from cur. A larger shift becomes a leg of
        // its own, and the former end turns plain because the walk now continues from it.
        if (!points.IsEmpty() && (q - cur).Length() > kRestartMoved) {
            points.Last().kind = RoutePoint::kPlain;
            points.Add(GoalPoint(q));
            cur = q;
        }
    }
    // The steps made so far stay in points when the search fails.
    return false;
}

bool StraightWalk(const Vec3& from, const Vec3& to, uint32_t clearanceMask)
{
    Polywalker pw;
    if (!pw.Start(nullptr, from, clearanceMask))
        return false;
    RoutePoints walked{vyk::AllocKind::PlannerEci};
    pw.Step(to - from, (to - from).Length() + kStraightWalkExtra, walked);
    // Gives closest a value for an empty walk, where TrimWalkToClosest returns without writing it.
    Vec3 closest = pw.Position();
    TrimWalkToClosest(walked, to, closest);
    if ((closest - to).Length() >= kWalkerSearchReach)
        return false;
    PlanPath::Simplify(walked);
    return walked.Count() == 2;
}
