#include "core/Game.h"

#include "vykApp/GameOptions.h"
#include "vykApp/ProcessLayer.h"
#include "vykSys/DebugFlags.h"
#include "vykSys/DebugLog.h"
#include "vykSys/Options.h"
#include "vykSys/SymbolManager.h"

namespace {

// The layer of a game without a world: frames pass and nothing happens in them.
class EmptyLayer : public vyk::ProcessLayer {
public:
    void Update(float) override {}
    bool IsFinished() override { return false; }
};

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
    const vyk::String logFile = Args::GetString("LogFile", Args::EmptyString);
    if (!logFile.IsEmpty())
        OpenDebugLogFile(logFile.CText());
    if (Args::GetInt("NoFPS", 0) != 0)
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowFps);
    else
        DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowFps);
    vyk::SymbolManager::Create();
    SetRenderDevice(&m_device);
    return true;
}

void Game::Shutdown()
{
    SetRenderDevice(nullptr);
    vyk::SymbolManager::Shutdown();
}

vyk::ProcessLayer* Game::CreateMainLayer()
{
    return new (vyk::AllocKind::Game) EmptyLayer;
}
