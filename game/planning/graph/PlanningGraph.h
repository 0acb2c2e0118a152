#pragma once

#include "game/planning/path/RoutePoint.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"
#include "vykScene/region/RegionFile.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class OpenList;
class PlanBlockIndex;
class PlanningData;
class Polywalker;

namespace vyk {
class ChunkOutput;
class Collideable;
class Random;
class ResourceInput;
} // namespace vyk

// The node indices a generation made, in the order it made them.
using PlanNodeList = vyk::Array<int32_t>;

// A place where a creature can stand. The record is on the in-use list or the free list (nextNode).
struct PlanNode {
    static constexpr float kFar = 3.4028235e38f;

    vyk::Vec3 position{kFar, kFar, kFar};
    int32_t firstLink = -1;
    int32_t nextNode = -1;
    uint32_t flags = 0;
    // 0 an ordinary node, 3 a temporary target of a search toward a point.
    int32_t type = 0;
    // The route search's scratch: cost from its start, the node it came from, and the node's place in the
    // search's open list (-1 when not listed).
    float searchCost = kFar;
    int32_t searchPrev = -1;
    int32_t openSlot = -1;
    // Whether the record is on the in-use list, so that a scan of the array can skip the free ones.
    bool inUse = false;
};

// One direction of a walkable connection. info holds the index of the connection's PlanLinkInfo in its low
// 15 bits (kNoInfo when it has none) and, in bit 15, whether the info's points run from the target back.
struct PlanLink {
    int32_t target = -1;
    int32_t nextLink = -1;
    int16_t flags = 0;
    uint16_t info = 0;
};

// The route of a connection that is not a straight segment, and the name of a named (portal) connection.
struct PlanLinkInfo {
    RoutePoints points{vyk::AllocKind::PlannerEci};
    vyk::String name;
};

// A region's planning graph: nodes joined by pairs of links, with free lists so that indices never move,
// the link infos (never removed); its owner's block index finds the nodes by place.
class PlanningGraph final : public PlanRecord {
public:
    // Node flags.
    static constexpr uint32_t kNodeOpen = 0x001;
    static constexpr uint32_t kNodeClosed = 0x002;
    // A node a planner's pass singled out; drawn with a red marker besides its own.
    static constexpr uint32_t kNodeMarked = 0x004;
    static constexpr uint32_t kNodeClear = 0x008;
    static constexpr uint32_t kNodeBlockingProne = 0x010;
    // Set by the game hook on nodes with ground just below them.
    static constexpr uint32_t kNodeOverGround = 0x100;

    // Link flags.
    static constexpr int16_t kLinkDirect = 0x01;
    static constexpr int16_t kLinkClear = 0x02;
    static constexpr int16_t kLinkNamed = 0x04;
    static constexpr int16_t kLinkProbeMark = 0x08;
    static constexpr int16_t kLinkBlockingProne = 0x10;
    static constexpr int16_t kLinkBlocked = 0x20;
    static constexpr int16_t kLinkClosedByName = 0x40;

    static constexpr uint16_t kNoInfo = 0x7FFF;
    static constexpr uint16_t kInfoIndexMask = 0x7FFF;
    static constexpr uint16_t kInfoReversed = 0x8000;
    static constexpr int32_t kInitialNodes = 100;
    static constexpr int32_t kInitialLinks = 500;

    // The largest record or info count a planning file holds: its indices are int16.
    static constexpr int32_t kMaxFileRecords = 32767;
    static constexpr uint32_t kNodesVersion = 0;

    explicit PlanningGraph(PlanningData* owner = nullptr);
    // Reads a "plannode" payload of that version. A payload that does not hold a sound graph (a count beyond
    // the chunk, an index out of range, a list that meets a record twice, a position that is not finite,
    // another version) leaves the graph invalid, with the reason in failure. The run-time marks of the
    // nodes and links read are reset.
    PlanningGraph(PlanningData* owner, vyk::ResourceInput& input, uint32_t version, vyk::String& failure);
    PlanningGraph(const PlanningGraph&) = delete;
    PlanningGraph& operator=(const PlanningGraph&) = delete;

    bool IsValid() const { return m_valid; }
    bool Valid() const override { return m_valid; }

    // Writes the "plannode" chunk. False, with a message and nothing written, when a count is beyond what
    // the file's int16 indices hold.
    bool WriteNodes(vyk::ChunkOutput& output) const;
    PlanningData* Owner() const { return m_owner; }
    // The owner's block index; null for a graph of no planning data, whose nodes are in no block.
    PlanBlockIndex* BlockIndex() const;

    // The graph of the creature's planning data (PlanningData::ForCreature); null when there is none.
    static PlanningGraph* ForCreature(const Creature* creature);

