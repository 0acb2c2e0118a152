#include "game/core/Game.h"

#include "game/core/CommonSoundPath.h"
#include "game/core/GameSpecific.h"
#include "game/planning/PlanningSystem.h"
#include "game/particles/GameParticleDatabase.h"
#include "vykAnim/anim/Anim.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykApp/system/GameOptions.h"
#include "vykApp/system/PcSettings.h"
#include "vykFile/async/AsyncRead.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykMain/layer/MainLayer.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/region/RegionManager.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/DeferredDeleter.h"
#include "vykSys/time/TimeDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The box creature's reel and script: the script compiles at load, and a script that does not compile
// is reported and leaves the creature without its animation.
constexpr const char* kBoxReel = "box_walk";
constexpr const char* kBoxScript = "creatures/box";
constexpr const char* kBoxAnimation = "box";

// Room in the script name table for the names of the game's scripts beyond the keywords.
constexpr int32_t kExtraScriptNames = 500;

struct IntDefault {
    const char* name;
    int32_t value;
};

// The game's option defaults, in the order they are set.
const IntDefault kIntDefaults[] = {
    {"HRes", 640},   {"VRes", 480},   {"HPos", 40},     {"VPos", 40},     {"ETHRes", 640},
    {"ETVRes", 480}, {"ETHPos", 40},  {"ETVPos", 40},   {"SPHRes", 200},  {"SPVRes", 200},
    {"SPHPos", 40},  {"SPVPos", 40},  {"SDHRes", 200},  {"SDVRes", 200},  {"SDHPos", 40},
    {"SDVPos", 40},  {"Bpp", 32},     {"ZBpp", 16},     {"Fullscreen", 0}, {"BackgroundColor", 0},
};
// The sizes among them, in pixels: one and up.
const char* const kSizeOptions[] = {"HRes", "VRes", "ETHRes", "ETVRes", "SPHRes", "SPVRes", "SDHRes", "SDVRes"};
// The sound the game opens with, and the voice line streamed after it.
constexpr const char* kStartupSound = "menu/start";
constexpr const char* kWelcomeLine = "vo/welcome";
// The music of the front end, a bank played by the music sequencer.
constexpr const char* kThemeMusic = "music/theme";

// The player chose the reader of the older systems: a worker thread in place of overlapped reads.
bool WorkerThreadReader()
{
    const PcSettings* settings = PcSettings::Instance();
    return settings && settings->Use9xFileSys != 0;
}

const IntDefault kLaterIntDefaults[] = {
    {"DisableMouse", 1}, {"DisableGamepad", 0}, {"FogDistNegate", 1}, {"TriStrip-Disable", 0},
};

} // namespace

Game::Game()
{
    GameSpecificBase::Create<GameSpecific>();
}

Game::~Game()
{
    GameSpecificBase::Destroy();
}

vyk::String Game::Name()
{
    // Asked of the hook until it gives one: a title once given is kept.
    static vyk::String title;
    if (title.IsEmpty())
        if (GameSpecificBase* hook = GameSpecificBase::Instance())
            hook->Title(title);
    return title;
}

vyk::String Game::DataPath()
{
    if (!m_dataPathKnown) {
        m_dataPath = OptionDataPath();
        m_dataPathKnown = true;
    }
    return m_dataPath;
}

void Game::SetConfigDefaults()
{
    for (const IntDefault& option : kIntDefaults)
        Args::SetInt(option.name, option.value);
    Args::SetString("Volume", vyk::String::FromText("c:"));
    Args::SetString("Level", vyk::String::FromText("default"));
    for (const IntDefault& option : kLaterIntDefaults)
        Args::SetInt(option.name, option.value);
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->AddConfigDefaults(Args::Store());
    for (const char* name : kSizeOptions)
        Args::Store().SetIntRange(name, 1, INT32_MAX);
}

