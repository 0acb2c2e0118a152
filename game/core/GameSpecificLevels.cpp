// The hook's level start, its region switches and the two halves of a saved game's restore.
#include "game/core/GameSpecific.h"

#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/core/GameHUD.h"
#include "game/keeper/GameKeeper.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2Msg.h"
#include "game/planning/debug/PlannerBehaviors.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/save/SavedGameManager.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/ui/GameUI.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/menu/OptionsMenu.h"
#include "game/world/player/PlayerEmitter.h"
#include "vykApp/frame/GameBase.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using RegionNames = GameSpecificSceneBase::RegionNames;

// Where the levels' bigfiles lie below the resource root.
constexpr const char* kLevelsFolder = "resources/levels/";
// The player's model when the level names none, and the older model with its bonus model and extra class.
constexpr const char* kDefaultPlayerModel = "malrek/malrek";
constexpr const char* kOldPlayerModel = "malrek/malrekf";
constexpr const char* kOldBonusModel = "malrek/bonusmalrek";
constexpr const char* kOldExtraClass = "duskwarden";
constexpr const char* kPlayerClass = "malrek";
// The player's actor classes, loaded with the player's models and let go when the player is handed over.
constexpr const char* kPlayerActorClasses[] = {"malrekactor", "malrekactor_boss", "malrekcactor"};
// Every creature class a level's player is made of, which a restore holds through its switch.
constexpr const char* kPlayerClasses[] = {kPlayerClass, "malrekactor", "malrekactor_boss", "malrekcactor",
                                          kOldExtraClass};

vyk::String LevelsPath(const vyk::String& name)
{
    vyk::String path = vyk::String::FromText(kLevelsFolder);
    path += name;
    return path;
}

bool ContainsName(const RegionNames& names, const vyk::String& name)
{
    const vyk::String wanted = vyk::RegionManager::NormaliseName(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const vyk::String& each) { return vyk::RegionManager::NormaliseName(each) == wanted; });
}

void AddOnce(RegionNames& names, const vyk::String& name)
{
    if (!name.IsEmpty() && !ContainsName(names, name))
        names.Add(name);
}

// Whether the level entry belongs to the level of the path by its compare name.
bool ComparesEqual(const GameKeeperLevel& entry, const vyk::String& path)
{
    return vyk::RegionManager::NormaliseName(entry.CompareName()) == GameKeeper::LevelNameOf(path);
}

// The HUD's screen cut: one key of no length to transparent black, which ends whatever cut runs.
void CutScreen()
{
    GameUI* ui = GetGameUI();
    if (!ui)
        return;
    vyk::StartScreenCutMsg cut;
    cut.durations.Add(0.0f);
    cut.colours.Add(vyk::Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    ui->HandleStartScreenCut(cut);
}

void SetHudActive(int32_t mode)
{
    GameUI* ui = GetGameUI();
    if (HUDHooks* hud = ui ? ui->GetHUD() : nullptr)
        hud->SetActive(mode);
}

void SetBlackBackground()
{
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->SetBackgroundColor(vyk::Vec3{0.0f, 0.0f, 0.0f});
}

// What every change of the loaded regions starts with: the listeners told, the full-screen effect gone,
// every sound and rumble stopped and the HUD on.
void PrepareLevelChange(GameSpecific& hook)
{
    hook.NotifyLevelChange();
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->SetFullScreenFx(nullptr);
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->StopAll();
    RumbleManager::StopAll();
    SetHudActive(1);
}

// The queued callbacks of a switch. The player leaves the world with its regions, handed to the emitter.
void HidePlayer()
{
    if (Creature* player = vyk::FindPlayerCreature()) {
        player->SetHidden(true);
        PlayerEmitter::TakePlayer(player);
    }
}

void StopEveryEffect()
{
    if (vyk::ParticleManager* particles = vyk::ParticleManager::Instance()) {
        // Stopping an effect may delete it: the set is walked over a copy.
        vyk::Array<vyk::ParticleEffect*> playing(vyk::AllocKind::EffectType);
        for (vyk::ParticleEffect* effect : particles->Effects())
            playing.Add(effect);
        for (vyk::ParticleEffect* effect : playing)
            if (particles->Effects().Contains(effect) && effect->IsPlaying())
                effect->Stop();
    }
    if (vyk::EffectManager* effects = vyk::EffectManager::Instance())
        effects->Flush();
}

void StopEverySound()
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance()) {
        sounds->StopAll();
        sounds->Update();
    }
    // A step of no time ends the scripts' sequences that are done.
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
        scripts->Update(0.0f);
}

// Kept between the sound and the blank frames, where a platform finishes its own work.
void NoWork() {}

void MarkMinimumMemory()
{
    vyk::RegionManager::MarkAllocLog("--- Minimum Memory State ---");
}

