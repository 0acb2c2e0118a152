/*
 * Checks the bite, drink and finish sequence by which the player feeds on a victim, together with
 * the two functions that pick the finish animation and place the finish effect. The fixture spawns
 * a Victim, stores it as the feeding target, starts b_bloodsuck and steps frames until another
 * behaviour takes over. The victim answers the messages sent to it and logs most of them in a
 * static list, which a test can read without holding the behaviour object. Since those fields are
 * static, the fixture's constructor resets the ones that tests change.
 */
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"

#include "game/player/lore/MalrekLore.h"
#include "game/player/tests/behaviors/harm/HarmFixture.h"
#include "game/world/collectables/Suckable.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bloodsucktest {

using malrek::BloodSuckBehavior;
using malrek::BloodSuckFinishBehavior;

// A victim that drains its contents as a collectable or a creature does and writes down what it was told.
class Victim final : public ZR2CreatureBehavior, public Suckable {
public:
    void Init(const void*) override
    {
        // The amounts are read when the creature is set up, so a test has to change the static
        // values before it calls Feed.
        const float lumps[kQuantityCount] = {lumpHealth, lumpLore, lumpWeapon, 0.0f};
        SetContents(lumps, drainTime);
    }
    bool HandleBloodSuckInit(BloodSuckInitMsg& msg) override
    {
        log.push_back("init");
        msg.kind = kind;
        msg.bone = 5;
        return true;
    }
    bool HandleBloodSuckStart(BloodSuckStartMsg&) override
    {
        log.push_back("start");
        return true;
    }
    bool HandleBloodSuckUpdate(BloodSuckUpdateMsg& msg) override
    {
        // Updates are not logged, which is why the expected logs go from start straight to finish.
        Draw(msg);
        return true;
    }
    bool HandleBloodSuckFinish(BloodSuckFinishMsg&) override
    {
        log.push_back("finish");
        return true;
    }
    // Static because the factory builds the victim, which leaves a test no object to configure
    // before Init runs.
    static inline int32_t kind = 0;
    static inline float lumpHealth = 30.0f;
    static inline float lumpLore = 4.0f;
    static inline float lumpWeapon = 0.0f;
    static inline float drainTime = 1.0f;
    static inline std::vector<std::string> log;
};

class FeedCameraLog final : public SingleViewCameraLink {
public:
    void PlayBoneCameraSet(const vyk::String& name) override { sets.push_back(name.CText()); }
    void Refollow() override { ++refollows; }
    std::vector<std::string> sets;
    int32_t refollows = 0;
};

