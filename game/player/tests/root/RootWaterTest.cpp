/*
 * These tests drive the root behaviour's water, damage-over-time and stealth-ground updates over
 * flat planes instead of real level geometry. A test first adds planes for the water or shadow
 * probes, then calls Make, which builds the player and its root from the fixture's records. It
 * then sets fields of the shared state by hand, runs one update and reads back the state, the
 * player's position and the running sub-behaviour. The order matters because values such as the
 * swim depth are copied into the class image during Make.
 */
#include "game/messages/RumbleManager.h"
#include "game/player/tests/root/SurroundingsFixture.h"
#include "tests/support/TestRumble.h"

#include <string>
#include <utility>

namespace rootWater {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class RootWaterTest : public SurroundingsFixture {
protected:
    // Adds a plane that faces up at height z and is met only by probes sharing a bit with the
    // mask. It runs from far on the negative x side up to maxX, so a test can walk the player off
    // its edge.
    void AddPlane(uint32_t mask, float z, float maxX = 1e9f)
    {
        world->planes.push_back({mask, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, z}, -1e9f, maxX});
    }

    // The name and the seconds left of the one running rumble ("" and -1 while none runs), then half a
    // second of the rumble's time passes, so that the rumble played again shows as a fresh start.
    std::pair<std::string, float> RumbleNow()
    {
        // This is a reference to the live playlist, so the name and the time are copied out before
        // Update counts them down. Two rumbles at once would read as none.
        const RumblePlaylist& playing = RumbleManager::GamePlaylist();
        const auto now = playing.Count() == 1 ? std::pair{std::string(playing[0].effect->Name().CText()),
                                                          playing[0].remaining}
                                              : std::pair{std::string(), -1.0f};
        RumbleManager::Update(0.5f, 0.0f);
        return now;
    }

    // Ten seconds outlast the few half-second steps of a test, so a reading below 10 means the
    // same rumble is still running. The name reads back in lower case.
    vyktest::RumbleScope<> rumble{{"GN_burnt", 10.0f}};
};

TEST_F(RootWaterTest, WaterIsDeepOnlyBelowTheSwimDepthLessOneAndDeepWaterDrowns)
{
    struct Case {
        const char* name;
        float surface;
        int32_t water;
        float wading;
        float z;
        bool drowns;
    };
    // The fixture's swim depth is 60, so the limit is 59. A surface at 59.0 is still wading, with
    // the tuned factor 0.5, while 59.5 is deep and puts the player at 59.5 - 60 = -0.5. A surface
    // of -1 stands for no plane.
    const Case cases[] = {
        {"no water", -1.0f, 0, 0.0f, 0.0f, false},
        {"exactly the swim depth less one", 59.0f, 1, 0.5f, 0.0f, false},
        {"deeper", 59.5f, 2, 0.0f, 59.5f - 60.0f, true},
    };
    for (const Case& c : cases) {
        world->planes.clear();
        if (c.surface >= 0.0f)
            AddPlane(kWaterPlane, c.surface);
        Make();
        // The velocity starts non-zero so that its clearing in deep water can be seen, and its
        // survival in the other cases.
        root->motion.velocity = {1.0f, 2.0f, 3.0f};
        root->UpdateWater();
        EXPECT_EQ(State().waterState, c.water) << c.name;
        EXPECT_EQ(State().wadingSpeedFactor, c.wading) << c.name;
        EXPECT_EQ(player->Position().z, c.z) << c.name;
        EXPECT_EQ((State().flags & MalrekState::Swimming) != 0, c.water == 2) << c.name;
        EXPECT_EQ(root->motion.velocity == vyk::Vec3(), c.water == 2) << c.name;
        EXPECT_EQ(Is("b_waterdeath"), c.drowns) << c.name;
        // The old root goes here because assigning a new one in Make would construct it while the
        // old one still exists.
        root.reset();
    }
}

TEST_F(RootWaterTest, DeepWaterWhileDyingOrKeptOutOfWaterStartsNoWaterDeath)
{
    // A surface at 100 is well past the limit of 59, so the water counts as deep. The state still
    // turns to 2, but a player already dying keeps its death behaviour.
    AddPlane(kWaterPlane, 100.0f);
    Make();
    Become("b_death");
    root->UpdateWater();
    EXPECT_EQ(State().waterState, 2);
    EXPECT_TRUE(Is("b_death"));

    Become("b_ready");
    // The plane at 100 is still there. This switch alone makes the update read no water and clear
    // the swimming flag.
    State().noWater = true;
    root->UpdateWater();
    EXPECT_EQ(State().waterState, 0);
    EXPECT_FALSE(State().flags & MalrekState::Swimming);
    EXPECT_TRUE(Is("b_ready"));

    // The player's effects are frozen: nothing changes.
    State().noWater = false;
    // With noWater off again the deep plane would give state 2, so the 0 left from the step before
    // shows that the update did not run its course.
    SetPlayerFlag(PlayerDebugFlag::IgnoreWaterForMalrek, true);
    root->UpdateWater();
    EXPECT_EQ(State().waterState, 0);
    EXPECT_TRUE(Is("b_ready"));
}

