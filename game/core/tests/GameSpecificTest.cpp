#include "game/core/GameSpecific.h"

#include "game/ui/GameUI.h"

#include "game/messages/GameDebugFlags.h"
#include "game/planning/PlanningGraph.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FakeBody.h"
#include "tests/support/CommandLineOptions.h"
#include "tests/support/FakeInput.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(GameSpecificTest, TheCommonKeysReadTheVirtualGamepadsChannels)
{
    constexpr int32_t kPadBase = 3000;
    FakeGamepad gamepad(kPadBase);
    vyk::ChannelMap common(71, 8);
    GameSpecific hook;
    EXPECT_TRUE(hook.SetupInputMap(common, gamepad));
    vyk::ChannelSource::UpdateAll();

    // Common channel -> the pad channel it reads.
    const std::map<int32_t, int32_t> expected = {
        {47, 10}, {48, 0}, {49, 1}, {51, 2}, {50, 3}, {52, 11}, {2, 2}, {28, 6}, {29, 7}, {32, 10},
        {33, 11}, {34, 4}, {35, 5}, {38, 8}, {12, 3}, {0, 15}, {1, 1}, {3, 0},
    };
    std::map<int32_t, int32_t> wired;
    for (int32_t channel = 0; channel < common.DigitalCount(); ++channel)
        if (common.Digital(channel) != vyk::DigitalUp)
            wired[channel] = common.Digital(channel) - kPadBase;
    EXPECT_EQ(wired, expected);
    EXPECT_EQ(common.Analog(4), kPadBase + 0.0f);
    EXPECT_EQ(common.Analog(5), kPadBase + 1.0f);
    for (int32_t channel : {0, 1, 2, 3, 6, 7})
        EXPECT_EQ(common.Analog(channel), 0.0f) << channel;
}

// What the log says besides the menu pages' complaints: without the game's data here they miss their
// texts, sounds and cursor.
std::vector<std::string> BesidesThePages(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log.lines)
        if (line.find("ui: cannot get") == std::string::npos && line.find("hud/curser") == std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(GameSpecificTest, TheFirstLevelStartCompilesTheShippedReactRulesSilentlyAndOpensTheMenu)
{
    ShippedReactRules shipped(VYK_GAME_DATA);
    GameSpecific hook;
    LogCapture log;
    hook.StartLevel();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_LogoMovies);
    EXPECT_EQ(hook.FrontEndMenu(), nullptr);
    hook.UpdateFrontEnd(0.016f);
    EXPECT_TRUE(BesidesThePages(log).empty()) << log.All();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << "the logos lead to the menu";
    EXPECT_NE(hook.FrontEndMenu(), nullptr);
    EXPECT_TRUE(hook.LevelStarted());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable());
    const int32_t tests = rules.TestCount();
    EXPECT_EQ(tests, 4);
    for (int32_t reaction = 0; reaction < 33; ++reaction)
        EXPECT_NE(rules.Reaction(reaction), nullptr) << reaction;
    for (int32_t action = 0; action < ReactRuleSet::kActionCount; ++action)
        EXPECT_NE(rules.Action(action), nullptr) << action;
    hook.StartLevel();
    EXPECT_EQ(rules.TestCount(), tests);
    EXPECT_TRUE(BesidesThePages(log).empty()) << log.All();
}

TEST(GameSpecificTest, RegisteringTheDebugFlagsRegistersTheGamesDebugFlagGroups)
{
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = Args::SetStore(&store);
    GameSpecific hook;
    hook.RegisterDebugFlags();
    const uint32_t counts[] = {GameDebugFlag::Count, PlayerDebugFlag::Count, EnemyDebugFlag::Count};
    for (uint32_t group = kDebugGame; group <= kDebugEnemy; ++group)
        EXPECT_EQ(DebugFlags::Group(group)->count, counts[group - kDebugGame]) << group;
    const DebugFlagGroup empty;
    for (uint32_t group = kDebugGame; group <= kDebugEnemy; ++group)
        DebugFlags::Register(group, &empty);
    Args::SetStore(previous);
}

// The game's hook is told of each node a planning graph adds and marks those with ground (collision
// category 0x80) within 12 units below them; other geometry, and ground further down, leave them unmarked.
class GameSpecificGroundTest : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Collision};
        EngineFixture::SetUp();
    }

    // A floor of 40 by 40 units at height z, of the categories given.
    void AddFloor(vyktest::FakeBody& body, float z, uint32_t categories)
    {
        body.transform.SetTranslation({0, 0, z});
        const vyk::Vec3 corners[] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
        static const std::array<int16_t, 4> triangles[] = {{0, 1, 2, -1}, {0, 2, 3, -1}};
        vyk::CollisionInputPrim prims[2];
        for (int32_t i = 0; i < 2; ++i)
            prims[i].data = triangles[i].data();
        models.emplace_back(vyk::CollisionModel::Build(4, corners, 2, prims, nullptr, nullptr, nullptr, "floor"));
        ASSERT_NE(vyk::CollisionManager::Instance()->Add(&body, models.back().get(), vyk::kCategoryStatic | categories,
                                                         0, "floor", 0),
                  nullptr);
    }

    std::vector<std::unique_ptr<vyk::CollisionModel>> models;
};