void ClearRegionQueue()
{
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->ClearQueue();
}

void ForwardCardEvent(int32_t unit)
{
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->NotifyCardEvent(unit);
}

// The first camera of the region's loaded cell groups: where the level's designer set the view on it.
vyk::Camera* LevelCamera(const RegionDBase& region)
{
    vyk::CellManager* cells = vyk::CellManager::Instance();
    if (!cells)
        return nullptr;
    for (const vyk::String& name : region.CellGroupNames()) {
        auto* group = static_cast<vyk::CellGroup*>(cells->Find(vyk::Symbol::FromString(name)));
        if (group && group->GetCameraCount() > 0)
            return group->GetCamera(0);
    }
    return nullptr;
}

// Places the single game view's free-fly cameras where the level's camera stands, looking where it looks,
// through their "set_camera_pos" message: the view makes them far from any level, which would otherwise
// draw nothing until a developer flies them in. A level without a camera leaves them where they are.
void StartFreeFlyCameras(const RegionDBase& region)
{
    GameCamView* view = GetSingleCamView();
    const vyk::Camera* camera = LevelCamera(region);
    if (!view || !camera)
        return;
    vyk::Vec3 position;
    camera->GetTransform().GetTranslation(&position);
    vyk::Vec3 forward;
    camera->GetViewDirection(&forward);
    // A free-fly camera looks along +x with z up, pitched down by a positive pitch, then turned by its
    // heading about z; roll it keeps level.
    const vyk::Vec3 angles{0.0f, std::asin(std::clamp(-forward.z, -1.0f, 1.0f)), std::atan2(forward.y, forward.x)};
    SetCameraPosMsg place(position, angles);
    for (Creature* creature : {view->FlythroughCreature(), view->DebugflyCreature()})
        if (creature)
            creature->HandleMsg(place);
}

// With "-extras_r", each level's bigfile is opened, its model of the bigfile's name loaded and let go and
// the bigfile closed, so that a recording run records one bigfile a level.
void RecordLevelBigFiles()
{
    vyk::ModelManager* models = vyk::ModelManager::Instance();
    const GameKeeperTune tune = GameKeeper::GetTuneData();
    for (int32_t i = 0; i < tune.LevelCount(); ++i) {
        const vyk::String bigFile = tune.Level(i).BigFile();
        if (bigFile.IsEmpty())
            continue;
        vyk::BigFile::OpenForLoading(LevelsPath(bigFile));
        if (models)
            models->GetModel(vyk::Symbol::FromString(bigFile));
        vyk::BigFile::Close();
    }
}

} // namespace

void GameSpecific::StartLevel()
{
    // The react rules' include is recorded into the code bigfile, and found there, while it is still open.
    BuildPlayerReactRules();
    vyk::BigFile::Close();
    m_levelStarted = true;
    const vyk::GameBase* game = vyk::GameBase::Instance();
    // A build-only run exists to build the level's data; it never shows the front end.
    if (game && game->IsQuitting()) {
        LoadRegion(Args::GetString("Level", Args::EmptyString));
        return;
    }
    if (Args::HasSwitch(vyk::String::FromText("-extras_r")))
        RecordLevelBigFiles();
    if (GameCamView* view = GetSingleCamView())
        view->SetMode(1);
    if (vyk::FileSystemManager* files = vyk::FileSystemManager::Instance()) {
        files->SetNotifyCallback(ForwardCardEvent);
        files->SetSecondNotifyCallback(ForwardCardEvent);
    }
    // The save unit is looked at once, before the logos: the player hears of a missing, unformatted or
    // full unit before playing a game that could not be saved.
    SetFrontEndState(State_CheckCard);
}

void GameSpecific::LoadRegion(const vyk::String& name)
{
    // The free-fly camera until the level's player (or box) makes the game camera current.
    if (GameCamView* view = GetSingleCamView())
        view->SetMode(0);
    SetFrontEndState(State_InGame);
    RegionNames target(vyk::AllocKind::Region);
    target.Add(name);
    if (const std::optional<GameKeeperLevel> level = GameKeeper::FindLevelTune(name);
        level && vyk::RegionManager::NormaliseName(level->CompareName()) == vyk::RegionManager::NormaliseName(name))
        for (int32_t i = 0; i < level->RegionCount(); ++i)
            AddOnce(target, level->Region(i));
    const bool buildRun = Args::HasSwitch(vyk::String::FromText("-b")) && vyk::BigFile::RecordingEnabled();
    PrepareLevelChange(*this);
    SwitchRegions(target, true, true, true, false, false);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        regions->RequestFlush();
        if (buildRun)
            regions->QueueCallback(ClearRegionQueue);
        regions->Update();
    }
    LoadRegionNow(name);
    if (const RegionDBase* region = CurrentRegion())
        StartFreeFlyCameras(*region);
}

