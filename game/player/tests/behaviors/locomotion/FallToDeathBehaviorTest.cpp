/*
 * Checks the fall that ends in death: the cut to black, the timer, the scream and the request for
 * b_death. Entering works out how long the cut lasts and starts the scream. Frames then run the
 * timer down, and b_death is asked for once it is over and the scream has ended or five more
 * seconds have passed. Frames go straight to the behaviour, so the request stays pending and its
 * data can be read. Screen cuts gather in a static list of FallListener, which has to be cleared
 * before a count means anything.
 */
#include "game/player/behaviors/locomotion/FallToDeathBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/FallingFixture.h"
#include "game/ui/GameUI.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/tests/SfxSound.h"

#include <gtest/gtest.h>

namespace {

using malrek::FallToDeathBehavior;
using malrek::MalrekTopLevelBehavior;

// A scream that plays until the test stops it.
class ScreamSound final : public SfxSound {
public:
    // Instances keep no state of their own: starts and playing live in the sound, so a test that
    // holds the sound can end the scream from outside, whichever instance is playing.
    class Instance final : public vyk::SoundInst {
    public:
        explicit Instance(ScreamSound* sound) : SoundInst(false), m_sound(sound) {}
        void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
        // NewInstance creates instances with new, so each frees itself here and must not be
        // touched afterwards.
        void Destroy() override { delete this; }
        vyk::Sound* GetSound() override { return m_sound; }
        void Start() override { ++m_sound->starts; }
        void Stop() override { m_sound->playing = false; }
        bool IsPlaying() override { return m_sound->playing; }

    private:
        ScreamSound* m_sound;
    };

    ScreamSound() : SfxSound("scream") {}
    vyk::SoundInst* NewInstance() override { return new Instance(this); }

