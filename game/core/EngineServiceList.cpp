// The list of the engine's services in start order with what each needs, the walk over it, and the start
// and stop of the lower modules' services. It links only those modules, so that their tests (the thread
// sanitizer's above all) bring their services up through the list without building the rest of the engine.
#include "game/core/EngineServices.h"

#include "vykFile/async/AsyncRead.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/DeferredDeleter.h"

#include <iterator>
#include <utility>

namespace {

using Service = EngineService;

// The bit masks below hold a bit for every service, and Bit(Count) - 1 is the mask of them all.
static_assert(size_t(Service::Count) < 64, "a service's bit fits the masks");

constexpr uint64_t Bit(Service service)
{
    return uint64_t(1) << uint32_t(service);
}

// One service of the list: its class's name and the services it needs (all earlier in the list).
struct ServiceEntry {
    Service service;
    const char* name;
    uint64_t needs;
};

constexpr uint64_t kFiles = Bit(Service::Symbols) | Bit(Service::Resources) | Bit(Service::Streams);

// The list, in start order.
constexpr ServiceEntry kServices[] = {
    {Service::Symbols, "SymbolManager", 0},
    {Service::DeferredDeletion, "DeferredDeleter", 0},
    {Service::Resources, "ResourceManager", Bit(Service::Symbols)},
    {Service::CommonSpace, "CommonSpaceManager", 0},
    {Service::Scripts, "ScriptManager", Bit(Service::Symbols)},
    {Service::Streams, "StreamManager", Bit(Service::Symbols)},
    {Service::EnvironmentBlend, "EnvironmentBlend", 0},
    {Service::Pixmaps, "PixmapManager", kFiles},
    {Service::Fonts, "PixmapFontManager", kFiles | Bit(Service::Pixmaps)},
    {Service::StreamedFiles, "StreamedFileLoader", Bit(Service::Symbols) | Bit(Service::Streams)},
    {Service::Behaviors, "BehaviorManager", 0},
    {Service::EtemplateHeaders, "EtemplateHeader", Bit(Service::StreamedFiles) | Bit(Service::Behaviors)},
    {Service::TuneData, "TuneDataLoader", Bit(Service::Streams) | Bit(Service::EtemplateHeaders)},
    {Service::AsyncReader, "AsyncRead", 0},
    {Service::ModelCollision, "ModelCollision", 0},
    {Service::Models, "ModelManager", kFiles | Bit(Service::Pixmaps)},
    {Service::LightMapGeometry, "LightMapGeomManager", Bit(Service::Symbols)},
    {Service::Collision, "CollisionManager", Bit(Service::Symbols)},
    {Service::Animation, "AnimationSystem", Bit(Service::Symbols) | Bit(Service::Streams)},
    {Service::Effects, "EffectManager", kFiles | Bit(Service::Animation)},
    {Service::SoundBackend, "SndBackend", 0},
    {Service::MusicTables, "MusicTables", 0},
    {Service::Sounds, "SoundManager", kFiles | Bit(Service::SoundBackend) | Bit(Service::MusicTables)},
    {Service::StaticLighting, "StaticLightingFiles", 0},
    // The cell manager streams the groups' source files in and imports their models.
    {Service::Cells, "CellManager", kFiles | Bit(Service::AsyncReader) | Bit(Service::ModelCollision) | Bit(Service::Models)},
    {Service::Lighting, "LightingManager", kFiles},
    {Service::LightingData, "RMDManager", kFiles | Bit(Service::Lighting)},
    // The creatures' scheduler draws on the engine's random generator.
    {Service::CreatureSimLod, "CreatureSimLod", 0},
    // The tick registers its level with the creatures' scheduler, and its creatures live in the spaces.
    {Service::CreatureTick, "CreatureTick", Bit(Service::CreatureSimLod) | Bit(Service::CommonSpace)},
    // A dump demolishes the region's creatures, which live in the spaces. Regions recorded in bigfiles
    // arrive through the stream manager's region loader.
    {Service::Regions, "RegionManager", Bit(Service::CreatureTick) | Bit(Service::CommonSpace) | Bit(Service::Streams)},
    {Service::Input, "InputSystem", 0},
    {Service::StringTables, "StringTableManager", kFiles},
    {Service::VoicePhrases, "VoicePhraseTable", kFiles | Bit(Service::Sounds)},
    {Service::CamViews, "CamViewManager", Bit(Service::CommonSpace) | Bit(Service::CreatureTick)},
    {Service::Movies, "MoviePlayer", 0},
    {Service::TerrainVMOs, "TerrainVMOManager", 0},
    {Service::CreatureVMOs, "CreatureVMOManager", 0},
    {Service::DebugMessages, "DebugMessages", 0},
    {Service::ReactRules, "ReactRuleSet", 0},
    {Service::GameInput, "Input", Bit(Service::Input)},
};

static_assert(std::size(kServices) == size_t(Service::Count), "every service has its entry");

// EntryOf finds a service's entry at its number, and a service's needs stand before it.
constexpr bool EntriesInServiceOrder()
{
    for (size_t i = 0; i < std::size(kServices); ++i) {
        if (size_t(kServices[i].service) != i || kServices[i].needs >> i != 0)
            return false;
    }
    return true;
}
static_assert(EntriesInServiceOrder(), "the entries stand in the order of the services, after their needs");

const ServiceEntry& EntryOf(Service service)
{
    return kServices[size_t(service)];
}

// The lower modules' services, with how each starts and stops.
constexpr std::pair<Service, EngineServiceOps> kLowerOps[] = {
    {Service::Symbols, {[](const EngineSettings&) { vyk::SymbolManager::Create(); }, [] { vyk::SymbolManager::Shutdown(); }}},
    {Service::DeferredDeletion, {[](const EngineSettings&) { DeferredDeleter::Create(); }, [] { DeferredDeleter::Destroy(); }}},
    {Service::Resources,
     {[](const EngineSettings& settings) {
          vyk::CreateResourceManager(settings.dataPath)->SetLoadOverrideFile(settings.loadOverrideFile);
      },
      [] { vyk::DestroyResourceManager(); }}},
    {Service::Scripts,
     {[](const EngineSettings& settings) { vyk::ScriptManager::Create(settings.extraScriptNames); },
      [] { vyk::ScriptManager::Destroy(); }}},
    {Service::Streams, {[](const EngineSettings&) { vyk::StreamManager::Create(); }, [] { vyk::StreamManager::Destroy(); }}},
    {Service::StreamedFiles,
     {[](const EngineSettings&) { vyk::StreamedFileLoader::Create(); }, [] { vyk::StreamedFileLoader::Destroy(); }}},
    {Service::AsyncReader,
     {[](const EngineSettings& settings) { vyk::CreateAsyncReader(settings.workerThreadReader); },
      [] { vyk::DeleteAsyncReader(); }}},
    {Service::SoundBackend,
     {[](const EngineSettings& settings) { SndBackend::Create(settings.audioOutput); }, [] { SndBackend::Destroy(); }}},
    {Service::MusicTables, {[](const EngineSettings&) { MusicTables::Create(); }, [] { MusicTables::Destroy(); }}},
    {Service::Sounds,
     {[](const EngineSettings& settings) { vyk::SoundManager::Create(settings.soundPathFactory); }, [] { vyk::SoundManager::Destroy(); }}},
    {Service::StringTables,
     {[](const EngineSettings&) { vyk::StringTableManager::Create(); }, [] { vyk::StringTableManager::Destroy(); }}},
    {Service::VoicePhrases,
     {[](const EngineSettings&) { vyk::VoicePhraseTable::Create(); }, [] { vyk::VoicePhraseTable::Destroy(); }}},
};

constexpr EngineServiceTable kLowerTable = [] {
    EngineServiceTable table{};
    for (const auto& [service, ops] : kLowerOps)
        table[size_t(service)] = ops;
    return table;
}();

// A lower service needs only lower services, so that the lower table brings each of them up whole.
constexpr bool LowerNeedsAreLower()
{
    for (const auto& [service, ops] : kLowerOps) {
        for (size_t i = 0; i < std::size(kServices); ++i) {
            if ((kServices[size_t(service)].needs & Bit(Service(i))) && !kLowerTable[i].start)
                return false;
        }
    }
    return true;
}
static_assert(LowerNeedsAreLower(), "the lower services need no service above them");

} // namespace

