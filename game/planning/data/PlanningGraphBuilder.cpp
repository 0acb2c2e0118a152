/*
 * Generates a region's planning graph, and extends it at run time, from what creatures answer to
 * messages. Generate links the two sides of each door, then lets creatures mark blocks, samples
 * these into a list of new nodes and connects that list last. A listed node may have been removed
 * since it was added, so the connecting loops look each one up with GetNode first. ExpandArea
 * takes the same path of marking, sampling and connecting for a single area.
 */
#include "game/planning/data/PlanningGraphBuilder.h"

#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/walker/RouteRefinement.h"
#include "vykScene/collision/CollisionTiming.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Random.h"
#include "vykSys/time/Timer.h"

namespace {

using vyk::Vec3;

// The creatures of the region, taken before any is asked: an answer may change the live list.
vyk::Array<Creature*> CreaturesOf(const RegionDBase* region)
{
    vyk::Array<Creature*> creatures(vyk::AllocKind::Planner);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return creatures;
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        if (creature && creature->HomeRegion() == region)
            creatures.Add(creature);
    });
    return creatures;
}

// The ordinary node within the merge radius of node, else node itself (removed when it was merged).
int32_t MergeWithNearby(PlanningGraph& graph, int32_t node)
{
    const int32_t merged = graph.NearestWithin(graph.NodePosition(node), PlanningGraph::kMergeRadius, node);
    if (merged == -1 || graph.NodeType(merged) != 0)
        return node;
    graph.RemoveNode(node);
    return merged;
}

// The node a portal's standing point joins: a plain node already within the merge radius (a graph read
// from its file holds the portal's nodes), else one added at the point (added set), -1 when the point has
// no ground. Reusing the node keeps a read graph's records as they were.
int32_t PortalSideNode(PlanningGraph& graph, const vyk::Vec3& side, bool& added)
{
    added = false;
    const int32_t near = graph.NearestWithin(side, PlanningGraph::kMergeRadius, -1);
    if (near != -1 && graph.NodeType(near) == 0)
        return near;
    const int32_t node = graph.AddNodeAtPoint(side, PlanningGraph::kPointHalfHeight, 0.0f, 0);
    added = node != -1;
    return node;
}

// The counter holds cycles: at 3000 cycles per microsecond, 6,000,000 cycles are 2000
// microseconds, or 0.002 seconds. It is a running total, so a caller times a stretch of work by
// subtracting an earlier reading.
double CollisionSeconds(vyk::CollisionCounter counter)
{
    const double cycles = static_cast<double>(vyk::CollisionTiming::Global().Raw(counter));
    return cycles / static_cast<double>(CyclesPerMicrosecond()) * 1e-6;
}

} // namespace

// The string is built on the first call and kept, so the returned reference stays valid.
const vyk::String& PlanHelperGetBBoxMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("get_plan_helper_bbox");
    return name;
}

const vyk::String& PlanHelperGetNodeSeriesMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("get_node_series_msg");
    return name;
}

void PlanningGraphBuilder::Generate(PlanningData& data, RegionDBase& region)
{
    // The refinement of bent connections draws from the engine's generator: generation runs on a sequence
    // of its own, so that a region always gives the same graph, and play's sequence goes on untouched.
    // Its smoothing makes all its tries, however long they take.
    const vyk::Random play = vyk::GlobalRandom;
    // A generator made afresh: seeding alone leaves the lag indices where play left them.
    vyk::GlobalRandom = vyk::Random{};
    vyk::GlobalRandom.Seed(PlanningGraph::kSampleSeed);
    // Held until the function returns, so it covers both connecting passes below.
    const UntimedRefinement untimed;
    // AddNodes finds its creatures through data.region, so this must be set before it runs.
    data.region = &region;
    ProcessPortals(data, region);
    PlanNodeList newNodes(vyk::AllocKind::Planner);
    AddNodes(data, newNodes);
    PlanningGraph& graph = *data.graph;
    if (!newNodes.IsEmpty()) {
        ConnectNewNodes(graph, newNodes);
        // A second pass, because a detour can be judged only once every new node has its nearby
        // links.
        for (const int32_t node : newNodes) {
            if (graph.GetNode(node))
                graph.ConnectFarNode(node);
        }
    }
    graph.ShrinkToFit();
    SetPlanningReady(true);
    // Set even when no new node was made: a graph read complete from its file then counts as
    // generated, and the manager does not run the generator on it again.
    data.generated = true;
    // An early return added above this line would leave play running on the seeded sequence.
    vyk::GlobalRandom = play;
}

