#include "game/planning/walker/Polywalker.h"

#include "game/planning/graph/PlanningData.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/RouteRefinement.h"
#include "game/planning/walker/WalkerSearch.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/tests/InstallFolderTest.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using vyk::Vec3;

// The test region, streamed in from a data folder on disc as the game reads it: the yard (y < 0), the
// nave (y 0..640, walls at x -192 and 192), the stair down (y 640..832, steps 8 high) and the crypt
// 192 below the nave (y 832..1216), with its altar at (0, 1024) under the lamp.
class TestCryptWalkTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        celltest::CopyGameFile(scratch, "/resources/levels/testcrypt/testcrypt.chn");
        celltest::CopyGameFile(scratch, "/resources/models/boxcreature/boxcreature.chn");
        vyk::CreateFileSystemManager(vyk::String());
        engine.emplace(std::initializer_list<EngineService>{EngineService::Collision, EngineService::Cells},
                       celltest::DiscSettings());
        group = vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        ASSERT_TRUE(group.Get());
    }
    void TearDown() override
    {
        group.Release();
        engine.reset();
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }

    // The name of the terrain a line from start to end meets first on the mask, and where; "" for none.
    static std::string HitTerrain(const Vec3& start, const Vec3& end, uint32_t mask, Vec3* at = nullptr)
    {
        Vec3 reached = end;
        vyk::ProbeResult hit;
        if (!vyk::ProbeLine(start, &reached, nullptr, &hit, mask, vyk::kProbeSolid))
            return "";
        if (at)
            *at = reached;
        const vyk::Terrain* terrain = vyk::Terrain::FromCollideable(hit.collideable);
        return terrain ? terrain->GetName().CText() : "(not a terrain)";
    }

    LogCapture log;
    std::optional<EngineScope> engine;
    vyk::RefCountPtr<vyk::CellGroup> group;
};

TEST_F(TestCryptWalkTest, FloorsStepsAndWallsAnswerTheGroundMask)
{
    struct Case {
        const char* what;
        Vec3 start;
        Vec3 end;
        const char* terrain;
        float atZ;
    };
    const Case down[] = {
        {"the yard's floor", {0, -160, 40}, {0, -160, -40}, "yard_floor", 0},
        {"the nave's floor", {32, 160, 40}, {32, 160, -40}, "nave_floor", 0},
        {"the third step", {0, 660, 40}, {0, 660, -60}, "stair_steps", -24},
        {"the last step", {0, 828, 0}, {0, 828, -250}, "stair_steps", -192},
        {"the crypt's floor at the altar", {0, 1024, -150}, {0, 1024, -250}, "crypt_floor", -192},
    };
    for (const Case& c : down) {
        Vec3 at;
        EXPECT_EQ(HitTerrain(c.start, c.end, Polywalker::kDefaultGroundMask, &at), c.terrain) << c.what;
        EXPECT_NEAR(at.z, c.atZ, 1e-3f) << c.what;
    }
    Vec3 at;
    EXPECT_EQ(HitTerrain({0, 320, 40}, {-300, 320, 40}, Polywalker::kDefaultGroundMask, &at), "nave_wall");
    EXPECT_NEAR(at.x, -192.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({0, 320, 40}, {300, 320, 40}, Polywalker::kDefaultGroundMask, &at), "nave_wall|5");
    EXPECT_NEAR(at.x, 192.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({0, 576, 40}, {-300, 576, 40}, Polywalker::kDefaultGroundMask, &at), "gallery_ladder");
    EXPECT_NEAR(at.x, -124.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({-160, 400, 160}, {-160, 400, -40}, Polywalker::kDefaultGroundMask, &at), "nave_floor");
    EXPECT_EQ(HitTerrain({-160, 500, 160}, {-160, 500, -40}, Polywalker::kDefaultGroundMask, &at), "gallery");
    EXPECT_NEAR(at.z, 128.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({0, 760, -20}, {0, 600, -20}, Polywalker::kDefaultGroundMask, &at), "stair_steps")
        << "a riser faces the way down and stops a line back up the stair";
    EXPECT_NEAR(at.y, 656.0f, 1e-3f);
}

// Started in the yard and walked toward the altar, the walker goes up the nave, steps down the stair and
// stands on the crypt's floor; the step points lie on the stair.
TEST_F(TestCryptWalkTest, AWalkFromTheYardToTheAltarStepsDownTheStairOntoTheCryptFloor)
{
    Polywalker walker;
    ASSERT_TRUE(walker.Start(nullptr, {0, -160, 0}, vyk::kCategoryStaticGeometry));
    const Vec3 altar{0, 1024, -192};
    RoutePoints points(vyk::AllocKind::Misc);
    const Vec3 end = walker.Step({0, 1, 0}, altar.y - walker.Position().y, points);
    EXPECT_NEAR(end.x, altar.x, 0.5f);
    EXPECT_NEAR(end.y, altar.y, 0.5f);
    EXPECT_NEAR(end.z, altar.z, 0.01f) << "on the crypt's floor";
    EXPECT_TRUE(walker.IsWalking());
    EXPECT_GT(walker.GetFaceNormal().z, 0.99f);
    ASSERT_FALSE(points.IsEmpty());
    EXPECT_EQ(points.Last().kind, RoutePoint::kGoal);
    int32_t steps = 0;
    for (int32_t i = 0; i < points.Count(); ++i) {
        if (points[i].kind != RoutePoint::kStep)
            continue;
        ++steps;
        EXPECT_GE(points[i].position.y, 640.0f) << "step point " << i;
        EXPECT_LE(points[i].position.y, 832.0f) << "step point " << i;
    }
    EXPECT_GE(steps, 1) << "the walk went down the stair by its ledges";
}

