/*
 * Supplies the engine with what is particular to this game: option defaults, asset paths, script
 * types and behaviours, start-up and shutdown, the choice of language and the passes over the
 * camera views. RegisterStartup creates the managers and sets the hooks that GameDestroy later
 * takes down. For the languages, InitLocales has to fill the shared list before ChooseLanguage
 * matches it with the resource manager's locales and, if need be, runs the dialog in a loop of its
 * own. The language list, the running dialog and the cheat listener are file-level variables,
 * which other code reaches through static getters.
 */
#include "game/core/GameSpecific.h"

#include "game/ai/combat/MobMgr.h"
#include "game/ai/speech/SpeechHandler.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/melee/MeleeBehaviors.h"
#include "game/ai/states/GetSuckedBehavior.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/states/WeaponStates.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "game/camera/GameCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/core/GameCameraLink.h"
#include "game/core/GameDebugMenus.h"
#include "game/core/ScriptTypeRegistration.h"
#include "game/input/Input.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/RumbleManager.h"
#include "game/hud/CaptionManager.h"
#include "game/hud/HUDFactories.h"
#include "game/planning/PlannerFlags.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/save/SavedGameManager.h"
#include "game/world/player/PlayerEmitter.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/ComponentFactories.h"
#include "game/ui/frontend/FrontEndCheatCodeListener.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/frontend/LocaleChoiceDialog.h"
#include "game/ui/menu/OptionsMenu.h"
#include "game/world/WorldBehaviors.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/System.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykInput/devices/InputSystem.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/CreatureReset.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"

#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The "TempData" heap: a block of its own, taken from the engine heap 16-aligned, with an allocator over it.
// When the heap refuses the block there is no allocator.
class TempDataHeap {
public:
    TempDataHeap()
    {
        vyk::Allocator* heap = vyk::Allocator::Heap();
        // The aligned call is made on a HeapAllocator; another kind of allocator serves the block
        // through its plain Alloc.
        if (auto* binned = dynamic_cast<vyk::HeapAllocator*>(heap))
            m_block = binned->AllocAligned(kAlignment, GameSpecific::kTempDataSize,
                                           vyk::MakeAllocTag(vyk::AllocKind::Game));
        else if (heap)
            m_block = heap->Alloc(GameSpecific::kTempDataSize, vyk::MakeAllocTag(vyk::AllocKind::Game));
        // The allocator then stays null, and GameSpecific::TempData hands that null on to its
        // callers.
        if (!m_block)
            return;
        m_allocator = new (vyk::AllocKind::VykSys)
            vyk::MemHeapAllocator(m_block, GameSpecific::kTempDataSize, kAlignment);
        m_allocator->SetName("TempData");
    }
    ~TempDataHeap()
    {
        // The allocator goes before the block it works over; the other way round, its destructor
        // would run over memory already given back.
        delete m_allocator;
        if (m_block)
            vyk::Allocator::Heap()->Free(m_block);
    }
    // A copy would free the same block a second time, so copying is ruled out.
    TempDataHeap(const TempDataHeap&) = delete;
    TempDataHeap& operator=(const TempDataHeap&) = delete;

    vyk::Allocator* Allocator() { return m_allocator; }

private:
    static constexpr size_t kAlignment = 16;
    // Owned by this object and given back to the engine heap in the destructor; null when no block
    // was obtained.
    void* m_block = nullptr;
    vyk::MemHeapAllocator* m_allocator = nullptr;
};

