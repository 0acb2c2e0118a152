#include "game/core/GameSpecific.h"

#include "game/messages/GameDebugFlags.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FakeInput.h"
#include "tests/support/LogCapture.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>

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

TEST(GameSpecificTest, TheFirstLevelStartCompilesTheShippedReactRulesSilently)
{
    ShippedReactRules shipped(VYK_GAME_DATA);
    GameSpecific hook;
    LogCapture log;
    hook.StartLevel();
    EXPECT_TRUE(log.lines.empty()) << log.All();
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
    EXPECT_TRUE(log.lines.empty()) << log.All();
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

} // namespace
