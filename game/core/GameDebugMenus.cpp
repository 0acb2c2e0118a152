/*
 * Feeds the debug console and debug text: it registers the flag groups, builds the level-load menu
 * from the gamekeeper's table, averages the AI counters and draws a font test. Switching a level's
 * entry opens a list of its regions, and activating a row there either sets the start level or
 * changes level at once. The menu and the timing sums are kept for the whole run. The timing
 * depends on the order within a frame: the AI fills the counters, UpdateAITimings adds them to the
 * sums, and only then may ClearAITimingFrame clear them.
 */
#include "game/core/GameDebugMenus.h"

#include "game/camera/view/CamViewManager.h"
#include "game/core/GameSpecific.h"
#include "game/keeper/GameKeeper.h"
#include "game/messages/GameDebugFlags.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/menu/MainMenu.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/texture/Pixmap.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

namespace {

// What is left of a whole after a part: 0 when the parts were measured longer than the whole, where the
// unsigned difference would wrap to a huge number.
uint32_t Remainder(uint32_t whole, uint32_t part)
{
    // For example, 7 and 5 give 2, while 5 and 7 give 0 and not 4294967294.
    return whole > part ? whole - part : 0;
}

AITimingStatistics s_aiTimings;

// The level-load menu's entries, one per level of the gamekeeper's table, labelled with the level's name.
// The group points into them, so they are filled whole before it is registered.
struct LevelLoadMenu {
    vyk::Array<vyk::String> labels{vyk::AllocKind::Game};
    vyk::Array<DebugFlag> flags{vyk::AllocKind::Game};
    DebugFlagGroup group;
};

LevelLoadMenu& LevelLoad()
{
    // Built on the first call and kept until the program ends, because the registered group goes
    // on pointing into it.
    static LevelLoadMenu menu;
    return menu;
}

const DebugFlagGroup* BuildLevelLoadGroup()
{
    LevelLoadMenu& menu = LevelLoad();
    const GameKeeperTune tune = GameKeeper::GetTuneData();
    // Both arrays are emptied so that building the menu again does not list the levels twice. The
    // flags go first, since they were made from the labels' text.
    menu.flags.Clear();
    menu.labels.Clear();
    menu.labels.Reserve(tune.LevelCount());
    for (int32_t i = 0; i < tune.LevelCount(); ++i)
        menu.labels.Add(tune.Level(i).Name());
    // A second pass, made once the labels are all in place: an array that grows can move its
    // strings, which would spoil text pointers taken earlier. Flag i belongs to level i, and
    // OpenLevelRegionList relies on that.
    for (const vyk::String& label : menu.labels)
        menu.flags.Add(DebugFlag{0, label.CText(), OpenLevelRegionList});
    menu.group = DebugFlagGroup::Make("Level Load Menu", menu.flags.begin(), uint32_t(menu.flags.Count()));
    return &menu.group;
}

// The test page's lines from the top of the screen, each with its colour (none: the renderer's own).
struct FontTestLine {
    const char* text;
    const vyk::Vec4* colour;
};
constexpr vyk::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
// Characters 200 to 211: the font's accented letters.
constexpr char kHighCharacters[] = "\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3";
// An entry with a line feed still moves the page down by a single line height, so it stands last,
// where no other entry can overlap it.
constexpr FontTestLine kFontTestLines[] = {
    {"THE QUICK BROWN FOX", nullptr},
    {"JUMPED OVER THE VERY", &kRed},
    {"LAZY DOG: AT 123%, OK?", &kGreen},
    {"YEP! (45+67)-(80/9); NO.", &kBlue},
    {kHighCharacters, nullptr},
    {"LINEFEED TEST\nHAPPENS NOW", nullptr},
};

} // namespace

bool vyk::RegionLoadConsoleUIGroup::Activate()
{
    if (StartGameMenuOpen) {
        Args::SetString("Level", Title());
    } else {
        // Called before the change of level is requested, so the dump is made from the game as it
        // stands in the old level.
        if (SavedGameManager* saves = SavedGameManager::Instance())
            saves->DumpGame();
        if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance()) {
            GameSpecificSceneBase::RegionNames target(AllocKind::Region);
            target.Add(Title());
            hook->ChangeLevel(target, true, true, false, true);
        }
    }
    if (ConsoleUIStack* console = ConsoleUIStack::Instance())
        console->RequestClose();
    return true;
}

void OpenLevelRegionList(int32_t, uint32_t index)
{
    const GameKeeperTune tune = GameKeeper::GetTuneData();
    // The list lives on the console's stack, which deletes it when it closes.
    if (!vyk::ConsoleUIStack::Instance() || index >= uint32_t(tune.LevelCount()))
        return;
    // The entry's index serves directly as the level's number, because BuildLevelLoadGroup adds
    // one flag per level in table order.
    const GameKeeperLevel level = tune.Level(int32_t(index));
    auto* list = new vyk::ConsoleUIScrollList(kRegionListId, vyk::String::FromText(kRegionListTitle));
    for (int32_t i = 0; i < level.RegionCount(); ++i) {
        // The region's index becomes the row's id and its name the row's title, which Activate
        // later uses as the region to load.
        auto* row = new vyk::RegionLoadConsoleUIGroup(i, level.Region(i));
        row->AddFlags(vyk::ConsoleUIGroup::kLabelRow);
        list->AddChild(row);
    }
    // Set before the list opens. Nothing here deletes the list or keeps a pointer to it, so
    // without this flag it would stay allocated after closing.
    list->AddFlags(vyk::ConsoleUIGroup::kDeleteOnClose);
    list->Open();
}

