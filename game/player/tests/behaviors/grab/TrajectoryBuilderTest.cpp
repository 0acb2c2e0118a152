#include "game/player/behaviors/grab/TrajectoryBuilder.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/Trajectory.h"
#include "game/planning/tests/path/PlanWorld.h"
#include "tests/support/LogCapture.h"
#include "vykScene/region/RegionContents.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using malrek::TrajectoryBuilder;
using malrek::TrajectoryResult;
using vyk::Vec3;
using TrajectoryPtr = std::unique_ptr<Trajectory>;

// The creature's region covers the ground up to x 900.
class HalfRegion final : public vyk::RegionContents {
public:
    HalfRegion() { SetInstance(this); }
    ~HalfRegion() { SetInstance(nullptr); }

    vyk::Set<vyk::String> AllActorNames(const RegionDBase&) override { return {}; }
    void PreloadScriptResources(RegionDBase&) override {}
    void RecreateNamedActors(RegionDBase&, const vyk::Set<vyk::String>&) override {}
    vyk::Array<Creature*> CollectCreatures(const RegionDBase&) override { return {}; }
    bool TouchesSphere(const RegionDBase&, const Vec3& centre, float radius) override
    {
        return centre.x - radius < 900.0f;
    }
};

// What the route back answers: a complete route, one that ends short of the goal, or none.
enum class Route { kComplete, kPartial, kNone };

struct PlannerCalls {
    Route route = Route::kComplete;
    int calls = 0;
    Vec3 from;
    Vec3 to;
};
PlannerCalls s_planner;

// The planner's answers are real paths of the wanted status, planned on the upper floor beside the goal.
constexpr Vec3 kBeside{50, 0, 0};

PlanPath* FakePlanner(Creature* creature, const Vec3& from, const Vec3& to)
{
    ++s_planner.calls;
    s_planner.from = from;
    s_planner.to = to;
    switch (s_planner.route) {
    case Route::kComplete:
        return PlanPath::CreateToPoint(creature, to + kBeside, to, 0, nullptr, nullptr);
    case Route::kPartial:
        // A goal far above the graph: the search stops at the node best toward it.
        return PlanPath::CreateToPoint(creature, to + kBeside, to + Vec3{0, 0, 500}, PlanPath::kNoDirectWalk,
                                       nullptr, nullptr);
    case Route::kNone:
        break;
    }
    return nullptr;
}

vyk::Matrix Placed(const Vec3& at)
{
    vyk::Matrix matrix;
    matrix.SetTranslation(at);
    return matrix;
}

// Ground at height 0 up to x 400, then a pit whose floor lies the test's depth lower; the return point is
// on the upper floor, and the planning graph runs along it.
class TrajectoryBuilderTest : public plantest::PlanWorld {
protected:
    TrajectoryBuilderTest()
    {
        previous = TrajectoryBuilder::SetReturnPlanner(FakePlanner);
        s_planner = {};
        Chain({{-300, 0, 0}, {0, 300, 0}, {300, 0, 0}});
        creature = Born(kReturn);
        const DebugFlagGroup group = DebugFlagGroup::Make("Game", flags, GameDebugFlag::Count);
        DebugFlags::Register(kDebugGame, &group);
        DebugFlags::Set(kDebugGame, GameDebugFlag::DebugTrajectories);
    }
    ~TrajectoryBuilderTest() override
    {
        TrajectoryBuilder::SetReturnPlanner(previous);
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugGame, &empty);
        Args::SetStore(previousStore);
    }

    void Ground(float pitDepth)
    {
        world.Add(staticground::Floor(-1000, -1000, 400, 1000, 0, 100));
        world.Add(staticground::Floor(400, -1000, 1000, 1000, -pitDepth, 100));
    }

    // A made flight that ends at the point with the radius.
    static Trajectory* EndingAt(const Vec3& end, float radius = 20.0f)
    {
        auto* trajectory = new Trajectory;
        trajectory->endPoint = end;
        trajectory->radius = radius;
        return trajectory;
    }

    static constexpr Vec3 kReturn{-350, 0, 0};
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = Args::SetStore(&store);
    DebugFlag flags[GameDebugFlag::Count] = {};
    TrajectoryBuilder builder;
    TrajectoryBuilder::ReturnPlanner previous = nullptr;
    HalfRegion regions;
    Creature* creature = nullptr;
};

// The landing pose's root lies 10 units from the creature's origin, turned with the start: the ground is
// sought below where the origin lands, and the end point becomes the contact there.
TEST_F(TrajectoryBuilderTest, TheLandingIsTheGroundBelowTheOriginAndARouteLeadsBack)
{
    Ground(100);
    vyk::Matrix start;
    start.RotateZ(1.5707963f);
    start.SetTranslation({0, 0, 60});
    const vyk::Matrix pose = Placed({10, 0, 0});
    const TrajectoryResult result =
        builder.VerifyTrajectoryReturn(EndingAt({200, 10, 30}), creature, start, pose, kReturn);
    TrajectoryPtr owned(result.trajectory);
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(result.fatal);
    EXPECT_NEAR(owned->endPoint.x, 200.0f, 0.01f);
    EXPECT_NEAR(owned->endPoint.y, 0.0f, 0.01f);
    EXPECT_NEAR(owned->endPoint.z, 0.0f, 0.01f);
    EXPECT_EQ(s_planner.calls, 1);
    EXPECT_NEAR((s_planner.from - owned->endPoint).Length(), 0.0f, 0.01f);
    EXPECT_NEAR((s_planner.to - kReturn).Length(), 0.0f, 0.01f);
}

