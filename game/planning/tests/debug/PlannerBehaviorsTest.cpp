/*
 * Runs the planner's debugging behaviours on creatures over an open floor and reads the outcome
 * from the creature, the graph or the planned paths. A test attaches and starts a behaviour with
 * Running, then drives it with Frame, which sends one process message for a chosen time step. Hold
 * fakes the two turn channels that steer the moving behaviours. The helper behaviours do their
 * graph work on the first frame, so the tests look at the state both before and after it.
 */
#include "game/planning/debug/PlannerBehaviors.h"

#include "game/planning/data/PlanningGraphBuilder.h"
#include "game/planning/tests/path/PlanWorld.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/FakeInput.h"
#include "vykInput/common/CommonInput.h"
#include "vykScene/behavior/BehaviorManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plannerbehaviors {
namespace {

using namespace plantest;

class PlannerBehaviorsTest : public PlanWorld {
protected:
    PlannerBehaviorsTest()
    {
        walkertest::OpenFloor(world);
        // Each channel is bound to the key of the same number in the fake source, so Hold can use
        // channel numbers directly.
        for (const int32_t channel : {22, 23})
            input->SetDigital(channel, &keys, channel);
    }

    // A creature of the region at position running the behaviour, started with the records.
    template <class T>
    T& Running(const Vec3& position, const void* initData = nullptr, const void* classData = nullptr)
    {
        // The order matters: the behaviour is tied to its creature before Init and Start run, as
        // both may need the placement. Init receives only the placement's own record, while Start
        // also receives the class's record; either may be null.
        Creature* creature = Born(position);
        auto* behavior = new (vyk::AllocKind::Behaviors) T;
        creature->SetTopBehavior(behavior);
        behavior->SetCreature(creature);
        behavior->Init(initData);
        behavior->Start(initData, classData);
        return *behavior;
    }
    static Creature* Of(const vyk::Behavior& behavior) { return static_cast<Creature*>(behavior.GetCreature()); }
    void Frame(vyk::CreatureBehavior& behavior, float dt)
    {
        vyk::ProcessMsg frame(dt, 1.0f);
        behavior.HandleMsg(frame);
    }
    void Hold(std::initializer_list<int32_t> channels)
    {
        // Clearing first makes the held set exactly the given one, so an empty list releases both
        // channels. The update afterwards lets the input service take over the new key states.
        keys.digital.clear();
        for (const int32_t channel : channels)
            keys.digital[channel] = vyk::DigitalDown;
        input->Update();
    }

