/*
 * Checks that the newest hook made is the one Instance() returns, and that a destroyed hook clears
 * it only when it is the current one.
 */
#include "vykApp/frame/GameSpecificBase.h"

#include "tests/support/TestGameHook.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using NoGame = TestGameHook;

TEST(GameSpecificBaseTest, AHookIsTheEnginesOneHookFromItsMakingUntilItGoes)
{
    EXPECT_EQ(GameSpecificBase::Instance(), nullptr);
    auto first = std::make_unique<NoGame>();
    EXPECT_EQ(GameSpecificBase::Instance(), first.get());
    {
        NoGame second;
        EXPECT_EQ(GameSpecificBase::Instance(), &second);
    }
    // Null although first is still alive: the older hook is not put back.
    EXPECT_EQ(GameSpecificBase::Instance(), nullptr);

    NoGame third;
    first.reset(); // not the hook: the hook stays
    EXPECT_EQ(GameSpecificBase::Instance(), &third);
}

} // namespace