namespace {

// The captions' frame in the front end's tail: counted down, then drawn.
void StepCaptions(float seconds)
{
    if (CaptionManager* captions = CaptionManager::Instance()) {
        captions->Update(seconds);
        captions->Draw();
    }
}

// The languages the game ships, filled by InitLocales and emptied by GameDestroy.
vyk::Array<LocaleEntry> s_locales(vyk::AllocKind::Game);

// The model beside every language's row.
constexpr const char* kLocaleModel = "hud/curser";
// The locale, then its row's text in the game's text encoding, Latin-1, whose letters the fonts draw.
constexpr const char* kShippedLocales[][2] = {
    {"english", "english"},
    {"french", "fran\xE7" "ais"},
    {"spanish", "espa\xF1" "ol"},
    {"german", "deutsch"},
    {"italian", "italiano"},
    {"dutch", "reserved_dutch_locale_menu_item_name"},
    {"japanese", "reserved_japanese_locale_menu_item_name"},
};
constexpr const char* kEnglish = "english";

// The language dialog while its loop runs.
LocaleChoiceDialog* s_languageDialog = nullptr;

// The groups of the sound data's tree, each below the group its path names.
constexpr const char* kDataSoundGroups[] = {
    "sfx", "sfx/menu", "sfx/enviro", "sfx/enviro/interactable", "sfx/enviro/interactable/l3",
    "sfx/enviro/interactable/l8", "sfx/enviro/interactable/l6", "sfx/enviro/interactable/l6/rumble",
    "sfx/enviro/interactable/l4", "sfx/enviro/interactable/l1", "sfx/enviro/interactable/l7",
    "sfx/enviro/interactable/l9", "sfx/enviro/interactable/l10", "sfx/enviro/interactable/l11",
    "sfx/enviro/interactable/l11/bossfire", "sfx/enviro/interactable/l5", "sfx/enviro/interactable/l2",
    "sfx/enviro/interactable/blast", "sfx/enviro/interactable/bridge", "sfx/enviro/interactable/glyphlinesmoke",
    "sfx/enviro/interactable/glyphward", "sfx/enviro/ambient", "sfx/enviro/ambient/l3", "sfx/enviro/ambient/l8",
    "sfx/enviro/ambient/l8/boss", "sfx/enviro/ambient/l8/bossroom", "sfx/enviro/ambient/l8/box",
    "sfx/enviro/ambient/l8/bridge", "sfx/enviro/ambient/l8/clockroom", "sfx/enviro/ambient/l8/evilwoods",
    "sfx/enviro/ambient/l8/madlaugh", "sfx/enviro/ambient/l8/reverse", "sfx/enviro/ambient/l8/rumble2",
    "sfx/enviro/ambient/l8/warp", "sfx/enviro/ambient/fire", "sfx/enviro/ambient/l6",
    "sfx/enviro/ambient/l6/destructo", "sfx/enviro/ambient/l6/electro", "sfx/enviro/ambient/l6/mecha",
    "sfx/enviro/ambient/l4", "sfx/enviro/ambient/l4/bell", "sfx/enviro/ambient/l4/bell2",
    "sfx/enviro/ambient/l4/bell3", "sfx/enviro/ambient/l4/bosschoir", "sfx/enviro/ambient/l4/bosschoir2",
    "sfx/enviro/ambient/l4/bosschoir4", "sfx/enviro/ambient/l4/ropecut", "sfx/enviro/ambient/l1",
    "sfx/enviro/ambient/l7", "sfx/enviro/ambient/l9", "sfx/enviro/ambient/l9/rumble", "sfx/enviro/ambient/l10",
    "sfx/enviro/ambient/l11", "sfx/enviro/ambient/l11/bossfire", "sfx/enviro/ambient/l11/bossroom",
    "sfx/enviro/ambient/l5", "sfx/enviro/ambient/l2", "sfx/enviro/ambient/l2/lift", "sfx/enviro/ambient/steam",
    "sfx/enviro/ambient/water", "sfx/enviro/ambient/waterlap", "sfx/enviro/music", "sfx/foley", "sfx/foley/boss",
    "sfx/foley/l11", "sfx/foley/l3", "sfx/foley/l10", "vo", "vo/generalspeech", "vo/generalspeech/fear",
    "vo/malrek/generalspeech", "vo/ambient", "vo/scripted", "vo/cinestream", "music", "music/midi", "music/stream",
    "music/stream/gift", "music/stream/gift/ambience1", "music/stream/gift/ambience2", "music/stream/gift/ambience3",
    "music/stream/gift/ambience4", "music/stream/gift/ambience5", "music/stream/gift/bar",
    "music/stream/gift/level7", "music/stream/gift/caves", "music/stream/gift/chasetheme",
    "music/stream/gift/level9_amb", "music/stream/gift/testcrypt", "music/stream/gift/level6",
    "music/stream/gift/level5", "music/stream/gift/l3_outdoor", "music/stream/gift/sewers",
    "music/stream/gift/l1perc", "music/stream/gift/steam", "music/stream/gift/l4_amb", "music/stream/gift/L4_Church",
    "music/stream/gift/city", "music/stream/gift/city2", "music/stream/gift/level10", "music/stream/gift/themecue",
};

// Told of the player's choice of language: the dialog stops telling it and closes at its next update, and the
// locale is selected for this run.
class GameLocaleChoiceDialogListenerDelegate : public LocaleChoiceDialogListener {
public:
    explicit GameLocaleChoiceDialogListenerDelegate(LocaleChoiceDialog& dialog) : m_dialog(dialog) {}

