/*
 * Drives the charge move, the speed attack and the super jump attack by sending the player the
 * messages they react to, then reads the targets' hits, the time scales, the player's flags and
 * the camera requests. Checkpoint, Announce and Land send those messages; the charge move and
 * speed attack tests announce a blow before landing it. EndAnimation brings up the next behaviour,
 * while clearing the top behaviour ends the attack, and what it locked, slowed or held is checked
 * after that. A recording camera is linked for the life of each fixture.
 */
#include "game/player/behaviors/gifts/GiftAttackBehaviors.h"

#include "game/player/tests/behaviors/gifts/GiftFixture.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace giftattacktest {

using malrek::FuryBehavior;
using malrek::MalrekState;
using malrek::SpeedAttackBehavior;
using malrek::SuperJumpAttackBehavior;

// A camera that writes down what the attacks ask of it.
class WatchingCamera final : public SingleViewCameraLink {
public:
    void HoldTransform(const vyk::Matrix& transform) override { held.push_back(transform); }
    // The runway length is dropped, as the tests look only at who is followed.
    void FollowWithRunway(Creature* creature, float) override { followed.push_back(creature); }
    void PlayBoneCameraSet(const vyk::String& name) override { boneSets.push_back(name.CText()); }

    std::vector<vyk::Matrix> held;
    std::vector<Creature*> followed;
    std::vector<std::string> boneSets;
};

class GiftAttackTest : public GiftFixture {
protected:
    GiftAttackTest() { PlayerCameraLink::Set(&camera); }
    // The link points at a member that is destroyed after this body and before the base fixture,
    // so it has to be cleared here.
    ~GiftAttackTest() override { PlayerCameraLink::Set(nullptr); }

    void Checkpoint(const char* name)
    {
        vyk::AnimCheckpointMsg checkpoint(vyk::String::FromText(name));
        player->HandleMsg(checkpoint);
    }
    // Tells the attack that a blow is coming. The bone camera test shows that its checkpoint does
    // nothing before this.
    void Announce()
    {
        NotifyEnemyOfAttackMsg announce;
        player->HandleMsg(announce);
    }
    void Land(float damage = 10.0f)
    {
        NotifyEnemyThatAttackHitMsg hit;
        hit.hit.damage = damage;
        hit.hit.attacker = player;
        player->HandleMsg(hit);
    }

    WatchingCamera camera;
};

TEST_F(GiftAttackTest, TheChargeMoveStrikesOnlyItsLockedTargetInReach)
{
    Creature* locked = nullptr;
    GiftTarget* target = TargetAt({30.0f, 0.0f, 0.0f}, &locked);
    // Stands nearer than the locked target, about 25.5 units against 30, so it would be struck if
    // nearness decided.
    GiftTarget* beside = TargetAt({25.0f, 5.0f, 0.0f});
    state->engageTarget.Set(locked);
    DarkGift* fury = state->GetGift(kDarkGiftFury);
    Begin<FuryBehavior>();
    EXPECT_EQ(animation->States().back().first, FuryBehavior::kBareHandedAnim);
    EXPECT_TRUE(state->flags & MalrekState::ActionLock);
    // The gift is not ready while the move runs and has to be ready again once the behaviour is
    // cleared.
    EXPECT_FALSE(fury->IsReady());
    Announce();
    Land();
    EXPECT_EQ(target->hits, (std::vector<int32_t>{-3}));
    EXPECT_TRUE(beside->hits.empty());
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(state->flags & MalrekState::ActionLock);
    EXPECT_TRUE(AttacksAllowed());
    EXPECT_TRUE(fury->IsReady());
}

TEST_F(GiftAttackTest, AChargeMoveWithoutATargetHitsNothingButRunsToItsEnd)
{
    GiftTarget* near = TargetAt({30.0f, 0.0f, 0.0f});
    Begin<FuryBehavior>();
    Announce();
    // The blow is announced and landed as before, but without an engaged target it reaches nobody,
    // not even the creature 30 units away.
    Land();
    EXPECT_TRUE(near->hits.empty());
    Frame();
    EXPECT_EQ(Pending(), "");
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
}