    // Null outside the record arrays; a record answered may be free.
    PlanNode* GetNode(int32_t node);
    const PlanNode* GetNode(int32_t node) const;
    PlanLink* GetLink(int32_t link);
    const PlanLink* GetLink(int32_t link) const;
    int32_t FirstNode() const { return m_firstNode; }
    int32_t NodeRecordCount() const { return m_nodes.Count(); }
    int32_t LinkRecordCount() const { return m_links.Count(); }
    int32_t NodeRecordCapacity() const { return m_nodes.Capacity(); }
    int32_t LinkRecordCapacity() const { return m_links.Capacity(); }
    int32_t LinkInfoCount() const { return m_linkInfos.Count(); }
    const PlanLinkInfo* GetLinkInfo(int32_t info) const;

    // Field access by index; callers pass valid indices.
    const vyk::Vec3& NodePosition(int32_t node) const { return m_nodes[node].position; }
    void SetNodePosition(int32_t node, const vyk::Vec3& position) { m_nodes[node].position = position; }
    uint32_t NodeFlags(int32_t node) const { return m_nodes[node].flags; }
    void SetNodeFlags(int32_t node, uint32_t flags) { m_nodes[node].flags = flags; }
    void AddNodeFlags(int32_t node, uint32_t flags) { m_nodes[node].flags |= flags; }
    void ClearNodeFlags(int32_t node, uint32_t flags) { m_nodes[node].flags &= ~flags; }
    bool TestNodeFlags(int32_t node, uint32_t flags) const { return (m_nodes[node].flags & flags) != 0; }
    int32_t NodeType(int32_t node) const { return m_nodes[node].type; }
    void SetNodeType(int32_t node, int32_t type) { m_nodes[node].type = type; }
    float SearchCost(int32_t node) const { return m_nodes[node].searchCost; }
    void SetSearchCost(int32_t node, float cost) { m_nodes[node].searchCost = cost; }
    int32_t SearchPrev(int32_t node) const { return m_nodes[node].searchPrev; }
    void SetSearchPrev(int32_t node, int32_t prev) { m_nodes[node].searchPrev = prev; }
    int32_t FirstLink(int32_t node) const { return m_nodes[node].firstLink; }
    void SetFirstLink(int32_t node, int32_t link) { m_nodes[node].firstLink = link; }
    int32_t NextNode(int32_t node) const { return m_nodes[node].nextNode; }
    void SetNextNode(int32_t node, int32_t next) { m_nodes[node].nextNode = next; }
    int32_t LinkTarget(int32_t link) const { return m_links[link].target; }
    void SetLinkTarget(int32_t link, int32_t target) { m_links[link].target = target; }
    int32_t NextLink(int32_t link) const { return m_links[link].nextLink; }
    void SetNextLink(int32_t link, int32_t next) { m_links[link].nextLink = next; }
    int16_t LinkFlags(int32_t link) const { return m_links[link].flags; }
    void SetLinkFlags(int32_t link, int16_t flags) { m_links[link].flags = flags; }
    // Nothing on link -1.
    void AddLinkFlags(int32_t link, int16_t flags);
    void ClearLinkFlags(int32_t link, int16_t flags) { m_links[link].flags = static_cast<int16_t>(m_links[link].flags & ~flags); }
    bool TestLinkFlags(int32_t link, int16_t flags) const { return (m_links[link].flags & flags) != 0; }
    uint16_t LinkInfoIndex(int32_t link) const { return m_links[link].info & kInfoIndexMask; }
    void SetLinkInfoIndex(int32_t link, uint16_t info);
    bool LinkReversed(int32_t link) const { return (m_links[link].info & kInfoReversed) != 0; }
    void SetLinkReversed(int32_t link, bool reversed);

    // Takes a record for the node, enters it in its block (with a block index) and hands it to the game hook;
    // answers its index.
    int32_t AddNode(const vyk::Vec3& position, int32_t type = 0);
    // Removes the node with every connection it has, from both ends.
    void RemoveNode(int32_t node);
    // One link, without info, at the head of from's links.
    int32_t AddLink(int32_t from, int32_t to, int16_t flags);
    // The pair of links between a and b: direct when points holds 0 or 2 points, else the points (from a
    // to b) kept in one info shared by both links, reversed on the link from b. A name goes in the same
    // info. False, with a message, when the info table is full; then nothing is made.
    bool AddConnection(int32_t a, int32_t b, const RoutePoints& points, int16_t flags, const vyk::String& name);
    // Answers the link that followed the one removed.
    int32_t RemoveLink(int32_t node, int32_t link);
    void RemoveConnection(int32_t node, int32_t link);

    int32_t FindLink(int32_t from, int32_t to) const;
    // The link from the given link's target back to from, or -1.
    int32_t FindReverseLink(int32_t link, int32_t from) const;
    bool HasLink(int32_t from, int32_t to) const { return FindLink(from, to) != -1; }
    int32_t CountLinks(int32_t node) const;
    float NodeDistance(int32_t a, int32_t b) const;
    // The in-use node nearest point; of equals the oldest; -1 when there is none.
    int32_t NearestNode(const vyk::Vec3& point) const;
    int32_t CountNodes() const;