bool Game::Init()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    if (!hook) {
        DebugPrint("Game::Init: there is no game hook to start the game with\n");
        return false;
    }
    vyk::AllocLog::Mark("Starting game init");
    const vyk::String logFile = Args::GetString("LogFile", Args::EmptyString);
    if (!logFile.IsEmpty())
        OpenDebugLogFile(logFile.CText());
    // What the user typed wins: a frame-rate flag given on the command line stays as given, whatever
    // "NoFPS" in the option file or the settings says.
    const vyk::String showFps = DebugFlags::OptionName(kDebugEngine, DebugEngineFlag::ShowFps);
    if (!Args::TypedOnCommandLine(showFps.CText())) {
        if (Args::GetInt("NoFPS", 0) != 0)
            DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowFps);
        else
            DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowFps);
    }
    // Static symbols are resolved by the first service: nothing before this point makes a symbol with a
    // name.
    const vyk::String dataPath = DataPath();
    m_settings = EngineSettings();
    m_settings.dataPath = dataPath.CText();
    // Regions read from bigfiles carry what the override file would change, unless asked for.
    m_settings.loadOverrideFile = !vyk::BigFile::LoadingEnabled() || Args::GetInt("LoadOverrideFile", 0) != 0;
    m_settings.extraScriptNames = kExtraScriptNames;
    m_settings.workerThreadReader = WorkerThreadReader();
    m_settings.soundPathFactory = CommonSoundPath::Create;
    m_buildOnly = false;
    // The services in their order, with the hook's calls and the bigfiles between them (Started).
    m_services.StartAll(m_settings);
    // A build-only run stops after start-up, once everything below has run too.
    if (Args::HasSwitch(vyk::String::FromText("-b")))
        Quit();
    hook->RegisterStartup();
    vyk::RegionManager::NoRegionSwitch();
    // The engine's message types come last: their ids follow those the hook's registrations took.
    vyk::RegisterCommonMsgTypes();
    vyk::AllocLog::Mark("Game init complete");
    return true;
}

void Game::Started(EngineService service)
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    switch (service) {
    case EngineService::Symbols:
        // The font menus and captions use unless they name another, once names can be made.
        m_defaultFont = hook->DefaultFontName();
        m_settings.defaultFont = m_defaultFont.CText();
        break;
    case EngineService::DeferredDeletion:
        if (Debug::TimeDatabase* timing = Debug::TimeDatabase::Instance()) {
            timing->AddPhase(vyk::String::FromText("Simulation"));
            timing->AddPhase(vyk::String::FromText("Render"));
            timing->AddTimer(vyk::String::FromText("Creature"));
        }
        hook->InitLocales();
        break;
    case EngineService::Resources:
        SelectLocales(*hook);
        break;
    case EngineService::Scripts:
        vyk::ScriptManager::Instance()->Messages().SetShortFormat(true);
        break;
    case EngineService::Streams:
        SetRecordingPlatform();
        break;
    case EngineService::TuneData:
        hook->AddAssetPaths();
        m_buildOnly = Args::HasSwitch(vyk::String::FromText("-b"));
        PlanningSystem::SetQuiet(m_buildOnly);
        break;
    case EngineService::AsyncReader:
        OpenDevice();
        break;
    case EngineService::Animation:
        StartAnimation();
        break;
    case EngineService::Effects:
        // Every particle type is read with the game's attributes and run by its algorithms.
        vyk::ParticleManager::Instance()->SetDatabase(new GameParticleDatabase);
        // Package sources are released once compiled.
        vyk::ScriptManager::Instance()->SetOptions(0);
        break;
    case EngineService::Sounds:
        StartSounds();
        break;
    case EngineService::Regions:
        PlanningSystem::Init();
        vyk::ShowLoadedEtpsOption();
        hook->RegisterScriptTypes();
        break;
    case EngineService::StringTables:
        ChooseLanguage(*hook);
        break;
    default:
        break;
    }
}

void Game::Stopping(EngineService service)
{
    switch (service) {
    case EngineService::Symbols:
        m_defaultFont = vyk::Symbol();
        m_settings.defaultFont = "";
        break;
    case EngineService::Sounds:
        if (m_theme) {
            m_theme->Stop();
            m_theme->Destroy();
            m_theme = nullptr;
        }
        break;
    case EngineService::Animation:
        m_boxAnimation = vyk::RefCountPtr<vyk::Animation>();
        break;
    case EngineService::AsyncReader:
        DeferredDeleter::EndDeferral();
        CloseArchiveData();
        DestroyArchive();
        // The package loaders of the hook's asset paths leave the stream manager with the script
        // manager's sequences, before the loaders below go.
        vyk::ScriptManager::Instance()->Shutdown();
        break;
    case EngineService::EnvironmentBlend:
        // Models, fonts and textures are gone: the device they were made on goes.
        SetRenderDevice(nullptr);
        m_pcDevice.Close();
        break;
    default:
        break;
    }
}

void Game::SelectLocales(GameSpecificBase& hook)
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    resources->AddLocalesFromOptions(hook.DefaultLocaleSet());
    // The hook is asked only when the options name no locale; an unknown one leaves the selection.
    const vyk::String option = vyk::ResourceManager::LocaleOption();
    const vyk::Symbol locale = option.IsEmpty() ? hook.DefaultLocale() : vyk::Symbol::FromString(option);
    if (!resources->SetCurrentLocale(locale))
        DebugPrint("Game::Init: locale '%s' is not in the locale set\n", locale.CText());
}

