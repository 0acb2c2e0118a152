/*
 * Puts the player into b_land with different landing kinds, stick directions and ground, and
 * checks the animation chosen, the side effects and the behaviour that follows. The constructor
 * only fills the movement record; each test that needs a player makes one itself, lands it, and
 * then reads either the pending replacement or the result of stepped frames. Landing kinds 0, 1
 * and 2 stand for a fall, a glide and a slide. A forward stick direction asks for a running
 * landing, which a drop ahead can turn into a standing one if the landing is told to check.
 */
#include "game/player/behaviors/locomotion/FallBehaviors.h"
#include "game/player/behaviors/locomotion/FallToDeathBehavior.h"
#include "game/player/behaviors/locomotion/LandBehavior.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/FallingFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using malrek::LandBehavior;
using malrek::LandingRecord;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class LandBehaviorTest : public FallingFixture {
protected:
    // Set here because MakePlayer copies move into the root's image; the tests call it later in
    // their bodies.
    LandBehaviorTest()
    {
        move.landTimerNormal = 0.3f;
        move.landTimerCombat = 0.6f;
        // A reach of 40 goes past both the floor's edge at 10 and the wall at 20 that DropAhead
        // builds.
        move.landProbeDistance = 40.0f;
        move.landProbeDepth = 20.0f;
    }
    // The floor ends at x 10, a drop beyond; a wall at x 20 when asked for.
    void DropAhead(bool wall)
    {
        world->planes.clear();
        AddFloor(0.0f, nullptr, nullptr, 10.0f);
        if (wall)
            world->planes.push_back({kGroundPlane, {-1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}});
    }
};

TEST_F(LandBehaviorTest, TheLandingAnimationFollowsTheLandingKindAndTheGroundAhead)
{
    enum Ahead { kFloor, kDrop, kWall };
    struct Case {
        const char* name;
        int32_t kind;
        int32_t stick;
        // When false, the ground ahead is not consulted: the unchecked cases stand before a drop
        // and still land running.
        bool checkRun;
        Ahead ahead;
        // Running landings are 87, 85 and 84 for a fall, a glide and a slide. Standing ones are 86
        // for both a fall and a glide, and 83 for a slide.
        int32_t anim;
    };
    const int32_t none = MalrekState::kStickNone;
    const int32_t forward = MalrekState::kStickForward;
    const int32_t left = MalrekState::kStickLeft;
    const Case cases[] = {
        {"a fall, no forward jump", 0, none, true, kFloor, 86},
        {"a glide, no forward jump", 1, none, true, kFloor, 86},
        {"a slide, no forward jump", 2, none, true, kFloor, 83},
        {"a sideways jump never lands running", 0, left, false, kFloor, 86},
        {"a forward fall, unchecked", 0, forward, false, kDrop, 87},
        {"a forward glide, unchecked", 1, forward, false, kDrop, 85},
        {"a forward slide, unchecked", 2, forward, false, kDrop, 84},
        {"a forward fall over ground ahead", 0, forward, true, kFloor, 87},
        {"a forward fall before a drop", 0, forward, true, kDrop, 86},
        {"a forward slide before a drop", 2, forward, true, kDrop, 83},
        {"a forward fall before a drop, a wall in the way", 0, forward, true, kWall, 87},
    };
    MakePlayer();
    for (const Case& c : cases) {
        // The planes are rebuilt for each case, since a drop or wall left from the one before
        // would change the animation picked.
        if (c.ahead == kFloor) {
            world->planes.clear();
            AddFloor(0.0f);
        } else {
            DropAhead(c.ahead == kWall);
        }
        State().stickDirection = c.stick;
        Land(c.kind, c.checkRun);
        EXPECT_EQ(animation->state, c.anim) << c.name;
        EXPECT_EQ(State().animState, c.anim) << c.name;
    }
}

