/*
 * Checks the debug overlay that the player's root behaviour draws, by installing a recording
 * render device in place of a real one. Draw clears the recorder and sends one draw message, and
 * the helpers turn the recorded calls into strings or counts that the tests compare. Debug flags
 * choose which items appear, and the player state and tuning supply what they show.
 */
#include "game/player/gifts/DarkGift.h"
#include "game/player/tests/root/CombatRootFixture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/message/CommonMsgs.h"

#include <string>
#include <vector>

namespace combatRoot {

class RootOverlayTest : public CombatRootFixture {
protected:
    RootOverlayTest() { vyk::RenderDevice::SetInstance(&device); }
    // The device is a member of this test, so the global pointer is cleared before the member is
    // destroyed.
    ~RootOverlayTest() override { vyk::RenderDevice::SetInstance(nullptr); }

    // The recorder is emptied first, so the helpers see the calls of the latest pass only. The
    // result is what the overlay returned for the message.
    bool Draw()
    {
        device.ClearCalls();
        vyk::DrawMsg msg(&device);
        return root->DrawDebugOverlay(msg);
    }
    // The texts printed on the text frame, each with its position there and its colour's green.
    std::vector<std::string> FrameTexts() const
    {
        std::vector<std::string> out;
        // Recorded positions are halved in whole numbers, so 200, 572 comes out as "100,286". A
        // text counts as white when values 2 and 3 are both 1; any other colour is labelled cyan.
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintAtPixelColor))
            out.push_back(std::to_string(int(call->values[0]) / 2) + "," + std::to_string(int(call->values[1]) / 2) +
                          (call->values[3] == 1.0 && call->values[2] == 1.0 ? " white " : " cyan ") +
                          call->text.CText());
        return out;
    }
    std::vector<std::string> Texts(vyk::RenderOp op) const
    {
        std::vector<std::string> out;
        for (const vyk::RenderCall* call : device.CallsOf(op))
            out.push_back(call->text.CText());
        return out;
    }
    int32_t RedLines() const
    {
        int32_t red = 0;
        // The colour is taken from the last four values, since the number of points before it can
        // vary: with 10 values it starts at 6. The kind of call is tested first, so other calls
        // are never asked for a colour there. A line strip counts once, however many segments it
        // has.
        for (const vyk::RenderCall& call : device.Calls())
            if ((call.op == vyk::RenderOp::DrawLine || call.op == vyk::RenderOp::DrawLineStrip) &&
                call.ColorAt(call.values.Count() - 4) == vyk::Vec4{1, 0, 0, 1})
                ++red;
        return red;
    }

    vyk::RecordingRenderDevice device;
};

TEST_F(RootOverlayTest, WithNoFlagNothingIsDrawnAndTheMessageGoesOn)
{
    EXPECT_FALSE(Draw());
    EXPECT_EQ(device.Calls().Count(), 0);
    SetPlayerFlag(PlayerDebugFlag::ShowMalreksPosition, true);
    // The result stays false even with an item switched on.
    EXPECT_FALSE(Draw()) << "never handled";
}

TEST_F(RootOverlayTest, TheBehaviourNamesShowTheCurrentOneAndTheHistoryNewestFirst)
{
    SetPlayerFlag(PlayerDebugFlag::ShowMalreksBehaviors, true);
    Draw();
    EXPECT_EQ(FrameTexts(),
              (std::vector<std::string>{"100,300 white current:b_ready", "100,286 cyan b_ready at 0.000000"}));

    // An empty ring: the name alone.
    for (vyk::BehaviorCreator& creator : state().historyCreators)
        creator = nullptr;
    Draw();
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"100,300 white current:b_ready"}));

    // A full ring: nine lines, never the entry at the ring's position, times against the newest.
    const vyk::BehaviorCreator ready = malrek::GetBehaviorCreator("b_ready");
    const vyk::BehaviorCreator run = malrek::GetBehaviorCreator("b_run");
    for (int32_t i = 0; i < MalrekState::kHistorySize; ++i) {
        // Even entries are b_ready and odd ones b_run, and each time equals its index, so a
        // printed line tells which entry it came from.
        state().historyCreators[i] = i % 2 ? run : ready;
        state().historyTimes[i] = float(i);
    }
    // With the position at 3 the newest entry is 2, and the lines run 2, 1, 0, then wrap to 9 and
    // go down to 4.
    state().historyPos = 3;
    Draw();
    const std::vector<std::string> full = FrameTexts();
    ASSERT_EQ(full.size(), 10u);
    EXPECT_EQ(full[1], "100,286 cyan b_ready at 0.000000");
    EXPECT_EQ(full[2], "100,272 cyan b_run at -1.000000");
    // Entry 9, the first after the wrap: 9 - 2 = 7. The last line is entry 4, giving 4 - 2 = 2, at
    // height 300 - 9 * 14 = 174.
    EXPECT_EQ(full[4], "100,244 cyan b_run at 7.000000");
    EXPECT_EQ(full[9], "100,174 cyan b_ready at 2.000000");

    // A current behaviour without a name: the history starts where the name would have stood.
    root->SubBehavior()->SetKind(&malrek::CreateMalrekTopLevelBehavior);
    state().historyPos = 0;
    for (vyk::BehaviorCreator& creator : state().historyCreators)
        creator = nullptr;
    // With the position at 0, the newest entry is found by wrapping back to 9. Its time is still 9
    // from the loop above, yet it prints zero because it is measured against itself.
    state().historyCreators[9] = run;
    Draw();
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"100,300 cyan b_run at 0.000000"}));
}