TEST_F(GameSpecificGroundTest, NodesWithGroundWithinReachBelowAreMarkedOverGround)
{
    GameSpecific hook;
    vyktest::FakeBody ground;
    vyktest::FakeBody otherGeometry;
    AddFloor(ground, 0.0f, 0x80);
    AddFloor(otherGeometry, 100.0f, 0x20);
    PlanningGraph graph;
    struct Case {
        const char* where;
        vyk::Vec3 position;
        bool overGround;
    };
    const Case cases[] = {
        {"on the ground", {0, 0, 1}, true},
        {"11 units above it", {5, 5, 11}, true},
        {"11 units below it", {5, 5, -11}, true},
        {"13 units above it", {0, 0, 13}, false},
        {"beside it", {30, 0, 1}, false},
        {"on the other geometry", {0, 0, 101}, false},
    };
    for (const Case& c : cases) {
        const int32_t node = graph.AddNode(c.position, 0x10);
        EXPECT_EQ(graph.NodeFlags(node), c.overGround ? 0x110u : 0x10u) << c.where;
    }
    for (vyktest::FakeBody* body : {&ground, &otherGeometry})
        vyk::CollisionManager::Instance()->Remove(body);
}

} // namespace

namespace {

constexpr int32_t U = HudButtons::kUp;
constexpr int32_t D = HudButtons::kDown;
constexpr int32_t C = HudButtons::kChoose;

// The hook with what it loads recorded.
class FrontEndHook : public GameSpecific {
public:
    void RegionLoaded(const vyk::String& name) override { loaded.push_back(name.CText()); }
    std::vector<std::string> loaded;
};

// The front end as the game runs it: a game UI, the level option, the player's settings, and the menu's
// HUD buttons tapped by the test; each frame is one UpdateFrontEnd.
class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest()
    {
        options.SetString("Level", vyk::String::FromText("testcrypt"));
        settings->SetDefaults();
        ui.Init(Component::InitArgs());
    }

    void Frame(float seconds = 0.016f)
    {
        buttons.Frame();
        hook.UpdateFrontEnd(seconds);
    }
    // Each tap is a frame pressed and a frame released.
    void Tap(const std::vector<int32_t>& taps)
    {
        for (int32_t channel : taps) {
            buttons.Press(channel);
            Frame();
            buttons.Release(channel);
            Frame();
        }
    }

    SymbolScope symbols;
    LogCapture log; // the pages find no texts, sounds or cursor here
    ScopedCommandLineOptions options;
    vyktest::ScopedService<PcSettings> settings;
    HudButtons buttons;
    GameUI ui;
    FrontEndHook hook;
};

TEST_F(FrontEndTest, ANewGameSetsTheBlockingChoiceAndLoadsTheLevelIntoTheHud)
{
    const struct {
        const char* name;
        std::vector<int32_t> taps;
        int32_t blockingMode;
    } cases[] = {
        {"automatic", {C, C}, 0},
        {"manual", {C, D, C}, 1},
    };
    for (const auto& c : cases) {
        settings->BlockingMode = 1 - c.blockingMode;
        hook.loaded.clear();
        hook.SetFrontEndState(GameSpecific::State_MainMenu);
        ASSERT_NE(hook.FrontEndMenu(), nullptr) << c.name;
        EXPECT_EQ(ui.Mode(), GameUI::kModeNone) << c.name;
        Frame();
        Tap({c.taps.begin(), c.taps.end() - 1});
        buttons.Press(c.taps.back());
        Frame();
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_IntroMovies) << c.name;
        EXPECT_EQ(hook.FrontEndMenu(), nullptr) << "the pages went with the menu state: " << c.name;
        EXPECT_EQ(settings->BlockingMode, c.blockingMode) << c.name;
        EXPECT_TRUE(hook.loaded.empty()) << "the level loads in the next frame: " << c.name;
        buttons.Release(c.taps.back());
        Frame();
        EXPECT_EQ(hook.loaded, std::vector<std::string>{"testcrypt"}) << c.name;
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_InGame) << c.name;
        EXPECT_EQ(ui.Mode(), GameUI::kModeHUD) << c.name;
        Frame();
        EXPECT_EQ(hook.loaded.size(), 1u) << "loaded once: " << c.name;
    }
    EXPECT_FALSE(hook.IsQuitRequested());
}

TEST_F(FrontEndTest, QuitAsksTheGameToEndAfterThePagesAreShutDown)
{
    hook.SetFrontEndState(GameSpecific::State_MainMenu);
    Frame();
    Tap({U, C});
    EXPECT_FALSE(hook.IsQuitRequested()) << "not before the player says yes";
    Tap({C});
    EXPECT_TRUE(hook.IsQuitRequested());
    EXPECT_EQ(hook.FrontEndMenu(), nullptr);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << "the game ends through its shutdown";
    Frame();
    EXPECT_TRUE(hook.loaded.empty());
}

// Frames of 0.0004 s are 0 whole milliseconds each; the hook carries the fractions, so a held button
// still repeats after the menu's delay: down held for 0.65 s runs from the first item to the last, quit.
TEST_F(FrontEndTest, FramesShorterThanAMillisecondStillAddUpForThePages)
{
    constexpr float kFastFrame = 0.0004f;
    hook.SetFrontEndState(GameSpecific::State_MainMenu);
    Frame();
    buttons.Press(D);
    for (int32_t frame = 0; frame * kFastFrame < 0.65f; ++frame) {
        Frame(kFastFrame);
        buttons.source.digital[D] = vyk::DigitalDown;
    }
    buttons.Release(D);
    Frame();
    Tap({C, C});
    EXPECT_TRUE(hook.IsQuitRequested()) << "the held button repeated to quit";
}

} // namespace
