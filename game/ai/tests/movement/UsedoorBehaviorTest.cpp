#include "game/ai/movement/UsedoorBehavior.h"

#include "game/ai/tests/movement/MovementWorld.h"

#include <cmath>

namespace movetest {
namespace {

class UsedoorBehaviorTest : public MovementWorld {
protected:
    // A guard at the origin facing the point beyond the door at (90, 0, 0), the door between.
    UsedoorBehavior* StartThrough(const char* doorName, float speed = 60.0f)
    {
        guard = MakeWalker("guard", {0, 0, 0}, 0.0f, speed);
        const UsedoorInitData record(LastState(), vyk::String::FromText(doorName), {90, 0, 0});
        return Start<UsedoorBehavior>(guard, &record);
    }
    // Frames until the turn is over.
    void Turn(UsedoorBehavior* use)
    {
        for (int32_t i = 0; i < 10 && use->GetPhase() == UsedoorBehavior::kTurning; ++i)
            Frame(guard, 1.0f / 30);
    }

    Creature* guard = nullptr;
};

TEST(MoveTowardsTest, MovesByTheRemainderAndKeepsWhatIsLeftOver)
{
    struct Case {
        Vec3 from;
        float remaining;
        Vec3 expectedPoint;
        float expectedLeft;
    };
    const Case cases[] = {
        {{0, 0, 0}, 4.0f, {4, 0, 0}, 0.0f},
        {{0, 0, 0}, 15.0f, {10, 0, 0}, 5.0f},
        {{10, 0, 0}, 3.0f, {10, 0, 0}, 3.0f},
        {{9.9995f, 0, 0}, 3.0f, {9.9995f, 0, 0}, 3.0f},
        {{0, 0, 0}, 0.0f, {0, 0, 0}, 0.0f},
    };
    for (const Case& each : cases) {
        Vec3 point = each.from;
        float remaining = each.remaining;
        MoveTowards(point, {10, 0, 0}, remaining);
        EXPECT_LT((point - each.expectedPoint).Length(), 1e-4f) << each.from.x << " by " << each.remaining;
        EXPECT_FLOAT_EQ(remaining, each.expectedLeft) << each.from.x << " by " << each.remaining;
    }
}

// An open door is not touched: the guard turns, then walks through in "walk" and arrives.
TEST_F(UsedoorBehaviorTest, AnOpenDoorIsWalkedThroughWithoutAnOpeningAnimation)
{
    StubDoor* door = MakeDoor("gate", {45, 0, 0});
    door->doorState = 2;
    UsedoorBehavior* use = StartThrough("gate");
    Turn(use);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kWalkingThrough);
    EXPECT_EQ(Animation(guard).StateName(), "walk");
    EXPECT_TRUE(door->interactors.empty());
    RunUntilFinished(guard, use, 100);
    EXPECT_TRUE(use->IsFinished());
    EXPECT_LT((guard->Position() - Vec3{90, 0, 0}).Length(), 1e-3f);
}

// A closed door: the guard plays the push its side calls for once, uses the door as itself under no name,
// and waits while the door is not open, asking every frame; it walks on when the door answers 2.
TEST_F(UsedoorBehaviorTest, AClosedDoorIsOpenedWithThePickedAnimationAndWaitedFor)
{
    StubDoor* door = MakeDoor("gate", {45, 0, 0});
    UsedoorBehavior* use = StartThrough("gate");
    Animation(guard).moreStates = {"pushdoor_cw", "pulldoor_cw"};
    Turn(use);
    ASSERT_EQ(use->GetPhase(), UsedoorBehavior::kOpening);
    EXPECT_EQ(Animation(guard).StateName(), "pushdoor_cw") << "the guard stands behind the door's facing";
    ASSERT_EQ(door->interactors.size(), 1u);
    EXPECT_EQ(door->interactors[0], guard);
    EXPECT_EQ(door->names[0], "");
    // The animation plays once (a one-second clip); meanwhile the door is not asked.
    const int32_t askedBefore = door->asked;
    Frame(guard, 0.5f);
    EXPECT_EQ(door->asked, askedBefore);
    for (int32_t i = 0; i < 5; ++i)
        Frame(guard, 0.5f);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kOpening) << "a door that does not open holds the guard";
    const int32_t asking = door->asked;
    Frame(guard, 0.5f);
    EXPECT_EQ(door->asked, asking + 1);
    door->doorState = 2;
    Frame(guard, 0.5f);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kWalkingThrough);
    EXPECT_EQ(Animation(guard).StateName(), "walk");
}

// The picked animation missing from the guard's animation: "idle" stands in.
TEST_F(UsedoorBehaviorTest, AGuardWithoutTheDoorAnimationPlaysIdle)
{
    StubDoor* door = MakeDoor("gate", {45, 0, 0});
    door->counterClockwise = true;
    UsedoorBehavior* use = StartThrough("gate");
    Animation(guard).moreStates = {"pushdoor_cw"};
    Turn(use);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kOpening);
    EXPECT_EQ(Animation(guard).StateName(), "idle");
    EXPECT_EQ(door->interactors.size(), 1u);
}

// No door of that name, or a door that went: nothing is asked, the guard plays "idle" and walks on the next
// frame without waiting for the play.
TEST_F(UsedoorBehaviorTest, AMissingOrVanishedDoorCountsAsNone)
{
    UsedoorBehavior* use = StartThrough("nobody");
    Turn(use);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kOpening);
    EXPECT_EQ(Animation(guard).StateName(), "idle");
    Frame(guard, 1.0f / 30);
    EXPECT_EQ(use->GetPhase(), UsedoorBehavior::kWalkingThrough);

    StubDoor* door = MakeDoor("gate", {45, 0, 0});
    Creature* second = MakeWalker("second", {0, 50, 0});
    const UsedoorInitData record(LastState(), vyk::String::FromText("gate"), {90, 50, 0});
    UsedoorBehavior* other = Start<UsedoorBehavior>(second, &record);
    Vanish(static_cast<Creature*>(door->GetCreature()));
    for (int32_t i = 0; i < 10 && other->GetPhase() == UsedoorBehavior::kTurning; ++i)
        Frame(second, 1.0f / 30);
    EXPECT_EQ(other->GetPhase(), UsedoorBehavior::kOpening);
    Frame(second, 1.0f / 30);
    EXPECT_EQ(other->GetPhase(), UsedoorBehavior::kWalkingThrough);
}

// A walk without root motion moves the guard a unit a frame.
TEST_F(UsedoorBehaviorTest, AWalkWithoutRootMotionMovesAUnitAFrame)
{
    StubDoor* door = MakeDoor("gate", {45, 0, 0});
    door->doorState = 2;
    UsedoorBehavior* use = StartThrough("gate", 0.0f);
    Turn(use);
    ASSERT_EQ(use->GetPhase(), UsedoorBehavior::kWalkingThrough);
    const float before = guard->Position().x;
    Frame(guard, 1.0f / 30);
    EXPECT_NEAR(guard->Position().x - before, 1.0f, 1e-4f);
}

} // namespace
} // namespace movetest
