/*
 * Runs the basic actor behaviours, playing, facing, idling and looking, frame by frame on a guard
 * and checks when they finish and what they leave behind. Each test fills an init record that
 * points to the one shared state record, starts a behaviour with it and then advances the creature
 * by frames of fixed length. Facing borrows the look mode and the blend time of the head, so that
 * test also takes the behaviour off the creature to see them given back.
 */
#include "game/ai/actor/ActorPrimitives.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/messages/GameRand.h"
#include "tests/support/LogCapture.h"
#include "vykScene/bone/BoneOrientHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace aitest {

namespace {

// A look whose glances are written down, in radians off the heading.
class RecordingLook final : public LookBehavior {
public:
    // Passes the glance on after noting it, so the look handle is really turned and its flags can
    // be checked along with the list.
    void GlanceAt(float angle) override
    {
        glances().push_back(angle);
        LookBehavior::GlanceAt(angle);
    }
    // Shared by all instances and kept between them, so a test clears it before starting a look.
    static std::vector<float>& glances()
    {
        static std::vector<float> list;
        return list;
    }
};

class ActorPrimitivesTest : public ActorFixture {
protected:
    ActorPrimitivesTest() { creature = MakeCreature("guard"); }
    BoneOrientHandle& GiveHandle()
    {
        LogCapture quiet;
        state.lookHandle = std::make_unique<BoneOrientHandle>(creature, 0, 0, nullptr, nullptr);
        return *state.lookHandle;
    }
    vyk::Behavior* Top() const { return creature->TopBehavior(); }

    ActorStateData state;
    Creature* creature = nullptr;
};

TEST_F(ActorPrimitivesTest, PlayingCountsTheEndsAndMovesByTheRootMotion)
{
    FakeMachines& animation = Animation(creature);
    animation.speed = 10.0f;
    struct Case {
        int32_t count;
        int32_t framesToFinish; // 0: never
    };
    // Frames of 0.25 s over a clip of 1 s: the ends come in frames 4, 8, 12.
    for (const Case& c : {Case{1, 4}, Case{2, 8}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.count);
        // Back to the origin for each case, so the distance below depends only on the frames of
        // this case.
        creature->SetPosRot({}, {});
        const ActorPlayAnimationInitData record(&state, vyk::String::FromText("walk"), c.count);
        auto* play = Start<ActorPlayAnimBehavior>(creature, &record);
        EXPECT_STREQ(state.animName.CText(), "walk");
        int32_t frames = 0;
        // The cap of 12 frames, or 3 s, ends the cases that never finish by themselves: counts of
        // 0 and -1 both play without end.
        while (!play->IsFinished() && frames < 12) {
            Frame(creature, 0.25f);
            ++frames;
        }
        EXPECT_EQ(play->IsFinished() ? frames : 0, c.framesToFinish);
        // Each frame moves 10 * 0.25 = 2.5 units, so a count of 1 ends at x = 10 and the endless
        // cases stop at 30.
        EXPECT_NEAR(creature->Position().x, 2.5f * float(frames), 1e-4f);
    }
}

TEST_F(ActorPrimitivesTest, AnAnimationThatDoesNotStartEndsFiveSecondsLater)
{
    const ActorPlayAnimationInitData record(&state, vyk::String::FromText("dance"), 1);
    LogCapture printed;
    auto* play = Start<ActorPlayAnimBehavior>(creature, &record);
    EXPECT_TRUE(printed.Has({"guard: Animation dance requested but could not be found"}));
    // A missing animation does not finish the behaviour at once; whoever waits for it is held for
    // the five seconds.
    EXPECT_FALSE(play->IsFinished());
    for (int32_t frame = 0; frame < 19; ++frame)
        Frame(creature, 0.25f);
    EXPECT_FALSE(play->IsFinished()) << "4.75 s";
    // Two frames lead from 4.75 s to 5.25 s, so the check does not hang on whether exactly 5 s
    // already counts.
    Frame(creature, 0.25f);
    Frame(creature, 0.25f);
    EXPECT_TRUE(play->IsFinished());
    EXPECT_EQ(Animation(creature).advanced, 0.0f) << "nothing was played meanwhile";
}

TEST_F(ActorPrimitivesTest, TheMachineValuesKeptOverASuspensionComeBackWhenTheRecordAsks)
{
    FakeMachines& animation = Animation(creature);
    animation.GiveValue(3, 0.5f);
    animation.GiveValue(15, 7.0f);
    // A count of 0 keeps the play from ending on its own between suspension and resumption.
    const ActorPlayAnimationInitData record(&state, vyk::String::FromText("walk"), 0);
    auto* play = Start<ActorPlayAnimBehavior>(creature, &record);
    SuspendMsg suspend;
    EXPECT_TRUE(creature->HandleMsg(suspend));
    EXPECT_EQ(play->SavedAnimValues()[3], 0.5f);
    EXPECT_EQ(play->SavedAnimValues()[15], 7.0f);
    EXPECT_EQ(play->SavedAnimValues()[4], 0.0f) << "a machine without a value";

    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        // Overwrites the live value, so 0.5 afterwards can only come from the saved copy and 9
        // means that nothing was put back.
        animation.GiveValue(3, 9.0f);
        // Put to another state, so that the 2 below proves a fresh start of "walk".
        animation.state = 0;
        state.restoreAnimVars = restore;
        ResumeMsg resume;
        EXPECT_TRUE(creature->HandleMsg(resume));
        EXPECT_EQ(animation.state, 2) << "played again";
        EXPECT_EQ(animation.Value(3), restore ? 0.5f : 9.0f);
    }
    // A resumption whose animation is gone ends the play.
    animation.state = 0;
    const ActorPlayAnimationInitData gone(&state, vyk::String::FromText("dance"), 0);
    LogCapture quiet;
    auto* lost = Start<ActorPlayAnimBehavior>(creature, &gone);
    ResumeMsg resume;
    creature->HandleMsg(resume);
    // Unlike at the start, there is no wait of five seconds when the animation cannot be found on
    // resumption.
    EXPECT_TRUE(lost->IsFinished());
}

