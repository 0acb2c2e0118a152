/*
 * Checks jumps to a position or a waypoint, and the waypoint teleport, by their numbers and their
 * log messages. A test fills an init record and starts the behavior, which either launches the
 * creature or logs a refusal and is finished at once. Frames then carry an accepted jump along its
 * arc, put it on the target when the flight time has passed and play the landing animation if
 * there is one. The fixture's actor state is shared by the records, and the walker in it is
 * dropped for the flight and made again at landing.
 */
#include "game/ai/jump/JumpBehaviors.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/planning/walker/Polywalker.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace aitest {
namespace {

using jump::JumpToPosBehavior;
using jump::JumpToPosInitData;

class JumpBehaviorsTest : public ActorFixture {
protected:
    JumpBehaviorsTest() { jumper = MakeCreature("jumper"); }

    // Starts a jump from a record that lives only for this call; the tests go on to read the
    // returned behavior, not the record.
    JumpToPosBehavior* Jump(const vyk::Vec3& target, int32_t kind, float value)
    {
        JumpToPosInitData record(&state);
        record.target = target;
        record.launchKind = kind;
        record.launchValue = value;
        return Start<JumpToPosBehavior>(jumper, &record);
    }
    // The list borrows the vector's storage, so the vector must outlive it and not be resized
    // while the list is in use.
    static WaypointList List(std::vector<vyk::Vec3>& points)
    {
        WaypointList list;
        list.count = uint32_t(points.size());
        list.points = points.data();
        return list;
    }
    // The launch speed of the jump.
    static float Speed(const JumpToPosBehavior& jump) { return jump.flight.velocity.Length(); }

