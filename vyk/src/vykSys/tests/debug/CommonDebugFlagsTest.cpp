/*
 * Checks the names, order and start values of the timing and common debug groups and the function
 * behind the "Exit game" flag. The fixture swaps in an empty option store, and a test then
 * registers the groups, which reads their options, before it looks at flags or changes them.
 */
#include "vykSys/debug/CommonDebugFlags.h"

#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs each test on an option store of its own.
class CommonDebugFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { previous = Args::SetStore(&store); }
    void TearDown() override
    {
        // Registers again without a change function, so that CountExit does not stay attached
        // after the test.
        RegisterCommonDebugFlags(nullptr);
        Args::SetStore(previous);
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = nullptr;
};

TEST_F(CommonDebugFlagsTest, TimingAndCommonGroupsAreRegisteredWithTheirFlagsInOrder)
{
    // An option is named by its group, a backslash and its flag. It has to be stored before
    // registration, which is when it is read.
    store.SetInt("Debug Common\\Slow Motion", 1);
    RegisterCommonDebugFlags(nullptr);
    const DebugFlagGroup* timing = DebugFlags::Group(kDebugTiming);
    EXPECT_STREQ(timing->name.CText(), "Debug Timing");
    ASSERT_EQ(timing->count, 5u);
    EXPECT_STREQ(timing->flags[4].name, "Only show Creature Times > 10microsec");

    const DebugFlagGroup* common = DebugFlags::Group(kDebugCommon);
    EXPECT_STREQ(common->name.CText(), "Debug Common");
    ASSERT_EQ(common->count, 34u);
    const std::map<uint32_t, const char*> names = {
        {0, "Fileout creature list"}, {1, " "}, {6, "Force Keyboard Controls"},
        {10, "Flythru Camera is not the culling camera"}, {19, "Disable Terrain Marks (footprints)"},
        {27, "Enable debug menus (Console)"}, {30, "Exit game"}, {33, "Disable scripted region loading"},
    };
    for (const auto& [flag, name] : names)
        EXPECT_STREQ(common->flags[flag].name, name) << flag;
    EXPECT_TRUE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::SlowMotion)); // from its option
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::SlowMotion);
}

int g_exitCalls = 0;

void CountExit(int32_t value, uint32_t)
{
    // Adds the value instead of counting calls: setting the flag passes 1 and clearing it passes
    // 0, so one set and clear add up to 1.
    g_exitCalls += value;
}

// The layer that registers the group hands over what "Exit game" does; registering again without one
// leaves the flag doing nothing.
TEST_F(CommonDebugFlagsTest, ExitGameCallsTheChangeFunctionHandedOverAtRegistration)
{
    g_exitCalls = 0;
    RegisterCommonDebugFlags(&CountExit);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ExitGame);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ExitGame);
    EXPECT_EQ(g_exitCalls, 1);

    RegisterCommonDebugFlags(nullptr);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ExitGame);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ExitGame);
    EXPECT_EQ(g_exitCalls, 1);
}

} // namespace