class BloodSuckTest : public HarmFixture {
protected:
    BloodSuckTest()
    {
        Victim::log.clear();
        Victim::kind = 0;
        Victim::lumpWeapon = 0.0f;
        Victim::drainTime = 1.0f;
        PlayerCameraLink::Set(&feedCamera);
        behaviors->Register("victim", vyk::CreateBehaviorOf<Victim>);
        new CreatureFactory(vyk::String::FromText("victim"), nullptr, nullptr, vyk::String::FromText("victim"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        // Bite and finish last half a second, and the tests' time limits lean on this: 0.5 s of
        // bite and 1 s of draining fit well within the 3 s allowed for reaching the finish.
        animation->clips[BloodSuckBehavior::kBiteAnim] = {{}, 0.5f};
        for (int32_t finish : {176, 177, 178})
            animation->clips[finish] = {{}, 0.5f};
        // The damage leaves room for the victim's 30 health to show: 50 left plus 30 gives the 80
        // that the creature test expects.
        root->Health()->TakeDamage(50.0f);
        root->Health()->Update(10.0f);
    }
    // The link points at feedCamera, a member destroyed right after this body, so it is cleared
    // while the camera still exists.
    ~BloodSuckTest() override { PlayerCameraLink::Set(nullptr); }

    Creature* Feed(int32_t kind)
    {
        Victim::kind = kind;
        victim = SpawnAt("victim", {30.0f, 0.0f, 0.0f});
        // The target has to be set before the behaviour starts; without one, feeding gives way to
        // b_ready.
        State().bloodSuckTarget.Set(victim);
        Become("b_bloodsuck");
        return victim;
    }
    // Null once another kind of behaviour runs, so the cast also shows whether feeding has ended.
    BloodSuckBehavior* Feeding() { return dynamic_cast<BloodSuckBehavior*>(Current()); }
    // Frames until the named behaviour runs, at most the seconds.
    bool RunUntil(const char* behavior, float seconds)
    {
        // The check comes before the frame, so a behaviour that already runs costs no frame, and
        // the return below the loop covers the last frame stepped.
        for (float t = 0.0f; t < seconds; t += kFrame) {
            if (Is(behavior))
                return true;
            GameFrame();
        }
        return Is(behavior);
    }
    std::vector<int32_t> Requested()
    {
        std::vector<int32_t> states;
        // Requests for other machines and for states below 176 are dropped, which leaves the bite,
        // the drink and the finish in the order they were asked for.
        for (const RecordingAnimation::Request& request : animation->requests)
            if (request.machine == 0 && request.state >= 176)
                states.push_back(request.state);
        return states;
    }

    FeedCameraLog feedCamera;
    Creature* victim = nullptr;
};

TEST_F(BloodSuckTest, ACreatureVictimIsReachedBittenAndDrainedOfHealthAndLoreThenTheFinishPlaysToReady)
{
    Feed(0);
    GameFrame();
    EXPECT_EQ(State().animState, BloodSuckBehavior::kBiteAnim);
    EXPECT_EQ(Victim::log, (std::vector<std::string>{"init"}));
    ASSERT_TRUE(RunUntil("b_bloodsuckfinish", 3.0f));
    EXPECT_EQ(Victim::log, (std::vector<std::string>{"init", "start", "finish"}));
    EXPECT_FLOAT_EQ(root->Lore()->Lore(), 4.0f);
    EXPECT_NEAR(Health(), 80.0f, 0.01f);
    ASSERT_TRUE(RunUntil("b_ready", 1.0f));
    const std::vector<int32_t> played = Requested();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0], BloodSuckBehavior::kBiteAnim);
    EXPECT_EQ(played[1], BloodSuckBehavior::kDrinkAnim);
    // The draw decides between 176 and 177 here, so both are accepted; 178, kept for a new lore
    // level, is not.
    EXPECT_TRUE(played[2] == 176 || played[2] == 177);
}

TEST_F(BloodSuckTest, TheFinishAnimationFollowsLevelBiteKindStyleAndTheDraw)
{
    constexpr uint32_t kTop = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        int32_t levelAfter;
        int32_t animState;
        int32_t kind;
        int32_t style;
        uint32_t draw;
        float chance;
        int32_t expected;
    };
    // The rows from "cut short in the bite" to "style 4" each change one field of a setup that
    // would give 176, so that field decides. The second row combines a cut, a collectable and
    // style 3 and still expects 178, so a new level comes first. At the edge, 0x80000000 is half
    // of 2^32, exactly 50 percent, and still counts as within the chance; one more falls outside.
    const Case cases[] = {
        {"a new lore level", 1, 180, 0, 0, 0, 100.0f, 178},
        {"a new level even cut short", 1, 179, 1, 3, 0, 100.0f, 178},
        {"cut short in the bite", 0, 179, 0, 0, 0, 100.0f, 177},
        {"a collectable", 0, 180, 1, 0, 0, 100.0f, 177},
        {"style 3", 0, 180, 0, 3, 0, 100.0f, 177},
        {"style 4", 0, 180, 0, 4, 0, 100.0f, 177},
        {"chance 0 with the draw 0", 0, 180, 0, 0, 0, 0.0f, 176},
        {"chance 0 with any other draw", 0, 180, 0, 0, 1, 0.0f, 177},
        {"chance 100 with the top draw", 0, 180, 0, 0, kTop, 100.0f, 176},
        {"chance 50 at its edge", 0, 180, 0, 0, 0x80000000u, 50.0f, 176},
        {"chance 50 past it", 0, 180, 0, 0, 0x80000001u, 50.0f, 177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BloodSuckBehavior::ChooseFinishAnim(c.levelAfter, 0, c.animState, c.kind, c.style, c.draw, c.chance),
                  c.expected);
    }
}

