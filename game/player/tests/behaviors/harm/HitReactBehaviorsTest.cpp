#include "game/player/behaviors/harm/HitReactBehaviors.h"
#include "game/player/tests/behaviors/harm/HarmFixture.h"
#include "game/player/react/ReactParser.h"
#include "game/player/react/ReactRuleSet.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class HitReactBehaviorsTest : public HarmFixture {
protected:
    HitReactBehaviorsTest()
    {
        front = SpawnAt("listener", {100.0f, 0.0f, 0.0f});
        behind = SpawnAt("listener", {-100.0f, 0.0f, 0.0f});
        State().Tune()->hitReactHoldOff = 0.25f;
        State().Tune()->getUpPresses = 3;
    }
    // A hit of the attacker through the root, as a creature's blow arrives after its announcement, and the
    // frame that installs the reaction it started.
    int32_t Hit(Creature* attacker, int32_t kind, int32_t level, float damage = 10.0f)
    {
        State().incomingAttack.attackClass = kind;
        State().incomingAttack.strength = level;
        GetHitMsg hit;
        hit.damage = damage;
        hit.attacker = attacker;
        root->DispatchMsg(hit);
        GameFrame();
        return hit.result;
    }
    // Enters b_reaction with the message's content; whatever state it plays ends after a quarter second.
    void Zap(const ReactionMsg& reaction)
    {
        auto* record = NewPlayerRecord<ReactionInitData>(&State(), 0, reaction);
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_reaction"), record);
        FreePlayerInitData(record);
        animation->clips[animation->state] = {{}, 0.25f};
        animation->elapsed = 0.0f;
    }
    // Enters the named reaction with a hit record, the attacker as the last one to hit.
    void React(const char* behavior, Creature* attacker, bool heavy)
    {
        State().lastHit.attacker.Set(attacker);
        auto* record = NewPlayerRecord<HitReactInitData>(&State(), 0, heavy, 0, nullptr);
        root->ChangeSubBehavior(malrek::GetBehaviorCreator(behavior), record);
        FreePlayerInitData(record);
    }
    void Empty() { root->Health()->Kill(); }
    const DeathInitData* PendingDeath()
    {
        return Pending() == "b_death" ? static_cast<const DeathInitData*>(Current()->ReplacementInitData()) : nullptr;
    }
    bool FaceDown() { return State().flags & MalrekState::FaceDown; }

    Creature* front = nullptr;
    Creature* behind = nullptr;
};

// The stagger's state by the attack's kind and the attacker's side; heavy blows have their own pair.
TEST_F(HitReactBehaviorsTest, TheStaggerPlaysTheStateOfTheBlowsKindWeightAndSide)
{
    struct Case {
        int32_t kind;
        bool fromFront;
        bool heavy;
        int32_t state;
    } const cases[] = {
        {1, true, false, 91}, {3, true, false, 91}, {4, true, false, 92},
        {2, false, false, 93}, {4, false, false, 94}, {0, true, true, 97}, {0, false, true, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        State().incomingAttack.attackClass = c.kind;
        React("b_hitreact", c.fromFront ? front : behind, c.heavy);
        EXPECT_EQ(animation->state, c.state);
        EXPECT_TRUE(State().flags & MalrekState::ActionLock);
        EXPECT_EQ(root->noAirControl, 1);
    }
}

// A stagger or knock-down that finds no health left dies in its first frame, with the death kind of its
// weight and side and the face it falls on.
TEST_F(HitReactBehaviorsTest, AReactionWithoutHealthDiesWithTheKindOfItsBlow)
{
    struct Case {
        const char* behavior;
        bool fromFront;
        bool heavy;
        int32_t kind;
        bool faceDown;
    } const cases[] = {
        {"b_hitreact", true, true, 128, false},         {"b_hitreact", false, true, 127, true},
        {"b_hitreact", true, false, 123, true},         {"b_hitreact", false, false, 122, true},
        {"b_falldownhitreact", true, true, 128, false}, {"b_falldownhitreact", false, true, 127, true},
        {"b_falldownhitreact", true, false, 125, false}, {"b_falldownhitreact", false, false, 124, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.behavior) + " " + std::to_string(c.kind));
        root->Health()->SetLevel(0);
        Empty();
        State().incomingAttack.attackClass = 1;
        React(c.behavior, c.fromFront ? front : behind, c.heavy);
        Frame();
        EXPECT_EQ(Running(), "b_death");
        const auto* death = dynamic_cast<malrek::DeathBehavior*>(Current());
        ASSERT_NE(death, nullptr);
        EXPECT_EQ(animation->state == c.kind || c.kind > 181, true);
        EXPECT_EQ(death->turnToDust, 1);
        EXPECT_EQ(FaceDown(), c.faceDown);
    }
}

