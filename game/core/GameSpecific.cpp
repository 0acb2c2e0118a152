#include "game/core/GameSpecific.h"

#include "game/camera/GameCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/CameraScriptClasses.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/core/GameCameraLink.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/RumbleManager.h"
#include "game/planning/PlanningGraph.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/script/NTeffect.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/ComponentFactories.h"
#include "game/ui/frontend/FrontEndCheatCodeListener.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/System.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/devices/InputDevice.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/CreatureReset.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykSound/core/SoundManager.h"

#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Watches the front end for the cheat sequence from start-up to shutdown; null outside that span.
FrontEndCheatCodeListener* s_cheatCodeListener = nullptr;

// The game UI as the factory of its entity type makes it.
vyk::Behavior* CreateGameUIComponent()
{
    return new (vyk::AllocKind::Ui) GameUI;
}

// The class of the level's box creatures, which the camera follows while the level has no player.
constexpr const char* kBoxCreatureClass = "boxcreature";

// The common keys on the virtual gamepad's channels, in the order they are wired: common channel, pad
// channel, and whether the pair is analog.
struct CommonWire {
    int32_t common;
    int32_t pad;
    bool analog;
};
constexpr CommonWire kCommonWires[] = {
    {47, 10, false}, {48, 0, false}, {49, 1, false}, {51, 2, false}, {50, 3, false}, {52, 11, false},
    {2, 2, false}, {4, 0, true}, {5, 1, true}, {28, 6, false}, {29, 7, false}, {32, 10, false},
    {33, 11, false}, {34, 4, false}, {35, 5, false}, {38, 8, false}, {12, 3, false}, {0, 15, false},
    {1, 1, false}, {3, 0, false},
};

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

} // namespace

GameSpecific::GameSpecific()
{
    SetGameSpecific(this);
}

GameSpecific::~GameSpecific()
{
    if (GameSpecificBase::Instance() == this)
        SetGameSpecific(nullptr);
}

void GameSpecific::AddConfigDefaults(vyk::OptionStore& options)
{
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
        scripts->AddBinaryPackageLoader(new vyk::PackageBinaryLoader(scriptsRoot));
        scripts->AddSourcePackageLoader(new vyk::PackageSourceLoader(scriptsRoot));
    }
}

void GameSpecific::RegisterScriptClasses()
{
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
        RegisterCameraScriptFactories(*scripts);
        scripts->RegisterNativeType(new NTeffect);
    }
}

void GameSpecific::RegisterScriptTypes()
{
    RegisterScriptClasses();
}

void GameSpecific::RegisterBehaviors()
{
    RegisterCameraBehaviors();
    malrek::RegisterMalrekBehavior();
    static GameCameraLink cameraLink;
    PlayerCameraLink::Set(&cameraLink);
}

void GameSpecific::RegisterStartup()
{
    m_quitRequested = false;
    if (vyk::FileSystemManager* files = vyk::FileSystemManager::Instance())
        files->AddMemoryUnit(vyk::SaveFolder(), "saveslot");
    else
        DebugPrint("GameSpecific::RegisterStartup: there is no file-system manager to keep the saved games\n");
    const vyk::Symbol archive = vyk::Symbol::FromString(Args::GetString("ArchiveFile", Args::EmptyString));
    LoadArchive(vyk::FileSystem::Default(), archive, vyk::ResourceManager::Instance()->GetCurrentLocale());
    OpenArchiveData();
    RegisterBehaviors();
    RegisterUIComponents();
    RegisterGameMsgTypes();
    RumbleManager::Create();
    // It runs with the hook's runnables while the front end's menu shows.
    s_cheatCodeListener = new FrontEndCheatCodeListener;
}

FrontEndCheatCodeListener* GameSpecific::CheatCodeListener()
{
    return s_cheatCodeListener;
}

void GameSpecific::RegisterUIComponents()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register("GameUI", CreateGameUIComponent);
    for (const ComponentFactory& factory : FrontEndSceneFactories())
        behaviors->Register(factory.name, factory.creator);
    RegisterCommonComponentFactories(*behaviors);
}

void GameSpecific::ProbeGround(PlanningGraph& graph, int32_t node)
{
    constexpr float kReach = 12.0f;
    constexpr uint32_t kGroundMask = 0x80;
    constexpr uint32_t kProbeOption = 2;
    if (!graph.IsNode(node))
        return;
    const vyk::Vec3& at = graph.NodePosition(node);
    vyk::Vec3 end{at.x, at.y, at.z - kReach};
    vyk::ProbeResult result;
    if (vyk::ProbeLine({at.x, at.y, at.z + kReach}, &end, nullptr, &result, kGroundMask, kProbeOption))
        graph.AddNodeFlags(node, PlanningGraph::kNodeOverGround);
}

