/*
 * Shortens and smooths a list of route points by replacing stretches of it with walks found by
 * WalkerSearch. RefinePoints drives the passes: detours seen from either end come first, then
 * random stretches, then sharp corners. A pass chooses a range, searches a walk for it and splices
 * the walk in through ReplaceRange if it is short enough. A splice shifts the indices and
 * distances behind it, so they are measured again for the next try. The flags kFixed and
 * kCornerKept on the points carry from pass to pass what must stay.
 */
#include "game/planning/walker/RouteRefinement.h"

#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/WalkerSearch.h"
#include "vykSys/math/Random.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using vyk::Vec3;

// A detour is worth a walk when it is this much longer than the straight line and the line is longer
// than kMinDetourLine.
constexpr float kDetourRatio = 1.05f;
constexpr float kMinDetourLine = 6.0f;
constexpr int32_t kStretchPicks = 100;
constexpr float kStretchMin = 24.0f;
constexpr float kStretchRange = 156.0f;
constexpr float kMinCornerLeg = 18.0f;
constexpr float kCornerCut = 17.0f;
const float kSharpCorner = 3.14159265f * (1.0f / 6.0f);
constexpr int32_t kShortcutPasses = 5;
constexpr int32_t kCornerPasses = 5;

bool IsPlainOrStep(const RoutePoint& point)
{
    return point.kind == RoutePoint::kPlain || point.kind == RoutePoint::kStep;
}

// Replaces points [first, last) by the walk.
void ReplaceRange(RoutePoints& points, int32_t first, int32_t last, const RoutePoints& walk)
{
    // The walk may be longer or shorter than the range, so a new list is built and swapped in. The
    // kept points are moved out, which leaves the old list unusable until the swap. Replacing [3,
    // 6) of 10 points by a walk of 2 gives 9.
    RoutePoints result{vyk::AllocKind::PlannerEci};
    result.Reserve(points.Count() - (last - first) + walk.Count());
    for (int32_t i = 0; i < first; ++i)
        result.Add(std::move(points[i]));
    for (const RoutePoint& point : walk)
        result.Add(point);
    for (int32_t i = last; i < points.Count(); ++i)
        result.Add(std::move(points[i]));
    points.Swap(result);
}

// A value in [0, 1) from the engine's generator.
float RandomUnit()
{
    return static_cast<float>(static_cast<double>(vyk::GlobalRandom.Next()) * 0x1p-32);
}

} // namespace

// Scans back from position, adding up the legs, until they exceed the straight line by the detour
// ratio. The first such point is the one tried, and a failed walk ends the call. With 20 units of
// legs over a line of 15 the ratio is 1.33, and the walk must then be shorter than 20 / 1.05,
// about 19.
bool PlanPath::Shortcut(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                        uint32_t clearanceMask)
{
    if (position <= 0 || position >= points.Count())
        return false;
    const Vec3 p = points[position].position;
    float along = 0.0f;
    Vec3 prev = p;
    for (int32_t q = position - 1; q >= 0; --q) {
        const RoutePoint& point = points[q];
        if (!IsPlainOrStep(point))
            return false;
        along += (point.position - prev).Length();
        const float line = (point.position - p).Length();
        const bool fixed = (point.pointFlags & RoutePoint::kFixed) != 0;
        if (line > kMinDetourLine && along / line > kDetourRatio) {
            RoutePoints walk{vyk::AllocKind::PlannerEci};
            if (!WalkerSearch(point.position, p, walk, restricted, mover, clearanceMask, nullptr) ||
                !(PolylineLength(walk) < along / kDetourRatio))
                return false;
            // The range replaced starts at q itself, so its fixed flag would be lost unless the
            // walk's first point takes it over.
            if (fixed)
                walk[0].pointFlags |= RoutePoint::kFixed;
            // The list keeps its own point at position, so the walk's end, which lies at or near
            // it, would double it.
            walk.RemoveLast();
            ReplaceRange(points, q, position, walk);
            return true;
        }
        // Tested after the attempt above: a fixed point may begin a shortcut but must not lie
        // inside one.
        if (fixed)
            return false;
        prev = point.position;
    }
    return false;
}

