/*
 * Fills the planning graph with nodes and links by probing the world. Nodes come from downward
 * probes, over a jittered grid in a box or at given points, and -1 means no node was made.
 * TryConnect makes the links: it needs a walkable route between two nodes and tests its length and
 * clearance before storing it. Sampling a box leaves the linking to the caller, while a point
 * series is linked at once. ConnectFarNode needs a graph that already has links, since it compares
 * routes through them.
 */
#include "game/planning/graph/PlanningGraph.h"

#include "game/planning/walker/Polywalker.h"
#include "game/planning/walker/RouteRefinement.h"
#include "game/planning/walker/WalkerSearch.h"
#include "game/script/probes/GroundProbes.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/math/Random.h"

#include <cmath>

namespace {

using vyk::Vec3;

// The refinement a bent connection gets: shortcuts both ways and smoothing, for no mover.
constexpr uint32_t kConnectRefineFlags = kRefineShortcutForward | kRefineSmooth | kRefineShortcutBackward;
// A node on a sampled box's top or bottom face lies within this of it.
constexpr float kFaceTolerance = 0.02f;
constexpr float kBelowBox = 0.01f;
// The sine of 30 degrees: turns between 30 and 150 degrees exceed it.
constexpr float kBendSine = 0.5f;

// A value in [-range, range) from the generator.
float Jitter(vyk::Random& random, float range)
{
    const double unit = static_cast<double>(random.Next()) * (1.0 / 4294967296.0);
    return static_cast<float>(-range + 2.0 * range * unit);
}

// Whether the route is free 25 units above every walked leg.
bool RouteClearAbove(const RoutePoints& route)
{
    vyk::Array<PathProbePoint> probe(vyk::AllocKind::Planner);
    probe.Reserve(route.Count());
    for (const RoutePoint& point : route)
        probe.Add(PathProbePoint{point.position, point.kind});
    return IsPathClear(probe.begin(), probe.Count());
}

} // namespace

// A point's kind describes the leg that leaves it, so a turn counts only when both legs around the
// middle point are plain. The third point's kind does not matter.
bool HasBend(const RoutePoints& points)
{
    for (int32_t i = 0; i + 2 < points.Count(); ++i) {
        if (points[i].kind != RoutePoint::kPlain || points[i + 1].kind != RoutePoint::kPlain)
            continue;
        const Vec3 u = (points[i + 1].position - points[i].position).Normalized();
        const Vec3 v = (points[i + 2].position - points[i + 1].position).Normalized();
        if (u.Cross(v).Length() > kBendSine)
            return true;
    }
    return false;
}

int32_t PlanningGraph::AddNodeAtProbe(float x, float y, float zLow, float zHigh, float jitter, int32_t type,
                                      vyk::Random* random)
{
    if (jitter > 0.0f) {
        vyk::Random& source = random ? *random : vyk::GlobalRandom;
        x += Jitter(source, jitter);
        y += Jitter(source, jitter);
    }
    Vec3 hit{x, y, zLow};
    vyk::ProbeResult result;
    if (!vyk::ProbeLine({x, y, zHigh}, &hit, nullptr, &result, kGroundMask, vyk::kProbeSolid))
        return -1;
    if (!Polywalker::IsStaticHit(result) || result.normal.Normalized().z <= kWalkableNormalZ ||
        !IsStandClear(hit, nullptr, kGroundMask))
        return -1;
    const int32_t node = AddNode(hit, type);
    // A spot obstructed only by a barrier still gets its node; the flag makes TryConnect store its
    // links as blocked, for UpdateBlockedLinks to free later.
    if (!IsStandClear(hit, nullptr, kBarrierMask))
        AddNodeFlags(node, kNodeBlockingProne);
    return node;
}

int32_t PlanningGraph::AddNodeAtPoint(const Vec3& point, float halfHeight, float jitter, int32_t type)
{
    return AddNodeAtProbe(point.x, point.y, point.z - halfHeight, point.z + halfHeight, jitter, type);
}

// Splits the box into whole cells no larger than spacing and probes once near each centre. A box
// 100 wide with spacing 30 gives ceil(3.33) = 4 cells of 25, with centres at 12.5, 37.5 and so on,
// each shifted by up to 7.5.
void PlanningGraph::SampleBox(PlanNodeList& newNodes, const vyk::Box& box, float spacing, int32_t type)
{
    if (!(spacing > 0.0f))
        return;
    const float width = box.max.x - box.min.x;
    const float depth = box.max.y - box.min.y;
    const float perUnit = 1.0f / spacing;
    const float cellsX = std::ceil(width * perUnit);
    const float cellsY = std::ceil(depth * perUnit);
    // Checked while still floats, so a box without width or depth, a NaN or more than a million
    // cells never reaches the integer casts.
    if (!(cellsX >= 1.0f && cellsY >= 1.0f) || cellsX * cellsY > 1.0e6f)
        return;
    const auto nx = static_cast<int32_t>(cellsX);
    const auto ny = static_cast<int32_t>(cellsY);
    const float dx = width / static_cast<float>(nx);
    const float dy = depth / static_cast<float>(ny);
    // A generator of its own, made and seeded every time: a region sampled again gives the same nodes.
    vyk::Random random;
    random.Seed(kSampleSeed);
    PlanNodeList made(vyk::AllocKind::Planner);
    for (int32_t i = 0; i < nx; ++i) {
        for (int32_t j = 0; j < ny; ++j) {
            const float x = box.min.x + static_cast<float>(i) * dx + dx / 2.0f;
            const float y = box.min.y + static_cast<float>(j) * dy + dy / 2.0f;
            const int32_t node =
                AddNodeAtProbe(x, y, box.min.z - kBelowBox, box.max.z, spacing / 4.0f, type, &random);
            if (node != -1)
                made.Add(node);
        }
    }
    // Ground lying on a face of the box belongs as much to the neighbouring block, which may hold its node.
    for (const int32_t node : made) {
        const float z = m_nodes[node].position.z;
        const bool onFace = std::fabs(z - box.min.z) <= kFaceTolerance || std::fabs(z - box.max.z) <= kFaceTolerance;
        // The search also sees nodes made by this call. A removal counts at once, so of two face
        // nodes close only to each other the first goes and the second stays.
        if (onFace && NearestWithin(m_nodes[node].position, spacing / 2.0f, node) != -1)
            RemoveNode(node);
        else
            newNodes.Add(node);
    }
}

