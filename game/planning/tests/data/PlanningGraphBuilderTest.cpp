#include "game/planning/data/PlanningGraphBuilder.h"

#include "game/planning/PlanningSystem.h"
#include "game/planning/tests/path/PlanWorld.h"
#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemResourceInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace builder {
namespace {

using namespace plantest;

// A creature's behaviour that answers the builder's queries it is given answers for: a door's two sides,
// waypoints (planned or straight), a plan helper's box and a plan helper line's points.
class Answering final : public vyk::CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        const vyk::String name = msg.Name();
        if (box && name == PlanHelperGetBBoxMsg::ClassName()) {
            auto& ask = static_cast<PlanHelperGetBBoxMsg&>(msg);
            ask.halfExtent = halfExtent;
            ask.spacing = spacing;
            return true;
        }
        if (!series.empty() && name == PlanHelperGetNodeSeriesMsg::ClassName()) {
            auto& ask = static_cast<PlanHelperGetNodeSeriesMsg&>(msg);
            ask.count = int32_t(series.size());
            ask.points = series.data();
            return true;
        }
        return vyk::CreatureBehavior::HandleMsg(msg);
    }
    bool HandlePlanPortal(vyk::PlanPortalMsg& msg) override
    {
        if (!door)
            return false;
        msg.answerer = static_cast<Creature*>(GetCreature());
        msg.sideA = sideA;
        msg.sideB = sideB;
        return true;
    }
    bool HandleGetWaypoints(vyk::GetWaypointsMsg& msg) override
    {
        if (waypoints.empty())
            return false;
        msg.count = int32_t(waypoints.size());
        msg.points = waypoints.data();
        return true;
    }
    bool HandleRequireValidPathsBetweenWaypoints(vyk::RequireValidPathsBetweenWaypointsMsg&) override
    {
        return plannedWaypoints;
    }

    bool door = false;
    Vec3 sideA;
    Vec3 sideB;
    std::vector<Vec3> waypoints;
    bool plannedWaypoints = false;
    bool box = false;
    Vec3 halfExtent;
    float spacing = 0.0f;
    std::vector<Vec3> series;
};

class BuilderWorld : public PlanWorld {
protected:
    BuilderWorld()
    {
        walkertest::OpenFloor(world);
        region.SetName(vyk::String::FromText("yard"));
        data = PlanningData::ForRegion(&region);
        SetPlanningReady(false);
    }
    ~BuilderWorld() override { PlanningSystem::SetQuiet(false); }

    // A creature of the region named name at position, answering as its behaviour is set.
    Answering& Answerer(const char* name, const Vec3& position)
    {
        const vyk::String text = vyk::String::FromText(name);
        CreatureCreateInfo info;
        info.position = &position;
        info.region = &region;
        info.name = &text;
        auto* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        auto* answering = new (vyk::AllocKind::Behaviors) Answering;
        creature->SetTopBehavior(answering);
        answering->SetCreature(creature);
        return *answering;
    }
    Answering& Door(const char* name, const Vec3& a, const Vec3& b)
    {
        Answering& door = Answerer(name, (a + b) * 0.5f);
        door.door = true;
        door.sideA = a;
        door.sideB = b;
        return door;
    }
    // The name of the link between the nodes at a and b; "-" when there is none.
    std::string LinkName(const Vec3& a, const Vec3& b) const
    {
        const int32_t link = graph->FindLink(graph->NearestNode(a), graph->NearestNode(b));
        if (link == -1)
            return "-";
        const PlanLinkInfo* info = graph->GetLinkInfo(graph->LinkInfoIndex(link));
        return info ? info->name.CText() : "";
    }
    void Generate() { PlanningGraphBuilder::Generate(*data, region); }

    PlanningData* data = nullptr;
};

TEST_F(BuilderWorld, ARegionWithNothingToPlanGetsNoNodesNoReportAndIsMarkedGenerated)
{
    Answerer("idle", {0, 0, 0});
    LogCapture log;
    Generate();
    EXPECT_EQ(graph->CountNodes(), 0);
    EXPECT_TRUE(log.lines.empty()) << log.All();
    EXPECT_TRUE(data->generated);
    EXPECT_EQ(data->region, &region);
    EXPECT_TRUE(PlanningReady());
}

// Doors are joined side to side by named direct connections; sides within 6 of a node share it; a door
// gone or renamed is pruned or named anew by the next generation.
TEST_F(BuilderWorld, DoorsAreJoinedByNamedConnectionsThatFollowTheirDoors)
{
    Door("gate", {0, 0, 5}, {100, 0, 5});
    Answering& arch = Door("arch", {103, 2, 5}, {200, 0, 5});
    Door("hole", {300, 0, 5}, {300, 100, 200});
    Generate();
    EXPECT_EQ(graph->CountNodes(), 3) << "the arch shares the gate's node; the hole's far side has no ground";
    EXPECT_EQ(LinkName({0, 0, 0}, {100, 0, 0}), "gate");
    EXPECT_EQ(LinkName({100, 0, 0}, {0, 0, 0}), "gate");
    EXPECT_EQ(LinkName({100, 0, 0}, {200, 0, 0}), "arch");
    const int32_t link = graph->FindLink(graph->NearestNode({0, 0, 0}), graph->NearestNode({100, 0, 0}));
    EXPECT_EQ(graph->LinkFlags(link), PlanningGraphBuilder::kPortalLinkFlags);

    // Read back from a file the names are gone; the gate names its link again, the arch no longer answers.
    vyk::Array<uint8_t> bytes(vyk::AllocKind::Planner);
    ASSERT_TRUE(data->WriteFile(bytes));
    vyk::MemResourceInput input(bytes.begin(), bytes.Count());
    ASSERT_TRUE(data->Read(input, vyk::String::FromText("yard.pln")));
    graph = data->graph.get();
    arch.door = false;
    Generate();
    EXPECT_EQ(LinkName({0, 0, 0}, {100, 0, 0}), "gate");
    EXPECT_EQ(LinkName({100, 0, 0}, {200, 0, 0}), "-");
    EXPECT_EQ(graph->CountNodes(), 3) << "no sampled nodes";
}