class SpeedAttackTest : public GiftAttackTest {
protected:
    SpeedAttackTest()
    {
        MalrekTuning& tune = *state->Tune();
        tune.speedStartScale = 1.0f;
        tune.speedFreezeScale = 0.5f;
        // A rate of 6 per second is 0.1 per frame at 60 frames per second, which is the step seen
        // in the expected scales.
        tune.speedScaleRate = 6.0f;
        target = TargetAt({30.0f, 0.0f, 0.0f}, &locked);
        state->engageTarget.Set(locked);
    }
    float Scale(int32_t timeClass) const { return tick->TimeScale(timeClass); }

    GiftTarget* target = nullptr;
    Creature* locked = nullptr;
};

TEST_F(SpeedAttackTest, AConnectedBlowSlowsTheWorldStepByStepButNotThePlayer)
{
    Begin<SpeedAttackBehavior>();
    Frame();
    EXPECT_EQ(Scale(0), 1.0f) << "nothing moves before a checkpoint sets a goal";
    Announce();
    Land();
    Checkpoint("freeze world");
    // Starting from 1.0, five frames reach the goal of 0.5, and the sixth shows that the scale
    // stops there.
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f};
    for (float scale : expected) {
        Frame();
        EXPECT_NEAR(Scale(0), scale, 1e-5f);
        // Time classes 0 and 3 slow down together, while 1, 2 and 4 keep full speed.
        EXPECT_NEAR(Scale(3), scale, 1e-5f);
        for (int32_t own : {1, 2, 4})
            EXPECT_EQ(Scale(own), 1.0f) << own;
    }
    Checkpoint("normal speed");
    // The goal is now 1 again and the scale climbs by the same step, from 0.5 to 0.6.
    Frame();
    EXPECT_NEAR(Scale(0), 0.6f, 1e-5f);
    // The attack is cut off with the scale still at 0.6, so the 1 expected below has to be set by
    // its end and not by further steps.
    player->SetTopBehavior(nullptr);
    for (int32_t timeClass = 0; timeClass < 5; ++timeClass)
        EXPECT_EQ(Scale(timeClass), 1.0f) << "every scale is 1 at the end";
}

