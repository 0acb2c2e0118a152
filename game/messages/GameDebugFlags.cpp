/*
 * Holds the switches of the game's debug menus and hands out each group's descriptor by group
 * number. A flag is known by its position in its table, which is the number that the enums in the
 * header name and that a change callback receives. Where a flag has a callback, a change goes
 * through FeatureFlagChanged or MostUsedFlagChanged to the menu entry of that number in
 * GameBehaviorHelpers.cpp, whose own callback does the work. The first call to GameFlagGroup
 * builds all the groups held here, whichever one it asks for.
 */
#include "game/messages/GameDebugFlags.h"

#include "game/messages/GameBehaviorHelpers.h"

#include <iterator>

namespace {

// The labels are option names too ("Ashgrave Specific Flags\show captions"): they are spelled as the
// options are.
DebugFlag g_gameFlags[] = {
    {0, "display rendered font test", nullptr},
    {0, "show camera Z lag", nullptr},
    {0, "show captions", nullptr},
    {0, "dont show monster prints", nullptr},
    {0, "show superjump debug stuff", nullptr},
    {0, "allow abort from cinematics", nullptr},
    {0, "weapons are not breakable", nullptr},
    {0, "show weapon hitpoints", nullptr},
    {0, "show analog controller", nullptr},
    {0, "disable malreks headtracking", nullptr},
    {0, "show ladder pivot points", nullptr},
    {0, "draw pushable grids", nullptr},
    {0, "debug trajectories", nullptr},
    {0, "draw path from Malrek to charm victim", nullptr},
    {0, "debug rumble effects", nullptr},
    {0, "draw wardgate detection fields", nullptr},
    {0, "show detector debug stuff", nullptr},
    {0, "Vessa's secret flag", nullptr},
    {0, "print weapon states", nullptr},
    {0, "show weapon animations", nullptr},
};
// Checks the count alone: two swapped labels still compile, and each then switches the other's
// flag.
static_assert(sizeof g_gameFlags / sizeof g_gameFlags[0] == GameDebugFlag::Count);

// Position 2, "show Malrek's position", is PlayerDebugFlag::ShowMalreksPosition, so a new flag has
// to go in at the same place here and in the enum.
DebugFlag g_playerFlags[] = {
    {0, "draw Malrek's enemy SENSE stuff", nullptr},
    {0, "show Malrek's behaviors", nullptr},
    {0, "show Malrek's position", nullptr},
    {0, "debug Malrek's grab attacks", nullptr},
    {0, "show Malrek's velocity", nullptr},
    {0, "show Malrek's platform info", nullptr},
    {0, "show Malrek's animations", nullptr},
    {0, "show Malrek's facing", nullptr},
    {0, "show Malrek's select aiming", nullptr},
    {0, "show Malrek's lore", nullptr},
    {0, "show Malrek's hit points", nullptr},
    {0, "don't use debug health", nullptr},
    {0, "malrek's invulnerable", nullptr},
    {0, "hide Malrek during dark gift targeting", nullptr},
    {0, "show Malrek's charge move points", nullptr},
    {0, "show elapsed player time", nullptr},
    {0, "display ladder and edge grab probes", nullptr},
    {0, "show malrek clip changes", nullptr},
    {0, "Dark gifts always available", nullptr},
    {0, "ignore water for Malrek", nullptr},
    {0, "show checkpoint info", nullptr},
    {0, "show Malrek's blocking preference", nullptr},
};
static_assert(sizeof g_playerFlags / sizeof g_playerFlags[0] == PlayerDebugFlag::Count);

// Position 15, "disable enemies", is the flag that most-used entry 1 drives. The mirroring runs
// one way: with a null callback here, nothing in this table passes a change back to that entry.
DebugFlag g_enemyFlags[] = {
    {0, "timings", nullptr},
    {0, "COMBAT messages", nullptr},
    {0, "COMBAT stuff", nullptr},
    {0, "sight view volume", nullptr},
    {0, "hearing range", nullptr},
    {0, "chase stuff", nullptr},
    {0, "flee stuff", nullptr},
    {0, "range combat stuff", nullptr},
    {0, "names", nullptr},
    {0, "behaviors", nullptr},
    {0, "animations", nullptr},
    {0, "polywalk", nullptr},
    {0, "gotopos lowlevel", nullptr},
    {0, "position", nullptr},
    {0, "show enemy clip changes", nullptr},
    {0, "disable enemies", nullptr},
    {0, "enemies always block", nullptr},
    {0, "sound paths", nullptr},
};
static_assert(sizeof g_enemyFlags / sizeof g_enemyFlags[0] == EnemyDebugFlag::Count);

// A feature flag whose menu entry has a callback tells it of every change.
void FeatureFlagChanged(int32_t value, uint32_t flag)
{
    // Setting flag 8 to 1 finds the entry numbered 8 and calls SetUseOldMalrek(true, 8). The
    // callback is called without a null test, so an entry with nothing to do names
    // DebugFlagNoAction.
    for (const DebugMenuEntry& entry : kNewFeatureEnableFlags)
        if (uint32_t(entry.index) == flag)
            entry.callback(value != 0, entry.index);
}

DebugFlag g_featureFlags[] = {
    {0, "invert select up down", nullptr},
    {0, "don't use death dust effect", nullptr},
    {0, "enable save/restore game UI", nullptr},
    {0, "show super jump areas", nullptr},
    {0, "track ranged combat target", nullptr},
    {0, "use right stick in menu (requires restart)", nullptr},
    {0, "allow attack thru walls", nullptr},
    {0, "show dark gift name in menu", FeatureFlagChanged},
    {0, "use original malrek (requires level reload)", FeatureFlagChanged},
};
static_assert(sizeof g_featureFlags / sizeof g_featureFlags[0] == FeatureDebugFlag::Count);

// A most-used entry mirrors its flag on every change.
void MostUsedFlagChanged(int32_t value, uint32_t flag)
{
    // Flag 9 set to any nonzero value becomes MostUsedDebugFlag(true, 9), which sets SlowMotion in
    // the common group; zero clears it.
    for (const DebugMenuEntry& entry : kMostUsedFlags)
        if (uint32_t(entry.index) == flag)
            entry.callback(value != 0, entry.index);
}

// Labelled by the menu entries they mirror through, when the group is first asked for.
DebugFlag g_mostUsedFlags[std::size(kMostUsedFlags)];

} // namespace

