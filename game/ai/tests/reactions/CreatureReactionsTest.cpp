#include "game/ai/reactions/CreatureReactions.h"

#include "game/ai/tests/melee/MeleeFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace aitest {
namespace {

// What the creature's own chain above a reaction was told.
struct HostLog {
    bool acceptGift = false;
    std::vector<int32_t> gifts;
    std::vector<Creature*> contactsDone;
    int32_t hitsPassed = 0;
};

// The top of the guard's chain while a reaction runs under it, as its script's behaviour would be.
class ReactionHost final : public CombatActorBehavior {
public:
    void Init(const void* initData) override { log = static_cast<HostLog*>(const_cast<void*>(initData)); }
    bool HandleDarkGiftAction(DarkGiftActionMsg& msg) override
    {
        log->gifts.push_back(msg.gift);
        msg.answer = log->acceptGift;
        return true;
    }
    bool HandleContactDone(ContactDoneMsg& msg) override
    {
        log->contactsDone.push_back(msg.holder);
        return true;
    }
    bool HandleGetHit(GetHitMsg&) override
    {
        ++log->hitsPassed;
        return true;
    }
    HostLog* log = nullptr;
};

class CreatureReactionsTest : public MeleeFixture {
protected:
    CreatureReactionsTest()
    {
        Animation(guard).moreStates.push_back("gethit_small_mid_front");
        state.maxHealth = 1.0f;
        state.health = 1.0f;
    }
    // A jump-attack reaction under the host, the attacker and the hop chance given.
    JumpAttackGetHitBehavior* JumpAttack(Creature* attacker, float chance)
    {
        hopChance = chance;
        Start<ReactionHost>(guard, &host);
        JumpAttackGetHitInitData record(&state);
        record.attacker = attacker;
        record.hopChance = &hopChance;
        guard->TopBehavior()->ChangeSubBehavior(vyk::CreateBehaviorOf<JumpAttackGetHitBehavior>, &record);
        return static_cast<JumpAttackGetHitBehavior*>(guard->TopBehavior()->SubBehavior());
    }
    int32_t AskState()
    {
        CreatureStateMsg msg;
        guard->HandleMsg(msg);
        return msg.state;
    }

    HostLog host;
    float hopChance = 0.0f;
};

// Outside a fight a blow plays its reaction through the lent records and takes health; the look mode the
// creature had comes back when the reaction is over, and the attacker learns the creature is aware of it.
TEST_F(CreatureReactionsTest, GetHitReactsThroughCombatGetHitAndRestoresTheLookMode)
{
    state.lookMode = ActorStateData::kLookNearest;
    GetHitInitData record(&state);
    record.target = target;
    record.tune = &tune;
    tune = image.View();
    auto* getHit = Start<GetHitBehavior>(guard, &record);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNone);
    EXPECT_EQ(getHit->melee.attack.index, -1);
    EXPECT_EQ(getHit->melee.attack.flavor, AttackChoice::kNone);
    EXPECT_EQ(getHit->melee.defence.attackId, -1);
    EXPECT_EQ(getHit->steering.active, nullptr);
    ASSERT_NE(getHit->SubBehavior(), nullptr);
    EXPECT_EQ(getHit->SubBehavior()->Name(), vyk::String::FromText("combat_gethit"));

    state.lastAttack.attackId = 7;
    state.lastAttack.strength = 1;
    state.lastAttack.param = 4;
    state.lastAttack.attacker = target;
    GetHitMsg hit;
    hit.damage = 0.25f;
    hit.attacker = target;
    EXPECT_TRUE(guard->HandleMsg(hit));
    EXPECT_EQ(hit.result, 2);
    EXPECT_FLOAT_EQ(state.health, 0.75f);
    EXPECT_EQ(GuardAnim(), "gethit_small_mid_front");

    QueryAwarenessMsg query;
    query.asker = target;
    EXPECT_TRUE(getHit->HandleQueryAwareness(query));
    EXPECT_EQ(query.awareness, 2);
    QueryAwarenessMsg other;
    other.asker = guard;
    EXPECT_FALSE(getHit->HandleQueryAwareness(other));

    for (int32_t i = 0; i < 6 && !getHit->IsFinished(); ++i)
        Frame(guard, 0.5f);
    EXPECT_TRUE(getHit->IsFinished());
    guard->SetTopBehavior(nullptr);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNearest);
}