    void LocaleChosen(const vyk::Symbol& locale) override
    {
        // Takes itself off only while it is still the listener, so one set by other code stays in
        // place. Once it is off, a second choice made before the dialog closes does not reach it.
        if (m_dialog.Listener() == this)
            m_dialog.SetListener(nullptr);
        // This is only a request: the dialog is still in the middle of calling this method, and
        // the loop in RunLanguageDialog goes on until IsActive turns false.
        m_dialog.RequestClose();
        // Only the resource manager is told. The "Locale" option is not written here, unlike in
        // ChooseLanguage when english stands in.
        if (vyk::ResourceManager* resources = vyk::ResourceManager::Instance())
            resources->SetCurrentLocale(locale);
    }

private:
    // The dialog has to outlive this object. RunLanguageDialog keeps to that by making the
    // delegate a local and taking the dialog from its caller.
    LocaleChoiceDialog& m_dialog;
};

// The shipped language of the locale; null when the game does not ship it.
const LocaleEntry* FindLocale(const vyk::Symbol& locale)
{
    // The pointer returned leads into s_locales, so it holds only until that array is added to or
    // cleared.
    for (const LocaleEntry& entry : s_locales)
        if (entry.locale == locale)
            return &entry;
    return nullptr;
}

// One pass of the language loop: the setup UI and the dialog, the input, the sounds and the environment
// advance by dt; then the setup UI is drawn over the whole screen. The frame device's end of frame also
// pumps the window's messages.
void LanguageLoopPass(LanguageSetupUI& ui, LocaleChoiceDialog& dialog, vyk::Viewport& viewport, float dt)
{
    // The setup UI alone: the dialog's update runs its menu, which the UI's tree would run a second time.
    ui.Update(dt);
    dialog.Update(dt);
    if (vyk::InputSystem* input = vyk::InputSystem::Instance())
        input->FrameHook();
    vyk::ChannelSource::UpdateAll();
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->Update();
    if (vyk::EnvironmentBlend* blend = vyk::EnvironmentBlend::Instance())
        blend->Update(dt);
    vyk::DebugMessages::Update(dt);
    // Without a render device the pass ends after the updates, so the dialog still receives input
    // and time although nothing is drawn.
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device)
        return;
    device->BeginFrame();
    device->SetView(&viewport);
    ui.DrawTree();
    device->EndFrame();
}

// Runs the dialog until the player chooses, over the whole screen with the current locale highlighted.
void RunLanguageDialog(LanguageSetupUI& ui, LocaleChoiceDialog& dialog, const vyk::Symbol& current)
{
    constexpr float kFar = 1000.0f;
    // The counted reference held here keeps the camera alive for as long as the loop draws through
    // the viewport.
    vyk::RefCountPtr<vyk::Camera> camera(::new (vyk::AllocKind::Camera) vyk::Camera(0.0f, 0.0f, 0.0f, kFar));
    vyk::Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(camera.Get());
    // Chosen before the dialog is shown, so the current language is already highlighted in the
    // first frame.
    dialog.SelectLocale(current);
    GameLocaleChoiceDialogListenerDelegate delegate(dialog);
    dialog.SetListener(&delegate);
    dialog.Show(&ui);
    // Empty until the first pass, which is how LanguageFrameTime knows that there is no earlier
    // time to measure from.
    std::optional<std::chrono::steady_clock::time_point> previous;
    // Holds up the caller until the dialog is no longer active. The main loop does not run
    // meanwhile, which is why LanguageLoopPass has to serve the input and the sounds itself.
    while (dialog.IsActive())
        LanguageLoopPass(ui, dialog, viewport,
                         GameSpecific::LanguageFrameTime(previous, std::chrono::steady_clock::now()));
    // The delegate is a local and ends with this function, while the dialog lives on in the
    // caller. Clearing it here also covers a dialog that closed without a choice, where
    // LocaleChosen never took the delegate off.
    dialog.SetListener(nullptr);
}

