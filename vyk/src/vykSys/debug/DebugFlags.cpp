/*
 * Keeps the development switches in numbered group slots and ties each flag to an option and a
 * console row. Register fills a slot from a subsystem's descriptor and loads the start values from
 * the options. From then on a flag changes by one of two paths: code calls Set or Clear, which
 * meet in Store, or a console row is switched and reports to OnItemChanged. Both write the flag
 * table first and the option after it. Console entries are added only during registration, so
 * CreateDebugMenu has to run before Register.
 */
#include "vykSys/debug/DebugFlags.h"

#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/Options.h"

void (*RenderFlagsChangedHook)() = nullptr;
uint8_t LodEnabled = 0;

// A slot that has not been registered has count 0, so the range checks turn away every flag number
// before the null flags pointer is followed.
DebugFlagGroup DebugFlags::s_groups[DebugFlags::kGroupCount];

namespace {

// The "Debug" menu forgets itself when the console destroys it, so that no later registration adds
// an entry to a menu that is gone.
vyk::ConsoleUIMenu* g_debugMenu = nullptr;

class DebugFlagsMenu : public vyk::ConsoleUIMenu {
public:
    DebugFlagsMenu() : ConsoleUIMenu(DebugFlags::kDebugMenuId, vyk::String::FromText("Debug")) {}
    ~DebugFlagsMenu() override
    {
        if (g_debugMenu == this)
            g_debugMenu = nullptr;
    }
};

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
// A flag number is an index into the table, so the rows must stand in the order of the enum. The
// assert catches a missing or extra row, but not two swapped ones: EnableModelLods is 32, so row
// 32 must be "Enable Model LODs".
static_assert(sizeof g_engineFlags / sizeof g_engineFlags[0] == DebugEngineFlag::Count);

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

} // namespace

// Keeps the pointer to the flag table instead of copying the rows, so the table must outlive the
// registration, and values written through a slot land in the subsystem's own table.
DebugFlagGroup DebugFlagGroup::Make(const char* name, DebugFlag* flags, uint32_t count)
{
    DebugFlagGroup group;
    group.name = vyk::String::FromText(name);
    group.count = count;
    group.flags = flags;
    return group;
}

const DebugFlagGroup* DebugFlags::CoreGroup(uint32_t group)
{
    // Made on first use rather than at static initialisation, so that the names are built after the
    // string pools exist.
    static const DebugFlagGroup groups[] = {
        DebugFlagGroup::Make("Debug Engine", g_engineFlags, DebugEngineFlag::Count),
        DebugFlagGroup::Make("Debug Engine Lighting", g_lightingFlags, DebugEngineLightingFlag::Count),
        DebugFlagGroup::Make("Debug Effects", g_effectsFlags, DebugEffectsFlag::Count),
        DebugFlagGroup::Make("Debug Timing", g_timingFlags, DebugTimingFlag::Count),
    };
    // The number is the index, so the array must follow the order of DebugFlagGroupNumber: 2 gives
    // "Debug Effects", 4 gives null.
    return group < sizeof groups / sizeof groups[0] ? &groups[group] : nullptr;
}

