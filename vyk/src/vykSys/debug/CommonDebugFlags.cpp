/*
 * Holds the table behind the flag group and hands it to DebugFlags. RegisterCommonDebugFlags fills
 * in two change functions, then registers the timing group and after it this one. The group object
 * points at the table instead of copying it, so SetCommonDebugFlagChanged writes to the same rows.
 */
#include "vykSys/debug/CommonDebugFlags.h"

namespace {

// The labels are option names too ("Debug Common\Slow Motion"): they are spelled as the options are.
DebugFlag g_commonFlags[] = {
    {0, "Fileout creature list", nullptr},
    {0, " ", nullptr},
    {0, "Slow Motion", nullptr},
    {0, "Display AnimInfo", nullptr},
    {0, "Display BoneOrients", nullptr},
    {0, "Show Additional Warnings", nullptr},
    {0, "Force Keyboard Controls", nullptr},
    {0, "Global Region Edit Mode", nullptr},
    {0, "Enable creature lighting", nullptr},
    {0, "Draw UI", nullptr},
    {0, "Flythru Camera is not the culling camera", nullptr},
    {0, "Characters are deaf", nullptr},
    {0, "Characters are blind", nullptr},
    {0, "Draw lines of sight", nullptr},
    {0, "Disable Simulation Cull", nullptr},
    {0, "Spline Draw", nullptr},
    {0, "Don't draw cameras", nullptr},
    {0, "Debug conversation stuff", nullptr},
    {0, "Reset Creatures", nullptr},
    {0, "Disable Terrain Marks (footprints)", nullptr},
    {0, "Disable Creature Shadows", nullptr},
    {0, "Debug Creature Shadows", nullptr},
    {0, "Draw Helper Creatures", nullptr},
    {0, "Display Current Regions", nullptr},
    {0, "Display Regions Loaded", nullptr},
    {0, "Disable script debug print", nullptr},
    {0, "Show UI debug info", nullptr},
    {0, "Enable debug menus (Console)", nullptr},
    {0, "Display EType", nullptr},
    {0, "Show Mem Totals", nullptr},
    {0, "Exit game", nullptr},
    {0, "Show camera info", nullptr},
    {0, "Sound ignores walls", nullptr},
    {0, "Disable scripted region loading", nullptr},
};
// CommonDebugFlag values index the table, so its rows must keep the enum's order: ExitGame is 30
// and has to meet "Exit game" in row 30, counted from 0. This check catches a missing or extra
// row, but not two rows swapped.
static_assert(sizeof g_commonFlags / sizeof g_commonFlags[0] == CommonDebugFlag::Count);

DebugFlagGroup MakeCommonGroup()
{
    DebugFlagGroup group;
    group.name = vyk::String::FromText("Debug Common");
    group.count = CommonDebugFlag::Count;
    group.flags = g_commonFlags;
    return group;
}

} // namespace

void RegisterCommonDebugFlags(DebugFlagChanged onExitGame, DebugFlagChanged onResetCreatures)
{
    // Both entries are overwritten on each call, so leaving out onResetCreatures clears a function
    // set earlier.
    g_commonFlags[CommonDebugFlag::ExitGame].changed = onExitGame;
    g_commonFlags[CommonDebugFlag::ResetCreatures].changed = onResetCreatures;
    DebugFlags::Register(kDebugTiming, DebugFlags::CoreGroup(kDebugTiming));
    // Made on first use rather than at static initialisation, so that the name is built after the
    // string pools exist.
    static const DebugFlagGroup common = MakeCommonGroup();
    DebugFlags::Register(kDebugCommon, &common);
}

void SetCommonDebugFlagChanged(uint32_t flag, DebugFlagChanged changed)
{
    // The index is unsigned, so -1 arrives as 4294967295 and fails this one test too.
    if (flag < CommonDebugFlag::Count)
        g_commonFlags[flag].changed = changed;
}