// Watches the front end for the cheat sequence from start-up to shutdown; null outside that span.
FrontEndCheatCodeListener* s_cheatCodeListener = nullptr;

// The game UI as the factory of its entity type makes it.
vyk::Behavior* CreateGameUIComponent()
{
    return new (vyk::AllocKind::Ui) GameUI;
}


} // namespace

GameSpecific::GameSpecific()
{
    SetGameSpecific(this);
}

GameSpecific::~GameSpecific()
{
    // Withdraws only if this object is still the registered one, so another that has taken its
    // place is not unregistered by mistake.
    if (GameSpecificBase::Instance() == this)
        SetGameSpecific(nullptr);
}

void GameSpecific::AddConfigDefaults(vyk::OptionStore& options)
{
    // The default for the option that AddAssetPaths reads as the root of the resources.
    options.SetString("basePath", vyk::String::FromText("/tessivar/zr2/"));
}

void GameSpecific::Title(vyk::String& title)
{
    title = vyk::String::FromText("Ashgrave 2");
}

vyk::Symbol GameSpecific::DefaultFontName() const
{
    return vyk::Symbol::FromText("main");
}

void GameSpecific::AddAssetPaths()
{
    // The resource manager has to exist before this is called, while the script manager further
    // down is optional.
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    resources->SetRoot(Args::GetString("basePath", Args::EmptyString));
    resources->SetTypeExtension(vyk::kResourceAnimation, vyk::Symbol::FromText(".anc"));
    resources->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformXbox, vyk::Symbol::FromText(".dds"));
    resources->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc, vyk::Symbol::FromText(".dds"));
    resources->SetDrive(Args::GetString("Volume", Args::EmptyString));

    // The game's script packages live below the data folder, each in a folder of its own name.
    vyk::String scriptsRoot = vyk::DataFolder();
    scriptsRoot.AppendCText("/assets/scripts/");
    // Precompiled packages first: a bigfile that holds a package is read before its sources are.
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
        // Both loaders are made with new and passed to the script manager; no pointer to them is
        // kept here.
        scripts->AddBinaryPackageLoader(new vyk::PackageBinaryLoader(scriptsRoot));
        scripts->AddSourcePackageLoader(new vyk::PackageSourceLoader(scriptsRoot));
    }
}

void GameSpecific::RegisterScriptTypes()
{
    RegisterGameScriptTypes();
}

void GameSpecific::RegisterBehaviors()
{
    RegisterCameraBehaviors();
    RegisterWorldBehaviors();
    RegisterActorBehaviors();
    RegisterWeaponStates();
    RegisterMeleeBehaviors();
    RegisterHeldBehaviors();
    RegisterGetSuckedBehavior();
    RegisterMonsterStates();
    malrek::RegisterMalrekBehavior();
    // Static because PlayerCameraLink is given its address and goes on using it after this call
    // returns. The link has no fields of its own, so one object can serve the whole run.
    static GameCameraLink cameraLink;
    PlayerCameraLink::Set(&cameraLink);
}