void PlanningGraphBuilder::ConnectNewNodes(PlanningGraph& graph, const PlanNodeList& newNodes)
{
    const bool quiet = PlanningSystem::IsQuiet();
    if (!quiet)
        DebugPrint("    connecting planning nodes\n");
    // Readings taken before the work; the report prints the difference from these, so collision
    // work done earlier does not count.
    const double probe = CollisionSeconds(vyk::CollisionCounter::ProbeTime);
    const double nbody = CollisionSeconds(vyk::CollisionCounter::Broadphase);
    const double prim = CollisionSeconds(vyk::CollisionCounter::CollidePrims);
    double seconds = 0.0;
    for (const int32_t node : newNodes) {
        if (!graph.GetNode(node))
            continue;
        const uint64_t stamp = ReadCycleCounter64();
        graph.ConnectNearby(node);
        seconds += static_cast<double>(ElapsedMicroseconds64(stamp)) * 1e-6;
    }
    if (quiet)
        return;
    DebugPrint("    total expand time = %f\n", seconds);
    DebugPrint("        probe time        = %f\n", CollisionSeconds(vyk::CollisionCounter::ProbeTime) - probe);
    DebugPrint("                    nbody time= %f\n", CollisionSeconds(vyk::CollisionCounter::Broadphase) - nbody);
    DebugPrint("                    prim time = %f\n", CollisionSeconds(vyk::CollisionCounter::CollidePrims) - prim);
    DebugPrint("    num nodes connect = %u\n", static_cast<uint32_t>(newNodes.Count()));
}

void PlanningGraphBuilder::ProcessPortals(PlanningData& data, RegionDBase& region)
{
    PlanningGraph& graph = *data.graph;
    for (Creature* creature : CreaturesOf(&region)) {
        vyk::PlanPortalMsg portal;
        if (!creature->HandleMsg(portal))
            continue;
        bool addedA = false;
        bool addedB = false;
        int32_t a = PortalSideNode(graph, portal.sideA, addedA);
        int32_t b = PortalSideNode(graph, portal.sideB, addedB);
        // A door needs both sides. When one has no ground, the other is removed only if it was
        // added just now: with a at -1 and addedB set, b goes, while a reused node stays because
        // it was in the graph already.
        if (a == -1 || b == -1) {
            if (addedA || addedB)
                graph.RemoveNode(a == -1 ? b : a);
            continue;
        }
        // Only a node added here may be merged away; a reused one keeps its place.
        if (addedA)
            a = MergeWithNearby(graph, a);
        if (addedB)
            b = MergeWithNearby(graph, b);
        // Both sides of a narrow door can end up on the same node, which must not be linked to
        // itself.
        if (a == b)
            continue;
        const int32_t ab = graph.FindLink(a, b);
        const int32_t ba = graph.FindLink(b, a);
        // Links in both directions are already there, as in a graph read from its file, so they
        // only take the door's name and keep their data.
        if (ab != -1 && ba != -1) {
            graph.SetLinkName(ab, creature->Name());
            graph.SetLinkName(ba, creature->Name());
            continue;
        }
        // At most one direction exists at this point, so removing it cannot make the other index
        // stale. The lone link goes before the connection is made anew.
        if (ab != -1)
            graph.RemoveLink(a, ab);
        if (ba != -1)
            graph.RemoveLink(b, ba);
        graph.AddConnection(a, b, RoutePoints{vyk::AllocKind::PlannerEci}, kPortalLinkFlags, creature->Name());
    }
    // This has to follow the loop: only now have all doors that still answer put their names on
    // their links.
    graph.PruneNamedLinks();
}