TEST_F(BloodSuckTest, WithoutAFeedingTargetTheReadyFollowsAtOnceAndNobodyIsTold)
{
    State().bloodSuckTarget.Set(nullptr);
    Become("b_bloodsuck");
    GameFrame();
    EXPECT_TRUE(Is("b_ready"));
    EXPECT_TRUE(Victim::log.empty());
}

TEST_F(BloodSuckTest, TheFinishEnteredWithTheDefaultRecordPlays177ThenReady)
{
    Become("b_bloodsuckfinish");
    EXPECT_EQ(State().animState, BloodSuckBehavior::kFinishAnim);
    EXPECT_EQ(BloodSuckFinishBehavior::SharedFinishEffect(), nullptr);
    EXPECT_TRUE(RunUntil("b_ready", 1.0f));
}

TEST_F(BloodSuckTest, AVictimDeletedMeanwhileEndsFeeding)
{
    Feed(0);
    GameFrame();
    // Both steps run between two frames, so the next frame of feeding meets a target that is
    // already gone.
    tick->ScheduleCreatureForDeletion(victim);
    tick->DeleteScheduledCreatures();
    GameFrame();
    EXPECT_TRUE(Is("b_ready"));
}

TEST_F(BloodSuckTest, AnAbortEndsOnlyTheDrinkingAtItsNextFrame)
{
    // A 100 s drain cannot run out within this test, so the finish reached in the last line is
    // owed to the abort.
    Victim::drainTime = 100.0f;
    Feed(0);
    AbortBloodSuckMsg abort;
    root->DispatchMsg(abort);
    GameFrame();
    // 0.3 s stays inside the 0.5 s bite. The result can be ignored, as the next line checks that
    // feeding still runs and the early abort has not cut the bite short.
    RunUntil("b_bloodsuckfinish", 0.3f);
    EXPECT_TRUE(Is("b_bloodsuck")) << Running();
    EXPECT_EQ(State().animState, BloodSuckBehavior::kBiteAnim);
    ASSERT_TRUE(RunUntil("b_bloodsuckfinish", 1.0f));
}

TEST_F(BloodSuckTest, AChangeDuringTheBiteCarriesTheFinishRecordWith177)
{
    Feed(0);
    GameFrame();
    ASSERT_EQ(State().animState, BloodSuckBehavior::kBiteAnim);
    ASSERT_TRUE(Feeding()->ChangeWithFinishRecord(malrek::GetBehaviorCreator("b_bloodsuckfinish")));
    GameFrame();
    EXPECT_TRUE(Is("b_bloodsuckfinish"));
    EXPECT_EQ(State().animState, BloodSuckBehavior::kFinishAnim);
    EXPECT_EQ(Victim::log.back(), "finish");
    EXPECT_FALSE(Feeding());
    EXPECT_EQ(feedCamera.refollows, 1);
}

TEST_F(BloodSuckTest, NoChangeAndTheNoChangeBehaviorLeaveFeedingRunning)
{
    Feed(0);
    // A null creator and the creator of b_nobehaviorchange both mean no change: the call returns
    // false and the replacement stays empty.
    EXPECT_FALSE(Feeding()->ChangeWithFinishRecord(nullptr));
    EXPECT_FALSE(Feeding()->ChangeWithFinishRecord(malrek::GetBehaviorCreator("b_nobehaviorchange")));
    EXPECT_EQ(Current()->Replacement(), nullptr);
}

TEST_F(BloodSuckTest, ACollectableGivesLoreAsOrbsEmpowersTheWeaponAndShowsNoEffects)
{
    Victim::lumpWeapon = 1.0f;
    Feed(1);
    ASSERT_TRUE(RunUntil("b_bloodsuckfinish", 3.0f)) << Running();
    // The victim holds 4 lore, yet none is credited directly, unlike with a creature, where the
    // same amount has arrived by the time the finish runs.
    EXPECT_FLOAT_EQ(root->Lore()->Lore(), 0.0f);
    EXPECT_TRUE(State().flags & malrek::MalrekState::WeaponEmpowered);
    EXPECT_EQ(State().animState, BloodSuckBehavior::kFinishAnim);
    EXPECT_EQ(BloodSuckFinishBehavior::SharedFinishEffect(), nullptr);
}

