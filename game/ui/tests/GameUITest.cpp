/*
 * Checks the game UI through its public calls: which instance is current, how modes drive the HUD,
 * what listeners and children hear, the UI-to-clip transforms, screen cuts and scenes without
 * data. Small recording classes collect the calls the UI makes, and the tests compare them with
 * the expected sequence. Each test gets its own freshly initialised GameUI from the fixture.
 */
#include "game/ui/GameUI.h"

#include "game/ui/component/ScreenCut.h"
#include "tests/support/LogCapture.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace malrek {
// Has no members because the tests use only the addresses of its objects. It must be a complete
// type for them to declare an array of states and subtract pointers.
class MalrekState {};
} // namespace malrek

namespace {

// A HUD that records what the game UI asks of it.
class RecordingHUD : public HUDHooks {
public:
    // Repeated calls are kept too, so a test can tell one activation from two.
    void SetActive(int32_t mode) override { active.push_back(mode); }
    void SetSelectorEnabled(bool) override {}
    void SetGift(int32_t) override {}
    std::vector<int32_t> active;
};

// A listener that writes what it heard as "got 1", "lost 1" (the states are numbered by the test).
class RecordingListener : public GameUIListener {
public:
    explicit RecordingListener(std::vector<std::string>& log, const malrek::MalrekState* first) : m_log(log), m_first(first) {}
    void GotPlayerState(malrek::MalrekState* state) override { m_log.push_back("got " + Number(state)); }
    void LostPlayerState(malrek::MalrekState* state) override { m_log.push_back("lost " + Number(state)); }

private:
    // The number is the index in the test's array: &states[2] minus states gives 2. The state must
    // therefore come from the array that first points into.
    std::string Number(const malrek::MalrekState* state) const { return std::to_string(state - m_first); }
    std::vector<std::string>& m_log;
    const malrek::MalrekState* m_first;
};

// A child that counts the times it is attached to the game UI.
class AttachCounter : public Component {
public:
    // The comparison adds 1 for a real UI and 0 for null, so a call with null is not counted.
    void OnAttach(UI* ui) override { attached += ui != nullptr; }
    int32_t attached = 0;
};

class GameUITest : public ::testing::Test {
protected:
    GameUITest() { ui.Init(Component::InitArgs()); }

    // Declared before ui, so it exists before the UI is built and outlasts it.
    LogCapture log;
    GameUI ui;
};

TEST_F(GameUITest, IsTheOneGetGameUIAnswersWhileItLives)
{
    EXPECT_EQ(GetGameUI(), &ui);
    EXPECT_EQ(ui.GetUI(), &ui);
    {
        GameUIAccessor accessor;
        EXPECT_EQ(accessor.GetGameUI(), nullptr) << "attached to no UI";
        ui.AddChild(&accessor);
        EXPECT_EQ(accessor.GetGameUI(), &ui);
        UI other;
        accessor.AttachToUI(&other);
        EXPECT_EQ(accessor.GetGameUI(), nullptr) << "a UI that is no game UI";
    }
    {
        GameUI second;
        EXPECT_EQ(GetGameUI(), &second);
    }
    // The second UI took over as the current one, and its destruction leaves none: the first is
    // not put back although it is still alive.
    EXPECT_EQ(GetGameUI(), nullptr);
}

TEST_F(GameUITest, TheHudIsActiveExactlyWhileTheModeIsTheHudMode)
{
    RecordingHUD hud;
    ui.SetHUD(&hud);
    // The rows build on each other, each starting from the mode the row before left. Entering the
    // HUD mode expects a 1, leaving it a 0, and setting it again no call.
    const struct {
        int32_t mode;
        std::vector<int32_t> calls;
    } steps[] = {
        {GameUI::kModeFrontEnd, {}},
        {GameUI::kModeHUD, {1}},
        {GameUI::kModeHUD, {}},
        {GameUI::kModeNone, {0}},
        {GameUI::kModeHUD, {1}},
        {GameUI::kModeFrontEnd, {0}},
    };
    for (const auto& step : steps) {
        // Cleared per row, so that only the calls of this one mode change are compared.
        hud.active.clear();
        ui.SetMode(step.mode);
        EXPECT_EQ(ui.Mode(), step.mode);
        EXPECT_EQ(hud.active, step.calls) << "mode " << step.mode;
    }
    ui.SetHUD(nullptr);
    ui.SetMode(GameUI::kModeHUD);
    EXPECT_EQ(ui.Mode(), GameUI::kModeHUD) << "a mode without a HUD";
}

TEST_F(GameUITest, ListenersHearThePlayerStateComeAndGoOnceEach)
{
    malrek::MalrekState states[3];
    std::vector<std::string> heard;
    RecordingListener listener(heard, states);
    ui.AddListener(&listener);
    // The second add must change nothing; a listener held twice would hear every message twice.
    ui.AddListener(&listener);
    EXPECT_EQ(ui.Listeners().Count(), 1);

    ui.SetPlayerState(&states[1]);
    // Setting the current state again is silent, while going from 1 to 2 reports the loss before
    // the gain. Null reports only a loss.
    ui.SetPlayerState(&states[1]);
    ui.SetPlayerState(&states[2]);
    ui.SetPlayerState(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"got 1", "lost 1", "got 2", "lost 2"}));
    EXPECT_EQ(ui.PlayerState(), nullptr);

    ui.RemoveListener(&listener);
    // Removing a listener that is already gone has to be harmless, and the count of four below
    // shows that it hears nothing more.
    ui.RemoveListener(&listener);
    ui.SetPlayerState(&states[0]);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(ui.PlayerState(), &states[0]);
}