void PlanningGraphBuilder::AddNodes(PlanningData& data, PlanNodeList& newNodes)
{
    for (Creature* creature : CreaturesOf(data.region)) {
        const Vec3 at = creature->Position();
        vyk::GetWaypointsMsg waypoints;
        if (creature->HandleMsg(waypoints)) {
            // Waypoints alone mark nothing; the creature must also answer that it needs valid
            // paths between them. Then its own position is marked as well as each point.
            vyk::RequireValidPathsBetweenWaypointsMsg planned;
            if (creature->HandleMsg(planned)) {
                MarkArea(data, at, kWaypointHalfExtent, kNodeSpacing);
                for (int32_t i = 0; waypoints.points && i < waypoints.count; ++i)
                    MarkArea(data, waypoints.points[i], kWaypointHalfExtent, kNodeSpacing);
            }
        }
        PlanHelperGetBBoxMsg box;
        if (creature->HandleMsg(box))
            MarkArea(data, at, box.halfExtent, box.spacing);
        // Nodes of a series are not put into newNodes, so the connecting passes over that list do
        // not visit them.
        PlanHelperGetNodeSeriesMsg series;
        if (creature->HandleMsg(series))
            data.graph->AddNodeSeries(series.count, series.points);
    }
    // Sampling waits until all creatures have marked their areas, so a block wanted by several is
    // sampled once in this run.
    SampleMarkedBlocks(data, newNodes);
}

void PlanningGraphBuilder::MarkArea(PlanningData& data, const Vec3& centre, const Vec3& halfExtent, float spacing)
{
    // The half extent reaches both ways: centre (1000, 500, 0) with (300, 300, 30) gives the box
    // from (700, 200, -30) to (1300, 800, 30). Marks fall on whole blocks, so the sampling can
    // reach beyond this box.
    data.blockIndex->MarkForExpansion(vyk::Box{centre - halfExtent, centre + halfExtent}, spacing);
}

void PlanningGraphBuilder::SampleMarkedBlocks(PlanningData& data, PlanNodeList& newNodes)
{
    for (auto& entry : data.blockIndex->Blocks()) {
        PlanBlock& block = entry.second;
        if (!block.marked)
            continue;
        // Block coordinates count whole blocks: bx 2 spans two to three block sizes along x, and
        // bx -1 spans minus one to zero.
        const Vec3 low{static_cast<float>(block.bx) * PlanBlockIndex::kBlockSizeXY,
                       static_cast<float>(block.by) * PlanBlockIndex::kBlockSizeXY,
                       static_cast<float>(block.bz) * PlanBlockIndex::kBlockSizeZ};
        const Vec3 size{PlanBlockIndex::kBlockSizeXY, PlanBlockIndex::kBlockSizeXY, PlanBlockIndex::kBlockSizeZ};
        // Without this, the next ExpandArea would sample the block again along with its own.
        block.marked = false;
        data.graph->SampleBox(newNodes, vyk::Box{low, low + size}, block.spacing, 0);
    }
}

// Unlike Generate, this sets up no seeded generator and no untimed refinement. It also samples any
// block still marked from before, not just those of its own area.
void PlanningGraphBuilder::ExpandArea(PlanningData& data, const Vec3& centre, const Vec3& halfExtent, float spacing)
{
    MarkArea(data, centre, halfExtent, spacing);
    PlanNodeList newNodes(vyk::AllocKind::Planner);
    SampleMarkedBlocks(data, newNodes);
    PlanningGraph& graph = *data.graph;
    for (const int32_t node : newNodes) {
        if (graph.GetNode(node))
            graph.ConnectNearby(node);
    }
    // Far links again wait until all the new nodes have their nearby ones.
    for (const int32_t node : newNodes) {
        if (graph.GetNode(node))
            graph.ConnectFarNode(node);
    }
}

void PlanningGraphBuilder::ExpandAreaFor(const Creature* creature, const Vec3& centre, const Vec3& halfExtent,
                                         float spacing)
{
    // ExpandArea uses the graph and the block index unchecked, so a record lacking either is
    // passed over here.
    PlanningData* data = PlanningData::ForCreature(creature);
    if (data && data->graph && data->blockIndex)
        ExpandArea(*data, centre, halfExtent, spacing);
}

void PlanningGraphBuilder::AddNodeSeriesFor(const Creature* creature, int32_t count, const Vec3* points)
{
    if (PlanningGraph* graph = PlanningGraph::ForCreature(creature))
        graph->AddNodeSeries(count, points);
}
