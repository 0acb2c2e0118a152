/*
 * Turns a start and a row of goals into a list of route points, which a follower steps through
 * with a cursor. Create plans one leg per goal, joins the legs and refines the whole. PlanLeg
 * tries a direct walk first, then enters the graph at a reachable node, searches it and reads the
 * route back from the predecessors the search left there. The cursor is an iterator into the list,
 * so code that rebuilds the list must set it again.
 */
#include "game/planning/path/PlanPath.h"

#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/walker/RouteRefinement.h"
#include "game/planning/walker/WalkerSearch.h"
#include "game/script/probes/GroundProbes.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/Creature.h"

#include <cmath>
#include <utility>

namespace {

// Each point is compared with the last one kept, not with its neighbour, so a run of tiny steps is
// thinned and not lost: at 0, 0.6 and 1.2 times kMinSpacing only the middle one goes. Needs at
// least one point.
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

// The cross product's length is the area over the base line; dividing by the base leaves the
// height. For a at 0, c at (10, 0, 0) and the point (4, 3, 0) that is 30 / 10 = 3. a and c must
// differ.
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
        // The distance between a and c is tested before DistanceToLine, which divides by it.
        // Points flagged kFixed, and those where the tag changes, stay even on a straight line.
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
    // Counted again, since dropping duplicates may have left no point between the two ends.
    if (points.Count() >= 3)
        RemoveCollinear(points);
}

void PlanPath::Simplify()
{
    RoutePoints points = PointArray();
    Simplify(points);
    SetPoints(points);
}

namespace {

using vyk::Vec3;

// The start gets the wider search, 10 candidates within 600 against 5 within 300: without a start
// node the leg fails, without a goal node it can still end as partial.
constexpr float kLegStartReach = 600.0f;
constexpr int32_t kLegStartCandidates = 10;
constexpr float kLegGoalReach = 300.0f;
constexpr int32_t kLegGoalCandidates = 5;
constexpr float kTrimStep = 0.1f;
const Vec3 kPathDrawRaise{0.0f, 0.0f, 2.0f};

RoutePoint PointOfKind(const Vec3& position, uint8_t kind)
{
    RoutePoint point;
    point.position = position;
    point.kind = kind;
    return point;
}

// Where the segment from a toward b first enters the sphere; false when it never does.
bool SegmentSphereEntry(const Vec3& a, const Vec3& b, const Vec3& centre, float radius, Vec3& entry)
{
    // Solves |a + d * t - centre| = radius for t. From 0 to (10, 0, 0) with the centre at (10, 0,
    // 0) and radius 4: qa is 100, qb -200, qc 84 and the root 80, so t = 0.6 and the entry is at x
    // = 6.
    const Vec3 d = b - a;
    const Vec3 f = a - centre;
    const float qa = d.Dot(d);
    if (qa <= 0.0f)
        return false;
    const float qb = 2.0f * f.Dot(d);
    const float qc = f.Dot(f) - radius * radius;
    const float discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f)
        return false;
    // The smaller root is the way in. When a is already inside the sphere it is negative, so no
    // entry is reported.
    const float t = (-qb - std::sqrt(discriminant)) / (2.0f * qa);
    if (t < 0.0f || t > 1.0f)
        return false;
    entry = a + d * t;
    return true;
}

} // namespace

// The cursor is set from m_points, which must therefore be declared before it in the class.
PlanPath::PlanPath(PlanningGraph* graph) : m_graph(graph), m_cursor(m_points.end()) {}

PlanPath::PlanPath(const PlanPath& other)
    : m_graph(other.m_graph), m_status(other.m_status), m_points(other.m_points),
      m_refineStage(other.m_refineStage), m_refineStep(other.m_refineStep), m_flags(other.m_flags),
      m_mover(other.m_mover), m_clearanceMask(other.m_clearanceMask)
{
    m_cursor = m_points.begin();
    for (int32_t i = other.CursorIndex(); i > 0 && m_cursor != m_points.end(); --i)
        ++m_cursor;
}

void PlanPath::ClearPoints()
{
    m_points.Clear();
    m_cursor = m_points.end();
}

