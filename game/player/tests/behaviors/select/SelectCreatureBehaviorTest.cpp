/*
 * Checks the aiming mode in which the player picks a creature for a power: what it selects and
 * when, where the aim point and reticle go, and what is played on leaving. The selection starts
 * from a record built for one power and is entered through the root behaviour's sub-behaviour
 * change. Frames then move the aim and make the pick, and becoming b_ready ends it. Candidate
 * creatures log the on and off messages, while the selected creature and the animation are read
 * from the player state.
 */
#include "game/player/behaviors/select/SelectCreatureBehavior.h"

#include "game/player/tests/LoggedSound.h"
#include "game/player/tests/behaviors/harm/HarmFixture.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace selecttest {

using malrek::SelectCreatureBehavior;

// A creature of the type that answers the bone a reticle marks and writes down the selections it hears.
class Candidate final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        // Read at the time of asking, so a test can change what candidates claim to be by setting
        // the static.
        msg.type = type;
        return true;
    }
    bool HandleDarkGiftTarget(DarkGiftTargetMsg& msg) override
    {
        // An arbitrary value that the selection is later expected to hold as its target bone.
        msg.bone = 7;
        return true;
    }
    bool HandleDarkGiftSelection(DarkGiftSelectionMsg& msg) override
    {
        selections.push_back(msg.on);
        return true;
    }
    // Static because the factory creates the behaviours and tests get back only creatures. All
    // candidates share the type and the log, so the fixture resets both.
    static inline int32_t type = 2;
    static inline std::vector<bool> selections;
};