// Where the attacker stands and the chance roll decide the hop: only an attacker in front can make the
// creature hop (left for a negative angle); one straight behind is not rolled for and gets the creature's
// back. The turn is quick before a hop.
TEST_F(CreatureReactionsTest, JumpAttackHopsOnlyFromTheFrontByTheChance)
{
    struct Case {
        const char* what;
        vyk::Vec3 attackerAt;
        float chance;
        int32_t roll;
        bool hop;
        const char* hopAnim;
        float faceHeading;
        int32_t rollsLeft;
    };
    // The guard stands at (60, 0) facing -x.
    const Case cases[] = {
        {"ahead, 100", {0, 0, 0}, 100.0f, 99, true, "hop_right", vyk::kPi, 0},
        {"ahead, 0", {0, 0, 0}, 0.0f, 0, false, "", vyk::kPi, 0},
        {"ahead, roll at the chance", {0, 0, 0}, 40.0f, 140, false, "", vyk::kPi, 0},
        {"ahead, roll under the chance", {0, 0, 0}, 40.0f, 139, true, "hop_right", vyk::kPi, 0},
        {"front left of its heading", {0, 30, 0}, 100.0f, 5, true, "hop_left", std::atan2(30.0f, -60.0f), 0},
        {"straight behind", {120, 0, 0}, 100.0f, 0, false, "", vyk::kPi, 1},
    };
    for (const Case& c : cases) {
        target->SetPosition(c.attackerAt);
        GameRand::Script({c.roll});
        JumpAttackGetHitBehavior* react = JumpAttack(target, c.chance);
        ASSERT_NE(react, nullptr) << c.what;
        EXPECT_EQ(react->willHop, c.hop) << c.what;
        EXPECT_STREQ(react->hopAnim.CText(), c.hopAnim) << c.what;
        EXPECT_EQ(GameRand::ScriptLeft(), c.rollsLeft) << c.what;
        EXPECT_EQ(GuardAnim(), "idle") << c.what << ": no \"cower\", so \"idle\"";
        for (int32_t i = 0; i < 12; ++i)
            Frame(guard, 0.1f);
        const float heading = guard->Rotation().z;
        EXPECT_NEAR(std::cos(heading), std::cos(c.faceHeading), 1e-3f) << c.what;
        EXPECT_NEAR(std::sin(heading), std::sin(c.faceHeading), 1e-3f) << c.what;
        EXPECT_EQ(react->phase, c.hop ? JumpAttackGetHitBehavior::kHopping : JumpAttackGetHitBehavior::kFacing)
            << c.what;
        if (c.hop) {
            EXPECT_STREQ(GuardAnim().CText(), c.hopAnim) << c.what;
        }
        guard->SetTopBehavior(nullptr);
        guard->SetRotation({0.0f, 0.0f, vyk::kPi});
    }
}

// The attacker's blow while a hop is due is taken and answered with ContactDone at the end; any other blow
// ends the reaction and goes on to the chain above; after the creature took the super jump on itself a
// blow ends it quietly; a cowering creature plays "cower" when it has it; a deleted attacker ends it.
TEST_F(CreatureReactionsTest, JumpAttackBlowsGiftsAndTheAttackersEnd)
{
    Animation(guard).moreStates.push_back("cower");
    GameRand::Script({0});
    JumpAttackGetHitBehavior* react = JumpAttack(target, 100.0f);
    EXPECT_EQ(GuardAnim(), "cower");
    GetHitMsg hit;
    hit.attacker = target;
    EXPECT_TRUE(guard->HandleMsg(hit));
    EXPECT_TRUE(react->hitWhileHopping);
    EXPECT_EQ(host.hitsPassed, 0);
    guard->SetTopBehavior(nullptr);
    ASSERT_EQ(host.contactsDone.size(), 1u);
    EXPECT_EQ(host.contactsDone[0], target);

    GameRand::Script({99});
    react = JumpAttack(target, 50.0f);
    EXPECT_FALSE(react->willHop);
    EXPECT_TRUE(guard->HandleMsg(hit));
    EXPECT_TRUE(react->IsFinished());
    EXPECT_EQ(host.hitsPassed, 1) << "the blow goes on to the chain above";

    host.acceptGift = true;
    GameRand::Script({0});
    react = JumpAttack(target, 100.0f);
    AttackStartingMsg attack;
    attack.attacker = target;
    guard->HandleMsg(attack);
    EXPECT_EQ(host.gifts, std::vector<int32_t>{2});
    EXPECT_TRUE(react->giftAccepted);
    EXPECT_TRUE(guard->HandleMsg(hit));
    EXPECT_TRUE(react->IsFinished());
    EXPECT_EQ(host.hitsPassed, 1);

    Creature* loose = Loose("leaper");
    react = JumpAttack(loose, 0.0f);
    Frame(guard, 0.1f);
    EXPECT_FALSE(react->IsFinished());
    delete loose;
    Frame(guard, 0.1f);
    EXPECT_TRUE(react->IsFinished());
    guard->SetTopBehavior(nullptr);
    EXPECT_EQ(host.contactsDone.size(), 1u);
}

// A light death answers 24 until its animation ends, then 25, stays in its pose and never finishes; the
// weapons go when it is dead, or at once for a death that begins on the ground or has no animation.
TEST_F(CreatureReactionsTest, DeathLiteIsDyingUntilTheAnimationEndsThenDead)
{
    struct Case {
        const char* anim;
        bool releasedAtOnce;
    };
    Animation(guard).moreStates.push_back("death_writhing_on_back");
    const Case cases[] = {{"walk", false}, {"death_writhing_on_back", true}, {"", true}};
    for (const Case& c : cases) {
        state.dead = false;
        state.weaponSet = std::make_unique<CreatureWeaponSet>(guard, WeaponDescription());
        DeathLiteInitData record(&state);
        record.deathAnim = vyk::String::FromText(c.anim);
        auto* death = Start<DeathLiteBehavior>(guard, &record);
        EXPECT_EQ(state.weaponSet->IsReleased(), c.releasedAtOnce) << c.anim;
        EXPECT_EQ(AskState(), 24) << c.anim;
        Frame(guard, 0.6f);
        EXPECT_EQ(AskState(), 24) << c.anim;
        Frame(guard, 0.6f);
        EXPECT_EQ(AskState(), 25) << c.anim;
        EXPECT_TRUE(state.weaponSet->IsReleased());
        const float advanced = Animation(guard).advanced;
        const vyk::Vec3 at = guard->Position();
        Frame(guard, 0.6f);
        EXPECT_EQ(Animation(guard).advanced, advanced) << c.anim << ": the last pose stays";
        EXPECT_EQ(guard->Position(), at);
        EXPECT_FALSE(death->IsFinished());
        guard->SetTopBehavior(nullptr);
    }
}

} // namespace
} // namespace aitest
