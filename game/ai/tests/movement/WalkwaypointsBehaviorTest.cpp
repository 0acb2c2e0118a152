/*
 * Checks how a walk behaviour turns a waypoint list, or a route handed to it, into movement and an
 * end. A test builds the list over its own vector, starts the walk on a creature through the
 * fixture and then reads the route, the finished flag and the stuck flag. Much is decided during
 * the start itself, so several checks need no frame; the others step frames until the walk ends.
 */
#include "game/ai/movement/WalkwaypointsBehavior.h"

#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/tests/movement/MovementWorld.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/DebugFlagScope.h"
#include "vykSys/debug/CommonDebugFlags.h"

#include <string>
#include <vector>

namespace movetest {
namespace {

class WalkwaypointsBehaviorTest : public MovementWorld {
protected:
    WalkwaypointsBehaviorTest() { Chain({{-300, 0, 0}, {0, 0, 0}, {300, 0, 0}}); }

    WalkwaypointsBehavior* WalkThrough(Creature* creature, const WaypointList* list, PlanPath* route = nullptr)
    {
        // The record lives only until this returns, so the walk can't go on reading it after its
        // start.
        const WalkwaypointsInitData record(LastState(), list, vyk::String::FromText("walk"), route);
        return Start<WalkwaypointsBehavior>(creature, &record);
    }
    // The list borrows the vector's storage: the vector must outlive it and must not grow while it
    // is in use. An empty vector gives a list with count 0, which is not the same as a null list.
    static WaypointList List(std::vector<Vec3>& points)
    {
        WaypointList list;
        list.count = uint32_t(points.size());
        list.points = points.data();
        return list;
    }
};

// Two waypoints along the nave: the guard walks one route through both, looking at the nearest creature,
// and ends within 6 of the last.
TEST_F(WalkwaypointsBehaviorTest, TheGuardWalksOneRouteThroughTheWaypointsInOrder)
{
    Creature* guard = MakeWalker("guard", {-250, 0, 0});
    std::vector<Vec3> points{{0, 40, 0}, {250, 0, 0}};
    const WaypointList list = List(points);
    WalkwaypointsBehavior* walk = WalkThrough(guard, &list);
    ASSERT_NE(walk->CurrentRoute(), nullptr);
    // The walk and its sub-behaviour must share one route object; an equal copy would fail here.
    EXPECT_EQ(walk->CurrentRoute(), GetWalkwaypointsRoute(walk));
    EXPECT_EQ(walk->CurrentRoute(), GetGotoposRoute(walk->GetSubBehavior()));
    EXPECT_EQ(LastState()->lookMode, ActorStateData::kLookNearest);
    bool passedFirst = false;
    // The cap is 1200 frames of 1/30 s, 40 seconds, so a walk that never ends fails below instead
    // of hanging.
    for (int32_t i = 0; i < 1200 && !walk->IsFinished(); ++i) {
        Frame(guard, 1.0f / 30);
        // Kept once true, because the guard moves on. The straight line from start to last
        // waypoint passes 40 from this point, so coming within 12 proves the detour.
        passedFirst = passedFirst || (guard->Position() - points[0]).Length() < 12.0f;
    }
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_TRUE(passedFirst);
    EXPECT_LT((guard->Position() - points[1]).Length(), 6.0f);
}

// Waypoints all within 6 finish at once without a route; so does an empty list, which frees a route given
// with it; without a list a given route is walked.
TEST_F(WalkwaypointsBehaviorTest, NearOrEmptyListsFinishAtOnceAndAGivenRouteIsWalkedOnlyWithoutAList)
{
    Creature* guard = MakeWalker("guard", {0, 0, 0});
    // These lie 3 and 4 from the guard, both under 6.
    std::vector<Vec3> near{{3, 0, 0}, {0, 4, 0}};
    const WaypointList nearList = List(near);
    WalkwaypointsBehavior* walk = WalkThrough(guard, &nearList);
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_EQ(walk->CurrentRoute(), nullptr);

    std::vector<Vec3> none;
    const WaypointList empty = List(none);
    WalkwaypointsBehavior* emptyWalk = WalkThrough(guard, &empty, Route({{{0, 0, 0}}, {{100, 0, 0}, 3}}));
    EXPECT_TRUE(emptyWalk->IsFinished());
    EXPECT_EQ(emptyWalk->CurrentRoute(), nullptr);

    PlanPath* given = Route({{{0, 0, 0}}, {{100, 0, 0}, 3}});
    WalkwaypointsBehavior* routeWalk = WalkThrough(guard, nullptr, given);
    EXPECT_FALSE(routeWalk->IsFinished());
    // Pointer equality shows the given route itself is walked, not a copy.
    EXPECT_EQ(routeWalk->CurrentRoute(), given);

    std::vector<Vec3> far{{0, 200, 0}};
    const WaypointList farList = List(far);
    WalkwaypointsBehavior* listed = WalkThrough(guard, &farList, Route({{{0, 0, 0}}, {{100, 0, 0}, 3}}));
    ASSERT_NE(listed->CurrentRoute(), nullptr);
    // The given route ends at (100, 0, 0), about 224 from the waypoint, so under 6 can only be the
    // list's route.
    EXPECT_LT((listed->CurrentRoute()->GetEndPoint() - Vec3{0, 200, 0}).Length(), 6.0f)
        << "the given route is dropped for the list's";

    WalkwaypointsBehavior* nothing = WalkThrough(guard, nullptr, nullptr);
    EXPECT_TRUE(nothing->IsFinished());
}

// No route can be planned: the guard plays "idle" once and finishes.
TEST_F(WalkwaypointsBehaviorTest, AnUnplannableListPlaysIdleOnceAndFinishes)
{
    Creature* guard = MakeWalker("guard", {0, 0, 0});
    std::vector<Vec3> points{{200, 0, 0}};
    const WaypointList list = List(points);
    // Planning is off only during the start, which is when the walk gets stuck.
    SetPlanningReady(false);
    WalkwaypointsBehavior* walk = WalkThrough(guard, &list);
    SetPlanningReady(true);
    EXPECT_TRUE(walk->Stuck());
    EXPECT_EQ(Animation(guard).StateName(), "idle");
    // Being stuck is not yet the end; the idle has to play first.
    EXPECT_FALSE(walk->IsFinished());
    // With the helpers drawn, the stuck creature says so where it stands.
    const auto saying = [&] {
        // Drops earlier calls, so each use sees only its own draw.
        device.ClearCalls();
        vyk::DrawMsg draw(&device);
        walk->HandleDraw(draw);
        std::vector<std::string> texts;
        for (const vyk::RenderCall& call : device.Calls())
            if (call.op == vyk::RenderOp::PrintAtWorld)
                texts.emplace_back(call.text.CText());
        return texts;
    };
    {
        vyktest::DebugFlagScope flags;
        // Still stuck, but silent until the flag is set.
        EXPECT_TRUE(saying().empty());
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
        EXPECT_EQ(saying(), std::vector<std::string>{"I cant reach my next waypoint"});
    }
    RunUntilFinished(guard, walk, 60);
    EXPECT_TRUE(walk->IsFinished());
}

} // namespace
} // namespace movetest