TEST_F(RootOverlayTest, TheTextItemsPrintWhatTheyShow)
{
    for (uint32_t flag : {PlayerDebugFlag::ShowMalreksPosition, PlayerDebugFlag::ShowElapsedPlayerTime,
                          PlayerDebugFlag::ShowMalreksChargeMovePoints, PlayerDebugFlag::ShowMalreksVelocity,
                          PlayerDebugFlag::ShowMalreksPlatformInfo, PlayerDebugFlag::ShowCheckpointInfo, PlayerDebugFlag::ShowMalreksBlockingPreference})
        SetPlayerFlag(flag, true);
    player->SetPosition({1, 2.5f, -3});
    // 3725.9 seconds are 1 hour, 2 minutes and 5.9 seconds; the fraction is cut off, not rounded,
    // so the text ends in 05.
    state().playTime = 3725.9f;
    state().lastCheckpoint.region = vyk::String::FromText("testcrypt");
    state().lastCheckpoint.checkpoint = vyk::String::FromText("auto_start");
    root->motion.velocity = {1, 0, -2};
    state().Select(kDarkGiftStealth);
    state().assistedBlockingOff = 1;
    Draw();
    EXPECT_EQ(Texts(vyk::RenderOp::PrintLine),
              (std::vector<std::string>{"malrek( 1.000, 2.500, -3.000 )", "time: 1:02:05\n",
                                        "Last checkpoint: testcrypt:auto_start\n"}));
    const std::vector<std::string> atPlayer = Texts(vyk::RenderOp::PrintAtWorld);
    ASSERT_EQ(atPlayer.size(), 4u);
    EXPECT_EQ(atPlayer[0], "Curr Charge Move Points: 0.00\nMax Charge Move Points: 100.00\n"
                           "Charge Move Point Cost: 0.00\n")
        << "a gift that is not point based costs nothing";
    // The colour starts at value 3, after the three of the world position.
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::PrintAtWorld)[0]->ColorAt(3), (vyk::Vec4{1, 1, 1, 1}));
    EXPECT_EQ(atPlayer[1], "Velocity: (1.00, 0.00, -2.00)\n");
    EXPECT_EQ(atPlayer[2], "OnPlatform:0");
    EXPECT_EQ(atPlayer[3], "BLOCKING: MANUAL");
    state().assistedBlockingOff = 2;
    // The player is set as its own platform; having a creature there at all turns the printed 0
    // into 1.
    state().connectedPlatform.Set(player);
    Draw();
    EXPECT_EQ(Texts(vyk::RenderOp::PrintAtWorld)[2], "OnPlatform:1");
    // The blocking text came last, so dropping it leaves the platform text at index 2.
    EXPECT_EQ(Texts(vyk::RenderOp::PrintAtWorld).size(), 3u) << "another blocking value prints nothing";
}

TEST_F(RootOverlayTest, TheEngageBandsAreDrawnOnlyInCombatMode)
{
    SetPlayerFlag(PlayerDebugFlag::DrawMalreksEnemySenseStuff, true);
    // Front, side and rear all get the same distances: 50, 100, 150 and 200.
    for (int32_t i = 0; i < 4; ++i)
        tune().frontDistances[i] = tune().sideDistances[i] = tune().rearDistances[i] = 50.0f * float(i + 1);
    tune().frontHalfAngle = 0.5f;
    tune().sideLimit = 2.0f;
    Draw();
    // The flag is already on, so combat mode is the only thing that differs between the two
    // passes.
    EXPECT_EQ(RedLines(), 0);
    state().SetCombatMode(true);
    Draw();
    // Only the presence of red lines is checked, so the number of segments used for the bands may
    // change freely.
    EXPECT_GT(RedLines(), 0);
}

} // namespace combatRoot
