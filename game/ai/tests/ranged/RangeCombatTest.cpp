#include "game/ai/ranged/RangeCombatBehaviors.h"

#include "game/ai/ranged/RangeHuntLiteBehavior.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/states/WeaponStates.h"
#include "game/ai/tests/ranged/RangedFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameDebugFlags.h"
#include "tests/support/LogCapture.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aitest {

namespace {

class RangeCombatTest : public RangedFixture {
protected:
    // Starts "range_combat" under the archer's top level against the target, with the combat view given.
    RangeCombatBehavior* Fight(TopLevelBossBehavior* top, const MeleeCombatTune& tune)
    {
        m_tune = tune;
        RangeCombatInitData record(&top->BossState());
        record.target = target;
        record.tune = &m_tune;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<RangeCombatBehavior>, &record);
        return dynamic_cast<RangeCombatBehavior*>(top->GetSubBehavior());
    }
    // The archer's animation states, one entry per change, over frames of 0.1 s.
    std::vector<std::string> Run(int32_t frames)
    {
        std::vector<std::string> states;
        for (int32_t i = 0; i < frames; ++i) {
            Frame(archer, 0.1f);
            const std::string now = Animation(archer).StateName();
            if (states.empty() || states.back() != now)
                states.push_back(now);
        }
        return states;
    }
    // The shoot sub-behaviour's launch event.
    void Launch()
    {
        MissileLaunchMsg launch;
        archer->HandleMsg(launch);
    }

    MeleeCombatTune m_tune;
};

// Each frame the fight asks its target how it stands and ends with its result: the target's death, its
// noticeability, its state 7 or its distance, or its coming closer than the least range and 36 nearer
// than it started. A target that vanished counts as dead.
TEST_F(RangeCombatTest, TheFightEndsWithItsResult)
{
    const struct {
        const char* what;
        float start;
        int32_t state;
        float noticeability;
        float movedTo; // 0: stays
        bool deleted;
        int32_t result; // -1: still fighting
    } cases[] = {
        {"dying", 600, 24, 0.5f, 0, false, 1},
        {"dead", 600, 25, 0.5f, 0, false, 1},
        {"deleted", 600, 0, 0.5f, 0, true, 1},
        {"too noticeable", 600, 0, 0.75f, 0, false, 2},
        {"state 7", 600, 7, 0.5f, 0, false, 3},
        {"beyond the most range", 600, 0, 0.5f, 1501, false, 3},
        {"inside the least range and 36 nearer", 300, 0, 0.5f, 190, false, 4},
        {"inside the least range but under 36 nearer", 210, 0, 0.5f, 190, false, -1},
        {"fighting on", 600, 0, 0.74f, 0, false, -1},
    };
    const BossClassImage image;
    for (const auto& c : cases) {
        TopLevelBossBehavior* top = StartArcher(image, c.start);
        Creature* passing = nullptr;
        if (c.deleted) {
            CreatureCreateInfo info;
            const vyk::Vec3 at{c.start, 0.0f, 0.0f};
            info.position = &at;
            target = passing = ::new (vyk::AllocKind::Creature) Creature(info);
        }
        RangeCombatBehavior* fight = Fight(top, CombatTune(top));
        ASSERT_NE(fight, nullptr) << c.what;
        EXPECT_FLOAT_EQ(fight->StartDistance(), c.start) << c.what;
        shotAt->state = c.state;
        shotAt->noticeability = c.noticeability;
        if (c.movedTo > 0)
            target->SetPosRot({c.movedTo, 0, 0}, {});
        delete passing;
        Frame(archer, 0.1f);
        EXPECT_EQ(fight->IsFinished(), c.result >= 0) << c.what;
        EXPECT_EQ(GetRangeCombatResult(fight), c.result >= 0 ? c.result : 0) << c.what;
        CreatureStateMsg state;
        EXPECT_EQ(fight->HandleMsg(state), true) << c.what;
        EXPECT_EQ(state.state, 16) << c.what;
        archer->SetTopBehavior(nullptr);
    }
    EXPECT_EQ(GetRangeCombatResult(nullptr), 0);
}

