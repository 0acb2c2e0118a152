/*
 * Checks what the planner's debug drawing sends to the render device, using a device that records
 * calls instead of drawing. Shapes, links, nodes and waypoint paths are told apart by the kind of
 * call, the points and the colour in the recorded values. The fixture replaces process-wide
 * services and flags and puts them back afterwards. The later tests add creatures with waypoints,
 * whose planned paths are stored per creature between checks, and finally render a whole view with
 * the debug flags off and then on.
 */
#include "game/planning/debug/PlannerDraw.h"

#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/planning/PlannerFlags.h"
#include "game/planning/tests/path/PlanWorld.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace plantest {
namespace {

using vyk::RenderOp;
using vyk::Vec4;

// A view that looks through a creature given to it.
class LookingView final : public CamView {
public:
    explicit LookingView(Creature* camera) : CamView(true), m_camera(camera) { SetMode(1); }
    // The same creature is answered for whichever index is asked.
    Creature* GetCameraCreature(int32_t) override { return m_camera; }

private:
    // Borrowed: the view does not delete it.
    Creature* m_camera;
};

// Answers its waypoints, and asks for planned routes between them when required is set.
class WaypointBehavior final : public vyk::CreatureBehavior {
public:
    bool HandleGetWaypoints(vyk::GetWaypointsMsg& msg) override
    {
        // Refusing the message differs from answering it with no points, and the check test below
        // uses both.
        if (!answers)
            return false;
        msg.count = int32_t(points.size());
        // Points into this behaviour's own vector, so the answer holds only until the vector
        // changes or goes away.
        msg.points = points.data();
        return true;
    }
    bool HandleRequireValidPathsBetweenWaypoints(vyk::RequireValidPathsBetweenWaypointsMsg&) override
    {
        return required;
    }

    std::vector<Vec3> points;
    bool answers = true;
    bool required = false;
};

using Edge = std::pair<std::vector<float>, std::vector<float>>;

// Vectors of floats compare element by element, which gives the sets and maps here an order for
// points.
std::vector<float> Key(const Vec3& p) { return {p.x, p.y, p.z}; }

// The distinct undirected edges of a strip call.
std::set<Edge> StripEdges(const vyk::RenderCall& call)
{
    // A recorded strip holds its points, then their count, then four colour values, so the count
    // is fifth from the end. For a box of 16 points it lies at index 48 of 53 values.
    const int32_t count = int32_t(call.values[call.values.Count() - 5]);
    std::set<Edge> edges;
    for (int32_t i = 1; i < count; ++i) {
        std::vector<float> a = Key(call.PointAt(3 * (i - 1)));
        std::vector<float> b = Key(call.PointAt(3 * i));
        // Sorting the two ends makes A to B and B to A the same edge, so a stretch the strip runs
        // over twice counts once.
        edges.insert(a < b ? Edge{a, b} : Edge{b, a});
    }
    return edges;
}

class PlannerDrawTest : public PlanWorld {
protected:
    // The store member is declared before previous, so it is already built when it is installed
    // here. SetStore returns the store it replaces, which the destructor puts back.
    PlannerDrawTest() : previous(Args::SetStore(&store))
    {
        walkertest::OpenFloor(world);
        vyk::RenderDevice::SetInstance(&device);
        PlannerFlags::Register();
        CamViewManager::Create();
        CamView::ResetOverlayCount();
    }
    ~PlannerDrawTest() override
    {
        CamViewManager::Destroy();
        // The stored paths are keyed by creature and outlast a test, so they are dropped here,
        // before the base fixture is destroyed.
        ForgetWaypointPaths();
        vyk::RenderDevice::SetInstance(nullptr);
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugPlanner, &empty);
        Args::SetStore(previous);
    }

    void LookFrom(const Vec3& at) { CamViewManager::Instance()->AddView(new LookingView(Born(at, false))); }