TEST_F(GameUITest, SettingTheEnemyAttachesTheTreeAgain)
{
    AttachCounter child;
    ui.AddChild(&child);
    ASSERT_EQ(child.attached, 1);
    const EnemyHealthRecord enemy{100.0f, 40.0f};
    ui.SetEnemy(&enemy);
    EXPECT_EQ(ui.Enemy(), &enemy);
    // The count goes from 1 to 2 for the enemy and to 3 for null, so clearing the enemy attaches
    // the tree again as well.
    EXPECT_EQ(child.attached, 2);
    ui.SetEnemy(nullptr);
    EXPECT_EQ(ui.Enemy(), nullptr);
    EXPECT_EQ(child.attached, 3);
    // The child is a local and dies before the fixture's UI, so it is taken out while both exist.
    ui.RemoveChild(&child);
}

TEST_F(GameUITest, TheUISpaceSpansTheScreenAndItsInverseLeadsBack)
{
    // x spans -1 to 1; y keeps the screen's 4:3 aspect, so 0.75 is the top edge.
    const struct {
        vyk::Vec3 ui;
        vyk::Vec3 clip;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.75f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        {{-1.0f, -0.75f, 0.0f}, {-1.0f, -1.0f, 0.0f}},
        {{0.5f, -0.3f, 0.0f}, {0.5f, -0.4f, 0.0f}},
    };
    // Only y is scaled: -0.3 / 0.75 = -0.4. The inverse is given the computed clip position, not
    // the table's, so the second half is a true round trip.
    for (const auto& c : cases) {
        vyk::Vec3 clip;
        ui.ViewProjection().Transform(&clip, c.ui);
        EXPECT_NEAR(clip.x, c.clip.x, 1e-6f);
        EXPECT_NEAR(clip.y, c.clip.y, 1e-6f);
        vyk::Vec3 back;
        ui.InverseViewProjection().Transform(&back, clip);
        EXPECT_NEAR(back.x, c.ui.x, 1e-6f);
        EXPECT_NEAR(back.y, c.ui.y, 1e-6f);
    }
    vyk::Matrix camera;
    camera.SetDiagonal(2.0f, 3.0f, 4.0f);
    ui.SetCameraViewProjection(camera);
    EXPECT_EQ(ui.CameraViewProjection(), camera);
}

TEST_F(GameUITest, AScreenCutMessageStartsTheCutOnceWhetherSentOrBroadcast)
{
    ScreenCut cut;
    cut.Init(Component::InitArgs());
    ui.SetScreenCut(&cut);
    vyk::StartScreenCutMsg msg;
    // One second to opaque black, so half a second of updates should bring the alpha to 0.5.
    msg.durations.Add(1.0f);
    msg.colours.Add(vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});

    // Sent to the game UI's creature: the UI starts its cut.
    EXPECT_TRUE(ui.HandleStartScreenCut(msg));
    ui.UpdateTree(0.5f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.5f);
    // Broadcast, the message reaches the cut's own creature too, which leaves it to the UI: the fade goes
    // on rather than starting again from the half-way colour.
    EXPECT_FALSE(cut.HandleStartScreenCut(msg));
    // A cut begun again at alpha 0.5 would reach only 0.75 after this half second; 1.0 shows that
    // the first fade ran on.
    ui.UpdateTree(0.5f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 1.0f);
    EXPECT_TRUE(cut.IsShown());

    // Clearing the cut also takes it out of the UI's children, which matters because the local cut
    // dies before the UI.
    ui.SetScreenCut(nullptr);
    EXPECT_FALSE(ui.HasChild(&cut));
    EXPECT_FALSE(ui.HandleStartScreenCut(msg)) << "no cut, no answer";
}

TEST_F(GameUITest, TheHudWordAndScenesWithoutData)
{
    ui.SetHudWord(0x5u);
    ui.ClearHudWord();
    EXPECT_EQ(ui.HudWord(), 0u);
    // Without the data the scene is reported and nothing is shown.
    ui.ShowScene(1, vyk::String::FromText("ui/OptionScreen_01"));
    EXPECT_EQ(ui.FindScene(vyk::String::FromText("ui/OptionScreen_01")), nullptr);
    // Searches all the captured text, so other messages around this one do not matter.
    EXPECT_NE(log.All().find("ui: cannot load ui region 'ui/OptionScreen_01'"), std::string::npos);
    ui.ShowScene(0, vyk::String::FromText("ui/OptionScreen_01"));
    ui.ShowFrontEndScene(true);
    EXPECT_EQ(ui.FrontEndScene(), nullptr);
}

} // namespace