void GameSpecific::GameDestroy()
{
    SetFrontEndState(kStateNone);
    if (s_cheatCodeListener) {
        Remove(s_cheatCodeListener);
        delete s_cheatCodeListener;
        s_cheatCodeListener = nullptr;
    }
    RumbleManager::Destroy();
}

void GameSpecific::SetFrontEndState(int32_t state)
{
    GameUI* ui = GetGameUI();
    if (m_frontEndState == kStateMainMenu) {
        if (ui)
            ui->ShowFrontEndScene(true);
        if (m_frontEndMenu)
            m_frontEndMenu->Shutdown();
        m_frontEndMenu.reset();
        Remove(s_cheatCodeListener);
    }
    m_frontEndState = state;
    if (state > kLastState)
        return;
    if (state == kStateMainMenu) {
        if (ui) {
            ui->SetMode(GameUI::kModeNone);
            ui->ShowFrontEndScene(false);
        }
        m_menuMillisecondsLeft = 0.0f;
        m_frontEndMenu.reset(new (vyk::AllocKind::Ui) FrontEndMenuSystem(1));
        Add(s_cheatCodeListener);
    } else if (state == kStateInGame) {
        if (ui)
            ui->SetMode(GameUI::kModeHUD);
    } else if (ui && state != kStateCheckCard) {
        // The card check keeps the mode it finds; no other state shows the HUD.
        ui->SetMode(GameUI::kModeNone);
    }
}

void GameSpecific::UpdateMainMenu(float seconds)
{
    if (!m_frontEndMenu)
        return;
    m_menuMillisecondsLeft += seconds * 1000.0f;
    const auto milliseconds = static_cast<int32_t>(m_menuMillisecondsLeft);
    m_menuMillisecondsLeft -= static_cast<float>(milliseconds);
    switch (m_frontEndMenu->Update(milliseconds)) {
    case FrontEndMenuSystem::kNewGameAutomatic:
        m_frontEndMenu->SetBlockingChoice(0);
        SetFrontEndState(kStateIntroMovies);
        break;
    case FrontEndMenuSystem::kNewGameManual:
        m_frontEndMenu->SetBlockingChoice(1);
        SetFrontEndState(kStateIntroMovies);
        break;
    case FrontEndMenuSystem::kQuit:
        m_frontEndMenu->Shutdown();
        m_frontEndMenu.reset();
        RequestQuit();
        break;
    default:
        // Loading a saved game and the extras' movies are not offered yet: the menu stays.
        break;
    }
}

void GameSpecific::UpdateFrontEnd(float seconds)
{
    if (m_frontEndState == kStateMainMenu)
        UpdateMainMenu(seconds);
    else if (m_frontEndState == kStateIntroMovies)
        LoadRegion(Args::GetString("Level", Args::EmptyString));
    GameSpecificSceneBase::UpdateFrontEnd(seconds);
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    const float gameStep = tick ? seconds * tick->CreatureTimeScales()[0] : seconds;
    RumbleManager::Update(gameStep, seconds);
}

void GameSpecific::LoadRegion(const vyk::String& name)
{
    // The free-fly camera until the level's player (or box) makes the game camera current.
    if (GameCamView* view = GetSingleCamView())
        view->SetMode(0);
    SetFrontEndState(kStateInGame);
    RumbleManager::StopAll();
    GameSpecificSceneBase::LoadRegion(name);
    if (const RegionDBase* region = CurrentRegion())
        StartFreeFlyCameras(*region);
}

void GameSpecific::LeaveLevel()
{
    RumbleManager::StopAll();
    GameSpecificSceneBase::LeaveLevel();
}

bool GameSpecific::SetupInputMap(vyk::ChannelMap& map, vyk::Gamepad& gamepad)
{
    for (const CommonWire& wire : kCommonWires) {
        if (wire.analog)
            map.SetAnalog(wire.common, &gamepad, wire.pad);
        else
            map.SetDigital(wire.common, &gamepad, wire.pad);
    }
    return true;
}

void GameSpecific::StartLevel()
{
    BuildPlayerReactRules();
    vyk::BigFile::Close();
    m_levelStarted = true;
    const vyk::GameBase* game = vyk::GameBase::Instance();
    // A build-only run exists to build the level's data; it never shows the menu.
    if (game && game->IsQuitting()) {
        LoadRegion(Args::GetString("Level", Args::EmptyString));
        return;
    }
    if (GameCamView* view = GetSingleCamView())
        view->SetMode(1);
    SetFrontEndState(kStateMainMenu);
}

