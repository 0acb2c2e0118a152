/*
 * Keeps groups of named debug flags, loads their values from the program's options and writes
 * changes back. A group's descriptor, such as one from CoreGroup, goes through Register, which
 * copies it but not its flag table, so the table stays the one place where the values live. Set
 * and Clear both end in Store, which writes the value, calls the flag's change function if it has
 * one and then updates the option. Register fills in the values without calling change functions.
 */
#include "vykSys/DebugFlags.h"

#include "vykSys/Options.h"

// Null until other code installs a function. It is called on each store to a flag marked kRender,
// even when the value stays the same.
void (*RenderFlagsChangedHook)() = nullptr;
// A copy of the "Enable Model LODs" flag, written by SetLodEnabled whenever that flag is stored.
uint8_t LodEnabled = 0;

// Indexed by group number. The flag pointers lead to the registering code's tables, which must
// live as long as the group is in use.
DebugFlagGroup DebugFlags::s_groups[DebugFlags::kGroupCount];

namespace {

constexpr DebugFlagChanged kRender = &DebugFlags::NotifyRender;

// The core's tables. Their names are option names too: they are spelled as the options are.
DebugFlag g_engineFlags[] = {
    {0, "Draw Collision Geometry", nullptr},
    {0, "Use Old Cell Render Params", nullptr},
    {0, "Mute Sounds", nullptr},
    {0, "Show Symbol Stats", nullptr},
    {0, "Show Terrain Rendering Stats", nullptr},
    {0, "Show Cell Crossings", nullptr},
    {0, "Print Texture Stats at Startup", nullptr},
    {0, "Print Tile Warnings at Startup", nullptr},
    {0, "Render Terrain Without Texures", kRender},
    {0, "Show AnimAligns", nullptr},
    {0, "Show Skeletons", nullptr},
    {0, "Draw Terrain Wireframes", kRender},
    {0, "Render in TRON Mode (Wireframe ONLY)", kRender},
    {0, "Debug AnimStreams", nullptr},
    {0, "Draw cells", nullptr},
    {0, "Draw traversed portals", nullptr},
    {0, "Do not cull against view volume", nullptr},
    {0, "Show Render Totals", nullptr},
    {0, "Show Bounding Volumes", nullptr},
    {0, "Debug Rendering System", nullptr},
    {0, "Print AnimEvent Warnings", nullptr},
    {0, "Draw All Cells", nullptr},
    {0, "Show Sound Stream Usage", nullptr},
    {0, "Show Sound Channel Usage", nullptr},
    {0, "Show Memory Usage", nullptr},
    {0, "Show Bone IDs", nullptr},
    {0, "Disable Software VMOs", nullptr},
    {0, "Show FPS", nullptr},
    {0, "Show Xbox pushbuffer Stats", nullptr},
    {0, "Show XBox Compression Stats", nullptr},
    {0, "Show music vars 0", nullptr},
    {0, "Show music vars 1", nullptr},
    {0, "Enable Model LODs", &DebugFlags::SetLodEnabled},
    {0, "Show Free SRAM", nullptr},
    {0, "Show SoundGroup Volume", nullptr},
};
// A row's position is its flag number, so the rows must keep the order of the constants; this
// checks only how many there are.
static_assert(sizeof g_engineFlags / sizeof g_engineFlags[0] == DebugEngineFlag::Count);

// Only the rows with kRender report a change; the others are just stored, for code that reads the
// value.
DebugFlag g_lightingFlags[] = {
    {0, "Draw Lights", kRender},
    {0, "Enable Multitexturing for Lightmaps", kRender},
    {0, "Write Lightmaps to Targa Files", nullptr},
    {0, "Don't Build Lighting at Load Time", nullptr},
    {0, "Don't use angle of incidence decay", nullptr},
};
static_assert(sizeof g_lightingFlags / sizeof g_lightingFlags[0] == DebugEngineLightingFlag::Count);

DebugFlag g_effectsFlags[] = {
    {0, "Disable effects", nullptr},
    {0, "Disable effect drawing", nullptr},
    {0, "Show effect bounding volumes", nullptr},
    {0, "Effect statistics", nullptr},
    {0, "List simulated effects", nullptr},
};
static_assert(sizeof g_effectsFlags / sizeof g_effectsFlags[0] == DebugEffectsFlag::Count);

DebugFlag g_timingFlags[] = {
    {0, "Subsystem Times", nullptr},
    {0, "Collision Times", nullptr},
    {0, "Creature times", nullptr},
    {0, "Creature EndOfTick Times", nullptr},
    {0, "Only show Creature Times > 10microsec", nullptr},
};
static_assert(sizeof g_timingFlags / sizeof g_timingFlags[0] == DebugTimingFlag::Count);

// The count must not exceed the rows in the table, since Register and Store index up to it.
DebugFlagGroup MakeGroup(const char* name, DebugFlag* flags, uint32_t count)
{
    DebugFlagGroup group;
    group.name = vyk::String::FromText(name);
    group.count = count;
    group.flags = flags;
    return group;
}

} // namespace

