#pragma once

#include "game/planning/path/RoutePoint.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>

class Creature;
class PlanningGraph;
class Polywalker;

namespace vyk {
class Collideable;
} // namespace vyk

// A route a creature follows: route points from where it stands to its goal, planned over its region's
// graph, with a cursor on the point it is heading for. The caller of a create operation owns the path.
// A created path has at least one point and its cursor is always on a real point, never past the last.
class PlanPath {
public:
    using PointList = vyk::List<RoutePoint>;

    // What planning came to.
    enum Status : int32_t {
        kComplete = 0,
        // The last leg ends at the node lying best toward its goal.
        kPartial = 1,
        // A leg's start is off the ground or has no node near it; a created path never keeps it.
        kFailed = 2,
        kPlanning = 3,
        // Two points, from and to, not planned.
        kStraight = 4,
        kUnplanned = 5,
    };

    // The caller's planning flags. kRestricted re-marks the clear area at the start for the mover and
    // restricts every query of the path to it; the refinement bits pick the passes run at creation.
    enum Flags : uint32_t {
        kRestricted = 0x01,
        kRefineShortcutForward = 0x02,
        kRefineSmooth = 0x04,
        kRefineShortcutBackward = 0x08,
        kAllRefinements = 0x0E,
        kNoDirectWalk = 0x10,
    };

    // The obstacles a walker's body must not touch in the searches of a created path.
    static constexpr uint32_t kClearanceMask = 0x600;
    // Refinement stage of a path that needs no more step-wise refinement.
    static constexpr int32_t kRefineDone = 4;

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Planner); }
    static void operator delete(void* block) { vyk::Free(block); }

    explicit PlanPath(PlanningGraph* graph);
    // Copies everything; the copy's cursor is on the point of the same index.
    PlanPath(const PlanPath& other);
    PlanPath& operator=(const PlanPath&) = delete;
    ~PlanPath() { ClearPoints(); }

    // A path through the goals in order from start, or null: no creature, no goals, planning not ready,
    // no graph for the creature, or a leg that failed. An unreachable goal before the last is skipped; an
    // unreachable last goal gives a partial path. mover and walker may be null.
    static PlanPath* Create(Creature* creature, const vyk::Vec3& start, const vyk::Array<vyk::Vec3>& goals,
                            uint32_t flags, vyk::Collideable* mover, const Polywalker* walker);
    static PlanPath* CreateToPoint(Creature* creature, const vyk::Vec3& start, const vyk::Vec3& goal, uint32_t flags,
                                   vyk::Collideable* mover, const Polywalker* walker);
    // from (a start point) and to (a goal point), status kStraight; no search. Null without a graph.
    static PlanPath* CreateStraight(Creature* creature, const vyk::Vec3& from, const vyk::Vec3& to);
    // A path away from threat, or null.
    static PlanPath* CreateFlee(Creature* creature, const vyk::Vec3& from, const vyk::Vec3& threat);

    // Plans one leg into this empty path; false when it found no route (status kFailed).
    bool PlanLeg(const vyk::Vec3& from, const vyk::Vec3& to, uint32_t flags, vyk::Collideable* mover,
                 uint32_t clearanceMask, const Polywalker* walker);
    // Replaces the points by the route the graph's last search left, from its start to endNode.
    void BuildFromNodeRoute(int32_t endNode);
    // Plans a route away from threat into this empty path; the status stays kPlanning.
    bool PlanFlee(const vyk::Vec3& from, const vyk::Vec3& threat, vyk::Collideable* mover);

    // Releases every point; the whole work of destroying a path.
    void ClearPoints();

    // The cursor. Advance stays on the last point and answers false there.
    bool Advance();
    void Rewind();
    RoutePoint GetCurrentPoint() const;
    // The point before the cursor; the cursor's own while it is on the first point.
    RoutePoint GetPreviousPoint() const;
    // The tag (kind, flags, name) of the point before the cursor, or of the first point while the cursor is
    // on it. Only the tag fields of the answer are meaningful.
    RoutePoint GetReachedTag() const;
    bool IsAtLastPoint() const;
    int32_t CursorIndex() const;
    vyk::Vec3 GetStartPoint() const;
    vyk::Vec3 GetEndPoint() const;

    // Shortens a fresh path (cursor on the first point) so that it stops where it first comes within range
    // of goal. Only a path whose first point is plain has points moved; others only lose points.
    void TrimToRange(float range, const vyk::Vec3& goal);

    // One step of the refinement done while the path is walked: a shortcut, a smoothing or a rounded
    // corner of the points from the cursor on, moving through the stages to kRefineDone. Answers false.
    bool RefineStep();

    // Lines between successive points, raised a little off the ground, on the render device.
    void DebugDraw(const vyk::Vec4& color) const;

    PlanningGraph* Graph() const { return m_graph; }
    int32_t GetStatus() const { return m_status; }
    int32_t RefineStage() const { return m_refineStage; }
    int32_t RefineStepCount() const { return m_refineStep; }
    uint32_t GetFlags() const { return m_flags; }
    vyk::Collideable* Mover() const { return m_mover; }
    uint32_t ClearanceMask() const { return m_clearanceMask; }
    const PointList& Points() const { return m_points; }
    int32_t PointCount() const { return m_points.Count(); }
    // The points in order, as the refinement passes take them.
    RoutePoints PointArray() const;

    // Removes a point that repeats the previous kept one (closer than kMinSpacing, same tag), then a
    // point that lies on the line between its neighbours (not fixed, same tag as the one before). Every
    // producer of a point list runs it.
    static void Simplify(RoutePoints& points);
    void Simplify();

    // Replaces a detour that ends at the point at position, found scanning back over plain and step points
    // to a point where the way along the points is more than 5% longer than the straight line, by a walker
    // search when that is shorter. A fixed point ends the scan and stays fixed. True when it replaced one.
    static bool Shortcut(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                         uint32_t clearanceMask);
    // The same from the point at position toward the end: the detour ends at the first point past which
    // the way is 5% longer than the straight line, at the first fixed point, or at the first point after
    // one that is neither plain nor a step.
    static bool ShortcutForward(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                                uint32_t clearanceMask);

    static constexpr float kMinSpacing = 0.01f;

    // Replaces the points; the cursor goes on the first.
    void SetPoints(const RoutePoints& points);

private:
    // Puts the approach points but the last (the node itself) in front of the points.
    void PrependApproach(const RoutePoints& approach);

    PlanningGraph* m_graph = nullptr;
    int32_t m_status = kUnplanned;
    PointList m_points;
    PointList::iterator m_cursor;
    int32_t m_refineStage = 0;
    int32_t m_refineStep = 0;
    uint32_t m_flags = 0;
    vyk::Collideable* m_mover = nullptr;
    uint32_t m_clearanceMask = 0;
};

// True when the route comes back toward point: a segment passes closer than 60 to it and at least 24
// closer than the route's first point lies. False for fewer than two points.
bool PathApproachesPoint(const RoutePoints& points, const vyk::Vec3& point);

// The ground probe's question of a planned path: whether every walked segment is free.
bool IsPathClear(const PlanPath& path);