void DebugFlags::Register(uint32_t group, const DebugFlagGroup* descriptor)
{
    if (group >= kGroupCount || !descriptor || (descriptor->count > 0 && !descriptor->flags))
        return;
    // The slot has to be filled before the loop below, because OptionName takes the names and the
    // count from s_groups.
    s_groups[group] = *descriptor;
    if (g_debugMenu) {
        g_debugMenu->AddChild(new vyk::ConsoleUIActionItem(kGroupEntryId + static_cast<int32_t>(group),
                                                           descriptor->name, &DebugFlags::OpenGroupMenu));
    }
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

// With the core group registered, Set(0, 32) makes the row's value 1, SetLodEnabled puts 1 in
// LodEnabled, and the option "Debug Engine\Enable Model LODs" is written as 1.
void DebugFlags::Store(uint32_t group, uint32_t flag, int32_t value)
{
    if (group >= kGroupCount || flag >= s_groups[group].count)
        return;
    DebugFlag& entry = s_groups[group].flags[flag];
    entry.value = value;
    if (entry.changed)
        entry.changed(value, flag);
    // The option takes the value the flag holds now: a change function may have switched it back.
    Args::SetInt(OptionName(group, flag).CText(), entry.value);
}

const DebugFlagGroup* DebugFlags::Group(uint32_t group)
{
    return group < kGroupCount ? &s_groups[group] : nullptr;
}

// Flag 0 of the lighting group gives "Debug Engine Lighting\Draw Lights". Renaming a group or a
// flag therefore changes its option, and a value preset under the old name is no longer read.
vyk::String DebugFlags::OptionName(uint32_t group, uint32_t flag)
{
    if (group >= kGroupCount || flag >= s_groups[group].count)
        return vyk::String();
    vyk::String path = s_groups[group].name;
    path.AppendCText("\\");
    path.AppendCText(s_groups[group].flags[flag].name);
    return path;
}

vyk::ConsoleUIMenu* DebugFlags::DebugMenu()
{
    return g_debugMenu;
}

void DebugFlags::OpenGroupMenu(vyk::ConsoleUIActionItem* item)
{
    // The entry's id carries the group number: 203 opens group 3.
    int32_t group = item->Id() - kGroupEntryId;
    if (group < 0 || group >= static_cast<int32_t>(kGroupCount))
        return;
    const DebugFlagGroup& slot = s_groups[group];
    auto* list = new vyk::ConsoleUIScrollList(kFlagListId, slot.name);
    for (uint32_t flag = 0; flag < slot.count; ++flag) {
        const DebugFlag& entry = slot.flags[flag];
        // The id packs group and flag for OnItemChanged: flag 4 of group 3 becomes 3004. A group
        // may have at most kItemIdsPerGroup flags, or its ids would run into those of the next
        // group.
        list->AddChild(new vyk::ConsoleUIEditItem<bool>(group * kItemIdsPerGroup + static_cast<int32_t>(flag),
                                                        vyk::String::FromText(entry.name), entry.value != 0,
                                                        entry.changed, flag));
    }
    // No parent owns this list, so closing it has to destroy it.
    list->AddFlags(vyk::ConsoleUIGroup::kDeleteOnClose);
    list->Open();
}

void DebugFlags::OnItemChanged(vyk::ConsoleUIEditItem<bool>* item)
{
    int32_t id = item->Id();
    if (id < 0)
        return;
    // Undoes the packing of OpenGroupMenu: 3004 / 1000 is group 3 and 3004 % 1000 is flag 4.
    uint32_t group = static_cast<uint32_t>(id / kItemIdsPerGroup);
    uint32_t flag = static_cast<uint32_t>(id % kItemIdsPerGroup);
    // A check item that names no registered flag (another subsystem's item, or a flag number past the
    // group's count) changes nothing.
    if (group >= kGroupCount || flag >= s_groups[group].count)
        return;
    // Written directly instead of through Store, which would call the change function a second
    // time for one switch.
    int32_t value = item->Value() ? 1 : 0;
    s_groups[group].flags[flag].value = value;
    Args::SetInt(OptionName(group, flag).CText(), value);
}

void DebugFlags::NotifyRender(int32_t, uint32_t)
{
    if (RenderFlagsChangedHook)
        RenderFlagsChangedHook();
}

void DebugFlags::SetLodEnabled(int32_t value, uint32_t)
{
    LodEnabled = static_cast<uint8_t>(value);
}

void CreateDebugMenu()
{
    vyk::ConsoleUIStack* stack = vyk::ConsoleUIStack::Instance();
    // A second call leaves the existing menu in place. Once the console has destroyed the menu,
    // the pointer is null again and a new one can be made.
    if (g_debugMenu || !stack)
        return;
    vyk::ConsoleUIGroup* bar = stack->FindGroup(vyk::ConsoleUIMenuBar::kId);
    if (!bar)
        return;
    g_debugMenu = new DebugFlagsMenu();
    bar->AddChild(g_debugMenu);
}