void DrawFontTestPage()
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    vyk::TextRenderer* text = device ? device->GetTextRenderer() : nullptr;
    if (!text)
        return;
    vyk::String name = GameKeeper::GetTuneData().Captions().font;
    if (name.IsEmpty())
        name = vyk::String::FromText("debug");
    vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance();
    const vyk::RefCountPtr<vyk::PixmapFont> font =
        fonts ? fonts->GetFont(vyk::Symbol::FromString(name)) : vyk::RefCountPtr<vyk::PixmapFont>();
    // Has to come before GetLineHeight, so that the height is measured with this font and scale.
    vyk::ScaleFontToScreen(*device, font.Get());
    const float height = text->GetLineHeight();
    // The top of the screen is 1 and the left edge -1. The height is taken off before each line is
    // drawn: with a height of 0.1 the first line is drawn at 0.9 and the second at 0.8.
    float y = 1.0f;
    for (const FontTestLine& line : kFontTestLines) {
        y -= height;
        if (line.colour)
            text->DrawTextColoured(-1.0f, y, *line.colour, line.text);
        else
            text->DrawText(-1.0f, y, line.text);
    }
}

void GameSpecific::RegisterDebugFlags()
{
    RegisterGameDebugFlags();
    // Ties two of the engine's common flags to the camera views, by giving each the view manager's
    // function as its change function.
    SetCommonDebugFlagChanged(CommonDebugFlag::FlythruCameraNotCulling, &CamViewManager::OnSeparateCullingFlag);
    SetCommonDebugFlagChanged(CommonDebugFlag::DontDrawCameras, &CamViewManager::OnHideCamerasFlag);
}

void RegisterGameDebugFlags()
{
    for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature})
        DebugFlags::Register(group, GameFlagGroup(group));
    // The menu is built from the gamekeeper's table as it stands at this call. If the table
    // changes later, the flags must be registered again for the menu to follow.
    DebugFlags::Register(kDebugLevelLoad, BuildLevelLoadGroup());
    DebugFlags::Register(kDebugMostUsed, GameFlagGroup(kDebugMostUsed));
}

void AITimingStatistics::AddFrame(const uint32_t (&frame)[kAITimingCounterCount])
{
    for (uint32_t i = 0; i < kAITimingCounterCount; ++i)
        m_sums[i] += frame[i];
    // Frames 1 to 59 of a round leave here, so the averages hold still until the 60th frame
    // replaces them. Before the first full round they are 0.
    if (++m_frames < kFrames)
        return;
    for (uint32_t i = 0; i < kAITimingCounterCount; ++i) {
        // Whole-number division rounds down: a sum of 119 over 60 frames gives 1.
        m_averages[i] = m_sums[i] / kFrames;
        m_sums[i] = 0;
    }
    m_frames = 0;
}

void AITimingStatistics::Print(vyk::RenderDevice& device) const
{
    using C = AITimingCounter;
    const auto average = [this](C counter) { return Average(counter); };
    device.PrintLine("simulation total               %u\n", average(C::SimulationTotal));
    device.PrintLine("    sight checks                   %u\n", average(C::SightChecks));
    device.PrintLine("        list updates                   %u\n", average(C::ListUpdates));
    device.PrintLine("            get list                       %u\n", average(C::GetList));
    device.PrintLine("            other                          %u\n",
                     Remainder(average(C::ListUpdates), average(C::GetList)));
    device.PrintLine("        enemy updates                  %u\n", average(C::EnemyUpdates));
    // The rest of the sight checks after both measured parts: with 100 in all, 30 for enemies and
    // 50 for lists it prints 20. If the enemies alone took 110, the inner call already gives 0 and
    // the outer one keeps it there.
    device.PrintLine("        other                          %u\n",
                     Remainder(Remainder(average(C::SightChecks), average(C::EnemyUpdates)), average(C::ListUpdates)));
    device.PrintLine("    script calls                   %u\n", average(C::ScriptCalls));
    device.PrintLine("    path planning                  %u\n", average(C::PathPlanning));
    device.PrintLine("\n");
    device.PrintLine("num Enemies In EnemyDBases         %u\n", average(C::EnemyCount));
}

void UpdateAITimings()
{
    // Counted whether or not the page is showing, so the averages are current as soon as the flag
    // is switched on.
    s_aiTimings.AddFrame(AITimingFrame::counters);
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (device && DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Timings))
        s_aiTimings.Print(*device);
}

void ClearAITimingFrame()
{
    AITimingFrame::Clear();
}
