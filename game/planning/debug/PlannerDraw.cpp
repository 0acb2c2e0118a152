/*
 * Turns planner state into debug lines and keeps one lasting result, the waypoint paths.
 * PlannerDebugDrawView, run after a camera view's world is drawn, walks the loaded regions; one
 * flag runs WaypointPathCheck there, another the graph's DebugDraw. The graph is gathered anew at
 * each call, its links sorted into colour bins by LinkBin and its nodes drawn one marker at a
 * time. The waypoint paths are instead planned once into a static state and redrawn from there
 * until ForgetWaypointPaths empties it.
 */
#include "game/planning/debug/PlannerDraw.h"

#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/planning/PlannerFlags.h"
#include "game/planning/graph/PlanBlockIndex.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/PlanningGraph.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/region/RegionManager.h"

namespace {

using vyk::Vec3;
using vyk::Vec4;

// The corners go round the square in order, so consecutive ones share an edge; the line strips in
// Box and Pyramid rely on it.
constexpr Vec3 kMarkerCorners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
constexpr Vec4 kBlockingProneNodeColor{0.3f, 0.4f, 0.3f, 1.0f};
// The graph's link flag that marks a link (and its reverse) as drawn in this frame's pass.
constexpr int16_t kLinkDrawn = PlanningGraph::kLinkProbeMark;
// Must match the highest bin LinkBin returns plus one, the length of kBinColors and the
// initialisers of bins in DebugDrawLinks.
constexpr int32_t kBins = 6;

vyk::RenderDevice* Device() { return vyk::RenderDevice::Instance(); }

// Picks the index into kBinColors for one segment. The dynamic colours look at the clear flag
// alone and ignore the kind; otherwise blocked outranks blocking-prone on a plain segment, so both
// flags together give 4, while a step segment gives 1 whatever its flags.
int32_t LinkBin(int16_t linkFlags, uint8_t kind, bool dynamicColors)
{
    if (dynamicColors)
        return (linkFlags & PlanningGraph::kLinkClear) ? 2 : 3;
    const bool blocked = (linkFlags & PlanningGraph::kLinkBlocked) != 0;
    switch (kind) {
    case RoutePoint::kPlain:
        if (linkFlags & PlanningGraph::kLinkBlockingProne)
            return blocked ? 4 : 5;
        return blocked ? 4 : 0;
    case RoutePoint::kStep:
        return 1;
    case RoutePoint::kNamed:
        return (linkFlags & PlanningGraph::kLinkClosedByName) ? 3 : 2;
    default:
        return 0;
    }
}

// started keeps the creatures from being collected twice, and pending holds those not yet planned
// for. The creature pointers in results serve as keys; drawing reads the entries and doesn't
// follow them.
struct WaypointCheckState {
    bool started = false;
    vyk::Array<Creature*> pending{vyk::AllocKind::PlannerManager};
    WaypointPaths results;
};

WaypointCheckState& CheckState()
{
    static WaypointCheckState state;
    return state;
}

// The paths between the creature's waypoints, each pair once round the loop.
vyk::List<WaypointPathEntry> PlanWaypointPaths(Creature* creature)
{
    vyk::List<WaypointPathEntry> entries;
    vyk::GetWaypointsMsg waypoints;
    if (!creature->HandleMsg(waypoints) || waypoints.count <= 0 || !waypoints.points)
        return entries;
    // The last round wraps to point 0: 3 waypoints give 0-1, 1-2 and 2-0, while 2 waypoints give
    // the same leg there and back.
    for (int32_t i = 1; i <= waypoints.count; ++i) {
        const Vec3 from = waypoints.points[i - 1];
        const Vec3 to = waypoints.points[i == waypoints.count ? 0 : i];
        vyk::RequireValidPathsBetweenWaypointsMsg require;
        PlanPath* path = creature->HandleMsg(require)
                             ? PlanPath::CreateToPoint(creature, from, to, PlanPath::kAllRefinements, nullptr, nullptr)
                             : PlanPath::CreateStraight(creature, from, to);
        if (!path)
            continue;
        // The entry keeps a copy of the path, so the allocated one is freed at once.
        entries.PushBack({from, *path});
        delete path;
    }
    return entries;
}

} // namespace

