/*
 * Checks how debug flags are registered, read, set and cleared, and how a change reaches its
 * option and its change function. Registering a group fills its flags from the option store; Set
 * and Clear then update the flag, write the option and call the flag's function if it has one. The
 * fixture provides an empty store, so a test puts its options there before it registers a group.
 */
#include "vykSys/debug/DebugFlags.h"

#include "vykSys/debug/Options.h"
#include "vykSys/tests/DebugTestGroup.h"

#include <gtest/gtest.h>

namespace {

// Runs each test on a store of its own and leaves the test slot empty afterwards.
class DebugFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { previous = Args::SetStore(&store); }
    void TearDown() override
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kTestGroup, &empty);
        // The hook is global, so it is taken off again before other tests change render flags.
        RenderFlagsChangedHook = nullptr;
        Args::SetStore(previous);
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = nullptr;
};

TEST_F(DebugFlagsTest, RegisterStartsFlagsFromTheirOptions)
{
    store.SetInt("Debug Engine\\Show FPS", 1);
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));

    EXPECT_TRUE(DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowFps));
    EXPECT_FALSE(DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::MuteSounds));
    EXPECT_EQ(DebugFlags::OptionName(kDebugEngine, DebugEngineFlag::ShowFps), "Debug Engine\\Show FPS");
    EXPECT_EQ(DebugFlags::Group(kDebugEngine)->count, 35u);
}

TEST_F(DebugFlagsTest, NumbersOutOfRangeAreIgnored)
{
    DebugFlags::Register(kDebugTiming, DebugFlags::CoreGroup(kDebugTiming));
    // 20 is not a valid group number, so this registration is dropped and Group(20) stays null.
    DebugFlags::Register(20, DebugFlags::CoreGroup(kDebugEffects));
    DebugFlags::Set(kDebugTiming, DebugTimingFlag::Count);
    DebugFlags::Set(20, 0);
    DebugFlags::Set(kTestGroup, 0); // registered by nobody

    const struct {
        uint32_t group;
        uint32_t flag;
    } cases[] = {{20, 0}, {0xFFFFFFFF, 0}, {kDebugTiming, DebugTimingFlag::Count}, {kDebugTiming, 0xFFFFFFFF},
                 {kTestGroup, 0}};
    for (const auto& c : cases)
        EXPECT_FALSE(DebugFlags::IsSet(c.group, c.flag)) << c.group << ", " << c.flag;
    EXPECT_EQ(DebugFlags::Group(20), nullptr);
    EXPECT_EQ(DebugFlags::CoreGroup(4), nullptr);
    // Setting a flag that does not exist must not leave an option behind either.
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(DebugFlagsTest, SetAndClearWriteTheOptionAndCallTheChangeFunction)
{
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));

    DebugFlags::Set(kDebugEngine, DebugEngineFlag::EnableModelLods);
    // LodEnabled is a global that the flag's change function keeps equal to the flag.
    EXPECT_EQ(LodEnabled, 1);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(Args::GetInt("Debug Engine\\Enable Model LODs", -1), 1);

    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::EnableModelLods);
    EXPECT_EQ(LodEnabled, 0);
    EXPECT_EQ(Args::GetInt("Debug Engine\\Enable Model LODs", -1), 0);
    EXPECT_FALSE(DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::EnableModelLods));
}

int g_refreshes = 0;
void CountRefresh()
{
    ++g_refreshes;
}

TEST_F(DebugFlagsTest, RenderFlagsCallTheHookWhileThereIsOne)
{
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    DebugFlags::Register(kDebugEngineLighting, DebugFlags::CoreGroup(kDebugEngineLighting));
    g_refreshes = 0;

    DebugFlags::Set(kDebugEngine, DebugEngineFlag::DrawTerrainWireframes); // no hook: nothing to call
    RenderFlagsChangedHook = &CountRefresh;
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::RenderTerrainWithoutTextures);
    // Nothing here had set this flag; clearing it calls the hook all the same.
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::RenderInTronMode);
    DebugFlags::Set(kDebugEngineLighting, DebugEngineLightingFlag::EnableMultitexturingForLightmaps);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowSkeletons); // not a render flag
    // Three calls: two engine render flags and one lighting flag. The first Set came before there
    // was a hook, and the skeleton flag does not use it.
    EXPECT_EQ(g_refreshes, 3);
}

bool g_stateSeenInChange = false;
uint32_t g_flagSeenInChange = 0;
void RecordChange(int32_t, uint32_t flag)
{
    // Asks for the flag from inside the change function, which only gives the new state if the
    // flag is updated before the function is called.
    g_stateSeenInChange = DebugFlags::IsSet(kTestGroup, flag);
    g_flagSeenInChange = flag;
}

TEST_F(DebugFlagsTest, ChangeFunctionSeesTheNewStateAndItsFlagNumber)
{
    DebugFlag flags[] = {{0, "First", nullptr}, {0, "Second", &RecordChange}};
    DebugFlagGroup group;
    group.name = vyk::String::FromText("Test Group");
    group.count = 2;
    group.flags = flags;
    store.SetInt("Test Group\\Second", 7);
    DebugFlags::Register(kTestGroup, &group);
    EXPECT_EQ(flags[1].value, 7); // the option's value as it is

    DebugFlags::Clear(kTestGroup, 1);
    EXPECT_FALSE(g_stateSeenInChange);
    DebugFlags::Set(kTestGroup, 1);
    EXPECT_TRUE(g_stateSeenInChange);
    EXPECT_EQ(g_flagSeenInChange, 1u);
    // Setting the flag stores 1; the 7 the option started with is not kept.
    EXPECT_EQ(Args::GetInt("Test Group\\Second", 0), 1);
}

TEST_F(DebugFlagsTest, GroupWithoutItsFlagsIsNotRegistered)
{
    // Claims three flags but has no array for them; accepting it would make a later lookup read
    // through a null pointer.
    DebugFlagGroup broken;
    broken.name = vyk::String::FromText("Broken");
    broken.count = 3;
    DebugFlags::Register(kTestGroup, &broken);
    DebugFlags::Register(kTestGroup, nullptr);
    // A valid slot that holds nothing answers with an empty group, not with null as an invalid
    // number does.
    EXPECT_EQ(DebugFlags::Group(kTestGroup)->count, 0u);
    EXPECT_FALSE(DebugFlags::IsSet(kTestGroup, 2));
}

} // namespace