    // The route of the link from from to to, ending with a goal point; empty when there is no such link.
    RoutePoints GetLinkPoints(int32_t from, int32_t to) const;
    // Renames the link's info, or gives this link alone a new point-less info; nothing for an empty name.
    // False, with a message, when a new info is needed and the table is full.
    bool SetLinkName(int32_t link, const vyk::String& name);
    // Closes or opens every named link whose info carries exactly this name.
    void SetNamedLinksClosed(const vyk::String& name, bool closed);
    // Removes, per node, the first named connection that lost its name.
    void PruneNamedLinks();
    void ShrinkToFit();

    // Route search: A* from start to goal over the links, each costing the straight distance between its
    // nodes whatever its route. Links closed (blocked or closed by name) are never taken; restricted takes
    // only links marked clear for the mover. The search gives up once the cheapest open way costs more
    // than max(2d, d + kSearchSlack), d the straight distance between start and goal. It leaves its result
    // in the nodes (reached, expanded, searchCost, searchPrev) until the next search on the graph, which
    // resets every in-use node first. Answers goal when a route was found, else -1.
    int32_t Search(int32_t start, int32_t goal, bool restricted);
    int32_t SearchCore(int32_t start, int32_t goal, bool restricted);
    // The node reached from start that lies best toward a point that has no node: of the nodes a search
    // toward the point expanded, the least searchCost + 3 x its distance from the point (the first in the
    // in-use list on ties). The search goes toward a temporary node at the point, removed again. -1 when
    // start is not a node.
    int32_t BestNodeToward(int32_t start, const vyk::Vec3& point, bool restricted);
    // A node to flee to from from, away from threat: of the directions straight away and 40 and 80 degrees
    // to either side, in that order, the first whose node best toward a point 480 out lies more than 120
    // from from and within 25 degrees of the direction. -1 when none does.
    int32_t FindFleeNode(int32_t start, const vyk::Vec3& from, const vyk::Vec3& threat);
    // Debug drawing: the links around every camera view, coloured by kind in bins, then every node as a
    // marker coloured by type and flags. The links' drawn marks are this drawing's scratch.
    void DebugDraw();
    void DebugDrawLinks();
    void DebugDrawNodes() const;
    void DebugDrawNode(int32_t node) const;
    // The length along the link routes of the last search's way from its start to end.
    float RouteLength(int32_t end) const;
    // An unrestricted search from a to b and the length of its route; -1 when there is none.
    float RouteLengthBetween(int32_t a, int32_t b);

    // Nearest-node queries; each walks the in-use list from its head.
    // The nearest node farther from point than last + kBeyondMargin, the later of equals in the list; last
    // becomes its distance. Called again with that last, it answers the nodes in rising distance. -1 for
    // none.
    int32_t NearestBeyond(const vyk::Vec3& point, float& last) const;
    // The nearest node other than exclude closer than maxDistance, the first of equals; -1 for none.
    int32_t NearestWithin(const vyk::Vec3& point, float maxDistance, int32_t exclude) const;
    int32_t NearestWithinOf(int32_t node, float maxDistance) const;
    // Up to count (at most kMaxNearestNodes) nodes nearest to node, itself excluded, in no order; answers
    // how many of nodes' leading entries it filled.
    int32_t NearestNodes(int32_t node, int32_t count, int32_t* nodes) const;
    // The nearest of at most count nodes within maxDistance that a walker search joins with point: from
    // point to the node for side 0 (a route's start), from the node to point for side 1 (its goal). The
    // walk is left in approach. -1 for none.
    int32_t FindReachableNode(const vyk::Vec3& point, bool restricted, vyk::Collideable* mover,
                              RoutePoints& approach, int32_t side, int32_t count, float maxDistance,
                              const Polywalker* walker);