namespace PlannerDraw {

void Box(const Vec3& centre, const Vec4& color, float hx, float hy, float hz)
{
    vyk::RenderDevice* device = Device();
    if (!device)
        return;
    Vec3 c[8];
    for (int32_t i = 0; i < 4; ++i) {
        const Vec3& corner = kMarkerCorners[i];
        c[i] = centre + Vec3{corner.x * hx, corner.y * hy, -hz};
        c[i + 4] = centre + Vec3{corner.x * hx, corner.y * hy, hz};
    }
    // Bottom loop, up, top loop, then the three other uprights joined along the top and bottom.
    const Vec3 strip[16] = {c[0], c[1], c[2], c[3], c[0], c[4], c[5], c[6],
                            c[7], c[4], c[5], c[1], c[2], c[6], c[7], c[3]};
    device->DrawLineStrip(strip, 16, color);
}

void Pyramid(const Vec3& position, const Vec4& color, float size)
{
    vyk::RenderDevice* device = Device();
    if (!device)
        return;
    const Vec3 base = position + kRaise;
    Vec3 c[4];
    for (int32_t i = 0; i < 4; ++i)
        c[i] = base + kMarkerCorners[i] * (5.0f * size);
    const Vec3 apex = base + Vec3{0.0f, 0.0f, 10.0f * size};
    // Nine segments for the eight edges: c[1] to c[2] is drawn twice to keep the strip unbroken.
    const Vec3 strip[10] = {c[0], c[1], c[2], c[3], c[0], apex, c[1], c[2], apex, c[3]};
    device->DrawLineStrip(strip, 10, color);
}

void Polyline(const vyk::Array<Vec3>& points, const Vec4& color)
{
    vyk::RenderDevice* device = Device();
    if (!device || points.Count() < 2)
        return;
    for (const Vec3& point : points)
        Pyramid(point, color, 0.3f);
    for (int32_t i = 1; i < points.Count(); ++i)
        device->DrawLine(points[i - 1] + kRaise, points[i] + kRaise, color);
}

} // namespace PlannerDraw

void PlanningGraph::DebugDraw()
{
    DebugDrawLinks();
    DebugDrawNodes();
}

void PlanningGraph::DebugDrawLinks()
{
    vyk::Array<Vec3> bins[kBins] = {
        vyk::Array<Vec3>{vyk::AllocKind::Debug}, vyk::Array<Vec3>{vyk::AllocKind::Debug},
        vyk::Array<Vec3>{vyk::AllocKind::Debug}, vyk::Array<Vec3>{vyk::AllocKind::Debug},
        vyk::Array<Vec3>{vyk::AllocKind::Debug}, vyk::Array<Vec3>{vyk::AllocKind::Debug}};
    // Marks left by the last pass would hide their links, so they're cleared over the whole graph,
    // not just near the cameras. The mark is the graph's probe mark bit, so a pass overwrites what
    // that bit held.
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode)
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink)
            ClearLinkFlags(link, kLinkDrawn);

    CamViewManager* views = CamViewManager::Instance();
    const PlanBlockIndex* index = BlockIndex();
    const bool dynamicColors = PlannerFlag(PlannerDebugFlag::DynamicGraphColors);
    // The ranges of several cameras may overlap; the mark keeps a shared link from being added
    // twice.
    for (int32_t v = 0; views && index && v < views->Count(); ++v) {
        const Creature* camera = views->View(v)->CameraCreature();
        if (!camera)
            continue;
        const vyk::Box range{camera->Position() - PlannerDraw::kGraphRange,
                             camera->Position() + PlannerDraw::kGraphRange};
        for (PlanBlockIterator at(*index, range); !at.Done(); at.Next()) {
            const int32_t node = at.Current();
            for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
                if (TestLinkFlags(link, kLinkDrawn))
                    continue;
                const int16_t flags = m_links[link].flags;
                const RoutePoints points = GetLinkPoints(node, m_links[link].target);
                // A segment takes its bin from the kind of the point it starts at. The points go
                // in as pairs, as a line list needs: 3 points make 2 segments and 4 entries.
                for (int32_t i = 1; i < points.Count(); ++i) {
                    vyk::Array<Vec3>& bin = bins[LinkBin(flags, points[i - 1].kind, dynamicColors)];
                    bin.Add(points[i - 1].position + PlannerDraw::kRaise);
                    bin.Add(points[i].position + PlannerDraw::kRaise);
                }
                AddLinkFlags(link, kLinkDrawn);
                // The same link seen from its target would be drawn over this one, so its reverse
                // is marked too.
                AddLinkFlags(FindReverseLink(link, node), kLinkDrawn);
            }
        }
    }
    vyk::RenderDevice* device = Device();
    for (int32_t b = 0; device && b < kBins; ++b)
        if (!bins[b].IsEmpty())
            device->DrawLineList(bins[b].begin(), bins[b].Count(), PlannerDraw::kBinColors[b]);
}