TEST_F(BloodSuckTest, TheFeedingCameraNeedsAWeaponAgainstAKindTwoVictimAndFollowsTheChain)
{
    Feed(2);
    vyk::AnimCheckpointMsg checkpoint(vyk::String::FromText(BloodSuckBehavior::kCameraCheckpoint));
    EXPECT_TRUE(Feeding()->HandleAnimCheckpoint(checkpoint));
    EXPECT_TRUE(feedCamera.sets.empty());
    // Only the kind is changed on the running behaviour, so the kind is what lets the same
    // checkpoint through.
    Feeding()->victimKind = 0;
    Feeding()->HandleAnimCheckpoint(checkpoint);
    EXPECT_EQ(feedCamera.sets, (std::vector<std::string>{"blood_suck"}));
}

TEST_F(BloodSuckTest, AirborneFeedingFallsAndAnswersStateTen)
{
    Feed(0);
    CreatureStateMsg state;
    root->DispatchMsg(state);
    EXPECT_EQ(state.state, BloodSuckBehavior::kFeedingState);
    State().movementState = malrek::MalrekTopLevelBehavior::kInAir;
    vyk::ProcessMsg frame(kFrame, 1.0f);
    // The message goes straight to the behaviour instead of through GameFrame, so the replacement
    // can still be read while it is pending.
    Feeding()->HandleMsg(frame);
    EXPECT_EQ(feedCamera.refollows, 1);
    ASSERT_NE(Current()->Replacement(), nullptr);
    EXPECT_EQ(Current()->Replacement()->Kind(), malrek::GetBehaviorCreator("b_fall"));
}

TEST(BloodSuckFinishTransformTest, TurnsTheXAxisOntoTheSpanScalesItAndStandsAtItsMiddle)
{
    struct Case {
        const char* name;
        vyk::Vec3 a;
        vyk::Vec3 b;
        float length;
        vyk::Vec3 xAxisTo;
        float scale;
    };
    // The scale is half the span divided by the length: 5 / 5 = 1 in the first row and 5 / 10 =
    // 0.5 in the second. A length of 0 gives 1, and a span of 0 gives 0. The x axis points from b
    // to a; when that is straight backwards, the two directions define no turning axis, hence the
    // turn about z.
    const Case cases[] = {
        {"along x", {10, 0, 0}, {0, 0, 0}, 5.0f, {1, 0, 0}, 1.0f},
        {"back along x turns about z", {0, 0, 0}, {10, 0, 0}, 10.0f, {-1, 0, 0}, 0.5f},
        {"up", {0, 0, 8}, {0, 0, 0}, 0.0f, {0, 0, 1}, 1.0f},
        {"coincident bones", {3, 3, 3}, {3, 3, 3}, 4.0f, {1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vyk::Matrix m = BloodSuckFinishBehavior::FinishTransform(c.a, c.b, c.length).Expanded();
        vyk::Vec3 x;
        vyk::Matrix turn = m;
        // Without the translation, the transformed unit x vector shows the turn and the scale
        // alone.
        turn.SetTranslation({});
        turn.Transform(&x, vyk::Vec3{1.0f, 0.0f, 0.0f});
        const vyk::Vec3 expected = c.xAxisTo * c.scale;
        EXPECT_NEAR(x.x, expected.x, 1e-4f);
        EXPECT_NEAR(x.y, expected.y, 1e-4f);
        EXPECT_NEAR(x.z, expected.z, 1e-4f);
        vyk::Vec3 middle;
        m.GetTranslation(&middle);
        EXPECT_FLOAT_EQ(middle.x, (c.a.x + c.b.x) * 0.5f);
        EXPECT_FLOAT_EQ(middle.z, (c.a.z + c.b.z) * 0.5f);
    }
}

} // namespace bloodsucktest
