#include "game/core/Game.h"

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
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSound/scripted/Ssoundscript.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/DeferredDeleter.h"
#include "vykSys/time/TimeDatabase.h"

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
// The sound the game opens with, and the voice line streamed after it.
constexpr const char* kStartupSound = "menu/start";
constexpr const char* kWelcomeLine = "vo/welcome";
// The music of the front end, a bank played by the music sequencer.
constexpr const char* kThemeMusic = "music/theme";
// The font menus and captions use unless they name another.
constexpr const char* kDefaultFont = "main";

const IntDefault kLaterIntDefaults[] = {
    {"DisableMouse", 1}, {"DisableGamepad", 0}, {"FogDistNegate", 1}, {"TriStrip-Disable", 0},
};

} // namespace

vyk::String Game::Name()
{
    return vyk::String::FromText("Ashgrave 2");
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
    Args::SetString("basePath", vyk::String::FromText("/tessivar/zr2/"));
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
    if (Args::GetInt("NoFPS", 0) != 0)
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowFps);
    else
        DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowFps);
    // Static symbols are resolved here: nothing before this point makes a symbol with a name.
    vyk::SymbolManager::Create();

    DeferredDeleter::Create();
    if (Debug::TimeDatabase* timing = Debug::TimeDatabase::Get()) {
        timing->AddPhase(vyk::String::FromText("Simulation"));
        timing->AddPhase(vyk::String::FromText("Render"));
        timing->AddTimer(vyk::String::FromText("Creature"));
    }

    vyk::ResourceManager* resources = vyk::CreateResourceManager(DataPath().CText());
    if (!resources)
        FatalError("Game::Init: no memory for the resource manager\n");
    resources->SetLoadOverrideFile(true);
    resources->AddLocalesFromOptions(hook->Locales(), hook->LocaleCount(), hook->DefaultLocale());

    // The script manager: before every loader, and reached by the script system through the instance.
    // The game's reference is its only one, so that dropping it at shutdown shuts the manager down.
    auto* scripts = new vyk::ScriptManager(kExtraScriptNames);
    scripts->AddRef();
    vyk::ScriptManager::SetInstance(scripts);
    vyk::ScriptMessageLog::shortFormat = true;

    // Every resource loader is made after the stream manager; the streamed file loader and the reader last.
    vyk::StreamManager::Create();
    vyk::StreamedFileLoader::Create();
    const bool workerThread = PcSettings::Current().Use9xFileSys != 0;
    vyk::CreateAsyncReader(workerThread);

    hook->AddAssetPaths();
    hook->RegisterStartup();
    // Package sources are released once compiled.
    scripts->SetOptions(0);
    DebugPrint("Game::Init: data files below '%s', resource root '%s', locale '%s', %s file reader\n",
               vyk::DataFolder().CText(), resources->GetRootPath().CText(), resources->GetCurrentLocale().CText(),
               workerThread ? "worker-thread" : "overlapped");

    if (m_pcDevice.Open())
        SetRenderDevice(&m_pcDevice);
    else
        SetRenderDevice(&m_device);
    // Textures, then the fonts drawn from them; "main" is the game's default font.
    vyk::CreatePixmapManager();
    vyk::CreatePixmapFontManager(vyk::Symbol::FromText(kDefaultFont));
    // Models by name, cooked from their sources on demand; their textures come from the pixmap manager.
    vyk::ModelManager::Create();
    // The sound manager starts the back end: the audio device, or silent mixing on a machine without one.
    vyk::SoundManager* sounds = vyk::SoundManager::Create(nullptr);
    // Scripted sounds: the sound type, and the engine side of the script class their scripts derive from.
    sounds->RegisterType(new ScriptedSoundType);
    scripts->RegisterFactory(new SsoundscriptFactory);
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
    // The spoken lines of the regions, filled as they load.
    vyk::VoicePhraseTable::Create();
    // The keyboard, the mouse and the controllers, as the virtual gamepad; after the window, whose focus
    // they follow.
    vyk::PCInputSystem::Instance();
    // Reels, compiled animations and animation streams by name; the engine's function lookup until the
    // game has its own.
    vyk::AnimationSystem* animations = vyk::AnimationSystem::Create(nullptr);
    animations->SetAnimationCompiler(vyk::Anim::Compile);
    animations->SetAnimationReader(vyk::Anim::ReadStandard);
    LoadBoxAnimation(*animations);
    return true;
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
    m_boxAnimation = vyk::RefCountPtr<vyk::Animation>();
    vyk::AnimationSystem::Destroy();
    vyk::PCInputSystem::Destroy();
    if (m_theme) {
        m_theme->Stop();
        m_theme->Destroy();
        m_theme = nullptr;
    }
    vyk::VoicePhraseTable::Destroy();
    vyk::SoundManager::Destroy();
    // Models, fonts and textures go while the device they were made on is still there.
    vyk::ModelManager::Destroy();
    vyk::DestroyPixmapFontManager();
    vyk::DestroyPixmapManager();
    SetRenderDevice(nullptr);
    m_pcDevice.Close();
    DeferredDeleter::EndDeferral();
    vyk::StreamedFileLoader::Destroy();
    CloseArchiveData();
    DestroyArchive();
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
        scripts->ReleaseRef();
        vyk::ScriptManager::SetInstance(nullptr);
    }
    // After the other loaders are gone.
    vyk::StreamManager::Destroy();
    vyk::DestroyResourceManager();
    DeferredDeleter::Destroy();
    vyk::SymbolManager::Shutdown();
    // Last: nothing above may still wait for a read.
    vyk::DeleteAsyncReader();
    vyk::AllocLog::Mark("Game destroy complete");
}

vyk::ProcessLayer* Game::CreateMainLayer()
{
    auto* layer = new (vyk::AllocKind::Game) vyk::MainLayer;
    if (!layer->Init()) {
        delete layer;
        return nullptr;
    }
    return layer;
}