// A horizontal launch speed under 1 drops the creature straight down; 1 throws it.
TEST_F(TrajectoryBuilderTest, ASlowLaunchDropsAndAFastOneThrows)
{
    Ground(100);
    const vyk::Matrix start = Placed({-200, 0, 60});
    const vyk::Matrix pose = Placed({0, 0, 10});
    for (const float speed : {0.99f, 1.0f}) {
        SCOPED_TRACE(speed);
        const TrajectoryResult result = builder.BuildTrajectory(creature, start, pose, {speed, 0, 0}, kReturn);
        TrajectoryPtr owned(result.trajectory);
        ASSERT_NE(owned, nullptr);
        EXPECT_FLOAT_EQ(owned->radius, 11.0f);
        ASSERT_FALSE(owned->segments.IsEmpty());
        EXPECT_EQ(owned->segments[0].evaluator->velocity.x, speed < 1.0f ? 0.0f : speed);
        EXPECT_NEAR(owned->endPoint.z, 0.0f, 0.01f);
    }
}

// A wall between the return point and the start: refused before any flight is tested.
TEST_F(TrajectoryBuilderTest, AStartOutOfSightOfTheReturnPointIsRefused)
{
    Ground(100);
    world.Add(staticground::Box({-300, -200, 0}, {-280, 200, 200}));
    LogCapture log;
    const TrajectoryResult result =
        builder.BuildTrajectory(creature, Placed({-200, 0, 60}), vyk::Matrix(), {100, 0, 0}, kReturn);
    EXPECT_EQ(result.trajectory, nullptr);
    EXPECT_FALSE(result.fatal);
    EXPECT_TRUE(log.Has({"BuildTrajectory(", "trajectory start is disconnected from return pos"})) << log.All();
    EXPECT_EQ(s_planner.calls, 0);
}

// The straight fallback tests nothing, not even ground: its line runs to the lifted target, its end point is
// the target itself.
TEST_F(TrajectoryBuilderTest, TheStraightFallbackAlwaysSucceedsAndEndsOnTheUnliftedTarget)
{
    const Vec3 target{100, 0, -5000};
    const TrajectoryResult result =
        builder.BuildLinearTrajectory(nullptr, Placed({0, 0, 60}), Placed({3, 4, 0}), target);
    TrajectoryPtr owned(result.trajectory);
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(result.fatal);
    EXPECT_EQ(owned->endPoint, target);
    ASSERT_EQ(owned->segments.Count(), 1);
    Vec3 at;
    owned->segments[0].evaluator->Evaluate(owned->duration, at);
    EXPECT_NEAR(at.z, target.z + 6.0f, 0.01f);
    EXPECT_EQ(s_planner.calls, 0);
}

// Landings and the routes back: each refusal deletes the trajectory (the sanitizers see a leak otherwise)
// and prints why while the trajectory flag is on.
struct LandingCase {
    const char* name;
    float pitDepth;
    Vec3 end;
    Route route;
    bool built;
    bool fatal;
    int plans;
    const char* message;
    // Over the upper floor; the collision geometry keeps whole units, the return point does not.
    float returnHeight = 0.0f;
};

class LandingTest : public TrajectoryBuilderTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, RefusedLandingsSayWhyAndLeaveNothing)
{
    const LandingCase& each = GetParam();
    Ground(each.pitDepth);
    s_planner.route = each.route;
    LogCapture log;
    const TrajectoryResult result =
        builder.VerifyTrajectoryReturn(EndingAt(each.end), creature, vyk::Matrix(), vyk::Matrix(),
                                       kReturn + Vec3{0, 0, each.returnHeight});
    TrajectoryPtr owned(result.trajectory);
    EXPECT_EQ(owned != nullptr, each.built);
    EXPECT_EQ(result.fatal, each.fatal);
    EXPECT_EQ(s_planner.calls, each.plans);
    if (each.message)
        EXPECT_TRUE(log.Has({"VerifyTrajectoryReturn(", each.message})) << log.All();
    else
        EXPECT_EQ(log.Count("VerifyTrajectoryReturn"), 0) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Landings, LandingTest,
    ::testing::Values(
        LandingCase{"ExactlyTheFatalHeightStillNeedsARoute", 144.0f, {700, 0, -120}, Route::kComplete, true, false,
                    1, nullptr},
        LandingCase{"ExactlyTheFatalHeightWithoutARoute", 144.0f, {700, 0, -120}, Route::kNone, false, false, 1,
                    "Can't create return path"},
        LandingCase{"DeeperIsFatalAndPlansNoRoute", 144.0f, {700, 0, -120}, Route::kNone, true, true, 0, nullptr,
                    0.01f},
        LandingCase{"APartialRouteIsRefused", 0.0f, {200, 0, 30}, Route::kPartial, false, false, 1,
                    "Can't create return path"},
        LandingCase{"NoGroundWithinTwiceTheRadius", 100.0f, {700, 0, -40}, Route::kComplete, false, false, 0,
                    "Didn't find root node destination"},
        LandingCase{"OutsideTheRegion", 100.0f, {950, 0, -80}, Route::kComplete, false, false, 0,
                    "Destination pos in different region"}),
    [](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

} // namespace