TEST_F(SpeedAttackTest, AMissedBlowSlowsThePlayersAnimationOnceUntilNormalSpeed)
{
    struct Case {
        const char* what;
        float freezeScale;
        int32_t freezes;
        bool normalSpeed;
        float during;
        float after;
    };
    // No blow is announced or landed, so each row is a miss. The input goes from 1.0 to 1.0 / 0.5
    // = 2.0; a second freeze applied on top would give 4.0. A freeze scale of 0 has no such
    // quotient and leaves the input as it was. The third row gets no "normal speed" checkpoint and
    // relies on the end of the attack to restore the input.
    const Case cases[] = {
        {"freeze then normal speed", 0.5f, 1, true, 2.0f, 1.0f},
        {"a second freeze changes nothing", 0.5f, 2, true, 2.0f, 1.0f},
        {"the end restores a saved input", 0.5f, 1, false, 2.0f, 1.0f},
        {"a freeze scale of 0 leaves the input alone", 0.0f, 1, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->Tune()->speedFreezeScale = c.freezeScale;
        animation->inputValue = 1.0f;
        Begin<SpeedAttackBehavior>();
        for (int32_t i = 0; i < c.freezes; ++i)
            Checkpoint("freeze world");
        EXPECT_EQ(animation->inputValue, c.during);
        Frame();
        EXPECT_EQ(Scale(0), 1.0f) << "a missed blow leaves the world alone";
        if (c.normalSpeed)
            Checkpoint("normal speed");
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(animation->inputValue, c.after);
    }
}

TEST_F(SpeedAttackTest, TheBoneCameraNeedsATargetInReachAndUnblocked)
{
    Begin<SpeedAttackBehavior>();
    Checkpoint("use bone camera");
    EXPECT_TRUE(camera.boneSets.empty()) << "no relay yet";
    Announce();
    // The announcement is enough for the camera; the blow need not have landed.
    Checkpoint("use bone camera");
    EXPECT_EQ(camera.boneSets, (std::vector<std::string>{"speed_attack"}));
}

TEST_F(SpeedAttackTest, AlignmentsComeFromTheTableByNumber)
{
    MalrekTuning& tune = *state->Tune();
    tune.speedAlignTable[1].number = 7;
    tune.speedAlignTable[1].align.maxDistance = 50.0f;
    auto* behavior = Begin<SpeedAttackBehavior>();
    struct Case {
        int32_t type;
        int32_t value;
        bool answer;
        bool aligned;
    };
    // One behaviour takes all rows, so their order counts: the second has to clear the alignment
    // that the first one set. Type 1 looks for the entry whose number equals the value, here 7 at
    // index 1. An unknown number is answered but aligns nothing, and type 0 is not answered.
    for (const Case& c : {Case{1, 7, true, true}, Case{-1, 0, true, false}, Case{1, 3, true, false},
                          Case{0, 7, false, false}}) {
        AlignMeMsg align;
        align.alignType = c.type;
        align.value = c.value;
        EXPECT_EQ(behavior->HandleAlignMe(align), c.answer) << c.type << " " << c.value;
        EXPECT_EQ(behavior->AlignTest() != nullptr, c.aligned) << c.type << " " << c.value;
    }
}

class SuperJumpAttackTest : public GiftAttackTest {
protected:
    // The attack learns its victim from an init record, so it is put together by hand. The
    // creature is set before Init, and the record is freed right after it, so Init has to take
    // what it needs and keep no pointer into the record.
    SuperJumpAttackBehavior* BeginOn(Creature* victim)
    {
        auto* behavior = new (vyk::AllocKind::Behaviors) SuperJumpAttackBehavior;
        player->SetTopBehavior(behavior);
        behavior->SetCreature(player);
        auto* record = NewPlayerRecord<malrek::SuperJumpAttackInitData>(&*state, 0, victim);
        behavior->Init(record);
        FreePlayerInitData(record);
        return behavior;
    }
};

TEST_F(SuperJumpAttackTest, ThePlayerSinksNoLowerThanTheVictimStoodAndEndsThereOnTheGround)
{
    Creature* victim = nullptr;
    GiftTarget* struck = TargetAt({40.0f, 0.0f, 20.0f}, &victim);
    player->SetPosition({0.0f, 0.0f, 50.0f});
    BeginOn(victim);
    EXPECT_EQ(animation->States().back().first, SuperJumpAttackBehavior::kAttackAnim);
    EXPECT_EQ(camera.held.size(), 1u) << "nothing blocks the camera's line";
    // Moving the victim 120 down after the start tells its present height from the one it had when
    // the attack began. The player, put at 5, has to be lifted to that first height of 20.
    victim->SetPosition({40.0f, 0.0f, -100.0f});
    player->SetPosition({10.0f, 0.0f, 5.0f});
    Frame();
    EXPECT_EQ(player->Position().z, 20.0f);
    EXPECT_TRUE(state->flags & MalrekState::HeightHeld);
    // This blow strikes without being announced first, unlike in the charge move tests.
    Land();
    EXPECT_EQ(struck->hits.size(), 1u);
    // Set to a value other than 0 so that the reset at the end of the animation can be seen.
    state->movementState = 2;
    EndAnimation();
    // The player ends where the victim stood at the start, not at its present place at z -100.
    EXPECT_EQ(player->Position(), (vyk::Vec3{40.0f, 0.0f, 20.0f}));
    EXPECT_EQ(state->movementState, 0);
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(state->flags & MalrekState::HeightHeld);
    EXPECT_EQ(camera.followed, (std::vector<Creature*>{player}));
}

TEST_F(SuperJumpAttackTest, WithoutAVictimThePlayerIsReadied)
{
    BeginOn(nullptr);
    // No frame has been stepped: without a victim the attack gives up inside Init, before the
    // camera is held.
    EXPECT_EQ(Pending(), "b_ready");
    EXPECT_TRUE(camera.held.empty());
}

} // namespace giftattacktest