// Sets up what the game needs before its first frame. What is created or hooked here is taken down
// in GameDestroy, so a manager added to one of the two needs its counterpart in the other.
void GameSpecific::RegisterStartup()
{
    MobMgr::CreateRegistry();
    // An instance that already exists is kept as it is, and GameDestroy makes the same test before
    // destroying it.
    if (!CrowdControl::Instance())
        CrowdControl::Create();
    m_tempHeap.reset(new (vyk::AllocKind::Game) TempDataHeap);
    m_quitRequested = false;
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance()) {
        // Attached before the player's volumes are applied, so that the tree already contains this
        // group when they are.
        sounds->MainGroup()->AddChild(sounds->GetGroup(vyk::Symbol::FromText("menumusic")));
        ApplyPlayerVolumes(*sounds);
    }
    if (vyk::FileSystemManager* files = vyk::FileSystemManager::Instance())
        files->AddMemoryUnit(vyk::SaveFolder(), "saveslot");
    else
        DebugPrint("GameSpecific::RegisterStartup: there is no file-system manager to keep the saved games\n");
    // Comes after the save folder has been added as "saveslot". The manager is created even when
    // there was no file-system manager to add the folder to.
    CreateGlobalSavedGameManager();
    const vyk::Symbol archive = vyk::Symbol::FromString(Args::GetString("ArchiveFile", Args::EmptyString));
    // Passes the locale that is current at this moment, so a language selected after this call has
    // no part in this load.
    LoadArchive(vyk::FileSystem::Default(), archive, vyk::ResourceManager::Instance()->GetCurrentLocale());
    OpenArchiveData();
    // Registered now rather than with the game's groups when the main layer starts, so that the planner's
    // flags typed on the command line are known when the options are checked.
    PlannerFlags::Register();
    RegisterBehaviors();
    RegisterUIComponents();
    RegisterGameMsgTypes();
    AttachedMissileRegistry::Create();
    RumbleManager::Create();
    if (!CaptionManager::Instance())
        CaptionManager::Create();
    // These three hooks let other code step the captions and start or end a spoken one without
    // knowing the manager. They must be cleared before the manager is destroyed, as GameDestroy
    // does.
    SetCaptionStep(StepCaptions);
    SetCaptionHook(CaptionManager::ShowSpoken);
    SetCaptionEndHook(CaptionManager::EndSpoken);
    SavedGameManager::SetRestoreStarter(RequestRestoreGame);
    // The screen keeps showing while loading goes on.
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        for (int32_t frame = 0; frame < 3; ++frame)
            device->EndFrame();
    // The debug flag "use original malrek" switches the same model later.
    UseOldMalrek = Args::HasSwitch(vyk::String::FromText("-oldmalrek"));
    // It runs with the hook's runnables while the front end's menu shows.
    s_cheatCodeListener = new FrontEndCheatCodeListener;
    if (vyk::SoundManager::Instance())
        for (const char* path : kDataSoundGroups) {
            // Starts at null for every path, so none begins with the group of the path before it.
            // The pointer is then dropped, since the call is made for its effect on the sound
            // groups and not for its result.
            vyk::SoundGroup* group = nullptr;
            vyk::ResolveGroup(group, vyk::Symbol::FromText(path));
        }
}

bool GameSpecific::OldMalrek()
{
    return UseOldMalrek;
}

std::span<const char* const> GameSpecific::DataSoundGroups()
{
    return kDataSoundGroups;
}

vyk::Allocator* GameSpecific::TempData() const
{
    // Null before RegisterStartup, after GameDestroy, and when no block could be had, so callers
    // must test it.
    return m_tempHeap ? m_tempHeap->Allocator() : nullptr;
}

void GameSpecific::InitLocales()
{
    // Adds to whatever the list already holds: a second call without GameDestroy in between would
    // enter every language twice.
    for (const auto& [locale, displayName] : kShippedLocales)
        s_locales.Add({vyk::Symbol::FromText(locale), vyk::String::FromText(displayName),
                       vyk::Symbol::FromText(kLocaleModel)});
}

const vyk::Array<LocaleEntry>& GameSpecific::Locales()
{
    return s_locales;
}

float GameSpecific::LanguageFrameTime(std::optional<std::chrono::steady_clock::time_point>& previous,
                                      std::chrono::steady_clock::time_point now)
{
    // Stores the present time for the next call and hands back the one stored before, in a single
    // step.
    const std::optional<std::chrono::steady_clock::time_point> last = std::exchange(previous, now);
    // The first pass has nothing to measure against and gets the full fixed step.
    if (!last)
        return kLanguageFrameTime;
    // The real time passed, but never more than the fixed step, so a long stall does not make the
    // dialog jump. If the step were 0.1 seconds, a pass after 0.02 seconds would give 0.02, and
    // one after 2 seconds would give 0.1.
    return std::min(std::chrono::duration<float>(now - *last).count(), kLanguageFrameTime);
}