void Game::SetRecordingPlatform()
{
    if (!vyk::BigFile::RecordingEnabled())
        return;
    int32_t platform = vyk::kPlatformNone;
    if (Args::HasSwitch(vyk::String::FromText("-bg2")))
        platform = vyk::kPlatformPs2;
    else if (Args::HasSwitch(vyk::String::FromText("-bgx")) || Args::GetInt("usebigfile", 0) == 2)
        platform = vyk::kPlatformXbox;
    vyk::StreamManager::Instance()->SetTargetPlatform(platform);
}

void Game::OpenDevice()
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    DebugPrint("Game::Init: data files below '%s', resource root '%s', locale '%s', %s file reader\n",
               vyk::DataFolder().CText(), resources->GetRootPath().CText(), resources->GetCurrentLocale().CText(),
               WorkerThreadReader() ? "worker-thread" : "overlapped");
    if (m_pcDevice.Open())
        SetRenderDevice(&m_pcDevice);
    else
        SetRenderDevice(&m_device);
}

void Game::ChooseLanguage(GameSpecificBase& hook)
{
    // What the language choice reads comes from its own bigfile when the game loads from bigfiles; every
    // loader is registered by now, so that each resource of the code bigfile finds its own.
    vyk::BigFile::OpenForLoading(vyk::String::FromText(vyk::BigFile::kPreCodeName));
    // The text renderer takes its "debug" font now, from the shared bigfile where there is one; the
    // language choice is the first to draw text.
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->GetTextRenderer()->Init();
    hook.ChooseLanguage();
    vyk::BigFile::Close();
    vyk::AllocLog::Mark("Starting code big file");
    vyk::BigFile::OpenCodeBigFile();
    vyk::AllocLog::Mark("Finished code big file");
}

void Game::StartSounds()
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // Scripted sounds; the engine side of their script class is registered with the game's script types.
    sounds->RegisterType(new ScriptedSoundType);
    // The game opens with its start-up sound, played by name; an installation without it starts quietly.
    if (vyk::RefCountPtr<vyk::Sound> opening = sounds->GetSound(vyk::Symbol::FromText(kStartupSound)))
        opening->PlayWithVolume(1.0f);
    if (vyk::RefCountPtr<vyk::Sound> theme = sounds->GetSound(vyk::Symbol::FromText(kThemeMusic))) {
        m_theme = theme->CreateInstance();
        if (m_theme)
            m_theme->Start();
    }
    if (vyk::RefCountPtr<vyk::Sound> welcome = sounds->GetSound(vyk::Symbol::FromText(kWelcomeLine)))
        welcome->PlayWithVolume(1.0f);
}

void Game::StartAnimation()
{
    vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
    animations->SetAnimationCompiler(vyk::Anim::Compile);
    animations->SetAnimationReader(vyk::Anim::ReadStandard);
    LoadBoxAnimation(*animations);
}

void Game::LoadBoxAnimation(vyk::AnimationSystem& animations)
{
    // An installation without the box creature starts quietly.
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    vyk::FileSystem* files = vyk::FileSystem::Default();
    if (!resources || !files
        || !files->FileExists(resources->ResolvePath(vyk::kResourceAnimation, vyk::String::FromText(kBoxReel))))
        return;
    vyk::AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
    reels.Add(animations.LoadReel(vyk::Symbol::FromText(kBoxReel)));
    if (!reels[0])
        return;
    m_boxAnimation = animations.GetAnimation(reels, nullptr, vyk::String::FromText(kBoxScript),
                                             vyk::Symbol::FromText(kBoxAnimation), nullptr);
    if (!m_boxAnimation)
        DebugPrint("Game: the box creature's animation \"%s\" did not compile\n", kBoxScript);
}

void Game::Shutdown()
{
    vyk::AllocLog::Mark("Starting game destroy");
    Notify(&GameListener::GameShuttingDown);
    if (DeferredDeleter::Instance())
        DeferredDeleter::EndDeferral();
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->GameDestroy();
    // The fonts it holds go before their textures and managers.
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->GetTextRenderer()->Shutdown();
    // Creature classes looked up outside a level (the rumble data base's, read for its class data) hold
    // models and textures of the managers below: they go first.
    RemoveAllCreatureFactories();
    // The bigfiles' resources go while their loaders are still there to take them back.
    vyk::BigFile::Shutdown();
    PlanningSystem::Shutdown();
    m_services.Stop();
    vyk::AllocLog::Mark("Game destroy complete");
}

vyk::ProcessLayer* Game::CreateMainLayer()
{
    vyk::AllocLog::Mark("Creating main layer");
    auto* layer = new (vyk::AllocKind::Game) vyk::MainLayer;
    if (!layer->Init()) {
        delete layer;
        return nullptr;
    }
    vyk::AllocLog::Mark("Main layer creation complete");
    return layer;
}
