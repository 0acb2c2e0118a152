/*
 * Refines a path a little at a time while it is walked, and plans routes that lead away from a
 * threat. RefineStep copies the points from the cursor on, applies one small change chosen by the
 * stage and puts them back; the stage, the step count and the marks on the points carry the work
 * from call to call. The flee side finds a start node, picks a node away from the threat, shortens
 * the route between them and rejects it if it still comes back toward the threat.
 */
#include "game/planning/path/PlanPath.h"

#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/walker/RouteRefinement.h"
#include "game/script/probes/GroundProbes.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace {

using vyk::Vec3;

constexpr int32_t kStretchTries = 10;
// The step count is raised before it is compared, so this gives 20 smoothing calls, and the next
// constant at most five corner calls.
constexpr int32_t kLastSmoothStep = 19;
constexpr int32_t kLastCornerStep = 4;

constexpr float kFleeReach = 600.0f;
constexpr int32_t kFleeCandidates = 10;
constexpr float kFleeOut = 480.0f;
constexpr float kFleeOffsets[] = {0.0f, 40.0f, -40.0f, 80.0f, -80.0f};
constexpr float kFleeMinDistance = 120.0f;
constexpr float kFleeMaxTurn = 25.0f * vyk::kPi / 180.0f;
// A flee route starts at the creature itself when its first point lies farther than this from it.
constexpr float kFleeStepGap = 6.0f;

constexpr float kApproachNear = 60.0f;
constexpr float kApproachGain = 24.0f;

// The first fixed point lacking one of the marks, or -1.
int32_t FirstUnmarkedFixed(const RoutePoints& points)
{
    for (int32_t i = 0; i < points.Count(); ++i) {
        const uint8_t flags = points[i].pointFlags;
        if ((flags & RoutePoint::kFixed) &&
            (flags & (RoutePoint::kRefineMarkA | RoutePoint::kRefineMarkB)) !=
                (RoutePoint::kRefineMarkA | RoutePoint::kRefineMarkB))
            return i;
    }
    return -1;
}

bool IsGoodFleeNode(const Vec3& from, const Vec3& node, float angle)
{
    const Vec3 away = node - from;
    if (away.Length() <= kFleeMinDistance)
        return false;
    // The two angles can lie on either side of the half-turn seam: 170 against -170 degrees
    // differs by 340, which wraps to -20 and passes the 25 degree limit.
    float turn = angle - std::atan2(away.y, away.x);
    vyk::WrapAnglePi(&turn);
    return std::fabs(turn) < kFleeMaxTurn;
}

} // namespace

bool PlanPath::RefineStep()
{
    if (m_refineStage == kRefineDone)
        return false;
    RoutePoints rest{vyk::AllocKind::Planner};
    for (PointList::iterator at = m_cursor; at != m_points.end(); ++at)
        rest.Add(*at);
    if (rest.Count() <= 2) {
        m_refineStage = kRefineDone;
        return false;
    }
    const bool restricted = (m_flags & kRestricted) != 0;
    switch (m_refineStage) {
    case 0:
        Simplify(rest);
        m_refineStage = 1;
        break;
    case 1: {
        const int32_t fixed = FirstUnmarkedFixed(rest);
        if (fixed == -1) {
            m_refineStage = 2;
        } else if (!(rest[fixed].pointFlags & RoutePoint::kRefineMarkA)) {
            // A mark is set only when the shortcut fails. After a success the point stays
            // unmarked, so a later call tries it again.
            if (!Shortcut(rest, fixed, restricted, m_mover, m_clearanceMask))
                rest[fixed].pointFlags |= RoutePoint::kRefineMarkA;
        } else if (!ShortcutForward(rest, fixed, restricted, m_mover, m_clearanceMask)) {
            rest[fixed].pointFlags |= RoutePoint::kRefineMarkB;
        }
        break;
    }
    case 2: {
        // A draw may yield no stretch, so up to ten are made; the call counts as a step even when
        // all fail.
        for (int32_t i = 0; i < kStretchTries; ++i) {
            float s0 = 0.0f;
            float s1 = 0.0f;
            if (RandomStretch(rest, s0, s1)) {
                SmoothRandomStretch(s0, s1, rest, restricted, m_mover, m_clearanceMask);
                break;
            }
        }
        if (++m_refineStep > kLastSmoothStep) {
            Simplify(rest);
            m_refineStage = 3;
            m_refineStep = 0;
        }
        break;
    }
    default: {
        const int32_t corner = FindSharpestCorner(rest);
        if (corner != -1)
            RoundCorner(corner, rest, restricted, m_mover, m_clearanceMask);
        if (corner == -1 || ++m_refineStep > kLastCornerStep) {
            m_refineStep = 0;
            Simplify(rest);
            m_refineStage = kRefineDone;
        }
        break;
    }
    }
    // Points before the cursor stay untouched. Erasing leaves the cursor at the end, so after the
    // append it is stepped back by the number of new points: with 3 points before it and 5 refined
    // ones, from index 8 to 3.
    while (m_cursor != m_points.end())
        m_cursor = m_points.Erase(m_cursor);
    for (const RoutePoint& point : rest)
        m_points.PushBack(point);
    m_cursor = m_points.end();
    for (int32_t i = 0; i < rest.Count(); ++i)
        --m_cursor;
    return false;
}