void PlanningGraph::AddNodeSeries(int32_t count, const Vec3* points)
{
    if (!points || count <= 0)
        return;
    PlanNodeList series(vyk::AllocKind::Planner);
    PlanNodeList made(vyk::AllocKind::Planner);
    for (int32_t i = 0; i < count; ++i) {
        // A point without ground fit to stand on is left out, and the points on either side of it
        // are linked to each other.
        const int32_t node = AddNodeAtPoint(points[i], kPointHalfHeight, 0.0f, 0);
        if (node == -1)
            continue;
        const int32_t merged = NearestWithin(m_nodes[node].position, kMergeRadius, node);
        if (merged != -1 && m_nodes[merged].type == 0) {
            RemoveNode(node);
            series.Add(merged);
        } else {
            series.Add(node);
            made.Add(node);
        }
    }
    for (int32_t i = 1; i < series.Count(); ++i) {
        const int32_t earlier = series[i - 1];
        const int32_t later = series[i];
        if (earlier != later && !HasLink(earlier, later))
            TryConnect(later, earlier, PlanNode::kFar);
    }
    // Runs after the series links are in, so that HasLink makes ConnectNearby pass over them and
    // spend its successes on other nodes.
    for (const int32_t node : made) {
        if (GetNode(node))
            ConnectNearby(node);
    }
}

bool PlanningGraph::TryConnect(int32_t a, int32_t b, float maxLength)
{
    const Vec3 from = m_nodes[a].position;
    const Vec3 to = m_nodes[b].position;
    RoutePoints route(vyk::AllocKind::PlannerEci);
    if (StraightWalk(from, to, kConnectMask)) {
        RoutePoint start;
        start.position = from;
        RoutePoint goal;
        goal.position = to;
        goal.kind = RoutePoint::kGoal;
        route.Add(start);
        route.Add(goal);
    } else if (!WalkerSearch(from, to, route, false, nullptr, kConnectMask, nullptr)) {
        return false;
    }
    // Measured before refinement: a winding route that smoothing might bring under maxLength is
    // still refused. The negated comparison turns a NaN length away as well.
    if (!(PolylineLength(route) < maxLength) || !RouteClearAbove(route))
        return false;
    if (HasBend(route))
        RefinePoints(route, kConnectRefineFlags, nullptr, kConnectMask);
    // Starts from blocked and clears the flags only when neither end is barrier prone and the
    // route passes the barrier test in both directions.
    int16_t flags = kLinkBlockingProne | kLinkBlocked;
    if (!TestNodeFlags(a, kNodeBlockingProne) && !TestNodeFlags(b, kNodeBlockingProne) &&
        PathClear(route, nullptr, kBarrierMask, true))
        flags = 0;
    return AddConnection(a, b, route, flags, vyk::String());
}

// Tries nodes in order of growing distance, which last carries from call to call. Failed and
// already linked candidates use up tries too, so fewer than kConnectSuccesses links may result.
void PlanningGraph::ConnectNearby(int32_t node)
{
    float last = 0.0f;
    int32_t successes = 0;
    int32_t previous = -1;
    for (int32_t tries = 0; tries < kConnectTries; ++tries) {
        const int32_t candidate = NearestBeyond(m_nodes[node].position, last);
        if (candidate == -1 || candidate == previous)
            return;
        if (candidate != node && !HasLink(node, candidate) && TryConnect(node, candidate, PlanNode::kFar)) {
            if (++successes >= kConnectSuccesses)
                return;
        }
        previous = candidate;
    }
}

// Finds the nearby unlinked node with the worst detour: 100 units apart with a route of 450 gives
// 4.5, which must beat kDetourRatio and the best so far. Each candidate runs a search, overwriting
// the searchPrev chain of an earlier one.
int32_t PlanningGraph::FindDetourNode(int32_t node, float& routeLength)
{
    float best = kDetourRatio;
    int32_t result = -1;
    routeLength = 0.0f;
    for (int32_t other = m_firstNode; other != -1; other = m_nodes[other].nextNode) {
        if (other == node || HasLink(other, node))
            continue;
        const float straight = NodeDistance(node, other);
        if (!(straight > 0.0f && straight < kDetourRadius))
            continue;
        const float route = RouteLengthBetween(node, other);
        if (route >= 0.0f && route / straight > best) {
            best = route / straight;
            result = other;
            routeLength = route;
        }
    }
    return result;
}

void PlanningGraph::ConnectFarNode(int32_t node)
{
    float routeLength = 0.0f;
    const int32_t detour = FindDetourNode(node, routeLength);
    // The new link must be shorter than the present route divided by kDetourRatio, or it is not
    // made.
    if (detour != -1)
        TryConnect(node, detour, routeLength / kDetourRatio);
}