    // Generation: nodes laid on the ground and joined by walkable connections.
    // Probes the ground under a grid of cells of about spacing over box, one probe per cell from its top
    // down to just below its bottom, jittered by spacing / 4 from a generator seeded afresh, so that the
    // same ground always gives the same nodes. A node on the box's top or bottom face next to an existing
    // one is dropped; the others are appended to newNodes.
    void SampleBox(PlanNodeList& newNodes, const vyk::Box& box, float spacing, int32_t type);
    // A node where a probe from (x, y, zHigh) down to (x, y, zLow), moved by up to jitter in x and y, meets
    // static ground no steeper than 35 degrees on which a creature stands clear; blocking-prone when a
    // barrier is in the way. random is the jitter's generator (the engine's when null). -1 for no node.
    int32_t AddNodeAtProbe(float x, float y, float zLow, float zHigh, float jitter, int32_t type,
                           vyk::Random* random = nullptr);
    int32_t AddNodeAtPoint(const vyk::Vec3& point, float halfHeight, float jitter, int32_t type);
    // Nodes on the ground at the points (an ordinary node within kMergeRadius taken instead of a new one),
    // each joined to the next, the new ones then connected nearby.
    void AddNodeSeries(int32_t count, const vyk::Vec3* points);
    // Joins a and b with the route a walker finds, when it is shorter than maxLength and clear above.
    bool TryConnect(int32_t a, int32_t b, float maxLength);
    // Tries the nearest kConnectTries nodes in rising distance until kConnectSuccesses are joined.
    void ConnectNearby(int32_t node);
    // Joins node directly to the node within kDetourRadius that the graph reaches by the longest detour,
    // when the direct route is at least kDetourRatio times shorter.
    void ConnectFarNode(int32_t node);
    // That node, with the length of its present route in routeLength; -1 (and 0) for none.
    int32_t FindDetourNode(int32_t node, float& routeLength);

    static constexpr float kPointHalfHeight = 24.0f;
    static constexpr float kMergeRadius = 6.0f;
    static constexpr float kWalkableNormalZ = 0.8192f;
    static constexpr uint32_t kGroundMask = 0x200000;
    static constexpr uint32_t kConnectMask = 1024;
    static constexpr int32_t kConnectTries = 10;
    static constexpr int32_t kConnectSuccesses = 3;
    static constexpr float kDetourRadius = 200.0f;
    static constexpr float kDetourRatio = 1.3f;
    static constexpr int32_t kSampleSeed = 12345;

    // Clearance of a creature: a sphere of kClearRadius whose centre is kClearHeight above the ground.
    // True when the creature at the node touches nothing of mask but ignore.
    bool NodeClear(int32_t node, const vyk::Collideable* ignore, uint32_t mask) const;
    // True when the creature sweeps along every segment of points (and back, with bothWays) touching
    // nothing of mask but ignore; false for fewer than two points.
    static bool PathClear(const RoutePoints& points, const vyk::Collideable* ignore, uint32_t mask, bool bothWays);

    // Marks the nodes and links within kClearAreaReach of centre that are clear for the mover, and
    // unmarks every other: a restricted search then sees only the surroundings of the last mover marked.
    void MarkClearArea(const vyk::Collideable* mover, const vyk::Vec3& centre);
    // Blocks the blocking-prone links (every link with all) of the nodes in box, then opens again those
    // of a node clear of barriers whose route is clear of barriers both ways.
    void UpdateBlockedLinks(const vyk::Box& box, bool all);

    static constexpr float kBeyondMargin = 0.1f;
    static constexpr int32_t kMaxNearestNodes = 20;
    static constexpr uint32_t kReachableMask = 0x600;
    static constexpr float kClearRadius = 20.0f;
    static constexpr float kClearHeight = 40.0f;
    static constexpr vyk::Vec3 kClearAreaReach{360.0f, 360.0f, 120.0f};
    // The obstacles a mover plans around, and the barriers that may open or move.
    static constexpr uint32_t kMoverObstacleMask = 2048;
    static constexpr uint32_t kBarrierMask = 512;

    static constexpr float kSearchSlack = 6400.0f;
    // The type of the temporary node a search toward a point makes.
    static constexpr int32_t kTemporaryNode = 3;

private:
    bool ReadNodes(vyk::ResourceInput& input, vyk::String& failure);
    // The in-use and free lists of the records read: indices in range, no record met twice, links of the
    // in-use nodes leading to in-use nodes.
    bool CheckLists(vyk::String& failure) const;

    // The cheapest open node, -1 when there is none or it costs more than bound.
    static int32_t PopOpen(OpenList& open, float bound);
    void ExpandNode(OpenList& open, int32_t node, int32_t goal, bool restricted);

    int32_t AllocNode();
    int32_t AllocLink();
    // The index of a new info, or kNoInfo (with a message) when the table is full.
    uint16_t AppendInfo(const RoutePoints& points, const vyk::String& name);

    int32_t m_firstNode = -1;
    int32_t m_freeNode = 0;
    int32_t m_freeLink = 0;
    vyk::Array<PlanNode> m_nodes{vyk::AllocKind::PlannerNode};
    vyk::Array<PlanLink> m_links{vyk::AllocKind::PlannerConnect};
    vyk::Array<PlanLinkInfo> m_linkInfos{vyk::AllocKind::PlannerEci};
    bool m_valid = false;
    PlanningData* m_owner = nullptr;
};

// Whether a route of three or more points turns, at a point reached over a plain leg, by an angle whose
// sine exceeds 0.5 (between 30 and 150 degrees).
bool HasBend(const RoutePoints& points);