PlanPath* PlanPath::CreateFlee(Creature* creature, const Vec3& from, const Vec3& threat)
{
    if (!PlanningReady())
        return nullptr;
    PlanningGraph* graph = PlanningGraph::ForCreature(creature);
    if (!graph)
        return nullptr;
    PlanPath* path = new PlanPath(graph);
    if (path->PlanFlee(from, threat, creature))
        return path;
    delete path;
    return nullptr;
}

bool PlanPath::PlanFlee(const Vec3& from, const Vec3& threat, vyk::Collideable* mover)
{
    m_status = kPlanning;
    Vec3 grounded = from;
    if (!m_graph || !SnapToGround(grounded, nullptr))
        return false;
    RoutePoints approach{vyk::AllocKind::Planner};
    const int32_t start =
        m_graph->FindReachableNode(grounded, false, mover, approach, 0, kFleeCandidates, kFleeReach, nullptr);
    if (start == -1)
        return false;
    const int32_t flee = m_graph->FindFleeNode(start, from, threat);
    if (flee == -1)
        return false;
    // This reads the route of the graph's last search, which is the one that reached flee because
    // FindFleeNode returns right after the search whose node it accepts.
    BuildFromNodeRoute(flee);
    PrependApproach(approach);
    if ((m_points.Front().position - from).Length() > kFleeStepGap) {
        RoutePoint step;
        step.position = from;
        step.kind = RoutePoint::kStep;
        m_points.PushFront(step);
    }
    RoutePoints points = PointArray();
    RefinePoints(points, kRefineShortcutForward, mover, kClearanceMask);
    // Checked after the shortening, because a shortcut changes where the route passes.
    if (PathApproachesPoint(points, threat))
        return false;
    Simplify(points);
    SetPoints(points);
    return true;
}

int32_t PlanningGraph::FindFleeNode(int32_t start, const Vec3& from, const Vec3& threat)
{
    const float away = std::atan2(from.y - threat.y, from.x - threat.x);
    // The first good node wins, so a wider turn is used only when the narrower ones fail. With the
    // threat at (0, 0) and from at (100, 0), the first target is (580, 0).
    for (float offset : kFleeOffsets) {
        const float angle = away + offset * vyk::kPi / 180.0f;
        const Vec3 target{from.x + kFleeOut * std::cos(angle), from.y + kFleeOut * std::sin(angle), from.z};
        const int32_t node = BestNodeToward(start, target, false);
        if (node != -1 && IsGoodFleeNode(from, NodePosition(node), angle))
            return node;
    }
    return -1;
}

bool PathApproachesPoint(const RoutePoints& points, const Vec3& point)
{
    if (points.Count() < 2)
        return false;
    const float first = (points[0].position - point).Length();
    for (int32_t i = 0; i + 1 < points.Count(); ++i) {
        const Vec3 closest = vyk::ClosestPointOnSegment(points[i].position, points[i + 1].position, point);
        const float e = (closest - point).Length();
        // Both limits must hold: a route starting 100 away must come closer than 60, one starting
        // 70 away closer than 46. One starting within 24 never counts.
        if (e < kApproachNear && e < first - kApproachGain)
            return true;
    }
    return false;
}
