/*
 * Registers names in a shared list and checks that a repeated name is neither added twice nor
 * moved.
 */
#include "vykScene/creature/BehaviorManager.h"

#include <gtest/gtest.h>

namespace {

TEST(BehaviorManagerTest, ANameRegisteredAgainKeepsItsFirstPlace)
{
    using vyk::BehaviorManager;
    // Other code may have registered names already, so places are counted from here.
    const int32_t before = BehaviorManager::Names().Count();
    EXPECT_FALSE(BehaviorManager::IsRegistered("test_walk"));
    BehaviorManager::Register("test_walk");
    BehaviorManager::Register("test_run");
    BehaviorManager::Register("test_walk");
    ASSERT_EQ(BehaviorManager::Names().Count(), before + 2);
    EXPECT_EQ(BehaviorManager::Names()[before], "test_walk");
    EXPECT_EQ(BehaviorManager::Names()[before + 1], "test_run");
    EXPECT_TRUE(BehaviorManager::IsRegistered("test_run"));
}

} // namespace