void GameSpecific::ChooseLanguage()
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    if (!resources)
        return;
    // Declared before the dialog and so destroyed after it, which matters because the dialog is
    // shown on this UI.
    std::unique_ptr<LanguageSetupUI> ui(new (vyk::AllocKind::Ui) LanguageSetupUI);
    // The rows, in the set's order; the dialog itself, which loads its sounds and cursor, only when it shows.
    vyk::Array<const LocaleEntry*> rows(vyk::AllocKind::Ui);
    const vyk::Array<vyk::Symbol>& set = resources->GetLocales();
    const vyk::Symbol english = vyk::Symbol::FromText(kEnglish);
    bool hasEnglish = false;
    // Entry 0 is the resource manager's own "default".
    for (int32_t i = 1; i < set.Count(); ++i) {
        // Looks for english in the resource manager's set and not in the shipped table, and once
        // found it stays found for the rest of the loop.
        hasEnglish = hasEnglish || set[i] == english;
        // A locale the game does not ship gets no row, yet it still counts in the set's size that
        // is tested below.
        if (const LocaleEntry* entry = FindLocale(set[i]))
            rows.Add(entry);
    }
    // A configured locale is the player's: english only stands in while none is set.
    if (hasEnglish && vyk::ResourceManager::LocaleOption().IsEmpty()) {
        resources->SetCurrentLocale(english);
        Args::SetString("Locale", vyk::String::FromText(kEnglish));
    }
    // Since entry 0 is "default", a count of 2 means a single real language and nothing to choose.
    // With "default", french and german the count is 3, and the dialog is shown if no locale is
    // configured.
    if (set.Count() <= 2 || !vyk::ResourceManager::LocaleOption().IsEmpty())
        return;
    std::unique_ptr<LocaleChoiceDialog> dialog(new (vyk::AllocKind::Ui) LocaleChoiceDialog(nullptr));
    // The rows point into s_locales, which nothing in this function adds to or clears, so they are
    // still good here.
    for (const LocaleEntry* row : rows)
        dialog->AddLocale(row->locale, row->displayName, row->model);
    // Published for the length of the loop only, so that LanguageDialog can hand the dialog to
    // code that runs during a pass.
    s_languageDialog = dialog.get();
    RunLanguageDialog(*ui, *dialog, resources->GetCurrentLocale());
    // Cleared before the dialog is destroyed at the end of this function, so LanguageDialog never
    // returns a dead pointer.
    s_languageDialog = nullptr;
}

LocaleChoiceDialog* GameSpecific::LanguageDialog()
{
    return s_languageDialog;
}

FrontEndCheatCodeListener* GameSpecific::CheatCodeListener()
{
    return s_cheatCodeListener;
}

void GameSpecific::RegisterUIComponents()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    // Without a behaviour manager no UI component gets registered, and the call ends without a
    // report.
    if (!behaviors)
        return;
    behaviors->Register("GameUI", CreateGameUIComponent);
    for (const ComponentFactory& factory : FrontEndSceneFactories())
        behaviors->Register(factory.name, factory.creator);
    RegisterCommonComponentFactories(*behaviors);
    RegisterHUDComponentFactories(*behaviors);
}

// Sends a vertical line through the node and marks the node as lying over ground when the line
// hits something.
void GameSpecific::ProbeGround(PlanningGraph& graph, int32_t node)
{
    constexpr float kReach = 12.0f;
    constexpr uint32_t kGroundMask = 0x80;
    constexpr uint32_t kProbeOption = 2;
    // A number that has no node in the graph is passed over, because its position could not be
    // read below.
    if (!graph.GetNode(node))
        return;
    const vyk::Vec3& at = graph.NodePosition(node);
    // The line runs from 12 units above the node to 12 below it: for a node at height 5 it goes
    // from 17 down to -7. Starting above finds ground that lies slightly higher than the node
    // itself.
    vyk::Vec3 end{at.x, at.y, at.z - kReach};
    vyk::ProbeResult result;
    // The flag is only ever added here. A node that already carries it keeps it even when this
    // probe misses.
    if (vyk::ProbeLine({at.x, at.y, at.z + kReach}, &end, nullptr, &result, kGroundMask, kProbeOption))
        graph.AddNodeFlags(node, PlanningGraph::kNodeOverGround);
}

