#include "game/ai/movement/GotoposBehavior.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/movement/UsedoorBehavior.h"
#include "game/ai/tests/movement/MovementWorld.h"
#include "game/planning/walker/Polywalker.h"

#include <cfloat>
#include <cmath>

namespace movetest {
namespace {

using walkertest::WrittenPoint;

constexpr float kFrame = 1.0f / 30;

class GotoposBehaviorTest : public MovementWorld {
protected:
    RealGotoposBehavior* Goto(Creature* creature, const Vec3& goal, uint32_t mode = 0, float heading = 0.0f,
                              GotoposRange range = kDefaultGotoposRange)
    {
        const GotoposInitData record(LastState(), goal, vyk::String::FromText("walk"), mode, heading, range, 0);
        return Start<RealGotoposBehavior>(creature, &record);
    }
    RealGotoposBehavior* GotoRoute(Creature* creature, PlanPath* route)
    {
        const GotoposInitData record(LastState(), vyk::String::FromText("walk"), route, kDefaultGotoposRange, 0);
        return Start<RealGotoposBehavior>(creature, &record);
    }
    static std::string SubName(vyk::Behavior* behavior)
    {
        vyk::Behavior* sub = behavior->GetSubBehavior();
        return sub && !sub->IsFinished() ? sub->Name().CText() : "";
    }
    // A route from the origin through the door "gate" between 40 and 80 to (150, 0, 0).
    PlanPath* DoorRoute()
    {
        PlanPath* route = Route(
            {{{0, 0, 0}}, {{40, 0, 0}, RoutePoint::kNamed}, {{80, 0, 0}}, {{150, 0, 0}, RoutePoint::kGoal}});
        RoutePoints points = route->PointArray();
        points[1].name = vyk::Symbol::FromText("gate");
        route->SetPoints(points);
        return route;
    }
    static void Instruct(Creature* creature, float factor, int32_t instruction = 0)
    {
        CrowdControlInstructionsMsg msg;
        msg.instruction = instruction;
        msg.speedFactor = factor;
        creature->HandleMsg(msg);
    }
};

// Within max(tolerance, 6) of the goal in mode 0 the walk is over before it starts, with no route planned;
// a mode that is neither 0 nor 1 ends at once too.
TEST_F(GotoposBehaviorTest, AGoalWithinTheArrivalRadiusFinishesWithoutPlanning)
{
    struct Case {
        float distance;
        float tolerance;
        uint32_t mode;
        bool finished;
    };
    const Case cases[] = {
        {5.0f, 0.0f, 0, true}, {7.0f, 0.0f, 0, false}, {9.0f, 10.0f, 0, true},
        {11.0f, 10.0f, 0, false}, {200.0f, 0.0f, 2, true},
    };
    for (const Case& each : cases) {
        Creature* guard = MakeWalker("guard", {0, 0, 0});
        RealGotoposBehavior* walk = Goto(guard, {each.distance, 0, 0}, each.mode, 0.0f, {each.tolerance, 60.0f});
        EXPECT_EQ(walk->IsFinished(), each.finished) << each.distance << " tolerance " << each.tolerance;
        if (each.finished) {
            EXPECT_EQ(walk->CurrentRoute(), nullptr);
            EXPECT_EQ(walk->Failed(), 0u);
        }
    }
}

// Mode 1 at the goal: a heading within 0.05 finishes; otherwise the guard plays "idle" and turns, then
// finishes facing the heading.
TEST_F(GotoposBehaviorTest, ArrivingInModeOneTurnsToTheHeadingUnlessAlreadyFacingIt)
{
    Creature* facing = MakeWalker("facing", {0, 0, 0}, 1.0f);
    EXPECT_TRUE(Goto(facing, {3, 0, 0}, 1, 1.03f)->IsFinished());

    Creature* guard = MakeWalker("guard", {0, 0, 0}, 0.0f);
    RealGotoposBehavior* walk = Goto(guard, {3, 0, 0}, 1, 1.0f);
    EXPECT_FALSE(walk->IsFinished());
    EXPECT_EQ(SubName(walk), "actorface");
    EXPECT_EQ(Animation(guard).StateName(), "idle");
    RunUntilFinished(guard, walk, 120);
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_NEAR(guard->Rotation().z, 1.0f, 0.05f);
}

// A walk over the graph: the guard loses its polywalker and takes the alternate masks while it walks, walks
// the route in "walk" and stops within the arrival radius of the goal; the end gives both back.
TEST_F(GotoposBehaviorTest, AWalkOverTheGraphEndsAtTheGoalAndPutsTheWalkerAndMasksBack)
{
    Chain({{-300, 0, 0}, {0, 300, 0}, {300, 0, 0}});
    Creature* guard = MakeWalker("guard", {-300, 20, 0}, 0.0f);
    ActorStateData* state = LastState();
    state->walker = std::make_unique<Polywalker>();
    RealGotoposBehavior* walk = Goto(guard, {300, 20, 0});
    ASSERT_FALSE(walk->IsFinished());
    ASSERT_NE(walk->CurrentRoute(), nullptr);
    EXPECT_EQ(walk->CurrentRoute()->CursorIndex(), 1) << "the first point is where the guard stands";
    EXPECT_EQ(state->walker, nullptr);
    EXPECT_TRUE(walk->MasksSwitched());
    EXPECT_EQ(SubName(walk), "gotopos_lowlevel");
    EXPECT_EQ(Animation(guard).StateName(), "walk");
    RunUntilFinished(guard, walk, 1200);
    ASSERT_TRUE(walk->IsFinished());
    EXPECT_EQ(GetGotoposFailure(walk), 0u);
    EXPECT_LT((guard->Position() - Vec3{300, 20, 0}).Length(), 6.0f);
    // The guard's top behaviour goes as a level reset would take it.
    vyk::CreateBehavior(guard, vyk::CreateBehaviorOf<vyk::CreatureBehavior>, nullptr, nullptr);
    EXPECT_NE(state->walker, nullptr);
}

// A goal off the floor leaves only a partial route that ends far from it: no route, failure 1.
TEST_F(GotoposBehaviorTest, AGoalNoRouteReachesFailsAtOnce)
{
    Chain({{-300, 0, 0}, {0, 0, 0}, {300, 0, 0}});
    Creature* guard = MakeWalker("guard", {-300, 10, 0});
    RealGotoposBehavior* walk = Goto(guard, {300, 0, 800});
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_EQ(GetGotoposFailure(walk), 1u);
    EXPECT_EQ(GetGotoposFailure(nullptr), 2u);
    EXPECT_EQ(GetGotoposRoute(nullptr), nullptr);
}

// A given route is walked only when it starts within 6 of the guard; otherwise a route is planned.
TEST_F(GotoposBehaviorTest, AGivenRouteIsWalkedOnlyWhenItStartsAtTheGuard)
{
    Chain({{-300, 0, 0}, {300, 0, 0}});
    Creature* near = MakeWalker("near", {0, 0, 0});
    PlanPath* given = Route({{{3, 0, 0}}, {{100, 0, 0}, RoutePoint::kGoal}});
    RealGotoposBehavior* walk = GotoRoute(near, given);
    EXPECT_EQ(walk->CurrentRoute(), given);
    EXPECT_LT((walk->Goal() - Vec3{100, 0, 0}).Length(), 1e-4f);

    Creature* far = MakeWalker("far", {0, 50, 0});
    RealGotoposBehavior* planned = GotoRoute(far, Route({{{0, 0, 0}}, {{100, 0, 0}, RoutePoint::kGoal}}));
    ASSERT_NE(planned->CurrentRoute(), nullptr);
    EXPECT_LT((planned->CurrentRoute()->GetStartPoint() - Vec3{0, 50, 0}).Length(), 1.0f);
}

// Crowd control's factor 0 holds the guard in "idle", wanting to go at 50 towards the goal; after 10 s it
// walks on though the factor stays 0, and a non-zero factor ends the hold at once.
TEST_F(GotoposBehaviorTest, AHoldReplacesTheWalkerUntilTheFactorReturnsOrTenSecondsPass)
{
    Chain({{-300, 0, 0}, {300, 0, 0}});
    Creature* guard = MakeWalker("guard", {-200, 0, 0});
    RealGotoposBehavior* walk = Goto(guard, {200, 0, 0});
    Frame(guard, kFrame);
    Instruct(guard, 0.0f);
    Frame(guard, kFrame);
    EXPECT_EQ(SubName(walk), "idle");
    // The fake's idle would move the guard: it stands still for the hold.
    Animation(guard).speed = 0.0f;
    GetDesiredVelMsg wanted;
    EXPECT_TRUE(guard->HandleMsg(wanted));
    const Vec3 expected = (walk->Goal() - guard->Position()) * (50.0f / (walk->Goal() - guard->Position()).Length());
    EXPECT_LT((wanted.velocity - expected).Length(), 1e-3f);
    const Vec3 held = guard->Position();
    for (int32_t i = 0; i < 9; ++i)
        Frame(guard, 1.0f);
    EXPECT_EQ(SubName(walk), "idle");
    EXPECT_LT((guard->Position() - held).Length(), 1e-3f);
    Frame(guard, 1.1f);
    EXPECT_EQ(SubName(walk), "gotopos_lowlevel");
    Animation(guard).speed = 60.0f;
    Frame(guard, kFrame);
    EXPECT_EQ(SubName(walk), "gotopos_lowlevel") << "the timed-out hold does not come back by itself";

    Instruct(guard, 0.0f);
    Frame(guard, kFrame);
    EXPECT_EQ(SubName(walk), "idle");
    Instruct(guard, 1.0f);
    Frame(guard, kFrame);
    EXPECT_EQ(SubName(walk), "gotopos_lowlevel");
    // Walking, the wanted velocity heads along the route at the walker's speed.
    Frame(guard, kFrame);
    GetDesiredVelMsg walking;
    guard->HandleMsg(walking);
    EXPECT_GT(walking.velocity.x, 30.0f);
    EXPECT_LT((walking.distance - (walk->CurrentRoute()->GetEndPoint() - guard->Position()).Length()), 1e-3f);
}

// Moved more than 36 while suspended, the guard re-plans on resume; moved 30 it keeps its route.
TEST_F(GotoposBehaviorTest, AResumeReplansOnlyAfterAMoveOfMoreThan36)
{
    Chain({{-300, 0, 0}, {300, 0, 0}});
    for (const float moved : {30.0f, 40.0f}) {
        Creature* guard = MakeWalker("guard", {-200, 0, 0});
        RealGotoposBehavior* walk = Goto(guard, {200, 0, 0});
        SuspendMsg suspend;
        walk->HandleSuspend(suspend);
        EXPECT_NE(LastState()->walker, nullptr);
        guard->SetPosition(guard->Position() + Vec3{0, moved, 0});
        const PlanPath* before = walk->CurrentRoute();
        const Vec3 firstBefore = before->GetStartPoint();
        ResumeMsg resume;
        walk->HandleResume(resume);
        EXPECT_EQ(LastState()->walker, nullptr);
        const bool replanned = (walk->CurrentRoute()->GetStartPoint() - firstBefore).Length() > 1.0f;
        EXPECT_EQ(replanned, moved > 36.0f) << moved;
    }
}

// A door leg: the walker stops at the named point, "usedoor" takes the guard to the point beyond, and the
// walk goes on to the goal.
TEST_F(GotoposBehaviorTest, ADoorLegIsHandedToTheDoorBehaviourAndTheWalkGoesOn)
{
    StubDoor* door = MakeDoor("gate", {60, 0, 0}, 3.14159265f);
    door->doorState = 2;
    Creature* guard = MakeWalker("guard", {0, 0, 0});
    RealGotoposBehavior* walk = GotoRoute(guard, DoorRoute());
    bool usedDoor = false;
    for (int32_t i = 0; i < 600 && !walk->IsFinished(); ++i) {
        Frame(guard, kFrame);
        usedDoor = usedDoor || SubName(walk) == "usedoor";
    }
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_TRUE(usedDoor);
    EXPECT_GT(door->asked, 0);
    EXPECT_LT((guard->Position() - Vec3{150, 0, 0}).Length(), 6.0f);
}

// A closed door on the leg is used by the guard, which waits for it there.
TEST_F(GotoposBehaviorTest, AClosedDoorOnTheLegIsUsedAndHoldsTheGuard)
{
    StubDoor* door = MakeDoor("gate", {60, 0, 0});
    Creature* guard = MakeWalker("guard", {0, 0, 0});
    RealGotoposBehavior* walk = GotoRoute(guard, DoorRoute());
    for (int32_t i = 0; i < 300 && door->interactors.empty(); ++i)
        Frame(guard, kFrame);
    ASSERT_EQ(door->interactors.size(), 1u);
    EXPECT_EQ(door->interactors[0], guard);
    EXPECT_EQ(SubName(walk), "usedoor");
}

class GotoposLowlevelTest : public GotoposBehaviorTest {
protected:
    GotoposLowlevelBehavior* WalkRoute(Creature* guard, PlanPath* route)
    {
        route->Advance();
        GameRand::Script({50});
        const GotoposLowlevelInitData record(LastState(), route, vyk::String::FromText("walk"));
        return Start<GotoposLowlevelBehavior>(guard, &record);
    }
};

// A first carrot more than 45 degrees off turns the guard in place ("turn") before it walks.
TEST_F(GotoposLowlevelTest, AFirstCarrotFarToTheSideTurnsTheGuardInPlace)
{
    Creature* guard = MakeWalker("guard", {0, 0, 0}, 0.0f);
    std::unique_ptr<PlanPath> route(Route({{{0, 0, 0}}, {{0, 100, 0}, RoutePoint::kGoal}}));
    GotoposLowlevelBehavior* walk = WalkRoute(guard, route.get());
    EXPECT_EQ(walk->GetSubBehavior() ? std::string(walk->GetSubBehavior()->Name().CText()) : "", "actorface");
    EXPECT_EQ(Animation(guard).StateName(), "turn");
    EXPECT_FLOAT_EQ(walk->SpeedFactor(), 1.0f);
    EXPECT_NEAR(LastState()->lookAngle, GotoposLowlevelBehavior::kLookAngle, 1e-6f);

    Creature* ahead = MakeWalker("ahead", {0, 0, 0}, 0.0f);
    std::unique_ptr<PlanPath> straight(Route({{{0, 0, 0}}, {{100, 30, 0}, RoutePoint::kGoal}}));
    GotoposLowlevelBehavior* walking = WalkRoute(ahead, straight.get());
    EXPECT_EQ(walking->GetSubBehavior(), nullptr);
    EXPECT_EQ(Animation(ahead).StateName(), "walk");
}

// The turn is limited to 4 x clamp(speed / 30, 1, 3) radians a second: 8 at 60 units a second, 4 below 30.
// A step of no time (factor 0) neither moves nor turns.
TEST_F(GotoposLowlevelTest, TheTurnRateGrowsWithSpeedAndAHeldWalkerNeitherMovesNorTurns)
{
    struct Case {
        float speed;
        float factor;
        float expectedTurn;
    };
    const Case cases[] = {{60.0f, 1.0f, 8.0f * kFrame}, {20.0f, 1.0f, 4.0f * kFrame}, {60.0f, 0.0f, 0.0f}};
    for (const Case& each : cases) {
        Creature* guard = MakeWalker("guard", {0, 0, 0}, 0.0f, each.speed);
        std::unique_ptr<PlanPath> route(Route({{{0, 0, 0}}, {{300, 250, 0}, RoutePoint::kGoal}}));
        GotoposLowlevelBehavior* walk = WalkRoute(guard, route.get());
        ASSERT_EQ(walk->GetSubBehavior(), nullptr);
        Instruct(guard, each.factor);
        Frame(guard, kFrame);
        EXPECT_NEAR(guard->Rotation().z, each.expectedTurn, 1e-4f) << each.speed << " factor " << each.factor;
        if (each.factor == 0.0f)
            EXPECT_LT(guard->Position().Length(), 1e-5f);
        else
            EXPECT_GT(guard->Position().Length(), 0.0f);
    }
}

// With the guard on the route's point and nothing farther ahead, the move direction is zero, not a
// normalised zero vector; so is the velocity wanted while holding on the goal.
TEST_F(GotoposBehaviorTest, OnThePointTheMoveDirectionAndHoldingVelocityAreZero)
{
    Creature* guard = MakeWalker("guard", {0, 0, 0}, 0.0f, 0.0f);
    RealGotoposBehavior* walk =
        GotoRoute(guard, Route({{{0, 0, 0}}, {{10, 0, 0}}, {{0, 0, 0}, RoutePoint::kGoal}}));
    Vec3 direction{1, 1, 1};
    walk->GetMoveDirection(direction);
    EXPECT_EQ(direction.Length(), 0.0f);
    Instruct(guard, 0.0f);
    Frame(guard, kFrame);
    ASSERT_EQ(SubName(walk), "idle");
    GetDesiredVelMsg wanted;
    guard->HandleMsg(wanted);
    EXPECT_EQ(wanted.velocity.Length(), 0.0f);
    EXPECT_FALSE(std::isnan(wanted.velocity.x));
}

} // namespace
} // namespace movetest