    vyktest::ScopedService<CommonInput> input;
    FakeChannelSource keys;
};

TEST_F(PlannerBehaviorsTest, TheTurnChannelsTurnAtThreeRadiansASecondTwentyThreeWinning)
{
    struct Case {
        std::initializer_list<int32_t> held;
        float rate;
    };
    const Case cases[] = {{{}, 0.0f}, {{23}, 3.0f}, {{22}, -3.0f}, {{22, 23}, 3.0f}};
    for (const Case& c : cases) {
        Hold(c.held);
        EXPECT_EQ(PlannerTurnRate(), c.rate) << c.held.size();
        TestFleeBehavior& flee = Running<TestFleeBehavior>({0, 0, 0});
        Frame(flee, 0.5f);
        // The turn is rate times time step. With 23 held this gives 3 * 0.5 = 1.5 radians, and the
        // planner's shorter frame below gives 3 * 0.25 = 0.75.
        EXPECT_FLOAT_EQ(Of(flee)->Rotation().z, c.rate * 0.5f);
        TestPlannerBehavior& planner = Running<TestPlannerBehavior>({0, 0, 0});
        Frame(planner, 0.25f);
        EXPECT_FLOAT_EQ(Of(planner)->Rotation().z, c.rate * 0.25f);
    }
}

// Sizes not above 0 come from the class's record, then from the defaults; the box is sampled on the
// helper's first frame only.
TEST_F(PlannerBehaviorsTest, APlanHelperAnswersItsBoxAndExpandsItOnItsFirstFrame)
{
    struct Case {
        PlanHelperInitData init;
        const PlanHelperInitData* classData;
        Vec3 halfExtent;
        float spacing;
    };
    const PlanHelperInitData classRecord{500, 0, 80, 0};
    // Half extents are half the chosen sizes. In the second row the x size 0 falls back to the
    // class's 500 and gives 250, y keeps its own 400 and gives 200, and z turns from -1 to the
    // class's 80 and gives 40. Its spacing is 0 in both records, so the default 180 applies. The
    // last row shows the default sizes, 600 by 600 by 60.
    const Case cases[] = {
        {{200, 400, 60, 120}, nullptr, {100, 200, 30}, 120},
        {{0, 400, -1, 0}, &classRecord, {250, 200, 40}, 180},
        {{0, 0, 0, 0}, nullptr, {300, 300, 30}, 180},
    };
    for (const Case& c : cases) {
        PlanHelperBehavior& helper = Running<PlanHelperBehavior>({0, 0, 0}, &c.init, c.classData);
        EXPECT_EQ(helper.HalfExtent(), c.halfExtent);
        EXPECT_EQ(helper.Spacing(), c.spacing);
        EXPECT_TRUE(Of(helper)->HasFlags(PlanHelperBehavior::kPlanHelperFlag));
        // The same answer must come through the creature, for askers that do not know which
        // behaviour it runs.
        PlanHelperGetBBoxMsg ask;
        EXPECT_TRUE(Of(helper)->HandleMsg(ask));
        EXPECT_EQ(ask.halfExtent, c.halfExtent);
        EXPECT_EQ(ask.spacing, c.spacing);
    }

    const PlanHelperInitData init{200, 200, 60, 60};
    // The helpers above were started but never given a frame, so the nodes counted below come from
    // this one.
    PlanHelperBehavior& helper = Running<PlanHelperBehavior>({1000, 1000, 0}, &init);
    EXPECT_TRUE(helper.Pending());
    Frame(helper, 0.016f);
    EXPECT_FALSE(helper.Pending());
    const int32_t nodes = graph->CountNodes();
    EXPECT_GE(nodes, 4);
    // A link at the nearest node shows that the expansion joins its samples and does not merely
    // place them.
    EXPECT_GT(graph->CountLinks(graph->NearestNode({1000, 1000, 0})), 0);
    Frame(helper, 0.016f);
    // A second frame must add nothing, since the pending mark is already gone.
    EXPECT_EQ(graph->CountNodes(), nodes);
}

TEST_F(PlannerBehaviorsTest, APlanHelperLineWithNoWaypointsHasItsPlacementAloneAndPlansNoPath)
{
    // Started without a record, the line still has one point, the creature's own position. One
    // point makes no pair, so no path is planned, yet its node is laid.
    PlanHelperLineBehavior& line = Running<PlanHelperLineBehavior>({50, 50, 0});
    ASSERT_EQ(line.Points().Count(), 1);
    EXPECT_EQ(line.Points()[0], (Vec3{50, 50, 0}));
    PlanHelperGetNodeSeriesMsg series;
    EXPECT_TRUE(Of(line)->HandleMsg(series));
    EXPECT_EQ(series.count, 1);
    vyk::GetWaypointsMsg waypoints;
    EXPECT_TRUE(Of(line)->HandleMsg(waypoints));
    EXPECT_EQ(waypoints.count, 1);
    vyk::RequireValidPathsBetweenWaypointsMsg planned;
    EXPECT_TRUE(Of(line)->HandleMsg(planned));
    Frame(line, 0.016f);
    EXPECT_TRUE(line.Paths().IsEmpty());
    EXPECT_EQ(graph->CountNodes(), 1);
    EXPECT_TRUE(Of(line)->HasFlags(PlanHelperBehavior::kPlanHelperFlag));
}

// Its points are laid as a joined series on its first frame and a path planned between each two; a leg
// from a point with no ground keeps its place as null.
TEST_F(PlannerBehaviorsTest, APlanHelperLineLaysItsSeriesAndKeepsEveryLegsPath)
{
    // The test owns this list and frees it only after its last use of the line.
    WaypointList* list = WaypointList::Make(4);
    list->points[0] = {250, 0, 0};
    list->points[1] = {250, 250, 0};
    // This point hangs 900 above the floor, so it has no ground beneath it.
    list->points[2] = {250, 250, 900};
    list->points[3] = {250, 500, 0};
    PlanHelperLineBehavior& line = Running<PlanHelperLineBehavior>({0, 0, 0}, list);
    // The placement comes first, followed by the four waypoints.
    ASSERT_EQ(line.Points().Count(), 5);
    Frame(line, 0.016f);
    EXPECT_FALSE(line.Pending());
    // Five points give four nodes, because the raised one is left out.
    EXPECT_EQ(graph->CountNodes(), 4);
    ASSERT_EQ(line.Paths().Count(), 4);
    ASSERT_NE(line.Paths()[0], nullptr);
    EXPECT_EQ(line.Paths()[0]->GetStatus(), PlanPath::kComplete);
    ASSERT_NE(line.Paths()[1], nullptr);
    EXPECT_LT((line.Paths()[1]->GetEndPoint() - Vec3{250, 250, 0}).Length(), 6.0f);
    // Leg 3 starts at the raised point, so it has no path. The null keeps index i of the paths
    // equal to the leg from point i to point i + 1.
    EXPECT_EQ(line.Paths()[3], nullptr);
    line.ClearPaths();
    EXPECT_TRUE(line.Paths().IsEmpty());
    // The paths can be planned again without another frame, and the leg without a path is counted
    // again.
    line.BuildPaths();
    EXPECT_EQ(line.Paths().Count(), 4);
    vyk::Free(list);
}

TEST_F(PlannerBehaviorsTest, ThePolywalkerTestWalksTheFloorTurnsWithTheChannelsAndTiltsOntoSlopes)
{
    Hold({23});
    TestPolywalkerBehavior& walker = Running<TestPolywalkerBehavior>({0, 0, 0});
    ASSERT_TRUE(walker.Walker().IsWalking());
    for (int i = 0; i < 10; ++i)
        Frame(walker, 0.05f);
    const Creature* creature = Of(walker);
    // Ten frames of 0.05 make half a second, and at 3 radians a second that is 1.5. The walker
    // moves while it turns, so the distance below is measured along a curve and only bounded from
    // below.
    EXPECT_NEAR(creature->Rotation().z, 1.5f, 0.01f);
    EXPECT_GT(creature->Position().Length(), 60.0f);
    EXPECT_EQ(creature->Position().z, 0.0f);

    // Standing on nothing, it stands still.
    TestPolywalkerBehavior& floating = Running<TestPolywalkerBehavior>({0, 0, 500});
    EXPECT_FALSE(floating.Walker().IsWalking());
    Frame(floating, 0.05f);
    EXPECT_EQ(Of(floating)->Position(), (Vec3{0, 0, 500}));

    // On a 30 degree slope rising along +x it leans back by the slope.
    world.Add(walkertest::Ramp(2000, 2200, -100, 100, 0, 30));
    // The ramp starts at x = 2000, so at x = 2100 its height is 100 * tan(30°), about 57.7. No
    // frame is run here: the tilt has to be there from the start.
    TestPolywalkerBehavior& leaning = Running<TestPolywalkerBehavior>({2100, 0, 57.7f});
    ASSERT_TRUE(leaning.Walker().IsWalking());
    vyk::Matrix rotation;
    rotation.SetEuler(Of(leaning)->Rotation());
    Vec3 up;
    rotation.RotateVector({0, 0, 1}, &up);
    // Two unit vectors have a dot product of 1 only when they point the same way, so this compares
    // the creature's own up direction with the normal of the face it stands on.
    EXPECT_NEAR(up.Dot(leaning.Walker().GetFaceNormal()), 1.0f, 0.001f);
}

TEST(PlannerBehaviorsRegistrationTest, TheFiveBehavioursAreRegisteredByName)
{
    SymbolScope symbols;
    // The manager has to exist before registration, since the names are entered into it and looked
    // up there.
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    RegisterPlannerBehaviors();
    for (const char* name : {"planhelper", "planhelperline", "testpolywalker", "testflee", "testplanner"})
        EXPECT_NE(behaviors->FindName(name), nullptr) << name;
}

} // namespace
} // namespace plannerbehaviors