// The knock-down turns the player to the blow and plays the state of its weight and side; a light blow
// of kind 6 knocks the player down as it stands, face up.
TEST_F(HitReactBehaviorsTest, TheKnockDownFacesTheBlowAndPlaysItsState)
{
    struct Case {
        bool fromFront;
        bool heavy;
        int32_t state;
    } const cases[] = {{true, true, 102}, {false, true, 101}, {true, false, 100}, {false, false, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        player->SetPosRot({}, {});
        State().incomingAttack.attackClass = 5;
        React("b_falldownhitreact", c.fromFront ? front : behind, c.heavy);
        EXPECT_EQ(animation->state, c.state);
        EXPECT_EQ(FaceDown(), !c.fromFront);
        // Facing the attacker in front; back to the one behind, both along x.
        EXPECT_NEAR(std::cos(player->Rotation().z), 1.0f, 1e-5f);
    }
    EXPECT_EQ(camera.setups.back(), "hit_react");

    Become("b_ready");
    State().flags |= MalrekState::FaceDown;
    const int32_t before = animation->state;
    State().incomingAttack.attackClass = 6;
    React("b_falldownhitreact", front, false);
    EXPECT_EQ(animation->state, before);
    EXPECT_FALSE(FaceDown());
}

// A kind-1 hit from the front: a stagger in 91 to its end, then ready; the react rules take over only
// after the hold-off.
TEST_F(HitReactBehaviorsTest, AStaggerRunsToItsEnd)
{
    animation->clips[91] = {{}, 0.5f};
    EXPECT_EQ(Hit(front, 1, 1), 2);
    EXPECT_EQ(Running(), "b_hitreact");
    EXPECT_EQ(animation->state, 91);
    Run(0.4f);
    EXPECT_EQ(Running(), "b_hitreact");
    Run(0.15f);
    EXPECT_EQ(Running(), "b_ready");
    EXPECT_FALSE(State().flags & MalrekState::ActionLock);

}

// Rules of the test's own: the held jump button ends a stagger in a walk back.
class HitReactRulesTest : public HitReactBehaviorsTest {
protected:
    HitReactRulesTest()
    {
        const std::string text = "t_jump = controlon(c_jump);\nr_hitreact = t_jump : b_walkback;\n";
        yyBuildReactText(text.data(), text.size(), "hit.react");
    }
    vyktest::ScopedService<ReactRuleSet> rules;
};

TEST_F(HitReactRulesTest, TheRulesWaitForTheHoldOff)
{
    EXPECT_EQ(Hit(front, 1, 1), 2);
    HoldJump(true);
    Run(0.2f);
    EXPECT_EQ(Running(), "b_hitreact") << "the hold-off keeps the rules out";
    Run(0.1f);
    EXPECT_EQ(Running(), "b_walkback");
}

// While a stagger runs only its own attacker's next hit lands; another's is ignored.
TEST_F(HitReactBehaviorsTest, OnlyTheSameAttackersNextHitInterruptsAStagger)
{
    EXPECT_EQ(Hit(front, 1, 1), 2);
    const float health = Health();
    EXPECT_EQ(Hit(behind, 1, 1), 0);
    EXPECT_EQ(Health(), health);
    EXPECT_EQ(Hit(front, 1, 1), 2);
    EXPECT_LT(Health(), health);
}

// A blow that throws the player into the air ends the stagger in a fall, lying after a heavy blow or one
// above level 2.
TEST_F(HitReactBehaviorsTest, ABlowIntoTheAirFallsAndLandsLyingWhenHardEnough)
{
    for (int32_t level : {2, 3}) {
        SCOPED_TRACE(level);
        root->landLying = 0;
        State().incomingAttack.strength = level;
        React("b_hitreact", behind, false);
        State().movementState = MalrekTopLevelBehavior::kInAir;
        Frame();
        EXPECT_EQ(Running(), "b_fall");
        EXPECT_EQ(root->landLying, level > 2 ? 1 : 0);
        EXPECT_TRUE(FaceDown());
        State().movementState = MalrekTopLevelBehavior::kOnGround;
    }
}

// A drawn weapon without its own stagger says so on each hit and the numbered stagger plays.
TEST_F(HitReactBehaviorsTest, AWeaponWithoutAStaggerFallsBackToTheNumberedOne)
{
    State().weapon.Set(behind);
    State().flags |= MalrekState::WeaponCarried;
    State().incomingAttack.attackClass = 4;
    LogCapture log;
    React("b_hitreact", front, false);
    EXPECT_EQ(log.Count("Malrek's Current weapon doesn't have a hit react animation HITREACT::MALREK"), 1);
    EXPECT_EQ(animation->state, 92);
}

// A kind-5 hit: knocked down, lying, and with enough presses of the jump button up at once with the quick
// get-up; left alone, the slow one after the lying animation.
TEST_F(HitReactBehaviorsTest, PressesWhileLyingGetThePlayerUpQuickly)
{
    animation->clips[100] = {{}, 0.25f};
    animation->clips[104] = {{}, 2.0f};
    animation->clips[106] = {{}, 0.5f};
    animation->clips[108] = {{}, 0.25f};
    EXPECT_EQ(Hit(front, 5, 1), 3);
    EXPECT_EQ(Running(), "b_falldownhitreact");
    Run(0.3f);
    EXPECT_EQ(Running(), "b_onground");
    EXPECT_EQ(animation->state, 104);
    for (int32_t i = 0; i < 3; ++i) {
        PressJump();
        GameFrame();
        HoldJump(false);
        GameFrame();
    }
    EXPECT_EQ(Running(), "b_getup");
    EXPECT_EQ(animation->state, 108) << "the quick get-up, face up";
    Run(0.3f);
    EXPECT_EQ(Running(), "b_ready");
    EXPECT_FALSE(State().flags & MalrekState::ActionLock);

    Hit(front, 5, 1);
    Run(2.3f);
    EXPECT_EQ(animation->state, 106) << "the slow get-up";
}

// A hit from behind that empties the health: the stagger dies at once with kind 122, face down.
TEST_F(HitReactBehaviorsTest, AHitFromBehindThatKillsDiesFaceDown)
{
    EXPECT_EQ(Hit(behind, 1, 1, 1000.0f), 4);
    EXPECT_EQ(Running(), "b_death");
    EXPECT_EQ(animation->state, 122);
    EXPECT_TRUE(FaceDown());
}

// No attacker (gone meanwhile) counts as a blow from the front.
TEST_F(HitReactBehaviorsTest, AMissingAttackerCountsAsInFront)
{
    State().incomingAttack.attackClass = 4;
    React("b_hitreact", nullptr, false);
    EXPECT_EQ(animation->state, 92);
}

// The creature-state answers of a player on the ground.
TEST_F(HitReactBehaviorsTest, APlayerOnTheGroundAnswersLying)
{
    for (const char* behavior : {"b_falldownhitreact", "b_onground", "b_getup"}) {
        SCOPED_TRACE(behavior);
        React(behavior, front, false);
        CreatureStateMsg msg;
        Current()->HandleMsg(msg);
        EXPECT_EQ(msg.state, 18);
    }
}

// A zap's reaction: its name decides the face it ends on; kinds 1 and 4 end lying, or dead without health;
// hits meanwhile hurt without a new reaction, and reactions are refused.
TEST_F(HitReactBehaviorsTest, AZapEndsLyingOnTheFaceItsNameSays)
{
    struct Case {
        int32_t kind;
        const char* name;
        bool faceDownBefore;
        bool faceDown;
        const char* next;
    } const cases[] = {
        {4, "zapped_forwards", false, true, "b_onground"},
        {4, "zapped_backwards", true, false, "b_onground"},
        {4, "shocked", true, true, "b_onground"},
        {1, "thrown", true, false, "b_onground"},
        {2, "stunned", false, false, "b_ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Become("b_ready");
        State().flags = c.faceDownBefore ? MalrekState::FaceDown : 0u;
        ReactionMsg reaction;
        reaction.kind = c.kind;
        reaction.name = c.name;
        Zap(reaction);
        EXPECT_EQ(FaceDown(), c.faceDown);
        ReactionMsg another;
        another.accepted = true;
        Current()->HandleMsg(another);
        EXPECT_FALSE(another.accepted);
        Run(0.3f);
        EXPECT_EQ(Running(), c.next);
    }

    Become("b_ready");
    ReactionMsg zap;
    zap.kind = 4;
    zap.name = "zapped_forwards";
    Zap(zap);
    GetHitMsg hit;
    hit.damage = 10.0f;
    hit.attacker = front;
    Current()->HandleMsg(hit);
    EXPECT_EQ(hit.result, 3);
    EXPECT_EQ(State().lastHit.source, 8);
    hit.damage = 1000.0f;
    Current()->HandleMsg(hit);
    EXPECT_EQ(hit.result, 4);
    EXPECT_EQ(Running(), "b_reaction") << "no new reaction";
    Run(0.3f);
    EXPECT_EQ(Running(), "b_death");
    EXPECT_EQ(animation->state, 103);
}

} // namespace