    // The points of every line-list call, by colour.
    std::map<std::vector<float>, int32_t> LinesByColor() const
    {
        std::map<std::vector<float>, int32_t> lines;
        for (const vyk::RenderCall* call : device.CallsOf(RenderOp::DrawLineList)) {
            const int32_t count = int32_t(call->values[call->values.Count() - 5]);
            const Vec4 color = call->ColorAt(call->values.Count() - 4);
            // A line list takes two points for each line, so 4 points add 2 lines to their colour.
            lines[{color.x, color.y, color.z, color.w}] += count / 2;
        }
        return lines;
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous;
    vyk::RecordingRenderDevice device;
};

TEST_F(PlannerDrawTest, ABoxIsOneStripOverItsTwelveEdgesAndAPyramidOneOverItsEight)
{
    PlannerDraw::Box({10, 20, 30}, vyk::ColorRed, 1, 2, 3);
    PlannerDraw::Pyramid({0, 0, 0}, vyk::ColorGreen, 2);
    const auto strips = device.CallsOf(RenderOp::DrawLineStrip);
    ASSERT_EQ(strips.Count(), 2);
    // The box has 16 points, hence 15 segments for 12 edges: three edges are run over twice, which
    // one unbroken strip cannot avoid.
    EXPECT_EQ(strips[0]->values[16 * 3], 16.0);
    const std::set<Edge> box = StripEdges(*strips[0]);
    EXPECT_EQ(box.size(), 12u);
    for (const Edge& edge : box) {
        int32_t differing = 0;
        for (int32_t axis = 0; axis < 3; ++axis)
            differing += edge.first[axis] != edge.second[axis];
        EXPECT_EQ(differing, 1) << "every edge runs along one axis";
    }
    // Ten points give 9 segments for the 8 edges, so one edge is repeated.
    EXPECT_EQ(strips[1]->values[10 * 3], 10.0);
    EXPECT_EQ(StripEdges(*strips[1]).size(), 8u);
    float top = 0.0f;
    float bottom = 1e9f;
    for (int32_t i = 0; i < 10; ++i) {
        top = std::max(top, strips[1]->PointAt(3 * i).z);
        bottom = std::min(bottom, strips[1]->PointAt(3 * i).z);
        EXPECT_LE(std::fabs(strips[1]->PointAt(3 * i).x), 10.0f);
    }
    // The pyramid stands at z = 0 but is drawn 3 higher, with its base at 3 and its tip 20 above
    // that. Polylines are lifted by the same 3.
    EXPECT_EQ(bottom, 3.0f);
    EXPECT_EQ(top, 23.0f);
    // Index 31 is where the colour begins: 30 coordinates come first, then the count.
    EXPECT_EQ(strips[1]->ColorAt(31), vyk::ColorGreen);

    device.ClearCalls();
    vyk::Array<Vec3> points{vyk::AllocKind::Debug};
    // With no points this must draw nothing. The counts below cover only the second call, with a
    // marker for each of 3 points and a line for each of 2 pairs.
    PlannerDraw::Polyline(points, vyk::ColorBlue);
    points.Add({0, 0, 0});
    points.Add({10, 0, 0});
    points.Add({10, 10, 0});
    PlannerDraw::Polyline(points, vyk::ColorBlue);
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), 3);
    const auto lines = device.CallsOf(RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1]->PointAt(0), (Vec3{10, 0, 3}));
    EXPECT_EQ(lines[1]->PointAt(3), (Vec3{10, 10, 3}));
}