const EngineServiceTable& LowerEngineServices()
{
    return kLowerTable;
}

void EngineServices::Start(std::span<const EngineService> wanted, const EngineSettings& settings)
{
    uint64_t marked = 0;
    for (EngineService service : wanted)
        marked |= Bit(service);
    // A service's needs come before it in the list: one pass from the back marks them all.
    for (size_t i = std::size(kServices); i-- > 0;) {
        if (marked & Bit(kServices[i].service))
            marked |= kServices[i].needs;
    }
    StartMarked(marked, settings);
}

void EngineServices::StartAll(const EngineSettings& settings)
{
    StartMarked(Bit(Service::Count) - 1, settings);
}

void EngineServices::StartMarked(uint64_t marked, const EngineSettings& settings)
{
    for (const ServiceEntry& entry : kServices) {
        if (!(marked & Bit(entry.service)) || IsRunning(entry.service))
            continue;
        const EngineServiceOps& ops = (*m_table)[size_t(entry.service)];
        if (!ops.start)
            FatalError("EngineServices: %s is not in this program's table of services", entry.name);
        ops.start(settings);
        m_started[m_startedCount++] = entry.service;
        if (m_hook)
            m_hook->Started(entry.service);
    }
}

void EngineServices::Stop()
{
    while (m_startedCount > 0) {
        const EngineService service = m_started[m_startedCount - 1];
        if (m_hook)
            m_hook->Stopping(service);
        (*m_table)[size_t(service)].stop();
        --m_startedCount;
    }
}

bool EngineServices::IsRunning(EngineService service) const
{
    for (int32_t i = 0; i < m_startedCount; ++i) {
        if (m_started[i] == service)
            return true;
    }
    return false;
}

const char* EngineServices::Name(EngineService service)
{
    return EntryOf(service).name;
}