bool PlanPath::ShortcutForward(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                               uint32_t clearanceMask)
{
    if (position < 0 || position + 1 >= points.Count())
        return false;
    const Vec3 p = points[position].position;
    float along = 0.0f;
    Vec3 prev = p;
    int32_t end = -1;
    for (int32_t b = position + 1; b < points.Count(); ++b) {
        if (!IsPlainOrStep(points[b - 1])) {
            end = b;
            break;
        }
        const RoutePoint& point = points[b];
        along += (point.position - prev).Length();
        const float line = (point.position - p).Length();
        // A fixed point ends the stretch even where no detour has shown yet. The walk may lead up
        // to it but not past it, and the length test below still decides whether the stretch is
        // replaced.
        if ((line > kMinDetourLine && along / line > kDetourRatio) || (point.pointFlags & RoutePoint::kFixed)) {
            end = b;
            break;
        }
        prev = point.position;
    }
    // The scan reached the last point without finding a detour or a fixed point, so there is
    // nothing to replace.
    if (end == -1)
        return false;
    RoutePoints walk{vyk::AllocKind::PlannerEci};
    if (!WalkerSearch(p, points[end].position, walk, restricted, mover, clearanceMask, nullptr) ||
        !(PolylineLength(walk) < along / kDetourRatio))
        return false;
    // The walk's first point stands in for the one at position, so it takes that point's fixed
    // bit, set or clear, and keeps its own other bits.
    walk[0].pointFlags = static_cast<uint8_t>((walk[0].pointFlags & ~RoutePoint::kFixed) |
                                              (points[position].pointFlags & RoutePoint::kFixed));
    walk.RemoveLast();
    ReplaceRange(points, position, end, walk);
    return true;
}

bool RandomStretch(const RoutePoints& points, float& s0, float& s1)
{
    const float total = PolylineLength(points);
    for (int32_t pick = 0; pick < kStretchPicks; ++pick) {
        const float at = total * RandomUnit();
        const float length = kStretchMin + kStretchRange * RandomUnit();
        const bool fitsBefore = length <= at;
        const bool fitsAfter = length <= total - at;
        // A polyline shorter than kStretchMin fails here on every pick. With a total of 100, a
        // place at 30 and a length of 50, the stretch does not fit before the place but does after
        // it, giving 30 to 80.
        if (length > total || !(fitsBefore || fitsAfter))
            continue;
        bool backward = fitsBefore;
        if (fitsBefore && fitsAfter)
            backward = RandomUnit() < 0.5f;
        const float other = backward ? at - length : at + length;
        s0 = std::min(at, other);
        s1 = std::max(at, other);
        return true;
    }
    return false;
}

bool PointAtDistance(const RoutePoints& points, float& s, Vec3& position, int32_t& index)
{
    if (points.IsEmpty())
        return false;
    float sum = 0.0f;
    for (int32_t i = 0; i + 1 < points.Count(); ++i) {
        if (points[i].kind != RoutePoint::kPlain)
            continue;
        const Vec3 segment = points[i + 1].position - points[i].position;
        const float length = segment.Length();
        // The comparison is strict, so a distance that falls exactly on a point belongs to the
        // segment starting there. With two plain segments of 10, s = 10 gives index 1, while s =
        // 25 runs past the end and comes back as 20 with index 2.
        if (sum + length > s) {
            position = points[i].position + segment.Normalized() * (s - sum);
            index = i;
            return true;
        }
        sum += length;
    }
    position = points.Last().position;
    index = points.Count() - 1;
    s = sum;
    return true;
}

bool SmoothRandomStretch(float s0, float s1, RoutePoints& points, bool restricted, vyk::Collideable* mover,
                         uint32_t clearanceMask)
{
    Vec3 p0, p1;
    int32_t a = -1, b = -1;
    // When both ends lie on one segment the stretch is already straight, and a equals b.
    if (!PointAtDistance(points, s0, p0, a) || !PointAtDistance(points, s1, p1, b) || a >= b)
        return false;
    // Point a stays in the list and is not tested; a + 1 to b are the points the walk would
    // replace.
    for (int32_t i = a + 1; i <= b; ++i)
        if (points[i].kind == RoutePoint::kNamed ||
            (points[i].pointFlags & (RoutePoint::kFixed | RoutePoint::kCornerKept)))
            return false;
    RoutePoints walk{vyk::AllocKind::PlannerEci};
    // PointAtDistance may have pulled s1 back to the end of the list, so the walk is compared with
    // the stretch as it was really found.
    if (!WalkerSearch(p0, p1, walk, restricted, mover, clearanceMask, nullptr) ||
        !(PolylineLength(walk) < std::fabs(s1 - s0)))
        return false;
    // The walk's end takes the place of point b as the start of the segment p1 lies on, so it must
    // carry b's kind, flags and name for the leg that follows. With a = 2 and b = 5, points 3 to 5
    // go, and the walk's end leads on to the old point 6.
    RoutePoint& last = walk.Last();
    last.kind = points[b].kind;
    last.pointFlags = points[b].pointFlags;
    last.name = points[b].name;
    ReplaceRange(points, a + 1, b + 1, walk);
    return true;
}

