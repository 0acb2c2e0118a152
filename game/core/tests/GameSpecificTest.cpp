#include "game/core/GameSpecific.h"

#include "game/ui/GameUI.h"

#include "game/messages/GameDebugFlags.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FakeBody.h"
#include "tests/support/CommandLineOptions.h"
#include "tests/support/FakeInput.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <sstream>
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
    vyktest::ScopedService<PcSettings> settings; // the logo state's movie player plays with them
    GameSpecific hook;
    LogCapture log;
    // The save unit is looked at first; this test has none to look at.
    GameSpecific::SetCardCheckMaker(nullptr);
    hook.StartLevel();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_CheckCard);
    hook.UpdateFrontEnd(0.016f);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_LogoMovies);
    EXPECT_EQ(hook.FrontEndMenu(), nullptr);
    hook.UpdateFrontEnd(0.016f);
    EXPECT_TRUE(BesidesThePages(log).empty()) << log.All();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << "the logos lead to the menu";
    EXPECT_NE(hook.FrontEndMenu(), nullptr);
    EXPECT_TRUE(hook.LevelStarted());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable());
    // Every test the shipped rules define, one a line of their tests file.
    std::istringstream definitions(ScratchFolder::Read(VYK_GAME_DATA "/assets/etypes/malrek_tests.react"));
    int32_t defined = 0;
    for (std::string line; std::getline(definitions, line);)
        defined += line.rfind("t_", 0) == 0;
    const int32_t tests = rules.TestCount();
    EXPECT_EQ(tests, defined);
    EXPECT_GT(defined, 0);
    for (int32_t reaction = 0; reaction < 33; ++reaction)
        EXPECT_NE(rules.Reaction(reaction), nullptr) << reaction;
    for (int32_t action = 0; action < ReactRuleSet::kActionCount; ++action)
        EXPECT_NE(rules.Action(action), nullptr) << action;
    hook.StartLevel();
    EXPECT_EQ(rules.TestCount(), tests);
    EXPECT_TRUE(BesidesThePages(log).empty()) << log.All();
    GameSpecific::SetCardCheckMaker(&GameSpecific::MakeCheckMemoryCardDialog);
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

TEST(GameSpecificTest, TheGamesBehaviorsTakeInTheWorldObjectsSoThatTemplatesCanNameThem)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    GameSpecific::RegisterBehaviors();
    for (const char* name : {"platformmove", "malrek"})
        EXPECT_NE(behaviors->FindName(name), nullptr) << name;
}

// Every behaviour and UI component the game registers keeps its name, with room left for more: a name
// past the registry's end would be lost with a single line in the log.
TEST(GameSpecificTest, EveryNameTheGameRegistersIsKeptWithRoomToSpare)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    LogCapture output;
    GameSpecific::RegisterBehaviors();
    GameSpecific::RegisterUIComponents();
    EXPECT_EQ(output.Count("Too many behaviors registered"), 0) << output.All();
    EXPECT_LT(behaviors->Count(), vyk::BehaviorManager::kMaxNames * 3 / 4);
    for (const char* name : {"toplevelai", "combat_gethit", "getsucked", "gameui"})
        EXPECT_NE(behaviors->FindName(name), nullptr) << name;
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
        const int32_t node = graph.AddNode(c.position);
        EXPECT_EQ(graph.NodeFlags(node), c.overGround ? 0x100u : 0u) << c.where;
    }
    for (vyktest::FakeBody* body : {&ground, &otherGeometry})
        vyk::CollisionManager::Instance()->Remove(body);
}

} // namespace