RoutePoints PlanPath::PointArray() const
{
    RoutePoints points{vyk::AllocKind::Planner};
    for (const RoutePoint& point : m_points)
        points.Add(point);
    return points;
}

void PlanPath::SetPoints(const RoutePoints& points)
{
    m_points.Clear();
    for (const RoutePoint& point : points)
        m_points.PushBack(point);
    m_cursor = m_points.begin();
}

// The approach ends where the path begins, so its last point is left out: S, A, N put before N, B
// gives S, A, N, B.
void PlanPath::PrependApproach(const RoutePoints& approach)
{
    for (int32_t i = approach.Count() - 2; i >= 0; --i)
        m_points.PushFront(approach[i]);
}

// Returns a path the caller must delete, or null when there is no graph or a leg fails.
PlanPath* PlanPath::Create(Creature* creature, const Vec3& start, const vyk::Array<Vec3>& goals, uint32_t flags,
                           vyk::Collideable* mover, const Polywalker* walker)
{
    if (!creature || goals.IsEmpty() || !PlanningReady())
        return nullptr;
    PlanningGraph* graph = PlanningGraph::ForCreature(creature);
    if (!graph)
        return nullptr;
    if (flags & kRestricted)
        graph->MarkClearArea(creature, start);

    PlanPath* result = new PlanPath(graph);
    Vec3 from = start;
    for (int32_t i = 0; i < goals.Count(); ++i) {
        const bool last = i + 1 == goals.Count();
        PlanPath leg(graph);
        if (!leg.PlanLeg(from, goals[i], flags, mover, kClearanceMask, walker)) {
            delete result;
            return nullptr;
        }
        // An intermediate goal that is only partly reached is dropped and from stays put: if B of
        // A, B, C is partial, the path leads from A on to C.
        if (leg.m_status == kPartial && !last)
            continue;
        if (leg.m_status != kComplete && leg.m_status != kPartial) {
            delete result;
            return nullptr;
        }
        // The old end and the new leg's start are the same place; the new point stays, as its kind
        // belongs to the leg that follows.
        if (!result->m_points.IsEmpty())
            result->m_points.PopBack();
        // Without the flag, RemoveCollinear could drop an intermediate goal that lies on a
        // straight line.
        leg.m_points.Front().pointFlags |= RoutePoint::kFixed;
        for (const RoutePoint& point : leg.m_points)
            result->m_points.PushBack(point);
        from = goals[i];
        if (last)
            result->m_status = leg.m_status;
    }

    result->m_flags = flags;
    result->m_mover = mover;
    result->m_clearanceMask = kClearanceMask;
    result->m_refineStage = 0;
    result->m_refineStep = 0;
    result->m_points.Front().pointFlags |= RoutePoint::kFixed;
    result->m_points.Back().pointFlags |= RoutePoint::kFixed;
    RoutePoints points = result->PointArray();
    RefinePoints(points, flags, mover, kClearanceMask);
    result->SetPoints(points);
    if ((flags & kAllRefinements) == kAllRefinements)
        result->m_refineStage = kRefineDone;
    return result;
}

PlanPath* PlanPath::CreateToPoint(Creature* creature, const Vec3& start, const Vec3& goal, uint32_t flags,
                                  vyk::Collideable* mover, const Polywalker* walker)
{
    vyk::Array<Vec3> goals{vyk::AllocKind::Planner};
    goals.Add(goal);
    return Create(creature, start, goals, flags, mover, walker);
}

// Joins the two points as they are, without snapping to the ground or testing the way between
// them; the caller owns the path.
PlanPath* PlanPath::CreateStraight(Creature* creature, const Vec3& from, const Vec3& to)
{
    PlanningGraph* graph = PlanningGraph::ForCreature(creature);
    if (!graph)
        return nullptr;
    PlanPath* path = new PlanPath(graph);
    path->m_points.PushBack(PointOfKind(from, RoutePoint::kStart));
    path->m_points.PushBack(PointOfKind(to, RoutePoint::kGoal));
    path->m_status = kStraight;
    path->m_cursor = path->m_points.begin();
    return path;
}

