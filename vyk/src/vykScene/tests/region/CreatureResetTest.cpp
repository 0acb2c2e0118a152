#include "vykScene/region/CreatureReset.h"

#include "tests/support/ScopedService.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

TEST(CreatureResetTest, SwitchingTheFlagOnAsksForOneResetAtTheNextFrame)
{
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
    vyk::ResetCreatures::Poll();
    vyk::ResetCreatures::OnDebugFlag(0, 18);
    vyk::ResetCreatures::Poll();
    EXPECT_TRUE(hook->calls.empty());

    vyk::ResetCreatures::OnDebugFlag(1, 18);
    vyk::ResetCreatures::OnDebugFlag(1, 18);
    EXPECT_TRUE(hook->calls.empty()) << "carried out at the frame's start, not when asked";
    vyk::ResetCreatures::Poll();
    EXPECT_EQ(hook->calls, (Calls{"EmptyUIStack", "ResetCreatures"}));
    vyk::ResetCreatures::Poll();
    EXPECT_EQ(hook->calls.size(), 2u) << "asked twice, reset once";
}

} // namespace