// Two views over the same links draw each connection once, in the bin of its flags and point kinds; a
// link beyond every view's range is not drawn.
TEST_F(PlannerDrawTest, TheLinksAroundTheViewsAreDrawnOnceEachInTheBinOfTheirKind)
{
    struct Case {
        int16_t flags;
        const char* name;
        int32_t bin;
    };
    // The order of precedence shows in the pairs: a blocked link goes to bin 4 whether or not it
    // is prone to blocking, and a named link moves from bin 2 to 3 once it is closed by its name.
    const Case cases[] = {
        {0, "", 0},
        {PlanningGraph::kLinkBlockingProne, "", 5},
        {PlanningGraph::kLinkBlockingProne | PlanningGraph::kLinkBlocked, "", 4},
        {PlanningGraph::kLinkBlocked, "", 4},
        {PlanningGraph::kLinkNamed, "door", 2},
        {PlanningGraph::kLinkNamed | PlanningGraph::kLinkClosedByName, "door", 3},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        const int32_t a = graph->AddNode({x, 0, 0});
        const int32_t b = graph->AddNode({x, 100, 0});
        graph->AddConnection(a, b, none, c.flags, vyk::String::FromText(c.name));
        x += 50.0f;
    }
    // A step within a routed link: its second segment goes to the step bin.
    const int32_t s = graph->AddNode({0, -100, 0});
    const int32_t t = graph->AddNode({0, -300, 0});
    graph->AddConnection(s, t, walkertest::MakePoints({{{0, -100, 0}}, {{0, -200, 0}, RoutePoint::kStep}, {{0, -300, 0}}}),
                         0, vyk::String());
    // This link lies far from both views and must add no line to the result.
    graph->AddConnection(graph->AddNode({5000, 0, 0}), graph->AddNode({5000, 100, 0}), none, 0, vyk::String());
    // The two views stand close enough that their surroundings overlap, so a link drawn once per
    // view would show up as a doubled count below.
    LookFrom({0, 0, 0});
    LookFrom({100, 0, 0});

    graph->DebugDraw();
    std::map<std::vector<float>, int32_t> expected;
    for (const Case& c : cases) {
        const Vec4& color = PlannerDraw::kBinColors[c.bin];
        expected[{color.x, color.y, color.z, color.w}] += 1;
    }
    // The routed link adds two lines, a green one for its plain segment and a yellow one for its
    // step.
    expected[{0, 1, 0, 1}] += 1;
    expected[{1, 1, 0, 1}] += 1;
    EXPECT_EQ(LinesByColor(), expected);
    // Markers are not limited by range: the six cases give 12 nodes, the routed link 2 and the
    // distant link 2, so 16 in all.
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), graph->CountNodes()) << "a marker per node";

    // With dynamic colours the links are coloured by their clear marks alone.
    DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::DynamicGraphColors);
    // Nodes 0 and 1 belong to the first case's link, the first pair made.
    graph->AddLinkFlags(graph->FindLink(0, 1), PlanningGraph::kLinkClear);
    device.ClearCalls();
    graph->DebugDrawLinks();
    // The marked link turns red. The other 7 lines are blue: five links from the remaining cases
    // and the two segments of the routed link.
    const std::map<std::vector<float>, int32_t> dynamic{{{1, 0, 0, 1}, 1}, {{0, 0, 1, 1}, 7}};
    EXPECT_EQ(LinesByColor(), dynamic);
}