// Two shots a load, a shot every 3 s: ready, shoot, ready, shoot, reload, ready; each launch event sends an
// arrow at the target and each finished shot takes one from the load.
TEST_F(RangeCombatTest, ItShootsEveryIntervalAndReloadsAfterTheLoadsLastShot)
{
    BossClassImage image;
    image.Put(BossRecord::kCombat + MeleeCombatTune::kShotInterval, 3.0f);
    TopLevelBossBehavior* top = StartArcher(image);
    DrawBow(top);
    RangeCombatBehavior* fight = Fight(top, CombatTune(top));
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(Animation(archer).StateName(), "bow_ready");
    ASSERT_NE(fight->rangeState, nullptr);
    EXPECT_EQ(fight->rangeState->shotsLeft, 2);

    Frame(archer, 0.1f);
    EXPECT_TRUE(top->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<RangeCombatBehavior>));
    EXPECT_NE(dynamic_cast<ShootBehavior*>(fight->GetSubBehavior()), nullptr) << "the first shot at once";
    Launch();
    EXPECT_EQ(Arrows(), 1);
    std::vector<std::string> states = Run(50);
    EXPECT_EQ(states, (std::vector<std::string>{"bow_shot", "bow_ready", "bow_shot", "bow_reload", "bow_ready"}));
    EXPECT_EQ(fight->rangeState->shotsLeft, 2) << "the reload filled the load";
    EXPECT_FALSE(fight->IsFinished());
    EXPECT_EQ(shotAt->stops, 2) << "each shot's launcher told the target its attack stopped";

    LogCapture log;
    vyk::AnimCheckpointMsg checkpoint(vyk::String::FromText("reload"));
    EXPECT_FALSE(archer->HandleMsg(checkpoint)) << "no reload runs to take it";
}

TEST_F(RangeCombatTest, WithOneShotALoadEveryShotIsFollowedByAReload)
{
    BossClassImage image;
    image.Put(BossRecord::kCombat + MeleeCombatTune::kShotsPerLoad, uint8_t(1));
    image.Put(BossRecord::kCombat + MeleeCombatTune::kShotInterval, 3.0f);
    TopLevelBossBehavior* top = StartArcher(image);
    Fight(top, CombatTune(top));
    EXPECT_EQ(Run(50), (std::vector<std::string>{"bow_shot", "bow_reload", "bow_ready", "bow_shot", "bow_reload",
                                                 "bow_ready"}));
}

// Out of sight, or refused by its attacker coordination, the target is not shot at; the timer stays run
// down and the shot starts as soon as it is allowed.
TEST_F(RangeCombatTest, AShotWaitsForSightAndTheTargetsConsent)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    RangeCombatBehavior* fight = Fight(top, CombatTune(top));
    target->SetPosRot({600, 0, -400}, {});
    EXPECT_EQ(Run(20), std::vector<std::string>{"bow_ready"}) << "under the floor, out of sight";
    EXPECT_LE(fight->rangeState->shotTimer, 0.0f);

    target->SetPosRot({600, 0, 0}, {});
    vyk::LosDatabase::Global().Clear();
    const vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    mob->attacksAllowed = false;
    EXPECT_EQ(Run(5), std::vector<std::string>{"bow_ready"}) << "refused";

    mob->attacksAllowed = true;
    Frame(archer, 0.1f);
    EXPECT_EQ(Animation(archer).StateName(), "bow_shot") << "at once";
}

// The bow aims at the target through a handle on the aim bones only while the feature switch "track ranged
// combat target" is on and the weapon's class asks for it (aim mode 1); the reload drops the handle and the
// ready pose after it takes it up again.
TEST_F(RangeCombatTest, TheAimTracksTheTargetOnlyWithTheSwitchAndAnAimingWeapon)
{
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = Args::SetStore(&store);
    DebugFlag featureFlags[FeatureDebugFlag::Count] = {};
    const DebugFlagGroup features = DebugFlagGroup::Make("Features", featureFlags, FeatureDebugFlag::Count);
    DebugFlags::Register(kDebugFeature, &features);
    auto* words = static_cast<int32_t*>(operator new(sizeof(int32_t) * 4));
    const int32_t aimingBow[] = {3, 2, 0, 1};
    std::memcpy(words, aimingBow, sizeof aimingBow);
    auto* bowClass = new CreatureFactory(vyk::String::FromText("aimbow"), nullptr, nullptr,
                                         vyk::String::FromText("weapon"), words, vyk::String(), vyk::String(), {},
                                         nullptr, {});
    bowClass->SetTuneDataSize(int32_t(sizeof aimingBow));
    BossClassImage image;
    image.PutText(BossRecord::kWeapons, "aimbow");
    image.Put(BossRecord::kCombat + MeleeCombatTune::kShotsPerLoad, uint8_t(1));
    image.Put(BossRecord::kCombat + MeleeCombatTune::kShotInterval, 3.0f);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        if (on)
            DebugFlags::Set(kDebugFeature, FeatureDebugFlag::TrackRangedCombatTarget);
        TopLevelBossBehavior* top = StartArcher(image);
        DrawBow(top);
        RangeCombatBehavior* fight = Fight(top, CombatTune(top));
        EXPECT_EQ(fight->AimHandle() != nullptr, on);
        Run(8);
        EXPECT_EQ(Animation(archer).StateName(), "bow_reload");
        EXPECT_EQ(fight->AimHandle(), nullptr) << "dropped for the reload";
        Run(10);
        EXPECT_EQ(Animation(archer).StateName(), "bow_ready");
        EXPECT_EQ(fight->AimHandle() != nullptr, on) << "taken up again";
        archer->SetTopBehavior(nullptr);
    }
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugFeature, &empty);
    Args::SetStore(previousStore);
}