void GameSpecific::RegisterDebugFlags()
{
    RegisterGameDebugFlags();
    SetCommonDebugFlagChanged(CommonDebugFlag::FlythruCameraNotCulling, &CamViewManager::OnSeparateCullingFlag);
    SetCommonDebugFlagChanged(CommonDebugFlag::DontDrawCameras, &CamViewManager::OnHideCamerasFlag);
}

void GameSpecific::CreateCamView()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (scripts && !m_cameraPackage) {
        m_cameraPackage = scripts->LoadPackage(scripts->Names().Intern(vyk::String::FromText("camera")));
        vyk::Compiler compiler(vyk::Compiler::kGenerateCode);
        if (!m_cameraPackage || !compiler.Run() || scripts->Messages().Count() > 0) {
            scripts->Messages().Flush();
            DebugPrint("GameSpecific::CreateCamView: script errors in the 'camera' package\n");
        }
    }
    if (CamViewManager* views = CamViewManager::Instance())
        views->AddView(new (vyk::AllocKind::Camera) GameCamView);
}

void GameSpecific::LevelTeardown()
{
    // The pages hold the game UI's resources, which go with the level.
    SetFrontEndState(kStateNone);
    m_cameraPackage = vyk::RefCountPtr<vyk::Package>();
}

void GameSpecific::UpdateViews()
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->PollModeKeys();
    StartCameraOnBox();
}

bool GameSpecific::StartCameraOnBox()
{
    GameCamView* view = GetSingleCamView();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!view || !tick || view->GameCameraCreature())
        return false;
    Creature* box = nullptr;
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        const CreatureFactory* type = creature->GetClass();
        if (!box && type && type->GetClassName() == kBoxCreatureClass)
            box = creature;
    });
    if (!box)
        return false;
    // The box takes the player's place: the camera follows it as it follows the player.
    GameCameraLink link;
    link.SpawnGameCamera();
    if (!view->GetGameCamera())
        return false;
    link.FollowPlayer(box);
    return true;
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

void GameSpecific::ResetCamViews()
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->RemoveClosedViews();
}

void GameSpecific::StartRestore(const void* savedGame, RestoreCallback callback, int32_t, bool)
{
    RumbleManager::StopAll();
    ResetCamViews();
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->StopAll();
    m_restoredCheckpoint.reset();
    if (const auto* checkpoint = static_cast<const CheckpointID*>(savedGame)) {
        m_restoredCheckpoint = *checkpoint;
        QueueLevelSwitch(checkpoint->levelName);
    }
    m_restoreCallback = callback;
    m_restorePending = true;
}

void GameSpecific::QueueLevelSwitch(const vyk::String& level)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions || level.IsEmpty())
        return;
    const vyk::String kept = vyk::RegionManager::NormaliseName(level);
    vyk::Array<RegionDBase*> loaded(vyk::AllocKind::Region);
    regions->LoadedCommonRegions(loaded);
    for (RegionDBase* region : loaded)
        if (region->Name() != kept)
            regions->RequestDump(region->Name());
    regions->RequestLoad(level);
    regions->RequestFlush();
}

void GameSpecific::RestoreGame(float)
{
    if (RestoreCallback callback = std::exchange(m_restoreCallback, nullptr))
        callback(this, 0);
    if (!std::exchange(m_restorePending, false))
        return;
    if (!m_restoredCheckpoint) {
        DebugPrint("GameSpecific: Attempting to restore game, but no saved game exists.\n");
        return;
    }
    const CheckpointID checkpoint = std::move(*m_restoredCheckpoint);
    m_restoredCheckpoint.reset();
    RestoreGameMsg restored;
    vyk::BroadcastMsgToCreatures(restored, nullptr);
    RestoreCreatureScripts(checkpoint);
}

void GameSpecific::CamViewPositions(vyk::Array<vyk::Vec3>& out) const
{
    CamViewManager* views = CamViewManager::Instance();
    if (!views)
        return;
    for (int32_t i = 0; i < views->Count(); ++i) {
        if (const vyk::Camera* camera = views->View(i)->MainCamera()) {
            vyk::Vec3 position;
            camera->GetTransform().GetTranslation(&position);
            out.Add(position);
        }
    }
}

bool GameSpecific::GetCameraFocus(vyk::Vec3& position, vyk::Vec3& angles)
{
    GameCamView* view = GetSingleCamView();
    GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    if (!camera)
        return false;
    const vyk::Matrix transform = camera->GetTransform();
    transform.GetTranslation(&position);
    angles.SetEulerFromMatrix(transform);
    return true;
}
