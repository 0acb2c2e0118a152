#include "game/player/behaviors/combat/RangedCombatBehaviors.h"

#include "game/player/tests/behaviors/ActionFixture.h"
#include "game/world/missiles/MissileLauncher.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::MalrekState;
using malrek::RangedCombatAimBehavior;
using malrek::RangedCombatInitData;
using malrek::RangedCombatReloadBehavior;
using malrek::RangedCombatShootBehavior;
using vyk::Vec3;

// The bolt class: a creature that keeps the spawn record it was made with.
class Bolt final : public ZR2CreatureBehavior {
public:
    void Start(const void* initData, const void*) override
    {
        if (initData)
            record = *static_cast<const MissileSpawnRecord*>(initData);
    }
    MissileSpawnRecord record{};
};

class RangedCombatBehaviorsTest : public ActionFixture {
protected:
    RangedCombatBehaviorsTest()
    {
        behaviors->Register("bolt", vyk::CreateBehaviorOf<Bolt>);
        new CreatureFactory(vyk::String::FromText("arrowa"), nullptr, nullptr, vyk::String::FromText("bolt"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        state->Tune()->boltSpeed = 800.0f;
        state->Tune()->crossbowTime = 0.4f;
    }
    // The crossbow in hand, its muzzle (the creature's place) 50 above the player.
    Foe* Crossbow()
    {
        Foe* crossbow = HoldWeapon({"AIM::MALREK", "FIRE::MALREK", "RELOAD::MALREK"});
        state->weapon.Get()->SetPosRot({0.0f, 0.0f, 50.0f}, {});
        return crossbow;
    }
    // An AI creature (type 1) at the point.
    Creature* Creature1At(const Vec3& at)
    {
        Creature* made = nullptr;
        FoeAt(at, &made)->type = 1;
        return made;
    }
    template <class Behavior>
    Behavior* BeginWithPitch(float pitch)
    {
        auto* behavior = new (vyk::AllocKind::Behaviors) Behavior;
        player->SetTopBehavior(behavior);
        behavior->SetCreature(player);
        auto* record = NewPlayerRecord<RangedCombatInitData>(&*state, 0, pitch);
        behavior->Init(record);
        FreePlayerInitData(record);
        return behavior;
    }
    // The pitch the pending change hands on.
    float PendingPitch()
    {
        auto* behavior = dynamic_cast<PlayerBehavior*>(player->TopBehavior());
        const auto* record = static_cast<const RangedCombatInitData*>(behavior->ReplacementInitData());
        return record && PlayerInitDataSize(record) >= sizeof(RangedCombatInitData) ? record->aimPitch : -99.0f;
    }
    std::vector<Bolt*> Bolts()
    {
        std::vector<Bolt*> bolts;
        tick->LiveCreatures().ForEach([&](Creature* creature) {
            if (auto* bolt = dynamic_cast<Bolt*>(creature->TopBehavior()))
                bolts.push_back(bolt);
        });
        return bolts;
    }
};

// Three bolts a load: each shot's end sets the attack timer and takes a bolt, the first two go back to the
// aim and the third to the reload, every change keeping the pitch; the reload loads three and takes up the
// stance.
TEST_F(RangedCombatBehaviorsTest, ThreeShotsThenAReloadThenTheStance)
{
    Foe* crossbow = Crossbow();
    state->boltsLoaded = 3;
    const char* next[] = {"b_rangedcombataim", "b_rangedcombataim", "b_rangedcombatreload"};
    for (int32_t shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE(shot);
        BeginWithPitch<RangedCombatShootBehavior>(-0.25f);
        EXPECT_EQ(crossbow->asked.back(), "FIRE::MALREK");
        EXPECT_EQ(Pending(), "");
        EndAnimation();
        EXPECT_EQ(Pending(), next[shot]);
        EXPECT_FLOAT_EQ(PendingPitch(), -0.25f);
        EXPECT_EQ(state->boltsLoaded, 2 - shot);
        EXPECT_FLOAT_EQ(state->timers[MalrekState::kReAttackTimer], 0.4f);
        player->SetTopBehavior(nullptr);
    }
    // Reloading, the player turns toward the creature locked on to, to its left.
    Creature* locked = Creature1At({0.0f, 100.0f, 0.0f});
    state->engageTarget.Set(locked);
    state->Tune()->turnRates[0] = 0.5f;
    BeginWithPitch<RangedCombatReloadBehavior>(-0.25f);
    EXPECT_EQ(state->boltsLoaded, 3);
    EXPECT_EQ(crossbow->asked.back(), "RELOAD::MALREK");
    Frame();
    EXPECT_NEAR(player->Rotation().z, 0.5f, 1e-5f);
    EndAnimation();
    EXPECT_EQ(Pending(), "b_combatmove");
    EXPECT_FLOAT_EQ(PendingPitch(), -0.25f);
}

// Without a creature ahead the aim runs 1024 along the heading at pitch 0, cut by a wall.
TEST_F(RangedCombatBehaviorsTest, WithNothingAheadTheAimRunsAlongTheHeadingToAWall)
{
    Crossbow();
    Creature1At({-400.0f, 0.0f, 0.0f});
    auto* aim = Begin<RangedCombatAimBehavior>();
    EXPECT_EQ(state->aimVector, (Vec3{1024.0f, 0.0f, 0.0f}));
    Frame();
    EXPECT_EQ(state->rangedTarget.Get(), nullptr) << "a creature behind is never picked";
    EXPECT_FLOAT_EQ(aim->aimPitch, 0.0f);
    EXPECT_NEAR(state->aimVector.x, 1024.0f, 1e-3f);
    EXPECT_NEAR(state->aimVector.z, 0.0f, 1e-3f);

    collision->wallOn = true;
    collision->wallX = 300.0f;
    collision->wallTop = 1000.0f;
    Frame();
    EXPECT_NEAR(state->aimVector.x, 300.0f, 1e-3f);
    EXPECT_NEAR(state->aimVector.y, 0.0f, 1e-3f);
}

// The pick: the AI creature most nearly ahead within 1024 and 256 up or down; the pitch rises to it.
TEST_F(RangedCombatBehaviorsTest, TheAimPicksTheCreatureMostNearlyAheadAndPitchesToIt)
{
    Crossbow();
    Creature1At({500.0f, 300.0f, 0.0f});
    Creature* ahead = Creature1At({600.0f, 50.0f, 250.0f});
    Creature1At({1100.0f, 0.0f, 0.0f});
    Creature1At({300.0f, 0.0f, 300.0f});
    Creature* notAi = nullptr;
    FoeAt({200.0f, 0.0f, 0.0f}, &notAi);
    auto* aim = Begin<RangedCombatAimBehavior>();
    Frame();
    EXPECT_EQ(state->rangedTarget.Get(), ahead);
    const Vec3 d = Vec3{600.0f, 50.0f, 250.0f} - Vec3{0.0f, 0.0f, 50.0f};
    EXPECT_NEAR(aim->aimPitch, -std::atan2(d.z, d.LengthXY()), 1e-5f);
    EXPECT_NEAR(state->aimVector.Length(), d.Length(), 1e-2f);
    CreatureStateMsg asked;
    EXPECT_TRUE(player->HandleMsg(asked));
    EXPECT_EQ(asked.state, 15);
    AttackStateMsg attack;
    EXPECT_TRUE(player->HandleMsg(attack));
    EXPECT_EQ(attack.target, ahead);
}

// Aiming keeps the lock up to date each frame: a creature locked on to that falls out of the fight is let go.
TEST_F(RangedCombatBehaviorsTest, AimingLetsGoOfALockTargetThatLeftTheFight)
{
    Crossbow();
    Creature* locked = nullptr;
    Foe* foe = FoeAt({300.0f, 0.0f, 0.0f}, &locked);
    foe->type = 1;
    state->engageTarget.Set(locked);
    state->switchCountdown = 10.0f; // switched to by hand, so held
    Begin<RangedCombatAimBehavior>();
    Frame();
    EXPECT_EQ(state->engageTarget.Get(), locked) << "a creature in the fight stays locked on to";
    foe->state = 24;
    Frame();
    EXPECT_NE(state->engageTarget.Get(), locked);
}

// Full stick for a second turns the aiming player by 30 degrees.
TEST_F(RangedCombatBehaviorsTest, FullStickForASecondTurnsThirtyDegrees)
{
    Crossbow();
    Begin<RangedCombatAimBehavior>();
    input.analog[0] = 1.0f;
    for (int32_t i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(player->Rotation().z, -0.5235988f, 1e-4f);
}

// The shot sends a bolt from the muzzle along the aim at the bolt speed, with the player, the crossbow, the
// damage (1 without a damage table) and the target in its record.
TEST_F(RangedCombatBehaviorsTest, TheLaunchSendsABoltAlongTheAim)
{
    Crossbow();
    Creature* target = Creature1At({400.0f, 0.0f, 0.0f});
    state->rangedTarget.Set(target);
    state->aimVector = {300.0f, 0.0f, 400.0f};
    Begin<RangedCombatShootBehavior>();
    MissileLaunchMsg launch;
    EXPECT_TRUE(player->HandleMsg(launch));
    const std::vector<Bolt*> bolts = Bolts();
    ASSERT_EQ(bolts.size(), 1u);
    const MissileSpawnRecord& record = bolts[0]->record;
    EXPECT_EQ(record.owner, player);
    EXPECT_EQ(record.launcher, state->weapon.Get());
    EXPECT_EQ(record.target, target);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(record.words[0]), 1.0f);
    EXPECT_NEAR(record.velocity.x, 480.0f, 1e-3f);
    EXPECT_NEAR(record.velocity.z, 640.0f, 1e-3f);
    Creature* bolt = static_cast<Creature*>(bolts[0]->GetCreature());
    EXPECT_EQ(bolt->Position(), (Vec3{0.0f, 0.0f, 50.0f}));
    EXPECT_NEAR(bolt->Rotation().y, -std::atan2(400.0f, 300.0f), 1e-5f);
}

// A target that can be stealth-killed: near, the combo's stealth kill takes over; farther, the shot tells it
// it is being killed, and the launch sends nothing.
TEST_F(RangedCombatBehaviorsTest, AStealthShotKillsInMeleeNearOrSendsNoBolt)
{
    for (const auto& [distance, pending] : {std::pair{50.0f, "b_combo"}, std::pair{10.0f, ""}}) {
        SCOPED_TRACE(pending);
        image.record.rangedStealthKillDistance = distance;
        bytes = image.Build();
        state->SetClassData(
            MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        Crossbow();
        Creature* made = nullptr;
        Foe* victim = FoeAt({30.0f, 0.0f, 0.0f}, &made);
        state->engageTarget.Set(made);
        state->rangedTarget.Set(made);
        state->stealthState = 1;
        state->SetCombatMode(true);
        state->Tune()->stealthKillFacingCosine = 0.5f;
        state->Tune()->stealthKillApproachCosine = 0.5f;
        state->Tune()->stealthKillDistance = 100.0f;
        auto* shoot = Begin<RangedCombatShootBehavior>();
        EXPECT_EQ(Pending(), pending);
        if (*pending == '\0') {
            EXPECT_EQ(victim->killStarts, 1);
            EXPECT_TRUE(shoot->stealthShot);
            MissileLaunchMsg launch;
            player->HandleMsg(launch);
            EXPECT_TRUE(Bolts().empty());
        }
        player->SetTopBehavior(nullptr);
        state->stealthState = 0;
    }
}

TEST_F(RangedCombatBehaviorsTest, ACrossbowWithoutItsSequencesIsReported)
{
    HoldWeapon({});
    LogCapture log;
    Begin<RangedCombatAimBehavior>();
    player->SetTopBehavior(nullptr);
    Begin<RangedCombatShootBehavior>();
    player->SetTopBehavior(nullptr);
    Begin<RangedCombatReloadBehavior>();
    EXPECT_TRUE(log.Has({"Malrek's Current ranged weapon doesn't have aim animation 'AIM::MALREK'"}));
    EXPECT_TRUE(log.Has({"Malrek's Current ranged weapon doesn't have shoot animation 'FIRE::MALREK'"}));
    EXPECT_TRUE(log.Has({"Malrek's Current ranged weapon doesn't have reload animation 'RELOAD::MALREK'"}));
}

} // namespace