void GameSpecific::SwitchRegions(const RegionNames& target, bool handlePlayer, bool all, bool levelChange,
                                 bool keepHud, bool useMarker)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions)
        return;
    vyk::Array<RegionDBase*> loadedRegions(vyk::AllocKind::Region);
    regions->LoadedCommonRegions(loadedRegions);
    RegionNames loaded(vyk::AllocKind::Region);
    for (const RegionDBase* region : loadedRegions)
        loaded.Add(region->Name());
    const vyk::String loading = regions->CurrentLoadName();
    const vyk::String dumping = regions->CurrentDumpName();

    RegionNames dumps(vyk::AllocKind::Region);
    if (!loading.IsEmpty() && (all || !ContainsName(target, loading)))
        AddOnce(dumps, loading);
    for (const vyk::String& name : loaded)
        if (all || !ContainsName(target, name))
            AddOnce(dumps, name);
    RegionNames loads(vyk::AllocKind::Region);
    // A target whose dump is under way must come back.
    if (!all && !dumping.IsEmpty() && ContainsName(target, dumping))
        AddOnce(loads, dumping);
    for (const vyk::String& name : target)
        if (all || !ContainsName(loaded, name))
            AddOnce(loads, name);

    regions->ClearQueue();
    // The clear runs first, once the switch starts, and drops whatever was queued behind the marker that
    // ends the switch's own requests.
    const vyk::String marker = vyk::String::FromText(kClearAfterMarker);
    if (useMarker)
        regions->QueueClearAfterMarker(marker);
    Creature* player = vyk::FindPlayerCreature();
    if (handlePlayer && player)
        regions->QueueCallback(HidePlayer);
    for (const vyk::String& name : dumps)
        regions->RequestDump(name);
    if (handlePlayer) {
        if (player)
            for (const char* className : kPlayerActorClasses) {
                const vyk::String name = vyk::String::FromText(className);
                // Marked unreferenced, the class goes with the unused ones once nothing holds it.
                if (HasCreatureFactory(name))
                    FindCreatureFactory(name)->Destroy();
            }
        regions->QueueDeleteAllCreaturesScheduled();
        regions->QueueDumpUnreferencedFactories();
    }
    regions->QueueCallback(StopEveryEffect);
    regions->QueueCallback(StopEverySound);
    regions->QueueCallback(NoWork);
    regions->QueueSwapNTimes(kSwitchBlankFrames);
    regions->QueueCallback(MarkMinimumMemory);

    const std::optional<GameKeeperLevel> level =
        target.IsEmpty() ? std::nullopt : GameKeeper::FindLevelTune(target[0]);
    if (level && !level->BigFile().IsEmpty() && (levelChange || !loads.IsEmpty())) {
        regions->QueueStartBigFile(LevelsPath(level->BigFile()));
        regions->QueueLoadScreen(level->BigFile());
        regions->QueueStopBigFile();
    }
    if (!target.IsEmpty() && levelChange) {
        const bool sameLevel = level && ComparesEqual(*level, target[0]);
        if (level && !(sameLevel && level->NoScreenCut() == 1))
            CutScreen();
        if (!keepHud && sameLevel && level->HudOff() == 1)
            SetHudActive(0);
        QueuePlayerCreatureClasses(target[0]);
    }
    for (const vyk::String& name : loads)
        regions->RequestLoad(name);
    if (useMarker)
        regions->QueueMarker(marker);
}

void GameSpecific::SetupPlayerActor(const vyk::String& name)
{
    QueuePlayerCreatureClasses(name);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        regions->RequestFlush();
        regions->Update();
    }
}

void GameSpecific::QueuePlayerCreatureClasses(const vyk::String& levelPath)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions)
        return;
    const std::optional<GameKeeperLevel> level = GameKeeper::FindLevelTune(levelPath);
    const vyk::String levelModel = level ? level->PlayerModel() : vyk::String();
    vyk::Array<vyk::String> models(vyk::AllocKind::Region);
    vyk::Array<vyk::String> playerModels(vyk::AllocKind::Region);
    vyk::String extraClass;
    if (OldMalrek() || levelModel == kOldPlayerModel) {
        models.Add(vyk::String::FromText(kOldPlayerModel));
        playerModels = models;
        playerModels.Add(vyk::String::FromText(kOldBonusModel));
        extraClass = vyk::String::FromText(kOldExtraClass);
    } else {
        models.Add(levelModel.IsEmpty() ? vyk::String::FromText(kDefaultPlayerModel) : levelModel);
        playerModels = models;
    }
    regions->QueueStartBigFile(LevelsPath(models[0]));
    regions->QueueLoadFactory(vyk::String::FromText(kPlayerClass), playerModels, vyk::String());
    for (const char* className : kPlayerActorClasses)
        regions->QueueLoadFactory(vyk::String::FromText(className), models, vyk::String());
    if (!extraClass.IsEmpty())
        regions->QueueLoadFactory(extraClass, vyk::Array<vyk::String>(vyk::AllocKind::Region), vyk::String());
    regions->QueueStopBigFile();
}