// The areas around planned waypoints and a plan helper's box are sampled and their nodes connected,
// with the report printed; the same again quiet prints nothing and gives the same graph; a second
// generation samples nothing anew.
TEST_F(BuilderWorld, AskedAreasAreSampledAndConnectedOnceWithTheReportUnlessQuiet)
{
    struct Result {
        std::vector<Vec3> nodes;
        int32_t links = 0;
    };
    auto build = [&](bool quiet) {
        PlanningSystem::SetQuiet(quiet);
        Answering& walker = Answerer("walker", {-400, 0, 0});
        walker.waypoints = {{-400, 300, 0}};
        walker.plannedWaypoints = true;
        Answering& straight = Answerer("straight", {600, 600, 0});
        straight.waypoints = {{600, 700, 0}};
        Answering& helper = Answerer("helper", {400, 0, 0});
        helper.box = true;
        helper.halfExtent = {100, 100, 30};
        helper.spacing = 60;
        Generate();
        Result result;
        for (int32_t node = graph->FirstNode(); node != -1; node = graph->NextNode(node)) {
            result.nodes.push_back(graph->NodePosition(node));
            result.links += graph->CountLinks(node);
        }
        EXPECT_GT(result.nodes.size(), 10u);
        EXPECT_GT(result.links, int32_t(result.nodes.size()));
        // The blocks of the planned waypoints lie at x < 0, the helper's at 288 to 576; the waypoints of
        // straight lines, at 600, ask for nothing.
        for (const Vec3& at : result.nodes)
            EXPECT_TRUE(at.x < 0 || (at.x >= 288 && at.x < 576)) << at.x << " " << at.y;
        return result;
    };
    LogCapture log;
    const Result loud = build(false);
    const char* report[] = {"    connecting planning nodes\n", "    total expand time = ", "        probe time        = ",
                            "                    nbody time= ", "                    prim time = ",
                            "    num nodes connect = "};
    for (const char* line : report)
        EXPECT_EQ(log.Count(line), 1) << line << log.All();
    const std::string count = "    num nodes connect = " + std::to_string(loud.nodes.size()) + "\n";
    EXPECT_EQ(log.Count(count.c_str()), 1) << log.All();

    const int32_t nodes = graph->CountNodes();
    log.lines.clear();
    Generate();
    EXPECT_EQ(graph->CountNodes(), nodes) << "every asked block is sampled";
    EXPECT_TRUE(log.lines.empty()) << log.All();

    tick->DeleteScheduledCreatures();
    tick->ClearAllCreatures();
    auto fresh = std::make_unique<PlanningData>();
    data = fresh.get();
    graph = fresh->graph.get();
    region.SetPlanningData(std::move(fresh));
    LogCapture quietLog;
    const Result quiet = build(true);
    EXPECT_TRUE(quietLog.lines.empty()) << quietLog.All();
    EXPECT_EQ(quiet.nodes, loud.nodes);
    EXPECT_EQ(quiet.links, loud.links);
}

TEST_F(BuilderWorld, APlanHelperLinesPointsBecomeAJoinedSeries)
{
    Answering& line = Answerer("line", {0, 0, 0});
    line.series = {{0, 0, 10}, {250, 0, 10}, {250, 250, 10}};
    Generate();
    ASSERT_EQ(graph->CountNodes(), 3);
    EXPECT_TRUE(graph->HasLink(graph->NearestNode({0, 0, 0}), graph->NearestNode({250, 0, 0})));
    EXPECT_TRUE(graph->HasLink(graph->NearestNode({250, 0, 0}), graph->NearestNode({250, 250, 0})));
}

TEST_F(BuilderWorld, ExpandAreaForSamplesAndConnectsAtOnceOnTheCreaturesRegion)
{
    Creature* creature = Born({0, 0, 0});
    PlanningGraphBuilder::ExpandAreaFor(creature, {0, 0, 0}, {100, 100, 30}, 60);
    const int32_t nodes = graph->CountNodes();
    EXPECT_GT(nodes, 4);
    const int32_t node = graph->NearestNode({0, 0, 0});
    EXPECT_GT(graph->CountLinks(node), 0);
    PlanningGraphBuilder::ExpandAreaFor(Born({0, 0, 0}, false), {0, 0, 0}, {100, 100, 30}, 60);
    PlanningGraphBuilder::ExpandAreaFor(nullptr, {0, 0, 0}, {100, 100, 30}, 60);
    const Vec3 points[] = {{900, 0, 0}};
    PlanningGraphBuilder::AddNodeSeriesFor(nullptr, 1, points);
    EXPECT_EQ(graph->CountNodes(), nodes) << "no region, nothing done";
    PlanningGraphBuilder::AddNodeSeriesFor(creature, 1, points);
    EXPECT_EQ(graph->CountNodes(), nodes + 1);
}

} // namespace
} // namespace builder