    ActorStateData state;
    LogCapture log;
    Creature* jumper = nullptr;
};

// The four kinds of request, accepted with their angle and speed or refused with their message; the
// target at the creature's own point and straight above it included.
TEST_F(JumpBehaviorsTest, LaunchTable)
{
    // The smallest launch speed that reaches a point 100 away and 50 up under a gravity of 784:
    // sqrt(784 * (111.80 + 50)), about 356.2. The angle belonging to it is 45 degrees plus half
    // the elevation, 0.785 + 0.232 = 1.017 radians.
    const float least = std::sqrt(784.0f * (std::sqrt(100.0f * 100.0f + 50.0f * 50.0f) + 50.0f));
    const float elevation = std::atan2(50.0f, 100.0f);
    // A negative angle or flightTime marks a value that is not compared; a refused case has its
    // message checked and nothing else of its flight.
    struct Case {
        const char* what;
        vyk::Vec3 target;
        int32_t kind;
        float value;
        bool accepted;
        float angle;
        float speed;
        float flightTime;
        const char* message;
    };
    // The value is a takeoff angle for kind 0, an angle above the target's elevation for kind 1, a
    // flight time for kind 2 and a speed for kind 3. Level at 45 degrees the speed is sqrt(784 *
    // 100) = 280 and the time 100 / (280 * cos 45) = 0.505. With a time of 0.5 the velocity is 200
    // across and 784 * 0.5 / 2 = 196 up, about 280.03 in all. Relative 50 toward an elevation of
    // 45 makes 95 and is refused; an absolute angle must exceed the elevation, so 45 against 45
    // fails too.
    const Case cases[] = {
        {"level at 45", {100, 0, 0}, 0, 45.0f, true, 0.7853982f, 280.0f, 0.5050763f, nullptr},
        {"at the elevation", {100, 0, 100}, 0, 45.0f, false, 0, 0, 0, "is lower than target angle 45.0"},
        {"negative angle", {100, 0, 0}, 0, -10.0f, false, 0, 0, 0, "desired takeoff angle -10.0 is negative"},
        {"right angle", {100, 0, 0}, 0, 90.0f, false, 0, 0, 0, "is greater than 90"},
        {"relative 0", {100, 0, 0}, 1, 0.0f, false, 0, 0, 0, "desired relative angle 0.0 is negative"},
        {"relative 45 level", {100, 0, 0}, 1, 45.0f, true, 0.7853982f, 280.0f, 0.5050763f, nullptr},
        {"relative past 90", {100, 0, 100}, 1, 50.0f, false, 0, 0, 0, "is greater than than 90"},
        {"time 0", {100, 0, 0}, 2, 0.0f, false, 0, 0, 0, "time of flight 0.0 is not greater than zero."},
        {"time level", {100, 0, 0}, 2, 0.5f, true, 0.7752975f, 280.1f, 0.5f, nullptr},
        {"least speed", {100, 0, 50}, 3, least, true, 0.7853982f + elevation / 2.0f, least, -1.0f, nullptr},
        {"below least", {100, 0, 50}, 3, least - 1.0f, false, 0, 0, 0, "must be greater than"},
        {"straight above 0", {0, 0, 100}, 0, 60.0f, false, 0, 0, 0, "is lower than target angle 90.0"},
        {"straight above 1", {0, 0, 100}, 1, 10.0f, false, 0, 0, 0, "is greater than than 90"},
        {"straight above 2", {0, 0, 100}, 2, 1.0f, true, -1.0f, 0.0f, 1.0f, nullptr},
        {"own point 2", {0, 0, 0}, 2, 0.75f, true, 0.0f, 0.0f, 0.75f, nullptr},
        {"unknown kind", {100, 0, 0}, 7, 45.0f, false, 0, 0, 0, "JumpToPos: unknown launch kind 7"},
    };
    for (const Case& c : cases) {
        // Messages of the case before would otherwise satisfy this one's check or spoil the
        // empty-log check of an accepted jump.
        log.lines.clear();
        jumper->SetPosition({});
        JumpToPosBehavior* jump = Jump(c.target, c.kind, c.value);
        EXPECT_EQ(!jump->IsFinished(), c.accepted) << c.what;
        if (c.message) {
            EXPECT_TRUE(log.Has({"jumper : ", c.message}) || log.Has({"'jumper': ", c.message}))
                << c.what << ": " << log.All();
        }
        if (!c.accepted)
            continue;
        EXPECT_TRUE(log.lines.empty()) << c.what << ": " << log.All();
        if (c.angle >= 0.0f) {
            EXPECT_NEAR(jump->takeoffAngle, c.angle, 1e-4f) << c.what;
        }
        EXPECT_NEAR(Speed(*jump), c.speed, 0.1f) << c.what;
        if (c.flightTime >= 0.0f) {
            EXPECT_NEAR(jump->flight.timeLeft, c.flightTime, 1e-4f) << c.what;
        }
    }
}

// A level jump of 0.505 s: five frames of 0.1 s leave it in the air, the sixth passes the time and puts it
// exactly on the target whatever the integration gave; the walker is started there and, without a landing
// animation, the jump ends.
TEST_F(JumpBehaviorsTest, TheFlightSnapsToTheTargetOnTheFramePassingTheTime)
{
    state.walker = std::make_unique<Polywalker>();
    JumpToPosInitData record(&state);
    record.target = {100, 0, 0};
    record.launchValue = 45.0f;
    record.takeoffAnim = vyk::String::FromText("walk");
    JumpToPosBehavior* jump = Start<JumpToPosBehavior>(jumper, &record);
    EXPECT_EQ(state.walker, nullptr) << "no walker in flight";
    EXPECT_EQ(Animation(jumper).StateName(), "walk");
    // Applied in flight, this would add 30 units a frame; the x expected after five frames is the
    // arc's alone, 197.99 * 0.5 = 98.99.
    Animation(jumper).speed = 300.0f;
    float highest = 0.0f;
    for (int32_t i = 0; i < 5; ++i) {
        Frame(jumper, 0.1f);
        highest = std::max(highest, jumper->Position().z);
    }
    EXPECT_FALSE(jump->landed);
    EXPECT_GT(highest, 10.0f) << "it rises on the arc";
    EXPECT_NEAR(jumper->Position().x, 98.99f, 0.01f) << "root motion is discarded in flight";
    Frame(jumper, 0.1f);
    EXPECT_TRUE(jump->landed);
    EXPECT_EQ(jumper->Position(), (vyk::Vec3{100, 0, 0}));
    EXPECT_NE(state.walker, nullptr);
    EXPECT_TRUE(jump->IsFinished());
}

// A landing animation moves the creature by its root motion until it ends; kind 2 straight above starts at
// rest, drops and is placed on the target when the time has run out.
TEST_F(JumpBehaviorsTest, TheLandingAnimationPlaysToItsEndAndAStandingJumpIsPlacedOnTheTarget)
{
    JumpToPosInitData record(&state);
    record.target = {0, 0, 100};
    record.launchKind = 2;
    record.launchValue = 0.3f;
    record.landAnim = vyk::String::FromText("walk");
    JumpToPosBehavior* jump = Start<JumpToPosBehavior>(jumper, &record);
    // These figures serve the landing clip: 10 a second for 0.25 s gives the 2.5 checked below,
    // and two such frames fill its 0.5 s.
    Animation(jumper).speed = 10.0f;
    Animation(jumper).clipLength = 0.5f;
    Frame(jumper, 0.2f);
    EXPECT_LT(jumper->Position().z, 0.0f) << "it drops";
    Frame(jumper, 0.2f);
    EXPECT_TRUE(jump->landed);
    // The second frame passes the 0.3 s by 0.1 s, but none of that excess goes into root motion:
    // the creature stands exactly on the target until the next frame.
    EXPECT_EQ(jumper->Position(), (vyk::Vec3{0, 0, 100}));
    EXPECT_EQ(Animation(jumper).StateName(), "walk");
    Frame(jumper, 0.25f);
    EXPECT_FALSE(jump->IsFinished());
    EXPECT_NEAR(jumper->Position().x, 2.5f, 1e-4f);
    Frame(jumper, 0.25f);
    EXPECT_TRUE(jump->IsFinished());
}

// A face-the-target jump turns the creature to the direction plus the offset.
TEST_F(JumpBehaviorsTest, FacingTheTargetTurnsByTheOffset)
{
    JumpToPosInitData record(&state);
    record.target = {0, 100, 0};
    record.launchValue = 45.0f;
    record.faceTarget = true;
    record.headingOffset = 30.0f;
    Start<JumpToPosBehavior>(jumper, &record);
    // The target lies along +y, a heading of 90 degrees; with the offset of 30, given in degrees,
    // the rotation becomes 120 degrees, about 2.094 radians.
    EXPECT_NEAR(jumper->Rotation().z, vyk::kHalfPi + 0.5235988f, 1e-5f);
}

// Jump to waypoint takes one point only; the teleport takes one or two, the second turning the creature
// toward it; any other list changes nothing.
TEST_F(JumpBehaviorsTest, WaypointJumpsAndTeleports)
{
    std::vector<vyk::Vec3> two{{50, 50, 0}, {50, 150, 0}};
    const WaypointList pair = List(two);
    jump::JumpToWaypointInitData record(&state);
    record.waypoints = &pair;
    record.launchValue = 45.0f;
    // Two points are refused at the start, so the creature is still at the origin for the
    // single-point jump that follows.
    EXPECT_TRUE(Start<jump::JumpToWaypointBehavior>(jumper, &record)->IsFinished());
    EXPECT_TRUE(log.Has({"jumper : waypoints arg to JumpToWaypoint should have exactly one waypoint in it"}));

    std::vector<vyk::Vec3> one{{100, 0, 0}};
    const WaypointList single = List(one);
    record.waypoints = &single;
    auto* toWaypoint = Start<jump::JumpToWaypointBehavior>(jumper, &record);
    ASSERT_FALSE(toWaypoint->IsFinished());
    EXPECT_EQ(toWaypoint->target, one[0]);
    // The flight again lasts 0.505 s, so the sixth frame lands it and the seventh is to spare.
    for (int32_t i = 0; i < 7; ++i)
        Frame(jumper, 0.1f);
    EXPECT_TRUE(toWaypoint->IsFinished());
    EXPECT_EQ(jumper->Position(), one[0]);

    EXPECT_TRUE(Actor::TeleportToWaypoint(jumper, &pair));
    EXPECT_EQ(jumper->Position(), two[0]);
    // From the first point to the second is straight along +y, hence a quarter turn.
    EXPECT_NEAR(jumper->Rotation().z, vyk::kHalfPi, 1e-6f);
    vyk::Vec3 placed;
    jumper->GetTransform()->GetTranslation(&placed);
    EXPECT_EQ(placed, two[0]) << "the transform is rebuilt";

    std::vector<vyk::Vec3> three{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const WaypointList triple = List(three);
    // Cleared so that the count of 2 below covers just the three-point list and the null one,
    // which are refused with the same message.
    log.lines.clear();
    EXPECT_FALSE(Actor::TeleportToWaypoint(jumper, &triple));
    EXPECT_FALSE(Actor::TeleportToWaypoint(jumper, nullptr));
    EXPECT_EQ(jumper->Position(), two[0]);
    EXPECT_EQ(log.Count("jumper : waypoint arg to TeleportToWaypoint should have exactly one or two waypoints in it"),
              2);

    EXPECT_TRUE(Actor::TeleportToWaypoint(jumper, &single));
    EXPECT_EQ(jumper->Position(), one[0]);
    EXPECT_NEAR(jumper->Rotation().z, vyk::kHalfPi, 1e-6f) << "one point keeps the heading";
}

} // namespace
} // namespace aitest
