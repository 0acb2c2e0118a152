#include "vykScene/hook/GameSpecificSceneBase.h"

#include "tests/support/TestGameHook.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

namespace {

TEST(GameSpecificSceneBaseTest, TheSceneSeesTheOneHookOnlyWhenItAnswersTheSceneSideToo)
{
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
    {
        scenetest::RecordingSceneHook hook;
        EXPECT_EQ(GameSpecificSceneBase::Instance(), &hook);
        EXPECT_EQ(GameSpecificBase::Instance(), &hook);
    }
    TestGameHook engineOnly;
    EXPECT_EQ(GameSpecificBase::Instance(), &engineOnly);
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
}

} // namespace
