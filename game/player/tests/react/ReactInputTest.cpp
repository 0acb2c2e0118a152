/*
 * Loads the shipped react rules and runs them over the game's real Input, with keys scripted frame
 * by frame. ShippedReactRules and yyBuildReact fill ReactRuleSet::Instance(), which has to happen
 * before a test reads a rule. The rules ask InputSubject for channels and get Input's, so a key
 * changed through PadInput shows in the checks after the next PadInput frame.
 */
#include "game/input/Input.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PadInput.h"
#include "vykInput/tests/InputTestCodes.h"

#include "game/player/tests/react/ReactTestSupport.h"

#include <gtest/gtest.h>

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


TEST(ReactInputTest, TheShippedRulesRunOnTheUpArrowAndStandReadyAfterIt)
{
    // Reaction numbers: while the up arrow is held 19 answers with b_run, and without it 21
    // answers with b_ready; null means the reaction asks for nothing new.
    constexpr int32_t kReady = 19, kRun = 21;
    ShippedReactRules shipped(VYK_GAME_DATA);
    // Capturing starts before the build so that a failed Usable() check can print what the build
    // logged.
    LogCapture log;
    yyBuildReact(ShippedReactRules::MainFile().c_str());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable()) << log.All();

    PadInput pad;
    Input::SetEnabled(true);
    InputSubject player;
    EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), nullptr);
    EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), BehaviorCreatorNamed("b_ready"));

    pad.Key(kUp, true);
    // Three frames, not one, since an answer tied to the press alone would be gone on the second.
    for (int frame = 0; frame < 3; ++frame) {
        pad.Frame();
        EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), BehaviorCreatorNamed("b_run")) << frame;
        EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), nullptr) << frame;
        EXPECT_EQ(rules.RunReaction(12, player, nullptr), BehaviorCreatorNamed("b_run")) << frame;
    }
    pad.Key(kUp, false);
    pad.Frame();
    EXPECT_EQ(rules.RunReaction(kRun, player, nullptr), BehaviorCreatorNamed("b_ready"));
    EXPECT_EQ(rules.RunReaction(kReady, player, nullptr), nullptr);
    EXPECT_EQ(rules.RunReaction(12, player, nullptr), nullptr) << "a stagger left alone plays to its end";
    for (int32_t action = 0; action < ReactRuleSet::kActionCount; ++action)
        EXPECT_FALSE(ReactTest::EvaluateNow(rules.Action(action), player, nullptr)) << action;
}

TEST(ReactInputTest, CombatModeHoldHoldsWhileTheCombatButtonIsHeld)
{
    constexpr int32_t kCombatModeHold = 1;
    ShippedReactRules shipped(VYK_GAME_DATA);
    LogCapture log;
    yyBuildReact(ShippedReactRules::MainFile().c_str());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable()) << log.All();
    // Pins the number to the name, because the strings below identify an action only by its place.
    ASSERT_STREQ(ReactTables::ActionName(kCombatModeHold), "a_combatmodehold");

    PadInput pad;
    Input::SetEnabled(true);
    InputSubject player;
    // The actions each frame: which of the nine hold.
    auto holding = [&] {
        std::string held;
        // One character per action in number order, so action 1 alone gives "010000000".
        for (int32_t action = 0; action < ReactRuleSet::kActionCount; ++action)
            held += ReactTest::EvaluateNow(rules.Action(action), player, nullptr) ? '1' : '0';
        return held;
    };
    EXPECT_EQ(holding(), "000000000");
    // The combat button is the C key on the keyboard.
    pad.Key(kC, true);
    for (int frame = 0; frame < 3; ++frame) {
        pad.Frame();
        EXPECT_EQ(holding(), "010000000") << frame;
    }
    pad.Key(kC, false);
    pad.Frame();
    EXPECT_EQ(holding(), "000000000");
    // A second frame after the release shows that the action does not come back once the key
    // change has passed.
    pad.Frame();
    EXPECT_EQ(holding(), "000000000");
}

} // namespace