    // True from the outset, as Start only counts and does not set it. Once the scream has been
    // stopped, it has to be set again before the next row.
    bool playing = true;
    int32_t starts = 0;
};

class FallToDeathBehaviorTest : public FallingFixture {
protected:
    FallToDeathBehaviorTest()
    {
        move.fallToDeathTime = 2.0f;
        move.fallToDeathGravity = -800.0f;
    }
    FallToDeathBehavior* Falling() { return static_cast<FallToDeathBehavior*>(Current()); }
    // The fall's frames alone until it asks for its death; the seconds that took.
    float TimeToDeath()
    {
        // The frame that brings the request is counted too, so a death at once reads as one frame,
        // not zero. The bound of 20 seconds ends the loop if no request comes.
        float seconds = 0.0f;
        while (Pending().empty() && seconds < 20.0f) {
            vyk::ProcessMsg msg(kFrame, 1.0f);
            Falling()->HandleProcess(msg);
            EXPECT_EQ(msg.dt, 0.0f) << "the fall takes the whole frame";
            seconds += kFrame;
        }
        return seconds;
    }
};

TEST_F(FallToDeathBehaviorTest, TheScreenCutsToBlackByTheImpact)
{
    struct Case {
        const char* name;
        float height;
        float speed;
        float gravity;
        bool floor;
        float fade;
    };
    // The fade is the time to reach the ground. From rest, 100 units take sqrt(2 * 100 / 800) =
    // 0.5 s; already falling at 200 units/s they take (-200 + sqrt(40000 + 160000)) / 800 = 0.309
    // s. Without gravity, 100 units at 100 units/s take 1 s. Where no impact can be worked out,
    // the fade is the whole fallToDeathTime of 2 s.
    const Case cases[] = {
        {"the ground below: until the impact", 100.0f, 0.0f, -800.0f, true, 0.5f},
        {"the ground below, falling already", 100.0f, -200.0f, -800.0f, true, 0.3090f},
        {"no ground below: the whole time", 100.0f, 0.0f, -800.0f, false, 2.0f},
        {"no gravity, not moving: the whole time", 100.0f, 0.0f, 0.0f, true, 2.0f},
        {"no gravity, moving down: the straight way", 100.0f, -100.0f, 0.0f, true, 1.0f},
    };
    GameUI ui;
    for (const Case& c : cases) {
        move.fallToDeathGravity = c.gravity;
        MakePlayer({0.0f, 0.0f, c.height});
        world->planes.clear();
        if (c.floor)
            AddFloor(0.0f);
        FallListener::cuts.clear();
        camera.resumes = 0;
        // A word other than 0, so that the 0 read after entering shows it was cleared. The Gliding
        // flag and the sideways speed of 30 and 40 are planted for the same reason.
        ui.SetHudWord(7);
        State().flags |= malrek::MalrekState::Gliding;
        Airborne("b_falltodeath", c.height, {30.0f, 40.0f, c.speed}, false);
        ASSERT_EQ(FallListener::cuts.size(), 1u) << c.name;
        ASSERT_EQ(FallListener::cuts[0].durations.size(), 1u) << c.name;
        EXPECT_NEAR(FallListener::cuts[0].durations[0], c.fade, 1e-3f) << c.name;
        ASSERT_EQ(FallListener::cuts[0].colours.size(), 1u) << c.name;
        EXPECT_EQ(FallListener::cuts[0].colours[0], (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << c.name;
        EXPECT_EQ(FallListener::cuts[0].flag, 0) << c.name;
        EXPECT_EQ(camera.resumes, 1) << c.name;
        EXPECT_EQ(ui.HudWord(), 0u) << c.name;
        EXPECT_EQ(root->motion.velocity, (vyk::Vec3{0.0f, 0.0f, c.speed})) << c.name;
        EXPECT_EQ(root->motion.gravity, c.gravity) << c.name;
        EXPECT_FALSE(State().flags & malrek::MalrekState::Gliding) << c.name;
        // A nearer impact shortens only the cut; the timer keeps its full 2 s in all these rows.
        EXPECT_EQ(Falling()->deathTimer, 2.0f) << c.name;
        root.reset();
        player = nullptr;
    }
}

TEST_F(FallToDeathBehaviorTest, AnUpwardGravityIsRefusedAndThePlayerDiesAtOnce)
{
    // Zero gravity is accepted in the rows of the test before; a positive one is logged, brings no
    // cut and leaves the timer at 0, so b_death is asked for in the first frame.
    move.fallToDeathGravity = 100.0f;
    MakePlayer({0.0f, 0.0f, 100.0f});
    LogCapture log;
    Airborne("b_falltodeath", 100.0f, {}, false);
    EXPECT_TRUE(log.Has({"FallToDeath: gravity should point down"}));
    EXPECT_TRUE(FallListener::cuts.empty()) << "no cut";
    EXPECT_EQ(Falling()->deathTimer, 0.0f);
    EXPECT_NEAR(TimeToDeath(), kFrame, 1e-6f);
}

TEST_F(FallToDeathBehaviorTest, TheDeathWaitsForTheScreamAtMostFiveSeconds)
{
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    EngineScope engine({EngineService::Sounds}, settings);
    vyk::RefCountPtr<ScreamSound> scream(new ScreamSound);
    struct Case {
        const char* name;
        const char* sound;
        float screamEnds;
        float death;
    };
    // Death comes at the later of the 2 s timer and the scream's end, but no later than 2 + 5 = 7
    // s. A scream of 1 s therefore changes nothing, and one of 3.5 s moves the death to 3.5 s.
    const Case cases[] = {
        {"no scream: the timer alone", "", 0.0f, 2.0f},
        {"an unknown scream: the timer alone", "howl", 0.0f, 2.0f},
        {"a scream ending before the timer", "scream", 1.0f, 2.0f},
        {"a scream ending after the timer", "scream", 3.5f, 3.5f},
        {"a scream without end: five seconds more", "scream", 100.0f, 7.0f},
    };
    for (const Case& c : cases) {
        MakePlayer({0.0f, 0.0f, 100000.0f});
        // The sound has to be in the tuning before Airborne, because entering starts it: the count
        // is checked before a frame has run.
        State().Tune()->fallToDeathSound = vyk::String::FromText(c.sound);
        scream->playing = true;
        scream->starts = 0;
        Airborne("b_falltodeath", 100000.0f, {}, false);
        EXPECT_EQ(scream->starts, std::string(c.sound) == "scream" ? 1 : 0) << c.name;
        float seconds = 0.0f;
        while (Pending().empty() && seconds < 20.0f) {
            if (seconds >= c.screamEnds)
                scream->playing = false;
            vyk::ProcessMsg msg(kFrame, 1.0f);
            Falling()->HandleProcess(msg);
            seconds += kFrame;
        }
        EXPECT_NEAR(seconds, c.death, 2.0f * kFrame) << c.name;
        ASSERT_EQ(Pending(), "b_death") << c.name;
        const auto* death = static_cast<const DeathInitData*>(Current()->ReplacementInitData());
        EXPECT_EQ(death->kind, 182) << c.name;
        EXPECT_EQ(death->turnToDust, 0) << c.name;
        root.reset();
        player = nullptr;
    }
}

TEST_F(FallToDeathBehaviorTest, TheFallingPlayerAnswersItsStateAndIgnoresDeathZones)
{
    MakePlayer({0.0f, 0.0f, 100.0f});
    Airborne("b_falltodeath", 100.0f, {}, false);
    CreatureStateMsg question;
    EXPECT_TRUE(root->DispatchMsg(question));
    EXPECT_EQ(question.state, FallToDeathBehavior::kFallingToDeathState);
    // A second death zone on the way down starts nothing anew: the fall answers before the root.
    const auto deadly = KeywordAttribute({"FallToDeath"});
    vyk::ContactReport report;
    report.other.primAttribute = deadly.get();
    vyk::DetectorResultsMsg zone(1, &report);
    PlayerBehavior* falling = Current();
    // Entering made a cut of its own; with that gone, an empty list shows that the zone brought no
    // second one.
    FallListener::cuts.clear();
    EXPECT_TRUE(root->DispatchMsg(zone));
    EXPECT_EQ(Current(), falling);
    EXPECT_TRUE(FallListener::cuts.empty());
}

} // namespace