int32_t FindSharpestCorner(const RoutePoints& points)
{
    int32_t best = -1;
    // Starting from the limit lets one comparison serve both as the threshold and as the search
    // for the maximum.
    float bestAngle = kSharpCorner;
    for (int32_t b = 1; b + 1 < points.Count(); ++b) {
        const RoutePoint& corner = points[b];
        if (points[b - 1].kind != RoutePoint::kPlain || corner.kind != RoutePoint::kPlain ||
            (corner.pointFlags & (RoutePoint::kFixed | RoutePoint::kCornerKept)))
            continue;
        const Vec3 u = corner.position - points[b - 1].position;
        const Vec3 v = points[b + 1].position - corner.position;
        const float lu = u.Length(), lv = v.Length();
        // RoundCorner cuts kCornerCut off both legs, so legs of at least 18 keep its cut points
        // between the corner and its neighbours.
        if (lu < kMinCornerLeg || lv < kMinCornerLeg)
            continue;
        // The arcsine reaches only 90 degrees, so a turn back is told by the negative dot product:
        // a sine of 0.707 means 45 degrees going forward but 135 going back. The clamp keeps a
        // ratio rounded above 1 from giving NaN.
        float angle = std::asin(std::clamp(u.Cross(v).Length() / (lu * lv), -1.0f, 1.0f));
        if (u.Dot(v) < 0.0f)
            angle = 3.14159265f - angle;
        if (angle > bestAngle) {
            best = b;
            bestAngle = angle;
        }
    }
    return best;
}

bool RoundCorner(int32_t corner, RoutePoints& points, bool restricted, vyk::Collideable* mover,
                 uint32_t clearanceMask)
{
    if (corner <= 0 || corner + 1 >= points.Count())
        return false;
    const Vec3 b = points[corner].position;
    const Vec3 p0 = b + (points[corner - 1].position - b).Normalized() * kCornerCut;
    const Vec3 p1 = b + (points[corner + 1].position - b).Normalized() * kCornerCut;
    RoutePoints walk{vyk::AllocKind::PlannerEci};
    // At a right angle the cut points are about 24 apart in a straight line, and the walk between
    // them has to stay under the 34 units of leg it replaces.
    if (WalkerSearch(p0, p1, walk, restricted, mover, clearanceMask, nullptr) &&
        PolylineLength(walk) < 2.0f * kCornerCut) {
        // The search can end its walk with a goal point, but here the route goes on to the next
        // corner, and the passes skip segments that do not start at a plain point.
        walk.Last().kind = RoutePoint::kPlain;
        ReplaceRange(points, corner, corner + 1, walk);
        return true;
    }
    // Without this mark FindSharpestCorner would return the same corner in the next pass, and the
    // less sharp ones would never get a turn.
    points[corner].pointFlags |= RoutePoint::kCornerKept;
    return false;
}

namespace {
// A count rather than a flag, so that nested objects keep the mode on until the last of them is
// gone.
int32_t s_untimed = 0;
} // namespace

UntimedRefinement::UntimedRefinement() { ++s_untimed; }

UntimedRefinement::~UntimedRefinement() { --s_untimed; }

bool UntimedRefinement::Active() { return s_untimed > 0; }

namespace {

// Random smoothing within the time budget since stamp (all its tries under an UntimedRefinement), then
// corner rounding.
void SmoothAndRoundCorners(RoutePoints& points, uint32_t stamp, bool restricted, vyk::Collideable* mover,
                           uint32_t clearanceMask)
{
    const bool timed = !UntimedRefinement::Active();
    // The clock is read between tries, so a search already under way runs to its end even past the
    // budget. A try that finds no stretch or no shorter walk still uses up one of kSmoothTries.
    for (int32_t attempt = 0;
         attempt < kSmoothTries && (!timed || ElapsedMicroseconds(stamp) < kSmoothBudgetMicroseconds); ++attempt) {
        float s0 = 0.0f, s1 = 0.0f;
        if (RandomStretch(points, s0, s1))
            SmoothRandomStretch(s0, s1, points, restricted, mover, clearanceMask);
    }
    for (int32_t pass = 0; pass < kCornerPasses; ++pass) {
        const int32_t corner = FindSharpestCorner(points);
        if (corner == -1)
            break;
        RoundCorner(corner, points, restricted, mover, clearanceMask);
    }
}

} // namespace

void RefinePoints(RoutePoints& points, uint32_t flags, vyk::Collideable* mover, uint32_t clearanceMask)
{
    const bool restricted = (flags & kRefineRestricted) != 0;
    PlanPath::Simplify(points);
    // Taken before the shortcuts, so the time they need comes off the budget of the smoothing.
    const uint32_t stamp = ReadCycleCounter();
    // A shortcut that fails leaves the list unchanged, and another pass would scan the same points
    // again, so the first failure ends the loop.
    if (flags & kRefineShortcutForward)
        for (int32_t pass = 0; pass < kShortcutPasses; ++pass)
            if (!PlanPath::ShortcutForward(points, 0, restricted, mover, clearanceMask))
                break;
    if (flags & kRefineShortcutBackward)
        for (int32_t pass = 0; pass < kShortcutPasses; ++pass)
            if (!PlanPath::Shortcut(points, points.Count() - 1, restricted, mover, clearanceMask))
                break;
    if (flags & kRefineSmooth)
        SmoothAndRoundCorners(points, stamp, restricted, mover, clearanceMask);
    // The walks that replaced stretches list a point at every face they crossed.
    PlanPath::Simplify(points);
}