const DebugFlagGroup* DebugFlags::CoreGroup(uint32_t group)
{
    // Made on first use rather than at static initialisation, so that the names are built after the
    // string pools exist.
    static const DebugFlagGroup groups[] = {
        MakeGroup("Debug Engine", g_engineFlags, DebugEngineFlag::Count),
        MakeGroup("Debug Engine Lighting", g_lightingFlags, DebugEngineLightingFlag::Count),
        MakeGroup("Debug Effects", g_effectsFlags, DebugEffectsFlag::Count),
        MakeGroup("Debug Timing", g_timingFlags, DebugTimingFlag::Count),
    };
    // Null for a number past the last core group. Register turns a null descriptor away, so the
    // result can be passed on as it is. The array is static, so the pointer stays valid.
    return group < sizeof groups / sizeof groups[0] ? &groups[group] : nullptr;
}

void DebugFlags::Register(uint32_t group, const DebugFlagGroup* descriptor)
{
    // A group without flags may come without a table; one with flags may not.
    if (group >= kGroupCount || !descriptor || (descriptor->count > 0 && !descriptor->flags))
        return;
    // Copied before the loop because OptionName takes its names and count from s_groups, which
    // would still hold the previous descriptor.
    s_groups[group] = *descriptor;
    for (uint32_t flag = 0; flag < descriptor->count; ++flag)
        descriptor->flags[flag].value = Args::GetInt(OptionName(group, flag).CText(), 0);
}

void DebugFlags::Set(uint32_t group, uint32_t flag)
{
    Store(group, flag, 1);
}

void DebugFlags::Clear(uint32_t group, uint32_t flag)
{
    Store(group, flag, 0);
}

void DebugFlags::Store(uint32_t group, uint32_t flag, int32_t value)
{
    // Checked against the count of the registered descriptor, which also covers the table access
    // below.
    if (group >= kGroupCount || flag >= s_groups[group].count)
        return;
    DebugFlag& entry = s_groups[group].flags[flag];
    // Written before the change function runs, so a function that reads the table sees the new
    // value.
    entry.value = value;
    if (entry.changed)
        entry.changed(value, flag);
    Args::SetInt(OptionName(group, flag).CText(), value);
}

const DebugFlagGroup* DebugFlags::Group(uint32_t group)
{
    // Points at the slot itself, so a later Register for the same number shows through it.
    return group < kGroupCount ? &s_groups[group] : nullptr;
}

vyk::String DebugFlags::OptionName(uint32_t group, uint32_t flag)
{
    // An empty string stands for a flag that does not exist.
    if (group >= kGroupCount || flag >= s_groups[group].count)
        return vyk::String();
    // Built in a copy, so the group's own name stays as it is. "Mute Sounds" in the first core
    // table gives "Debug Engine\Mute Sounds".
    vyk::String path = s_groups[group].name;
    path.AppendCText("\\");
    path.AppendCText(s_groups[group].flags[flag].name);
    return path;
}

// Value and flag number are ignored: the hook learns only that some render flag was stored.
void DebugFlags::NotifyRender(int32_t, uint32_t)
{
    if (RenderFlagsChangedHook)
        RenderFlagsChangedHook();
}

void DebugFlags::SetLodEnabled(int32_t value, uint32_t)
{
    // Set passes 1 and Clear passes 0, so both fit in the byte.
    LodEnabled = static_cast<uint8_t>(value);
}