TEST_F(RangeCombatTest, AFightWithoutAMissileClassEndsAtOnce)
{
    BossClassImage image;
    image.Put(BossRecord::kCombat + MeleeCombatTune::kLaunch, int32_t(0));
    image.Put(BossRecord::kCombat + MeleeCombatTune::kRangeWeaponRequired, int32_t(1));
    TopLevelBossBehavior* top = StartArcher(image);
    LogCapture log;
    RangeCombatBehavior* fight = Fight(top, CombatTune(top));
    EXPECT_TRUE(fight->IsFinished());
    EXPECT_EQ(fight->Result(), 0);
    EXPECT_TRUE(log.Has({"archer : 'missileName' must exist to use range combat mode"}));
    EXPECT_TRUE(log.Has({"creature 'archer' in range combat but does not have a range weapon drawn"}));
}

// "range_hunt_lite" draws the bow, fights until the fight ends and puts the bow away; it answers that it
// fights only while a weapon is drawn.
TEST_F(RangeCombatTest, TheLightHunterDrawsFightsAndSheathes)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    const MeleeCombatTune tune = CombatTune(top);
    RangeHuntLiteInitData record(&top->BossState());
    record.target = target;
    record.tune = &tune;
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<RangeHuntLiteBehavior>, &record);
    auto* hunt = dynamic_cast<RangeHuntLiteBehavior*>(top->GetSubBehavior());
    ASSERT_NE(hunt, nullptr);
    EXPECT_TRUE(hunt->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<DrawWeaponBehavior>));
    EXPECT_TRUE(top->BossState().weaponSet->IsWeaponDrawnOfKind(2));

    Frame(archer, 0.1f);
    ASSERT_TRUE(hunt->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<RangeCombatBehavior>));
    CreatureStateMsg fighting;
    EXPECT_TRUE(hunt->HandleCreatureState(fighting));
    EXPECT_EQ(fighting.state, 16);

    // Put away by something else: the hunter answers 0, and the sequence runs on.
    WeaponLinkMsg sheath;
    sheath.weaponKind = 2;
    sheath.linkJoint = 4;
    sheath.action = 2;
    archer->HandleMsg(sheath);
    CreatureStateMsg idle;
    EXPECT_TRUE(hunt->HandleCreatureState(idle));
    EXPECT_EQ(idle.state, 0);

    shotAt->state = 25;
    Frame(archer, 0.1f);
    Frame(archer, 0.1f);
    EXPECT_TRUE(hunt->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<SheathWeaponBehavior>));
    Frame(archer, 0.1f);
    EXPECT_TRUE(hunt->IsFinished());
}

// A monster's "range_hunt" is the light hunter's fight, started from the monster's hunt record.
TEST_F(RangeCombatTest, TheMonstersRangedHuntIsTheLightHuntersFight)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    const MeleeCombatTune tune = CombatTune(top);
    RangeHuntInitData record(nullptr, target, &tune, 0);
    record.state = &top->BossState();
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<RangeHuntBehavior>, &record);
    auto* hunt = dynamic_cast<RangeHuntBehavior*>(top->GetSubBehavior());
    ASSERT_NE(hunt, nullptr);
    EXPECT_EQ(hunt->Target(), target);
    EXPECT_TRUE(hunt->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<DrawWeaponBehavior>));
    Frame(archer, 0.1f);
    EXPECT_TRUE(hunt->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<RangeCombatBehavior>));
}

TEST_F(RangeCombatTest, ALightHunterWithoutTheRangedWordEndsInItsInit)
{
    BossClassImage image;
    image.Put(BossRecord::kCombat + MeleeCombatTune::kRangedAttack, int32_t(0));
    TopLevelBossBehavior* top = StartArcher(image);
    const MeleeCombatTune tune = CombatTune(top);
    RangeHuntLiteInitData record(&top->BossState());
    record.target = target;
    record.tune = &tune;
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<RangeHuntLiteBehavior>, &record);
    EXPECT_TRUE(top->IsSubBehaviorFinished());
    EXPECT_FALSE(top->BossState().weaponSet->IsWeaponDrawn());
}

} // namespace

} // namespace aitest