// Walked aslant into the nave's east wall, the walker stops its body at the wall and slides along it by
// the cosine of the angle it met the wall at.
TEST_F(TestCryptWalkTest, AWalkIntoANaveWallSlidesAlongIt)
{
    Polywalker walker;
    ASSERT_TRUE(walker.Start(nullptr, {100, 300, 0}, vyk::kCategoryStaticGeometry));
    const Vec3 direction = Vec3{1, 1, 0}.Normalized();
    const Vec3 end = walker.Walk(direction, 200);
    const float wallStop = 192.0f - Polywalker::kBodyRadius;
    EXPECT_NEAR(end.x, wallStop, 2.5f) << "the body stops at the wall";
    EXPECT_NEAR(end.z, 0.0f, 0.01f);
    // Up to the wall the walk goes aslant; the rest, turned along the wall, shrinks by cos 45.
    const float aslant = (wallStop - 100.0f) * std::sqrt(2.0f);
    const float slidY = 300.0f + (wallStop - 100.0f) + (200.0f - aslant) * std::sqrt(0.5f);
    EXPECT_NEAR(end.y, slidY, 2.5f);
}

// From the yard a walker search goes up the nave and down the stair to the altar.
TEST_F(TestCryptWalkTest, AWalkerSearchFromTheYardReachesTheCryptByTheStair)
{
    const Vec3 altar{0, 1024, -192};
    RoutePoints points(vyk::AllocKind::PlannerEci);
    ASSERT_TRUE(WalkerSearch({0, -160, 0}, altar, points, false, nullptr, vyk::kCategoryStaticGeometry, nullptr));
    EXPECT_LT((points.Last().position - altar).Length(), kWalkerSearchReach);
    int32_t steps = 0;
    for (const RoutePoint& point : points) {
        if (point.kind != RoutePoint::kStep)
            continue;
        ++steps;
        EXPECT_GE(point.position.y, 640.0f);
        EXPECT_LE(point.position.y, 832.0f);
    }
    EXPECT_GE(steps, 1);
}

// Nodes on the yard's, the nave's and the crypt's floors, joined where a walker search joins them: the
// route from the yard to the altar goes over the stair's link, and there is none once that link is closed.
TEST_F(TestCryptWalkTest, TheGraphRouteFromTheYardToTheCryptGoesByTheStair)
{
    PlanningData data;
    PlanningGraph& graph = *data.graph;
    const Vec3 places[] = {{0, -160, 0},    {0, 160, 0},     {120, 400, 0},    {0, 620, 0},
                           {0, 880, -192},  {0, 1024, -192}, {-120, 1100, -192}};
    std::vector<int32_t> nodes;
    for (const Vec3& place : places)
        nodes.push_back(graph.AddNode(place));
    const int32_t yard = nodes[0], stairTop = nodes[3], stairFoot = nodes[4], altar = nodes[5];
    int32_t joined = 0;
    for (size_t a = 0; a < nodes.size(); ++a) {
        for (size_t b = a + 1; b < nodes.size(); ++b) {
            RoutePoints walk(vyk::AllocKind::PlannerEci);
            if (graph.NodeDistance(nodes[a], nodes[b]) > 400.0f ||
                !WalkerSearch(places[a], places[b], walk, false, nullptr, vyk::kCategoryStaticGeometry, nullptr))
                continue;
            PlanPath::Simplify(walk);
            walk[0].position = places[a];
            walk.Last().position = places[b];
            ASSERT_TRUE(graph.AddConnection(nodes[a], nodes[b], walk, 0, vyk::String()));
            ++joined;
        }
    }
    EXPECT_GE(joined, 6);
    EXPECT_FALSE(graph.HasLink(nodes[2], stairFoot)) << "from the nave the crypt is reached by the stair alone";

    ASSERT_EQ(graph.Search(yard, altar, false), altar);
    std::vector<int32_t> route;
    for (int32_t n = altar; n != -1; n = graph.SearchPrev(n))
        route.insert(route.begin(), n);
    const auto stair = std::find(route.begin(), route.end(), stairTop);
    ASSERT_NE(stair, route.end());
    ASSERT_NE(stair + 1, route.end());
    EXPECT_EQ(*(stair + 1), stairFoot);
    EXPECT_GT(graph.RouteLength(altar), 1184.0f);

    const int32_t down = graph.FindLink(stairTop, stairFoot);
    graph.AddLinkFlags(down, PlanningGraph::kLinkClosedByName);
    graph.AddLinkFlags(graph.FindReverseLink(down, stairTop), PlanningGraph::kLinkClosedByName);
    EXPECT_EQ(graph.Search(yard, altar, false), -1);
    EXPECT_EQ(graph.Search(altar, yard, false), -1);
}

// A zigzag from wall to wall up the nave is refined to the straight line between its ends.
TEST_F(TestCryptWalkTest, RefinementStraightensAZigzagAcrossTheNave)
{
    RoutePoints points(vyk::AllocKind::PlannerEci);
    for (const Vec3& at : {Vec3{-100, 60, 0}, Vec3{100, 160, 0}, Vec3{-100, 260, 0}, Vec3{100, 360, 0},
                           Vec3{-100, 460, 0}}) {
        RoutePoint point;
        point.position = at;
        points.Add(point);
    }
    points.Last().kind = RoutePoint::kGoal;
    RefinePoints(points, kRefineShortcutForward | kRefineShortcutBackward | kRefineSmooth, nullptr,
                 vyk::kCategoryStaticGeometry);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_NEAR((points[0].position - Vec3{-100, 60, 0}).Length(), 0.0f, 0.01f);
    EXPECT_NEAR((points[1].position - Vec3{-100, 460, 0}).Length(), 0.0f, 0.01f);
}

} // namespace