// An ungrounded start fails the leg, while an ungrounded goal limits it to partial. True means
// only that points were laid, so the caller must read m_status to tell complete from partial.
bool PlanPath::PlanLeg(const Vec3& from, const Vec3& to, uint32_t flags, vyk::Collideable* mover,
                       uint32_t clearanceMask, const Polywalker* walker)
{
    m_status = kPlanning;
    Vec3 start = from;
    Vec3 goal = to;
    const bool startGrounded = SnapToGround(start, mover);
    const bool goalGrounded = SnapToGround(goal, mover);
    if (!startGrounded) {
        m_status = kFailed;
        return false;
    }
    const bool restricted = (flags & kRestricted) != 0;
    RoutePoints startApproach{vyk::AllocKind::Planner};
    RoutePoints goalApproach{vyk::AllocKind::Planner};
    int32_t end = -1;
    if (goalGrounded) {
        if (!(flags & kNoDirectWalk)) {
            RoutePoints walk{vyk::AllocKind::Planner};
            if (WalkerSearch(start, goal, walk, restricted, mover, clearanceMask, walker)) {
                SetPoints(walk);
                m_status = kComplete;
                return true;
            }
        }
        const int32_t startNode = m_graph->FindReachableNode(start, restricted, mover, startApproach, 0,
                                                             kLegStartCandidates, kLegStartReach, walker);
        const int32_t goalNode = startNode == -1 ? -1
                                                 : m_graph->FindReachableNode(goal, restricted, mover, goalApproach,
                                                                              1, kLegGoalCandidates, kLegGoalReach, nullptr);
        if (startNode == -1) {
            m_status = kFailed;
        } else if (goalNode != -1 && m_graph->Search(startNode, goalNode, restricted) != -1) {
            end = goalNode;
            m_status = kComplete;
        } else {
            end = m_graph->BestNodeToward(startNode, goal, restricted);
            m_status = kPartial;
        }
    } else {
        const int32_t startNode = m_graph->FindReachableNode(start, restricted, mover, startApproach, 0,
                                                             kLegStartCandidates, kLegStartReach, nullptr);
        if (startNode == -1) {
            m_status = kFailed;
        } else {
            end = m_graph->BestNodeToward(startNode, goal, restricted);
            m_status = kPartial;
        }
    }
    if (end == -1)
        return false;

    // Reads the predecessors left by the last search, so no other search may run on this graph in
    // between.
    BuildFromNodeRoute(end);
    PrependApproach(startApproach);
    if (m_status == kComplete) {
        // The route ends at the goal node and the goal approach starts there. Popping the point
        // also keeps its kGoal kind out of the middle of the path; a partial leg keeps it as its
        // end.
        m_points.PopBack();
        for (const RoutePoint& point : goalApproach)
            m_points.PushBack(point);
    }
    m_cursor = m_points.begin();
    return true;
}

void PlanPath::BuildFromNodeRoute(int32_t endNode)
{
    ClearPoints();
    if (!m_graph || !m_graph->GetNode(endNode))
        return;
    m_points.PushBack(PointOfKind(m_graph->NodePosition(endNode), RoutePoint::kGoal));
    // A route never visits a node twice; the bound keeps a damaged chain from looping.
    int32_t node = endNode;
    for (int32_t steps = m_graph->NodeRecordCount(); steps > 0; --steps) {
        const int32_t previous = m_graph->SearchPrev(node);
        if (previous == -1 || !m_graph->GetNode(previous))
            break;
        // Link points run from previous to node with both ends included. The last is already at
        // the front of the list, so the rest are pushed in reverse, which leaves them in travel
        // order.
        const RoutePoints link = m_graph->GetLinkPoints(previous, node);
        for (int32_t i = link.Count() - 2; i >= 0; --i)
            m_points.PushFront(link[i]);
        node = previous;
    }
    m_cursor = m_points.begin();
}

bool PlanPath::Advance()
{
    PointList::iterator next = m_cursor;
    if (m_cursor == m_points.end() || ++next == m_points.end())
        return false;
    m_cursor = next;
    return true;
}

void PlanPath::Rewind() { m_cursor = m_points.begin(); }

RoutePoint PlanPath::GetCurrentPoint() const
{
    if (PointList::const_iterator(m_cursor) == m_points.end())
        return RoutePoint();
    return *m_cursor;
}