TEST_F(ActorPrimitivesTest, FacingTurnsInPlaceAndGivesTheHeadBack)
{
    FakeMachines& animation = Animation(creature);
    // The animation would carry the creature forward; the speed is there to prove that facing
    // throws this motion away.
    animation.speed = 10.0f;
    ASSERT_TRUE(Actor::PlayAnimation("walk", creature, &state));
    BoneOrientHandle& handle = GiveHandle();
    // This blend time and the mode set next are what the facing has to remember. It uses 0.1 and
    // no look mode meanwhile.
    handle.SetBlendTime(0.3f);
    Actor::SetLookMode(state, ActorStateData::kLookAround);

    ActorFaceInitData record(&state);
    record.point = {0.0f, 10.0f, 0.0f};
    record.facePoint = true;
    // At 1 radian per second the quarter turn takes about 1.57 s, or 16 frames of 0.1 s, well
    // below the cap of 100.
    record.turnRate = 1.0f;
    auto* face = Start<ActorFaceBehavior>(creature, &record);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNone);
    EXPECT_EQ(handle.GetBlendTime(), 0.1f);
    int32_t frames = 0;
    while (!face->IsFinished() && frames < 100) {
        Frame(creature, 0.1f);
        ++frames;
    }
    EXPECT_TRUE(face->IsFinished());
    EXPECT_NEAR(creature->Rotation().z, 1.5707964f, 1e-4f);
    EXPECT_EQ(creature->Position(), vyk::Vec3()) << "the animation's motion is dropped";
    EXPECT_GT(animation.advanced, 1.5f);
    // Taking the behaviour off is the point after which the mode and the blend time are back.
    creature->SetTopBehavior(nullptr);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookAround);
    EXPECT_EQ(handle.GetBlendTime(), 0.3f);

    // Without a handle at the start, one made meanwhile gets the blend time 0.5 at the end.
    state.lookHandle.reset();
    record.facePoint = false;
    record.heading = 0.0f;
    Start<ActorFaceBehavior>(creature, &record);
    // Made after the start, so there was no blend time to remember and the fixed 0.5 is used in
    // place of its own 2.0.
    BoneOrientHandle& later = GiveHandle();
    later.SetBlendTime(2.0f);
    creature->SetTopBehavior(nullptr);
    EXPECT_EQ(later.GetBlendTime(), 0.5f);

    // Facing a point at the creature's own place turns to heading 0.
    creature->SetPosRot({4.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.5f});
    record.facePoint = true;
    // The point and the creature coincide, so there is no direction to take a heading from; it
    // turns from 0.5 to 0.
    record.point = {4.0f, 4.0f, 0.0f};
    face = Start<ActorFaceBehavior>(creature, &record);
    for (frames = 0; !face->IsFinished() && frames < 100; ++frames)
        Frame(creature, 0.1f);
    EXPECT_NEAR(creature->Rotation().z, 0.0f, 1e-4f);
}

