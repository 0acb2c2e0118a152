/*
 * Runs the combat move and side-jump behaviors against creatures placed around the player and
 * checks the animation states requested, the moves told to creatures, the player's position and
 * the behavior pending next. A test first sets the lock target, stealth and stick on the shared
 * state, then enters the behavior with Begin and advances it with Frame, because both entry and
 * frames read that state. Tests that loop over cases leave the behavior after each one, so the
 * next Begin is a fresh entry. MoveKind and SideJumpScale are static and are checked without a
 * running behavior.
 */
#include "game/player/behaviors/combat/CombatMoveBehaviors.h"

#include "game/player/tests/behaviors/ActionFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::CombatJumpBehavior;
using malrek::CombatMoveBehavior;
using malrek::MalrekState;
using vyk::Vec3;

class CombatMoveBehaviorsTest : public ActionFixture {
protected:
    // A creature at the point, turned to the heading, answering the creature state.
    Foe* Creature_(const Vec3& at, float heading, int32_t answer, Creature** made)
    {
        // made must not be null, as the rotation is set through it. The player stands at the
        // origin, so a creature on the positive x axis faces the player at heading pi and turns
        // its back at heading 0.
        Foe* foe = FoeAt(at, made);
        (*made)->SetRotation({0.0f, 0.0f, heading});
        foe->state = answer;
        return foe;
    }
    // -1 stands for no request so far, which keeps back() from being called on an empty list.
    int32_t LastState() const { return animation->States().empty() ? -1 : animation->States().back().first; }
};