void GameSpecific::ChangeLevel(const RegionNames& target, bool all, bool levelChange, bool keepHud, bool useMarker)
{
    PrepareLevelChange(*this);
    SwitchRegions(target, true, all, levelChange, keepHud, useMarker);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->RequestFlush();
}

void GameSpecific::StartRestore(const RegionNames& target, RestoreCallback callback, bool all, bool keepHud)
{
    SetBlackBackground();
    PlayerEmitter::HoldClasses(kPlayerClasses);
    PrepareLevelChange(*this);
    SwitchRegions(target, true, all, all, keepHud, true);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->RequestFlush();
    m_restoreCallback = callback;
    m_restorePending = true;
}

void GameSpecific::LoadSavedGame()
{
    SetFrontEndState(State_InGame);
    if (SavedGameManager* saves = SavedGameManager::Instance())
        saves->RestoreGame(true);
}

void GameSpecific::ShowEmptyFrame()
{
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance()) {
        device->BeginFrame();
        device->EndFrame();
    }
}

void GameSpecific::LeaveLevel()
{
    SetBlackBackground();
    ShowEmptyFrame();
    if (SavedGameManager* saves = SavedGameManager::Instance())
        saves->ClearRestoring();
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->StopAll();
    CutScreen();
    PrepareLevelChange(*this);
    SwitchRegions(RegionNames(vyk::AllocKind::Region), true, true, false, false, true);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        regions->RequestFlush();
        regions->Update();
    }
}

void GameSpecific::RestoreGame(float)
{
    // A restore started from the region queue (a saved game loaded from the start menu) has queued the
    // saved game's regions behind it: it applies once they are in.
    const vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (m_restorePending && regions && regions->IsBusy())
        return;
    if (RestoreCallback callback = std::exchange(m_restoreCallback, nullptr))
        callback(this, 0);
    if (!std::exchange(m_restorePending, false))
        return;
    // The switch is done and the saved game's player made: the emitter's hold on its classes ends.
    PlayerEmitter::ReleaseClasses();
    SavedGameManager* saves = SavedGameManager::Instance();
    if (!saves || !saves->HasGame()) {
        DebugPrint("GameSpecific: Attempting to restore game, but no saved game exists.\n");
        return;
    }
    // Held: the creatures told may capture a new game over the manager's.
    const vyk::RefCountPtr<SavedGameData> game(saves->CurrentGame());
    RestoreSavedOptions(*game);
    RestoreGameMsg restored;
    restored.game = game.Get();
    vyk::BroadcastMsgToCreatures(restored, nullptr);
    BroadcastCheckpointToScripts(game->checkpoint);
    saves->ClearRestoring();
}

void GameSpecific::RestoreSavedOptions(const SavedGameData& game)
{
    if (m_frontEndMenu) {
        m_frontEndMenu->RestoreFromGame(game);
        return;
    }
    OptionsMenu::ApplyGameOptions(game);
}

void GameSpecific::ReturnToMainMenu()
{
    LeaveLevel();
    SetFrontEndState(State_MainMenu);
}

void GameSpecific::PlayEnding()
{
    LeaveLevel();
    SetFrontEndState(State_OutroMovies);
}

void GameSpecific::LevelTeardown()
{
    // The pages hold the game UI's resources, which go with the level.
    SetFrontEndState(State_None);
    m_cameraPackage = vyk::RefCountPtr<vyk::Package>();
    // The player goes while the game UI can still hear of it: the HUD's parts let go of its state. Then the
    // HUD, which hangs on the game UI, and the game UI.
    if (Creature* player = vyk::FindPlayerCreature())
        delete player;
    DestroyGameHUD();
    DestroyGameUI();
}

void GameSpecific::RegisterDebugBehaviors()
{
    RegisterPlannerBehaviors();
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts || m_cameraPackage)
        return;
    m_cameraPackage = scripts->LoadPackage(scripts->Names().Intern(vyk::String::FromText("camera")));
    vyk::Compiler compiler(vyk::Compiler::kGenerateCode);
    if (!m_cameraPackage || !compiler.Run() || scripts->Messages().Count() > 0) {
        scripts->Messages().Flush();
        DebugPrint("GameSpecific::RegisterDebugBehaviors: script errors in the 'camera' package\n");
    }
}

void GameSpecific::CreateCamView()
{
    CamViewManager* views = CamViewManager::Instance();
    if (!views)
        return;
    // The view makes the game UI, which the HUD joins.
    views->AddView(new (vyk::AllocKind::Camera) GameCamView);
    CreateGameHUD(GetGameUI());
}