TEST_F(ActorPrimitivesTest, IdleStandsInItsAnimationForEver)
{
    FakeMachines& animation = Animation(creature);
    const ActorInitData record(&state);
    auto* idle = Start<IdleBehavior>(creature, &record);
    EXPECT_EQ(animation.state, 1);
    for (int32_t frame = 0; frame < 20; ++frame)
        Frame(creature, 0.5f);
    EXPECT_FALSE(idle->IsFinished());
    // All twenty frames of 0.5 s were played: 20 * 0.5 = 10.
    EXPECT_EQ(animation.advanced, 10.0f);
}

TEST_F(ActorPrimitivesTest, LookGlancesToOneSideThenTheOtherThenAheadAndEndsOnTime)
{
    BoneOrientHandle& handle = GiveHandle();
    FakeMachines& animation = Animation(creature);
    // Shorter than the look of 4 s, so the clip ends several times and has to be started again.
    animation.clipLength = 0.75f;
    behaviors->Register("recordinglook", vyk::CreateBehaviorOf<RecordingLook>);
    RecordingLook::glances().clear();
    GameRand::Seed(2);
    // Draws the number the look will draw, then the seed is set again so that both see the same
    // one.
    const float side = (GameRand::Next() & 1) ? 1.0f : -1.0f;
    GameRand::Seed(2);
    Actor::SetLookMode(state, ActorStateData::kLookNearest);
    const LookInitData record(&state, vyk::String::FromText("turn"), 4.0f);
    auto* look = Start<RecordingLook>(creature, &record);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNone);
    // A third of a half turn, 60 degrees to either side of the heading.
    const float third = 1.0471976f;
    EXPECT_EQ(RecordingLook::glances(), std::vector<float>{side * third}) << "at once";
    EXPECT_TRUE(handle.flags & BoneOrientHandle::kActive);

    struct Mark {
        int32_t frame; // of 0.25 s
        size_t glances;
        uint32_t phase;
        bool active;
        bool finished;
    };
    // The changes come once a quarter and three quarters of the 4 s are passed, not when they are
    // reached: frame 4 is exactly 1 s and still in phase 0, frame 5 is in phase 1. Looking ahead
    // stops the handle and adds no glance.
    const Mark marks[] = {
        {4, 1, 0, true, false},   // 1 s: not past a quarter
        {5, 2, 1, true, false},   // past 1 s: the other side
        {12, 2, 1, true, false},  // 3 s
        {13, 2, 2, false, false}, // past 3 s: ahead
        {15, 2, 2, false, false},
        {16, 2, 2, false, true},  // 4 s
    };
    int32_t frame = 0;
    for (const Mark& mark : marks) {
        while (frame < mark.frame) {
            Frame(creature, 0.25f);
            ++frame;
        }
        SCOPED_TRACE(frame);
        EXPECT_EQ(RecordingLook::glances().size(), mark.glances);
        EXPECT_EQ(look->Phase(), mark.phase);
        EXPECT_EQ((handle.flags & BoneOrientHandle::kActive) != 0, mark.active);
        EXPECT_EQ(look->IsFinished(), mark.finished);
    }
    EXPECT_EQ(RecordingLook::glances()[1], -side * third);
    // The play restarts whenever it is done: the animation went on for the whole time.
    EXPECT_EQ(animation.state, 3);
    // Fifteen frames of 0.25 s, one less than the sixteen that were run.
    EXPECT_NEAR(animation.advanced, 3.75f, 1e-5f);
}

} // namespace

} // namespace aitest