// Supplies the candidate, reticle and mark classes, and tuning values round enough to work out the
// expected results by hand.
class SelectCreatureTest : public HarmFixture {
protected:
    SelectCreatureTest()
    {
        // Statics survive from one test to the next, so they are put back before anything is
        // spawned.
        Candidate::type = 2;
        Candidate::selections.clear();
        behaviors->Register("candidate", vyk::CreateBehaviorOf<Candidate>);
        new CreatureFactory(vyk::String::FromText("candidate"), nullptr, nullptr, vyk::String::FromText("candidate"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        AddClass("reticle");
        AddClass("mark");
        MalrekTuning& tune = *State().Tune();
        MalrekSelectTune& select = tune.select;
        select.selectEyeHeight = 60.0f;
        select.selectReach = 400.0f;
        select.selectWallMargin = 20.0f;
        select.selectConeYaw = 20.0f;
        select.selectConePitch = 45.0f;
        select.selectYawRate = 90.0f;
        select.selectPitchRate = 90.0f;
        select.selectYawLimit = 60.0f;
        select.selectPitchDownLimit = 30.0f;
        select.selectPitchUpLimit = 30.0f;
        select.reticleStep = 573.0f; // ten units a frame
        select.firstPickDelayTime = 0.25f;
        select.markPullBack = 10.0f;
        tune.selectViewVolume = vyk::ViewVolume(0.0f, 2000.0f, vyk::kPi, vyk::kPi, 1.5707964f, 1.5707964f);
        tune.charmReticleClass = vyk::String::FromText("reticle");
        tune.charmMarkClass = vyk::String::FromText("mark");
        tune.charmActionMarkClass = vyk::String::FromText("mark");
    }
    // Enters the selection with the charm record. The record is freed straight after the change,
    // so the behaviour must have taken what it needs by then.
    void StartCharmSelection()
    {
        void* record = malrek::BuildCharmSelection(&State());
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_selectcreature"), record);
        FreePlayerInitData(record);
    }
    // Null when the current behaviour is not a selection, which the first test checks before using
    // it.
    SelectCreatureBehavior* Selecting() { return dynamic_cast<SelectCreatureBehavior*>(Current()); }
};

// The candidate is told of the selection mode at once, but becomes the selected creature only
// after the delay.
TEST_F(SelectCreatureTest, CharmSelectsTheCreatureAheadOnlyAfterTheFirstPickDelayAndItsExitRequests157)
{
    Creature* ahead = SpawnAt("candidate", {200.0f, 0.0f, 0.0f});
    StartCharmSelection();
    EXPECT_EQ(Candidate::selections, (std::vector<bool>{true}));
    EXPECT_EQ(State().animState, 156);
    // 0.2 seconds is short of the 0.25 second delay; the next 0.1 brings it to 0.3 and past it.
    Run(0.2f);
    EXPECT_EQ(State().selectedCreature.Get(), nullptr);
    Run(0.1f);
    EXPECT_EQ(State().selectedCreature.Get(), ahead);
    SelectCreatureBehavior* selecting = Selecting();
    ASSERT_NE(selecting, nullptr);
    EXPECT_EQ(selecting->targetBone, 7);
    // With a creature picked, the mark on it takes the place of the free reticle.
    EXPECT_TRUE(selecting->ActionMark()->IsShown());
    EXPECT_FALSE(selecting->Reticle()->IsShown());
    Become("b_ready");
    EXPECT_EQ(State().animState, 157);
    // The off message comes once, when the behaviour is left, and pairs with the on message from
    // its start.
    EXPECT_EQ(Candidate::selections, (std::vector<bool>{true, false}));
}

// Each power's aiming runs its own cue of the player state, from the selection's start to its end.
TEST_F(SelectCreatureTest, EachPowersAimingRunsItsOwnCueOfTheState)
{
    using malrek::MalrekState;
    std::vector<std::string> cues;
    // Every sound slot logs its own index, so a cue started from the wrong slot would show up in
    // the list.
    for (int32_t i = 0; i < MalrekClassRecord::kSoundCount; ++i)
        State().sounds[i].reset(new LoggedSound(i, &cues));
    const struct {
        malrek::SelectCreatureInitData* (*build)(MalrekState*);
        int32_t cue;
    } powers[] = {{&malrek::BuildCharmSelection, MalrekState::charmCue},
                  {&malrek::BuildTelekinesisSelection, MalrekState::telekinesisCue}};
    for (const auto& power : powers) {
        cues.clear();
        void* record = power.build(&State());
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_selectcreature"), record);
        FreePlayerInitData(record);
        const std::string index = std::to_string(power.cue);
        EXPECT_EQ(cues, (std::vector<std::string>{"start " + index}));
        Become("b_ready");
        EXPECT_EQ(cues, (std::vector<std::string>{"start " + index, "stop " + index}));
    }
    // The cues write to the log as they go: they go before it.
    for (auto& sound : State().sounds)
        sound.reset();
}

// The finish depends on the type the selected creature reports: 162 for none, 163 for type 2 and
// 164 for type 9. Charm's chooser gives 157 for none.
TEST_F(SelectCreatureTest, TheTelekinesisFinishFollowsWhatWasSelected)
{
    malrek::GetTelekinesisFinishAnim chooser;
    EXPECT_EQ(chooser.FinishAnim(nullptr), 162);
    Candidate::type = 2;
    EXPECT_EQ(chooser.FinishAnim(SpawnAt("candidate", {50.0f, 0.0f, 0.0f})), 163);
    Candidate::type = 9;
    EXPECT_EQ(chooser.FinishAnim(SpawnAt("candidate", {60.0f, 0.0f, 0.0f})), 164);
    EXPECT_EQ(malrek::GetCharmFinishAnim().FinishAnim(nullptr), 157);
}

TEST_F(SelectCreatureTest, TheConeTakesItsEdgeAndKeepsTheEarlierOfTwoEqualCandidates)
{
    // A cone of no width: only the creatures dead ahead lie on its edge, both at the same angle.
    State().Tune()->select.selectConeYaw = 0.0f;
    // One unit aside at 300 is about 0.2 degrees off the axis, which is already outside a cone of
    // zero width.
    SpawnAt("candidate", {300.0f, 1.0f, 0.0f});
    Creature* far = SpawnAt("candidate", {300.0f, 0.0f, 0.0f});
    Creature* near = SpawnAt("candidate", {150.0f, 0.0f, 0.0f});
    vyk::CreatureListOut visible;
    // Runs the same kind of query with the selection's own view volume to learn the order of the
    // list. Of far and near, the one listed first must win; being closer does not count.
    vyk::CollectVisibleCreatures(&visible, player, &State().Tune()->selectViewVolume, tick->LiveCreatures().Entries());
    Creature* first = nullptr;
    for (Creature* creature : visible)
        if (!first && (creature == far || creature == near))
            first = creature;
    StartCharmSelection();
    Run(0.3f);
    EXPECT_EQ(State().selectedCreature.Get(), first);
}

// With the reach at 400 and the margin at 20, a wall at 100 gives 100 - 20 = 80. One at 10 would
// give -10 and is held at 0. One at 1000 lies beyond the reach, so the aim stays at 400.
TEST_F(SelectCreatureTest, AWallPullsTheAimPointBackByTheMarginButNeverBehindTheEye)
{
    struct Case {
        float wallX;
        float aimX;
    };
    const Case cases[] = {{100.0f, 80.0f}, {10.0f, 0.0f}, {1000.0f, 400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallX);
        // Clearing removes the previous case's wall but also the floor, which therefore has to be
        // added again.
        world->planes.clear();
        AddFloor(0.0f);
        PlaneWorld::Plane wall{SelectCreatureBehavior::kAimMask, {-1.0f, 0.0f, 0.0f}, {c.wallX, 0.0f, 0.0f}};
        world->planes.push_back(wall);
        StartCharmSelection();
        GameFrame();
        EXPECT_NEAR(Selecting()->aimPoint.x, c.aimX, 1e-3f);
        // Leaves the selection so that the next case starts a fresh one against its own wall.
        Become("b_ready");
    }
}

// On the first frame the reticle is put straight at the aim point and the stick's pitch is not
// applied. From then on it moves by a limited step.
TEST_F(SelectCreatureTest, TheReticleJumpsOnTheFirstFrameThenStepsAndThePitchWaitsForIt)
{
    StartCharmSelection();
    Stick(0.0f, 1.0f);
    GameFrame();
    SelectCreatureBehavior* selecting = Selecting();
    Creature* reticle = selecting->Reticle()->GetCreature();
    ASSERT_NE(reticle, nullptr);
    EXPECT_FLOAT_EQ(selecting->pitch, 0.0f);
    EXPECT_NEAR(reticle->Position().x, 400.0f, 1e-3f);
    Stick(1.0f, 0.0f);
    GameFrame();
    // The distance the reticle still has to go: above 0, because the aim has turned further than
    // one step can follow.
    const float moved = (reticle->Position() - selecting->aimPoint).Length();
    EXPECT_GT(moved, 0.0f);
    // Measured from the first aim point, 400 ahead at the eye height of 60, the reticle has moved
    // exactly one step of about ten units.
    EXPECT_NEAR((reticle->Position() - vyk::Vec3{400.0f, 0.0f, 60.0f}).Length(), 573.0f * SelectCreatureBehavior::kDegrees,
                1e-2f);
}

} // namespace selecttest