void PlanningGraph::DebugDrawNodes() const
{
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode)
        DebugDrawNode(node);
}

void PlanningGraph::DebugDrawNode(int32_t node) const
{
    const PlanNode& record = m_nodes[node];
    // Without the dynamic colours, white remains for a type other than 0 and 1.
    Vec4 color = vyk::ColorWhite;
    if (PlannerFlag(PlannerDebugFlag::DynamicGraphColors))
        color = (record.flags & kNodeClear) ? vyk::ColorRed : vyk::ColorBlue;
    else if (record.type == 0)
        color = (record.flags & kNodeBlockingProne) ? kBlockingProneNodeColor
                : (record.flags & kNodeOverGround)  ? vyk::ColorBlue
                                                    : vyk::ColorGreen;
    else if (record.type == 1)
        color = vyk::ColorRed;
    PlannerDraw::Pyramid(record.position, color, 1.0f);
    // A marked node gets a second marker of the same size in the same place, so red covers the
    // colour chosen above.
    if (record.flags & kNodeMarked)
        PlannerDraw::Pyramid(record.position, vyk::ColorRed, 1.0f);
}

void PlannerDebugDrawView()
{
    const bool waypoints = PlannerFlag(PlannerDebugFlag::DrawAllWaypoints);
    const bool graphs = PlannerFlag(PlannerDebugFlag::DrawPlanNodeGraph);
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions || (!waypoints && !graphs))
        return;
    for (const auto& [name, region] : regions->Registry()) {
        PlanningData* data = PlanningData::ForRegion(region);
        if (!data || !data->graph)
            continue;
        // Not tied to this region: the check's first call collects creatures from the whole tick,
        // and the graph test above holds that call back until some region has a graph.
        if (waypoints)
            WaypointPathCheck();
        if (graphs)
            data->graph->DebugDraw();
    }
}

void InstallPlannerDebugDraw() { CamView::SetAfterWorldDraw(PlannerDebugDrawView); }

void WaypointPathCheck()
{
    WaypointCheckState& state = CheckState();
    if (!state.started) {
        state.started = true;
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->GetAllCreatures(state.pending);
    }
    // All pending creatures are planned for in this one call, so the first run bears the whole
    // cost; a creature without waypoints gets an empty list.
    for (Creature* creature : state.pending)
        state.results[creature] = PlanWaypointPaths(creature);
    state.pending.Clear();

    for (const auto& [creature, entries] : state.results) {
        for (const WaypointPathEntry& entry : entries) {
            PlannerDraw::Pyramid(entry.from, vyk::ColorBlue, 1.0f);
            entry.path.DebugDraw(vyk::ColorBlue);
        }
    }
}

const WaypointPaths& WaypointPathResults() { return CheckState().results; }

void ForgetWaypointPaths()
{
    // Resetting started is what lets the next check collect creatures again; clearing the results
    // alone would leave nothing to draw.
    WaypointCheckState& state = CheckState();
    state.started = false;
    state.pending.Clear();
    state.results.Clear();
}