void GameSpecific::GameDestroy()
{
    // Leaves the front end first, while the captions and the saved games are still there for it to
    // use.
    SetFrontEndState(State_None);
    if (s_cheatCodeListener) {
        // Taken off the hook's runnables before it is deleted, so that no freed object is left
        // among them. The pointer is then set to null, which also lets CheatCodeListener report
        // that there is none.
        Remove(s_cheatCodeListener);
        delete s_cheatCodeListener;
        s_cheatCodeListener = nullptr;
    }
    RumbleManager::Destroy();
    // The hooks go before the manager they lead to, so a caption call that comes late finds no
    // hook instead of a destroyed manager.
    SetCaptionStep(nullptr);
    SetCaptionHook(nullptr);
    SetCaptionEndHook(nullptr);
    if (CaptionManager::Instance())
        CaptionManager::Destroy();
    if (AttachedMissileRegistry::Instance())
        AttachedMissileRegistry::Destroy();
    MobMgr::DestroyRegistry();
    if (CrowdControl::Instance())
        CrowdControl::Destroy();
    if (SavedGameManager::Instance())
        DeleteGlobalSavedGameManager();
    PlayerEmitter::ReleaseClasses();
    PlayerEmitter::TakePlayer(nullptr);
    m_consoleKey.reset();
    // Frees the "TempData" block with its allocator, so nothing allocated from it may be used from
    // here on.
    m_tempHeap.reset();
    // The array is a static object, so without this its entries would stay until the program
    // itself ends. Pointers that FindLocale gave out are no longer good after it.
    s_locales.Clear();
}

void GameSpecific::UpdateCamViews(float seconds)
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->Update(seconds);
}

void GameSpecific::DrawCamViews()
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->Render(vyk::RenderDevice::Instance());
}

// Prints the text once for each view, at the place where that view's own projection puts the world
// point. Only x, y and z of the colour are used.
void GameSpecific::DrawTextInCamViews(const vyk::Vec3& point, const vyk::Vec4& colour, const char* text)
{
    CamViewManager* views = CamViewManager::Instance();
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    // Both are needed: the manager for the views to go through, the device for projecting and
    // printing.
    if (!views || !device)
        return;
    // Each view's projection needs its viewport current on the device; the view being drawn is made
    // current again afterwards.
    bool switched = false;
    // The viewport that was current before the loop. It may itself be null, which is why a
    // separate flag records whether anything was switched.
    vyk::Viewport* drawing = nullptr;
    for (int32_t index = 0; index < views->Count(); ++index) {
        vyk::Viewport* viewport = views->View(index)->MainViewport();
        if (!viewport)
            continue;
        vyk::Viewport* before = device->SetView(viewport);
        // Only the first switch returns the view being drawn; later ones return the view the loop
        // set just before. With C being drawn and views A and B, setting A returns C and setting B
        // returns A, and it is C that must come back at the end.
        if (!switched)
            drawing = before;
        switched = true;
        vyk::Vec3 at;
        // When the point cannot be projected in this view, the view gets no text and the loop goes
        // on to the next one.
        if (device->ProjectToScreen(point, &at))
            device->PrintAtColor(at.x, at.y, colour.x, colour.y, colour.z, "%s", text);
    }
    // If no view had a viewport, the device was never touched and there is nothing to put back.
    if (switched)
        device->SetView(drawing);
}

void GameSpecific::ResetCamViews()
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->RemoveClosedViews();
}

void GameSpecific::CamViewPositions(vyk::Array<vyk::Vec3>& out) const
{
    CamViewManager* views = CamViewManager::Instance();
    // Without a view manager, out is left exactly as the caller passed it.
    if (!views)
        return;
    for (int32_t i = 0; i < views->Count(); ++i) {
        // A view without a main camera adds nothing, so an index into out need not be the index of
        // the view. Positions are appended to what the array already holds; a caller that wants
        // only these has to clear it first.
        if (const vyk::Camera* camera = views->View(i)->MainCamera()) {
            vyk::Vec3 position;
            camera->GetTransform().GetTranslation(&position);
            out.Add(position);
        }
    }
}
