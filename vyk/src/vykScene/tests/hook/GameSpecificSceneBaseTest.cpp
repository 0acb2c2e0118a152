#include "vykScene/hook/GameSpecificSceneBase.h"

#include "tests/support/ScopedService.h"
#include "tests/support/TestGameHook.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

namespace {

TEST(GameSpecificSceneBaseTest, TheSceneSeesTheOneHookOnlyWhenItAnswersTheSceneSideToo)
{
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
    {
        vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
        EXPECT_EQ(GameSpecificSceneBase::Instance(), hook.Get());
        EXPECT_EQ(GameSpecificBase::Instance(), hook.Get());
    }
    vyktest::ScopedService<GameSpecificBase, TestGameHook> engineOnly;
    EXPECT_EQ(GameSpecificBase::Instance(), engineOnly.Get());
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
}

} // namespace