RoutePoint PlanPath::GetPreviousPoint() const
{
    if (m_points.IsEmpty())
        return RoutePoint();
    // On the first point there is no point before it: the list's end marker is not one.
    if (PointList::const_iterator(m_cursor) == m_points.begin())
        return *m_cursor;
    PointList::iterator previous = m_cursor;
    --previous;
    return *previous;
}

RoutePoint PlanPath::GetReachedTag() const
{
    const RoutePoint point = GetPreviousPoint();
    RoutePoint tag;
    tag.kind = point.kind;
    tag.pointFlags = point.pointFlags;
    tag.name = point.name;
    return tag;
}

bool PlanPath::IsAtLastPoint() const
{
    if (m_points.IsEmpty())
        return false;
    PointList::const_iterator next = m_cursor;
    return ++next == m_points.end();
}

// A cursor at the end marker also gives 0, so a copy of such a path starts at its first point.
int32_t PlanPath::CursorIndex() const
{
    int32_t index = 0;
    for (PointList::const_iterator at = m_points.begin(); at != m_points.end(); ++at, ++index)
        if (at == PointList::const_iterator(m_cursor))
            return index;
    return 0;
}

Vec3 PlanPath::GetStartPoint() const { return m_points.IsEmpty() ? Vec3() : m_points.Front().position; }

Vec3 PlanPath::GetEndPoint() const { return m_points.IsEmpty() ? Vec3() : m_points.Back().position; }

// Cuts the path where it comes within range of goal for the last time. It acts only while the
// cursor is on the first point, and only when the last point lies in range.
void PlanPath::TrimToRange(float range, const Vec3& goal)
{
    if (m_points.Count() < 2 || m_cursor != m_points.begin())
        return;
    auto within = [&](const RoutePoint& point) { return (point.position - goal).Length() < range; };
    if (!within(m_points.Back()))
        return;
    const bool movable = m_points.Front().kind == RoutePoint::kPlain;
    // Already in range: two points remain, the second 0.1 from the first where it can be moved, so
    // the path keeps its direction but hardly any length.
    if (within(m_points.Front())) {
        while (m_points.Count() > 2)
            m_points.PopBack();
        if (movable) {
            const Vec3& first = m_points.Front().position;
            Vec3 direction = m_points.Back().position - first;
            // Coincident points give no direction: the second point stays where it is.
            if (direction.Length() > 0.0f) {
                direction.Normalize();
                m_points.Back().position = first + direction * kTrimStep;
            }
        }
        m_cursor = m_points.begin();
        return;
    }
    PointList::iterator kept = m_points.end();
    --kept;
    PointList::iterator before = kept;
    // Walks back over the last unbroken run in range. With range 15 and distances 50, 30, 12, 4, 0
    // kept ends on 12; if movable, it then shifts to where the leg from 30 crosses 15.
    while (before != m_points.begin()) {
        --before;
        if (!within(*before))
            break;
        kept = before;
    }
    PointList::iterator after = kept;
    ++after;
    while (after != m_points.end())
        after = m_points.Erase(after);
    if (movable && kept != m_points.begin()) {
        PointList::iterator previous = kept;
        --previous;
        Vec3 entry;
        if (SegmentSphereEntry(previous->position, kept->position, goal, range, entry))
            kept->position = entry;
    }
    m_cursor = m_points.begin();
}

void PlanPath::DebugDraw(const vyk::Vec4& color) const
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device || m_points.Count() < 2)
        return;
    PointList::const_iterator at = m_points.begin();
    PointList::const_iterator next = at;
    for (++next; next != m_points.end(); ++at, ++next)
        device->DrawLine(at->position + kPathDrawRaise, next->position + kPathDrawRaise, color);
}

bool IsPathClear(const PlanPath& path)
{
    // The other IsPathClear takes a pointer and a count, so the list's points are first copied
    // into one block.
    vyk::Array<PathProbePoint> points{vyk::AllocKind::Planner};
    for (const RoutePoint& point : path.Points())
        points.Add({point.position, point.kind});
    return IsPathClear(points.begin(), points.Count());
}