TEST_F(LandBehaviorTest, ALandingStartsTheTimerRestoresTheJumpsAndMakesANoise)
{
    struct Case {
        const char* name;
        bool combat;
        bool gliding;
        float timer;
        std::vector<int32_t> events;
    };
    const Case cases[] = {
        {"out of combat", false, false, 0.3f, {LandBehavior::kLandingEvent}},
        {"in combat", true, false, 0.6f, {LandBehavior::kLandingEvent}},
        {"after a glide: silent", false, true, 0.3f, {}},
    };
    MakePlayer();
    for (const Case& c : cases) {
        // The event list is static and outlives a case, so it is emptied before each landing.
        FallListener::events.clear();
        State().SetCombatMode(c.combat);
        State().flags |= MalrekState::JumpStarted;
        // The landing kind is 0 in all three cases; it is the Gliding flag alone that makes the
        // last one silent.
        if (c.gliding)
            State().flags |= MalrekState::Gliding;
        else
            State().flags &= ~MalrekState::Gliding;
        // A value the tuning does not hold, so that the comparison below shows the jump controller
        // being put back by the landing.
        root->activeJump.gravityUp = 5.0f;
        Land(0, true);
        EXPECT_EQ(State().landingTimer[0], c.timer) << c.name;
        EXPECT_EQ(State().landingTimer[1], c.timer) << c.name;
        EXPECT_EQ(root->activeJump.gravityUp, State().Tune()->normalJump.gravityUp) << c.name;
        EXPECT_FALSE(State().flags & MalrekState::JumpStarted) << c.name;
        EXPECT_EQ(FallListener::events, c.events) << c.name;
        // An ordinary landing asks for no other behaviour on entry; it stays until its animation
        // ends or the stick breaks it off.
        EXPECT_EQ(Pending(), "") << c.name;
    }
}

TEST_F(LandBehaviorTest, StealthSkipsTheLandingAndNoHealthLeftDies)
{
    MakePlayer();
    State().stealthState = 1;
    // Counted after the player is made, so that only requests made by the landing itself would
    // change the number.
    const size_t requests = animation->requests.size();
    Land(0, true);
    EXPECT_EQ(Pending(), "b_stealth");
    EXPECT_EQ(animation->requests.size(), requests) << "no landing animation";
    EXPECT_TRUE(FallListener::events.empty());

    // Stealth is switched off again so that the second landing gets as far as the health check.
    State().stealthState = 0;
    root->Health()->TakeDamage(1.0e6f);
    Land(0, true);
    EXPECT_EQ(Pending(), "b_death");
    const auto* death = static_cast<const DeathInitData*>(Current()->ReplacementInitData());
    EXPECT_EQ(death->state, &State());
    EXPECT_EQ(death->kind, 122);
    EXPECT_EQ(death->turnToDust, 1);
    // Unlike the stealth case, a deadly landing still makes its noise, and does so once.
    EXPECT_EQ(FallListener::events, std::vector<int32_t>{LandBehavior::kLandingEvent});
}

TEST_F(LandBehaviorTest, AFinishedLandingRunsOnAfterAForwardJumpElseStands)
{
    struct Case {
        const char* name;
        int32_t kind;
        float stickY;
        int32_t anim;
        const char* next;
    };
    const Case cases[] = {
        {"the run landing", 0, -1.0f, 87, "b_run"},
        {"the run landing after a glide", 1, -1.0f, 85, "b_run"},
        {"the run landing after a slide", 2, -1.0f, 84, "b_run"},
        {"standing", 0, 0.0f, 86, "b_ready"},
        {"standing after a slide", 2, 0.0f, 83, "b_ready"},
    };
    MakePlayer();
    // Without a length these states would loop for ever and the landing would never finish.
    for (int32_t state = 83; state <= 87; ++state)
        animation->clips[state] = {{}, 0.25f};
    for (const Case& c : cases) {
        Stick(0.0f, c.stickY);
        Frame();
        // Written after the frame, so that nothing the frame does with the stick can replace the
        // direction this case needs.
        State().stickDirection = c.stickY < 0.0f ? MalrekState::kStickForward : MalrekState::kStickNone;
        Land(c.kind, false);
        EXPECT_EQ(animation->state, c.anim) << c.name;
        int32_t frames = 0;
        // The limit of 60 frames turns a landing that never ends into a failed check instead of an
        // endless loop.
        while (Is("b_land") && frames < 60) {
            Frame();
            ++frames;
        }
        EXPECT_TRUE(Is(c.next)) << c.name;
        // A clip of 0.25 s takes 15 frames of 1/60 s; one frame either way allows for rounding.
        EXPECT_NEAR(frames, 15, 1) << c.name << ": the landing plays to its end";
    }
}