TEST_F(RootWaterTest, BurningInShallowWaterTakesBothRatesAndRumblesEachInterval)
{
    AddPlane(kWaterPlane, 20.0f);
    Make();
    root->UpdateWater();
    ASSERT_EQ(State().waterState, 1);
    root->StartBurning();
    // The burn rate of 10 comes from the tuning record and this 5 is added to it, so half a second
    // takes 0.5 * 15 = 7.5.
    State().waterDamageRate = 5.0f;
    const float full = root->Health()->Health();
    // Three damaging steps take 22.5 together, so this guard makes sure that none of them kills
    // the player.
    ASSERT_GT(full, 50.0f);
    root->ApplyDamageOverTime(0.5f);
    EXPECT_FLOAT_EQ(root->Health()->Health(), full - 0.5f * (10.0f + 5.0f));
    EXPECT_EQ(RumbleNow(), std::pair(std::string("gn_burnt"), 10.0f));
    // The interval is 0.75 seconds. The second step leaves 0.25 of it, so the rumble runs on at
    // 9.5, and the third step uses up the rest, so it starts afresh at 10.
    EXPECT_EQ(State().damageRumbleCountdown, 0.75f);
    root->ApplyDamageOverTime(0.5f);
    EXPECT_EQ(RumbleNow().second, 9.5f) << "within the interval";
    root->ApplyDamageOverTime(0.5f);
    EXPECT_EQ(RumbleNow().second, 10.0f);

    root->StopBurning();
    State().waterDamageRate = 0.0f;
    const float left = root->Health()->Health();
    root->ApplyDamageOverTime(0.5f);
    EXPECT_EQ(root->Health()->Health(), left);
    EXPECT_EQ(RumbleNow().second, 9.5f) << "no damage, no rumble";
}

TEST_F(RootWaterTest, DamageThatKillsStartsTheDeathAndAnInvulnerablePlayerTakesNone)
{
    Make();
    // The same rate is applied twice, first with the invulnerable flag on and then off, so the
    // flag alone makes the difference between full health and death.
    State().otherDamageRate = 1000.0f;
    SetPlayerFlag(PlayerDebugFlag::MalreksInvulnerable, true);
    const float full = root->Health()->Health();
    root->ApplyDamageOverTime(1.0f);
    EXPECT_EQ(root->Health()->Health(), full);
    SetPlayerFlag(PlayerDebugFlag::MalreksInvulnerable, false);
    root->ApplyDamageOverTime(1.0f);
    EXPECT_LE(root->Health()->Health(), 0.0f);
    EXPECT_TRUE(Is("b_death"));
}

TEST_F(RootWaterTest, AStealthAreaPutsThePlayerBackWhereItsShadowEnded)
{
    // The shadow ends at x = 10, so 5 lies within it and 20 outside.
    AddPlane(kShadowPlane, 0.0f, 10.0f);
    Make();
    State().stealthState = 1;
    State().inStealthArea = true;
    // The first update in shadow turns the holding on and the one at x = 5 moves the remembered
    // place there. The third finds no shadow at 20, returns the player to 5 and ends the holding.
    root->UpdateStealthGround();
    EXPECT_TRUE(State().stealthAreaHolding);
    player->SetPosition({5.0f, 0.0f, 0.0f});
    root->UpdateStealthGround();
    player->SetPosition({20.0f, 0.0f, 0.0f});
    root->UpdateStealthGround();
    EXPECT_EQ(player->Position(), (vyk::Vec3{5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(State().stealthAreaHolding);
    EXPECT_EQ(State().stealthState, 1) << "the area keeps the player in stealth";
}

TEST_F(RootWaterTest, OutsideAnAreaTheShadowSetsTheVisibilityAndLeavingItEndsStealth)
{
    AddPlane(kShadowPlane, 0.0f, 10.0f);
    Make();
    State().stealthState = 1;
    State().shadowCounter = 4;
    root->UpdateStealthGround();
    EXPECT_TRUE(State().stealthVisible);
    State().shadowCounter = 3;
    // The counter has dropped from 4 to 3, but the lock must keep the visibility that the first
    // update set.
    State().stealthVisibilityLocked = true;
    root->UpdateStealthGround();
    EXPECT_TRUE(State().stealthVisible) << "locked";
    // Past the shadow's edge and without a stealth area to hold the player, the same step that put
    // the player back in the test above ends stealth.
    player->SetPosition({20.0f, 0.0f, 0.0f});
    root->UpdateStealthGround();
    EXPECT_EQ(State().stealthState, 0);
}

} // namespace rootWater
