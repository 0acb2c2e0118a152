#pragma once

#include "game/planning/graph/PlanningGraph.h"
#include "vykScene/message/Msg.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class PlanningData;
class RegionDBase;

// Asks a plan helper for the box around it in which the graph is to be sampled, and how densely. It has
// no id: receivers know it by its name.
class PlanHelperGetBBoxMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    vyk::String Name() const override { return ClassName(); }

    vyk::Vec3 halfExtent;
    float spacing = 0.0f;
};

// Asks a plan helper line for the points along which it wants a chain of nodes; the points stay the
// answering behaviour's.
class PlanHelperGetNodeSeriesMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    vyk::String Name() const override { return ClassName(); }

    int32_t count = 0;
    const vyk::Vec3* points = nullptr;
};

// Fills a region's planning graph: door connections from the creatures that answer the portal query,
// nodes in the areas that waypoint creatures and plan helpers ask for (sampled once per block and
// spacing, so that a graph read from its file is extended, not rebuilt), then walkable connections to
// the neighbours of every new node and direct ones over long detours. The sampling is seeded, so the same
// region always gives the same graph. The planning manager installs Generate as its generator.
class PlanningGraphBuilder {
public:
    // The sampling distance of the waypoint areas.
    static constexpr float kNodeSpacing = 180.0f;
    static constexpr vyk::Vec3 kWaypointHalfExtent{300.0f, 300.0f, 30.0f};
    // The flags of a door connection: direct and named.
    static constexpr int16_t kPortalLinkFlags = PlanningGraph::kLinkDirect | PlanningGraph::kLinkNamed;

    // Generates or extends the graph of the record for the region; the record is then generated and
    // planning is ready. Unless the game runs quiet, prints its report when it made nodes.
    static void Generate(PlanningData& data, RegionDBase& region);

    // Joins the side points of every door of the region, named after the door; named connections whose
    // door no longer answers go.
    static void ProcessPortals(PlanningData& data, RegionDBase& region);
    // Marks the areas the region's waypoint creatures and plan helpers ask for, lays the helpers' node
    // series and samples the marked blocks; the sampled nodes are appended to newNodes.
    static void AddNodes(PlanningData& data, PlanNodeList& newNodes);
    static void MarkArea(PlanningData& data, const vyk::Vec3& centre, const vyk::Vec3& halfExtent, float spacing);
    // Samples every marked block in key order and clears its mark.
    static void SampleMarkedBlocks(PlanningData& data, PlanNodeList& newNodes);
    // At run time: marks and samples the area at once and connects its new nodes.
    static void ExpandArea(PlanningData& data, const vyk::Vec3& centre, const vyk::Vec3& halfExtent, float spacing);
    // ExpandArea on the record of the creature's region; nothing when there is none.
    static void ExpandAreaFor(const Creature* creature, const vyk::Vec3& centre, const vyk::Vec3& halfExtent,
                              float spacing);
    // PlanningGraph::AddNodeSeries on the graph of the creature's region; nothing when there is none.
    static void AddNodeSeriesFor(const Creature* creature, int32_t count, const vyk::Vec3* points);

private:
    // Connects the new nodes nearby, timed and reported unless quiet.
    static void ConnectNewNodes(PlanningGraph& graph, const PlanNodeList& newNodes);
};