TEST_F(CombatMoveBehaviorsTest, TheStanceTableFollowsStealthAndAFacingLockTarget)
{
    struct Case {
        const char* name;
        bool stealth;
        bool locked;
        float distance;
        float heading;
        int32_t answer;
        std::vector<int32_t> states;
    };
    // The five states are indexed by stick direction. A lock changes only entry 1, from 14 to 172,
    // and only when the target is near enough (50, not 500) and either faces the player or answers
    // 20. The stealth row has the same target as the second row, so its 75, 73 and 74 come from
    // stealth alone.
    const std::vector<Case> cases = {
        {"plain without a lock", false, false, 50.0f, 0.0f, 16, {13, 14, 15, 72, 71}},
        {"facing each other", false, true, 50.0f, vyk::kPi, 16, {13, 172, 15, 72, 71}},
        {"turned away but answering 20", false, true, 50.0f, 0.0f, 20, {13, 172, 15, 72, 71}},
        {"turned away", false, true, 50.0f, 0.0f, 16, {13, 14, 15, 72, 71}},
        {"facing but out of range", false, true, 500.0f, vyk::kPi, 16, {13, 14, 15, 72, 71}},
        {"stealth", true, true, 50.0f, vyk::kPi, 16, {13, 172, 75, 73, 74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* target = nullptr;
        Creature_({c.distance, 0.0f, 0.0f}, c.heading, c.answer, &target);
        // Cleared explicitly in the unlocked case, because the state object is shared by all
        // cases.
        state->engageTarget.Set(c.locked ? target : nullptr);
        state->stealthState = c.stealth;
        auto* move = Begin<CombatMoveBehavior>();
        std::vector<int32_t> states;
        for (int32_t direction = 0; direction < 5; ++direction) {
            state->stickDirection = direction;
            move->SelectStanceAnim(true);
            states.push_back(LastState());
        }
        EXPECT_EQ(states, c.states);
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(CombatMoveBehaviorsTest, ALockTargetOutOfTheFightKeepsTheStanceTableItChose)
{
    // Entry picks the table with 172 for forward. The lock is then dropped and the creature
    // answers 24, and the frame that sees this sets keepSet. Selecting again must still give 172;
    // a table chosen anew without a lock would give 14.
    Creature* target = nullptr;
    Foe* foe = Creature_({50.0f, 0.0f, 0.0f}, vyk::kPi, 16, &target);
    state->engageTarget.Set(target);
    state->stickDirection = MalrekState::kStickForward;
    auto* move = Begin<CombatMoveBehavior>();
    EXPECT_EQ(LastState(), 172);
    state->engageTarget.Set(nullptr);
    foe->state = 24;
    Frame();
    EXPECT_EQ(move->keepSet, 1);
    move->SelectStanceAnim(true);
    EXPECT_EQ(LastState(), 172);
}

TEST_F(CombatMoveBehaviorsTest, AMoveIsToldToTheLockTargetOrTheFarthestCreatureInRange)
{
    // With a range of 60 the creatures at 20 and 50 qualify and the one at 70 does not. Without a
    // lock only the farthest of the two is told, and stick left reaches it as move kind 3.
    state->Tune()->nudgeRange = 60.0f;
    Creature* near = nullptr;
    Creature* far = nullptr;
    Creature* outside = nullptr;
    Foe* nearFoe = Creature_({20.0f, 0.0f, 0.0f}, 0.0f, 16, &near);
    Foe* farFoe = Creature_({0.0f, 50.0f, 0.0f}, 0.0f, 16, &far);
    Foe* outsideFoe = Creature_({-70.0f, 0.0f, 0.0f}, 0.0f, 16, &outside);
    state->stickDirection = MalrekState::kStickLeft;
    Begin<CombatMoveBehavior>();
    Frame();
    EXPECT_TRUE(nearFoe->moves.empty());
    EXPECT_EQ(farFoe->moves, std::vector<int32_t>{3});
    EXPECT_TRUE(outsideFoe->moves.empty());

    // The lock target now takes precedence over the farther creature, whose count stays at the one
    // move from the first frame.
    state->engageTarget.Set(near);
    state->stickDirection = MalrekState::kStickRight;
    Frame();
    EXPECT_EQ(nearFoe->moves, std::vector<int32_t>{2});
    EXPECT_EQ(farFoe->moves.size(), 1u);
}

TEST_F(CombatMoveBehaviorsTest, WithNoCreatureInRangeNoMoveIsTold)
{
    // The only creature stands at 50, beyond the range of 30, so there is nobody to tell.
    state->Tune()->nudgeRange = 30.0f;
    Creature* far = nullptr;
    Foe* farFoe = Creature_({50.0f, 0.0f, 0.0f}, 0.0f, 16, &far);
    Begin<CombatMoveBehavior>();
    Frame();
    EXPECT_TRUE(farFoe->moves.empty());
}

TEST_F(CombatMoveBehaviorsTest, TheMoveKindsOfTheStickDirections)
{
    // Left is direction 3 and right is direction 4, yet their kinds are 3 and 2: the two sides are
    // numbered in the opposite order. Directions 0 and 1 share kind 0.
    const int32_t kinds[5] = {0, 0, 1, 3, 2};
    for (int32_t direction = 0; direction < 5; ++direction)
        EXPECT_EQ(CombatMoveBehavior::MoveKind(direction), kinds[direction]);
}

TEST_F(CombatMoveBehaviorsTest, ASidewaysStepCirclesTheLockTargetAtItsDistance)
{
    Creature* target = nullptr;
    Creature_({100.0f, 0.0f, 0.0f}, vyk::kPi, 16, &target);
    state->engageTarget.Set(target);
    state->stickDirection = MalrekState::kStickLeft;
    Begin<CombatMoveBehavior>();
    // The strafe's step as the animation would have moved the player: sideways, off the circle.
    player->SetPosition({0.0f, 30.0f, 0.0f});
    // The distance to keep is the one from the place the step reached, about 104.4, and not the
    // 100 units the player started at.
    const float reached = std::hypot(100.0f, 30.0f);
    Frame();
    EXPECT_NEAR((player->Position() - target->Position()).Length(), reached, 0.01f);
}

// In stealth a step settles on ground found within 12 units below it; ground farther down, or a step out
// of stealth, leaves the height as the step made it.
TEST_F(CombatMoveBehaviorsTest, AStealthyStepSettlesOnTheGroundCloseBelowIt)
{
    struct Case {
        const char* name;
        int32_t stealth;
        float floor;
        float height;
    };
    const Case cases[] = {
        {"ground 8 below", 1, -8.0f, -8.0f},
        {"ground 20 below", 1, -20.0f, 0.0f},
        {"out of stealth", 0, -8.0f, 0.0f},
    };
    collision->floorOn = true;
    for (const Case& c : cases) {
        collision->floorZ = c.floor;
        state->stealthState = c.stealth;
        // Back to height 0 for each case, since the first one leaves the player at -8.
        player->SetPosition({0.0f, 0.0f, 0.0f});
        Begin<CombatMoveBehavior>();
        Frame();
        EXPECT_FLOAT_EQ(player->Position().z, c.height) << c.name;
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(CombatMoveBehaviorsTest, TheSideJumpScaleRunsFromNearToFarAndSurvivesABandOfNoWidth)
{
    MalrekTuning tune;
    tune.sideJumpNear = 40.0f;
    tune.sideJumpFar = 120.0f;
    tune.sideJumpScaleNear = 0.5f;
    tune.sideJumpScaleFar = 1.5f;
    struct Case {
        float d;
        float scale;
    };
    // Between the bounds the scale is linear: at 80 the distance is (80 - 40) / (120 - 40) = 0.5
    // of the way, giving 0.5 + 0.5 * (1.5 - 0.5) = 1.0. Outside the band it is held at the nearer
    // end's scale.
    for (const Case& c : std::vector<Case>{{0.0f, 0.5f}, {40.0f, 0.5f}, {80.0f, 1.0f}, {120.0f, 1.5f}, {500.0f, 1.5f}})
        EXPECT_FLOAT_EQ(CombatJumpBehavior::SideJumpScale(c.d, tune), c.scale) << c.d;
    // With both bounds at 40 the interpolation would divide by zero. The scale becomes a step
    // instead: the near scale up to and including 40, the far scale above it.
    tune.sideJumpFar = 40.0f;
    EXPECT_FLOAT_EQ(CombatJumpBehavior::SideJumpScale(40.0f, tune), 0.5f);
    EXPECT_FLOAT_EQ(CombatJumpBehavior::SideJumpScale(40.5f, tune), 1.5f);
    // With the bounds reversed the near one still decides: 30 is past the far bound of 20 but
    // below 40, so it gets the near scale.
    tune.sideJumpFar = 20.0f;
    EXPECT_FLOAT_EQ(CombatJumpBehavior::SideJumpScale(30.0f, tune), 0.5f);
    EXPECT_FLOAT_EQ(CombatJumpBehavior::SideJumpScale(45.0f, tune), 1.5f);
}

TEST_F(CombatMoveBehaviorsTest, TheSideJumpWaitsBrieflyForASidewaysDirectionThenJumpsOrGivesUp)
{
    // Forward is no sideways direction, so entry marks the jump as started but does not jump yet.
    // Right arrives after 0.1 seconds, and the frame ending at 0.15 still accepts it.
    state->stickDirection = MalrekState::kStickForward;
    auto* jump = Begin<CombatJumpBehavior>();
    EXPECT_EQ(jump->jumping, 0);
    EXPECT_TRUE(state->flags & MalrekState::JumpStarted);
    Frame(0.1f);
    state->stickDirection = MalrekState::kStickRight;
    Frame(0.05f);
    EXPECT_EQ(jump->jumping, 1);
    EXPECT_EQ(state->animState, 24);
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);

    // The stick stays forward this time. After 0.2 seconds the behavior is still waiting, and by
    // 0.4 it has given up, so the limit lies between the two.
    state->stickDirection = MalrekState::kStickForward;
    Begin<CombatJumpBehavior>();
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Pending(), "");
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Pending(), "b_ready");
}

TEST_F(CombatMoveBehaviorsTest, ASideJumpThatLeavesTheGroundFalls)
{
    // A sideways stick at entry starts the jump at once, without the wait.
    state->stickDirection = MalrekState::kStickLeft;
    auto* jump = Begin<CombatJumpBehavior>();
    EXPECT_EQ(state->animState, 23);
    EXPECT_EQ(jump->jumping, 1);
    // Movement state 2 takes the player off the ground in mid-jump, which must lead to the fall
    // and not to the ready behavior that a finished jump asks for.
    state->movementState = 2;
    Frame();
    EXPECT_EQ(Pending(), "b_fall");
}

} // namespace
