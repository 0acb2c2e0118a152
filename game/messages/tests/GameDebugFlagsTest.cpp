/*
 * Checks the game's four debug flag groups as the flag registry holds them: names, sizes, labels,
 * and the option behind each flag. It then follows two links out of the groups, from a feature
 * flag to the global that picks the player model, and from the most-used menu entries to the flags
 * they switch. The fixture puts an in-memory option store in place before anything registers. The
 * steps of the single test build on each other, so their order matters.
 */
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameDebugFlags.h"

#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

namespace gamedebugflagstest {

class GameDebugFlagsTest : public ::testing::Test {
protected:
    GameDebugFlagsTest() : previous(Args::SetStore(&store)) {}
    ~GameDebugFlagsTest() override
    {
        const DebugFlagGroup empty;
        // The groups are emptied before the store is switched back, so this registration still
        // works against the test's own store.
        for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature})
            DebugFlags::Register(group, &empty);
        Args::SetStore(previous);
    }

    // Declared before previous, whose initializer passes this member's address on; members are
    // built in the order of declaration.
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous;
};

TEST_F(GameDebugFlagsTest, TheGroupsRegisterWithTheirNamesAndLabelsStartFromTheirOptionsAndToggle)
{
    // Unregistered, the game's flags read as off and switching them does nothing.
    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::DisableEnemies);
    EXPECT_FALSE(DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::DisableEnemies));

    // The key is the group's name and the flag's label joined by a backslash. It is written before
    // the groups register so that the flag starts out set, which is checked after the loop.
    Args::SetInt("ZR2 Malrek Debug Flags\\show Malrek's position", 1);
    for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature})
        DebugFlags::Register(group, GameFlagGroup(group));
    struct Case {
        uint32_t group;
        const char* name;
        uint32_t count;
        uint32_t flag;
        const char* label;
    };
    const Case cases[] = {
        {kDebugGame, "Ashgrave Specific Flags", 20, GameDebugFlag::AllowAbortFromCinematics,
         "allow abort from cinematics"},
        {kDebugGame, "Ashgrave Specific Flags", 20, GameDebugFlag::ShowWeaponAnimations, "show weapon animations"},
        {kDebugPlayer, "ZR2 Malrek Debug Flags", 22, PlayerDebugFlag::MalreksInvulnerable, "malrek's invulnerable"},
        {kDebugPlayer, "ZR2 Malrek Debug Flags", 22, PlayerDebugFlag::ShowMalreksBlockingPreference,
         "show Malrek's blocking preference"},
        {kDebugEnemy, "ZR2 Enemy Debug Flags", 18, EnemyDebugFlag::DisableEnemies, "disable enemies"},
        {kDebugEnemy, "ZR2 Enemy Debug Flags", 18, EnemyDebugFlag::SoundPaths, "sound paths"},
        {kDebugFeature, "ZR2 New Feature Enable Flags", 9, FeatureDebugFlag::AllowAttackThruWalls,
         "allow attack thru walls"},
        {kDebugFeature, "ZR2 New Feature Enable Flags", 9, FeatureDebugFlag::UseOriginalMalrek,
         "use original malrek (requires level reload)"},
    };
    for (const Case& c : cases) {
        const DebugFlagGroup* group = DebugFlags::Group(c.group);
        // The lines below dereference the group, so a missing one has to end the test here.
        ASSERT_NE(group, nullptr);
        EXPECT_STREQ(group->name.CText(), c.name);
        EXPECT_EQ(group->count, c.count);
        // The label is looked up at the flag's enum value, so a table that has fallen out of step
        // with the enum shows up as a wrong label.
        EXPECT_STREQ(group->flags[c.flag].name, c.label) << c.name;
        EXPECT_FALSE(DebugFlags::IsSet(c.group, c.flag)) << c.label;
        DebugFlags::Set(c.group, c.flag);
        EXPECT_TRUE(DebugFlags::IsSet(c.group, c.flag)) << c.label;
        // Setting a flag also writes its option; the default of 0 makes a missing option fail the
        // check.
        EXPECT_EQ(Args::GetInt(DebugFlags::OptionName(c.group, c.flag).CText(), 0), 1) << c.label;
        DebugFlags::Clear(c.group, c.flag);
        // Each case leaves its flag off, which the most-used checks at the end rely on to see a
        // change.
        EXPECT_FALSE(DebugFlags::IsSet(c.group, c.flag)) << c.label;
    }
    EXPECT_TRUE(DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::ShowMalreksPosition)) << "preset by its option";

    // The feature flag of the original player model is the menu entry's: switching it sets the model.
    DebugFlags::Set(kDebugFeature, FeatureDebugFlag::UseOriginalMalrek);
    EXPECT_TRUE(UseOldMalrek);
    DebugFlags::Clear(kDebugFeature, FeatureDebugFlag::UseOriginalMalrek);
    EXPECT_FALSE(UseOldMalrek);

    // The most-used entries reach the game's flags now that they exist.
    MostUsedDebugFlag(true, 1);
    MostUsedDebugFlag(true, 7);
    // Entry 4 is switched off rather than on because its flag has been set since registration;
    // entries 1 and 7 start from flags that are off.
    MostUsedDebugFlag(false, 4);
    EXPECT_TRUE(DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::DisableEnemies));
    EXPECT_TRUE(DebugFlags::IsSet(kDebugGame, GameDebugFlag::AllowAbortFromCinematics));
    EXPECT_FALSE(DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::ShowMalreksPosition));
    MostUsedDebugFlag(true, 8);
    EXPECT_TRUE(DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable));
}

} // namespace gamedebugflagstest