const DebugFlagGroup* GameFlagGroup(uint32_t group)
{
    // Made on first use rather than at static initialisation, so that the names are built after the
    // string pools exist.
    static const DebugFlagGroup groups[] = {
        DebugFlagGroup::Make("Ashgrave Specific Flags", g_gameFlags, GameDebugFlag::Count),
        DebugFlagGroup::Make("ZR2 Malrek Debug Flags", g_playerFlags, PlayerDebugFlag::Count),
        DebugFlagGroup::Make("ZR2 Enemy Debug Flags", g_enemyFlags, EnemyDebugFlag::Count),
        DebugFlagGroup::Make("ZR2 New Feature Enable Flags", g_featureFlags, FeatureDebugFlag::Count),
    };
    // Runs once, on the first call, and fills the labels and callbacks before Make is given the
    // table.
    static const DebugFlagGroup mostUsed = [] {
        for (size_t i = 0; i < std::size(kMostUsedFlags); ++i)
            g_mostUsedFlags[i] = {0, kMostUsedFlags[i].label, MostUsedFlagChanged};
        return DebugFlagGroup::Make("ZR2 Most Used Flags", g_mostUsedFlags, uint32_t(std::size(g_mostUsedFlags)));
    }();
    // The array must keep the order of the group constants 7 to 10: kDebugEnemy is 9 and takes
    // index 2.
    if (group >= kDebugGame && group <= kDebugFeature)
        return &groups[group - kDebugGame];
    // Group 11, the level-load menu, gets null here like an unknown number, because the hook makes
    // that group.
    return group == kDebugMostUsed ? &mostUsed : nullptr;
}
