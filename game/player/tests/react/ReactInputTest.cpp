#include "game/input/Input.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PadInput.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The player as the shipped rules see it over the game's Input: no flag set.
class InputSubject : public ReactSubject {
public:
    bool PlayerFlag(int32_t) const override { return false; }
    ReactTestHistory& TestHistory() override { return history; }
    const vyk::ChannelSource& InputChannels() const override { return *Input::Instance(); }

    ReactTestHistory history;
};

vyk::BehaviorCreator Creator(const char* name)
{
    for (int32_t i = 0; ReactTables::BehaviorName(i); ++i) {
        if (strcmp(ReactTables::BehaviorName(i), name) == 0)
            return ReactTables::BehaviorCreator(i);
    }
    return nullptr;
}

TEST(ReactInputTest, TheShippedRulesRunOnTheUpArrowAndStandReadyAfterIt)
{
    constexpr int32_t kReady = 19, kRun = 21;
    ScopedMemoryFileSystem files;
    const std::string root = "c:/game/data/";
    for (const char* file : {"assets/etypes/malrek/malrek.react", "assets/etypes/malrek_tests.react"})
        files.backEnd->files[root + file] = ScratchFolder::Read(std::string(VYK_GAME_DATA) + "/" + file);
    EngineSettings settings;
    settings.dataPath = root.c_str();
    settings.loadOverrideFile = false;
    EngineScope engine({EngineService::Resources, EngineService::ReactRules}, settings);
    LogCapture log;
    yyBuildReact((root + "assets/etypes/malrek/malrek.react").c_str());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable()) << log.All();

    PadInput pad;
    Input::SetEnabled(true);
    InputSubject player;
    EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), nullptr);
    EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), Creator("b_ready"));

    pad.Key(kUp, true);
    for (int frame = 0; frame < 3; ++frame) {
        pad.Frame();
        EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), Creator("b_run")) << frame;
        EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), nullptr) << frame;
        EXPECT_EQ(rules.RunReaction(12, player, nullptr), Creator("b_run")) << frame;
    }
    pad.Key(kUp, false);
    pad.Frame();
    EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), Creator("b_ready"));
    EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), nullptr);
    EXPECT_EQ(rules.RunReaction(12, player, nullptr), Creator("b_ready"));
    for (int32_t action = 0; action < ReactRuleSet::kActionCount; ++action)
        EXPECT_FALSE(ReactTest::EvaluateNow(rules.Action(action), player, nullptr)) << action;
}

} // namespace