TEST_F(LandBehaviorTest, TheRunLandingTurnsWithTheStickOrGivesWayToStanding)
{
    MakePlayer();
    // Changed through the state's tuning, as the player already exists at this point.
    State().Tune()->runTurnRate = 2.0f;
    // One second is 60 frames, far more than the 11 stepped here, so leaving b_land can only come
    // from the stick.
    animation->clips[LandBehavior::kRunLanding] = {{}, 1.0f};
    State().stickDirection = MalrekState::kStickForward;
    Land(0, false);
    ASSERT_EQ(animation->state, LandBehavior::kRunLanding);
    Stick(-1.0f, 0.0f);
    const float heading = player->Rotation().z;
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(Is("b_land")) << "a sideways stick keeps the landing";
    EXPECT_NE(player->Rotation().z, heading) << "and turns it";

    Stick(0.0f, 1.0f);
    Frame();
    EXPECT_TRUE(Is("b_ready")) << "the stick pulled back stands at once";
}

TEST_F(LandBehaviorTest, AShorterRecordReadsAsALandingAfterAFallThatChecksTheRunLanding)
{
    PlayerInitData* plain = NewPlayerInitData(nullptr);
    // A full record with values a short one must not be mistaken for: kind 2 would give a slide's
    // landing animation.
    LandingRecord* landing = NewPlayerRecord<LandingRecord>(nullptr, 0, 2, uint8_t{0});
    EXPECT_EQ(PlayerInitDataSize(plain), sizeof(PlayerInitData));
    EXPECT_EQ(PlayerInitDataSize(landing), sizeof(LandingRecord));
    EXPECT_EQ(PlayerInitDataSize(nullptr), 0u);
    FreePlayerInitData(plain);
    FreePlayerInitData(landing);

    // A default record whose padding holds no zeros: a landing kind read from it would not be 0.
    const auto landPlain = [&] {
        auto* record = static_cast<PlayerInitData*>(AllocPlayerInitData(sizeof(PlayerInitData)));
        std::memset(static_cast<void*>(record), 0xff, sizeof(PlayerInitData));
        record->state = &State();
        record->word = 0;
        // The record is freed as soon as the change returns, so the landing must not need the
        // caller's copy after that.
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_land"), record);
        FreePlayerInitData(record);
    };
    MakePlayer();
    DropAhead(false);
    State().stickDirection = MalrekState::kStickForward;
    landPlain();
    // With the stick forward, an unchecked landing would have run despite the drop, so standing
    // proves that the check is on by default.
    EXPECT_EQ(animation->state, LandBehavior::kStandLanding) << "checked: the drop ahead gives a standing landing";
    world->planes.clear();
    AddFloor(0.0f);
    landPlain();
    // The running animation differs by kind, 87 for a fall against 85 and 84, so this shows that
    // the kind was taken as 0.
    EXPECT_EQ(animation->state, LandBehavior::kRunLanding) << "a fall's landing kind";
}

TEST_F(LandBehaviorTest, OnlyTheFallAndTheFallToDeathNameTheirOwnKind)
{
    struct Case {
        vyk::BehaviorCreator creator;
        vyk::BehaviorCreator kind;
    };
    const Case cases[] = {
        {malrek::CreateFallBehavior, malrek::CreateFallBehavior},
        {malrek::CreateFallToDeathBehavior, malrek::CreateFallToDeathBehavior},
        {malrek::CreateSlideBehavior, nullptr},
        {malrek::CreateLandBehavior, nullptr},
    };
    for (const Case& c : cases) {
        vyk::Behavior* made = c.creator();
        EXPECT_EQ(made->Kind(), c.kind);
        // These behaviours were never handed to a root, so the test has to delete them itself.
        vyk::DeleteBehaviorChain(made);
    }
    MakePlayer();
    // The slide and the landing give null as their kind, yet changing to them through the root
    // must still leave them recognisable by name.
    for (const char* name : {"b_fall", "b_slide", "b_land", "b_falltodeath"}) {
        Become(name);
        EXPECT_TRUE(Is(name)) << name << " through the root's change";
    }
}

} // namespace