TEST_F(PlannerDrawTest, NodesAreColouredByTypeAndFlags)
{
    struct Case {
        int32_t type;
        uint32_t flags;
        bool dynamic;
        Vec4 color;
        int32_t markers;
    };
    // Being prone to blocking outranks being over ground, as the second and third rows show. A
    // marked node keeps its own colour and gains a second marker. With dynamic colours the type no
    // longer counts: type 1 is red by default but blue in the last row.
    const Case cases[] = {
        {0, 0, false, vyk::ColorGreen, 1},
        {0, PlanningGraph::kNodeBlockingProne | PlanningGraph::kNodeOverGround, false, {0.3f, 0.4f, 0.3f, 1}, 1},
        {0, PlanningGraph::kNodeOverGround, false, vyk::ColorBlue, 1},
        {1, 0, false, vyk::ColorRed, 1},
        {2, 0, false, vyk::ColorWhite, 1},
        {0, PlanningGraph::kNodeMarked, false, vyk::ColorGreen, 2},
        {0, PlanningGraph::kNodeClear, true, vyk::ColorRed, 1},
        {1, 0, true, vyk::ColorBlue, 1},
    };
    for (const Case& c : cases) {
        const int32_t node = graph->AddNode({0, 0, 0}, c.type);
        graph->SetNodeFlags(node, c.flags);
        // The flag is not cleared within the loop, so the dynamic rows have to stay at the end of
        // the table.
        if (c.dynamic)
            DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::DynamicGraphColors);
        device.ClearCalls();
        graph->DebugDrawNode(node);
        const auto strips = device.CallsOf(RenderOp::DrawLineStrip);
        ASSERT_EQ(strips.Count(), c.markers) << c.type << " " << c.flags;
        EXPECT_EQ(strips[0]->ColorAt(31), c.color) << c.type << " " << c.flags;
        if (c.markers == 2) {
            // The extra marker of a marked node comes second, after the one in the node's own
            // colour.
            EXPECT_EQ(strips[1]->ColorAt(31), vyk::ColorRed);
        }
    }
}

class WaypointCheckTest : public PlannerDrawTest {
protected:
    WaypointBehavior* Walker(const Vec3& at, std::vector<Vec3> points)
    {
        Creature* creature = Born(at);
        auto* behavior = new (vyk::AllocKind::Behaviors) WaypointBehavior;
        behavior->points = std::move(points);
        creature->SetTopBehavior(behavior);
        behavior->SetCreature(creature);
        // Results are stored by creature, while the tests hold behaviours, so this map leads from
        // one to the other.
        creatures[behavior] = creature;
        return behavior;
    }
    const vyk::List<WaypointPathEntry>& EntriesOf(WaypointBehavior* behavior)
    {
        // A creature without results yields this empty list, so an empty answer alone does not
        // tell whether the creature was checked. The count of all results settles that.
        static const vyk::List<WaypointPathEntry> missing;
        const WaypointPaths& results = WaypointPathResults();
        auto found = results.Find(creatures[behavior]);
        return found == results.end() ? missing : found->second;
    }

    std::map<WaypointBehavior*, Creature*> creatures;
};

TEST_F(WaypointCheckTest, TheCheckPlansEachCreaturesLoopOnceAndDrawsItEveryTime)
{
    Chain({{-300, 0, 0}, {0, 300, 0}, {300, 0, 0}});
    WaypointBehavior* silent = Walker({0, 0, 0}, {{0, 0, 0}});
    silent->answers = false;
    WaypointBehavior* empty = Walker({0, 0, 0}, {});
    WaypointBehavior* loop = Walker({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    WaypointBehavior* alone = Walker({0, 0, 0}, {{50, 50, 0}});
    // Three waypoints make three pairs, the last leading back to the first. From -350 to 350 the
    // route is complete, the pair toward the point at height 800 is partial, and the pair starting
    // there is skipped, which leaves two entries.
    WaypointBehavior* planned = Walker({0, 0, 0}, {{-350, 0, 0}, {350, 0, 0}, {0, 0, 800}});
    planned->required = true;

    WaypointPathCheck();
    EXPECT_TRUE(EntriesOf(silent).IsEmpty());
    EXPECT_TRUE(EntriesOf(empty).IsEmpty());
    // All five creatures have a result, including the two whose lists are empty.
    EXPECT_EQ(WaypointPathResults().Count(), 5);

    std::vector<std::pair<Vec3, Vec3>> pairs;
    for (const WaypointPathEntry& entry : EntriesOf(loop)) {
        // Without the demand for valid paths, a pair is joined by a straight line and no route is
        // sought.
        EXPECT_EQ(entry.path.GetStatus(), PlanPath::kStraight);
        EXPECT_EQ(entry.from, entry.path.GetStartPoint());
        pairs.emplace_back(entry.path.GetStartPoint(), entry.path.GetEndPoint());
    }
    const std::vector<std::pair<Vec3, Vec3>> loopPairs = {{{0, 0, 0}, {100, 0, 0}},
                                                          {{100, 0, 0}, {100, 100, 0}},
                                                          {{100, 100, 0}, {0, 0, 0}}};
    EXPECT_EQ(pairs, loopPairs);
    ASSERT_EQ(EntriesOf(alone).Count(), 1);
    EXPECT_EQ(EntriesOf(alone).Front().path.GetEndPoint(), (Vec3{50, 50, 0})) << "one waypoint pairs with itself";

    // No route starts in the air: the pair from the raised waypoint is skipped, the pair toward it ends
    // partial.
    ASSERT_EQ(EntriesOf(planned).Count(), 2);
    const PlanPath& first = EntriesOf(planned).Front().path;
    EXPECT_EQ(first.GetStatus(), PlanPath::kComplete);
    // A required path is planned with all refinements, and the stage below shows that they have
    // run to the end within the check.
    EXPECT_EQ(first.GetFlags(), PlanPath::kAllRefinements);
    EXPECT_EQ(first.RefineStage(), PlanPath::kRefineDone);
    EXPECT_EQ(EntriesOf(planned).Back().path.GetStatus(), PlanPath::kPartial);

    // Each entry: a blue marker at its start and its path in blue.
    const int32_t entries = 3 + 1 + 2;
    // Paths are drawn as single lines, so the strips count the markers alone.
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), entries);
    for (const vyk::RenderCall* call : device.CallsOf(RenderOp::DrawLine))
        EXPECT_EQ(call->ColorAt(6), vyk::ColorBlue);

    // Creatures made later are never checked; the stored paths are drawn again.
    Walker({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}});
    device.ClearCalls();
    WaypointPathCheck();
    EXPECT_EQ(WaypointPathResults().Count(), 5);
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), entries);
}

// A view draws the planner after the world: nothing with both flags off, the waypoint paths and the graph
// of each region holding planning data with them on.
TEST_F(WaypointCheckTest, TheViewDrawsTheRegionsGraphAndWaypointsOnlyAsTheFlagsAsk)
{
    vyktest::ScopedService<vyk::RegionManager> regions;
    auto* loaded = new RegionDBase;
    auto data = std::make_unique<PlanningData>();
    // C++ leaves open which of the two nodes is made first. Nothing here depends on their numbers.
    data->graph->AddConnection(data->graph->AddNode({0, 0, 0}), data->graph->AddNode({0, 100, 0}), none, 0,
                               vyk::String());
    // The region takes over the record, so the graph has to be filled before this move.
    loaded->SetPlanningData(std::move(data));
    ASSERT_TRUE(regions->Register(vyk::String::FromText("crypt"), loaded));
    Walker({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}});
    LookFrom({0, 0, 0});
    CamView* view = CamViewManager::Instance()->View(0);

    device.ClearCalls();
    view->Render(&device);
    EXPECT_TRUE(device.CallsOf(RenderOp::DrawLineList).IsEmpty());
    EXPECT_TRUE(device.CallsOf(RenderOp::DrawLineStrip).IsEmpty());
    // With the flags off the check does not run at all, so the next render is the first to plan
    // anything.
    EXPECT_EQ(WaypointPathResults().Count(), 0) << "nothing planned";

    DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::DrawAllWaypoints);
    DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::DrawPlanNodeGraph);
    device.ClearCalls();
    view->Render(&device);
    // The camera is a creature too and gets a result, but it has no waypoints and so adds no
    // marker. The walker's two points form a loop of two pairs, there and back.
    EXPECT_EQ(WaypointPathResults().Count(), 2) << "the walker and the view's camera";
    EXPECT_EQ(LinesByColor(), (std::map<std::vector<float>, int32_t>{{{0, 1, 0, 1}, 1}}));
    // Two waypoint markers and two node markers.
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), 4);
}

} // namespace
} // namespace plantest
