#include "game/core/EngineServices.h"

#include "game/camera/view/CamViewManager.h"
#include "game/core/GameAnimationManager.h"
#include "game/input/Input.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/async/AsyncRead.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/movie/MoviePlayer.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykRender/vmo/TerrainVMOManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/TuneData.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/lighting/RMDManager.h"
#include "vykScene/region/RegionFile.h"
#include "vykScene/region/RegionLoadJob.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/DeferredDeleter.h"

#include <iterator>

namespace {

using Service = EngineService;

// The bit masks below hold a bit for every service, and Bit(Count) - 1 is the mask of them all.
static_assert(size_t(Service::Count) < 64, "a service's bit fits the masks");

constexpr uint64_t Bit(Service service)
{
    return uint64_t(1) << uint32_t(service);
}

// One service of the list: its class's name, the services it needs (all earlier in the list), and how
// it starts and stops.
struct ServiceEntry {
    Service service;
    const char* name;
    uint64_t needs;
    void (*start)(const EngineSettings& settings);
    void (*stop)();
};

// The animation system's effect events name their effects; they find them through the effect manager.
vyk::RefCountPtr<vyk::RefCount> FindEffect(const vyk::Symbol& name)
{
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    return vyk::RefCountPtr<vyk::RefCount>(effects ? effects->GetEffect(name) : nullptr);
}

// The particle database comes from the game once it has one; until then particle definitions are refused.
void StartEffects()
{
    vyk::CreateEffectManager();
    vyk::CreateParticleManager();
    if (vyk::AnimationSystem* animation = vyk::AnimationSystem::Instance())
        animation->SetEffectFinder(FindEffect);
}

void StopEffects()
{
    if (vyk::AnimationSystem* animation = vyk::AnimationSystem::Instance())
        animation->SetEffectFinder(nullptr);
    vyk::EffectManager::Instance()->Flush();
    vyk::DestroyParticleManager();
    vyk::DestroyEffectManager();
}

constexpr uint64_t kFiles = Bit(Service::Symbols) | Bit(Service::Resources) | Bit(Service::Streams);

// The list, in start order.
constexpr ServiceEntry kServices[] = {
    {Service::Symbols, "SymbolManager", 0, [](const EngineSettings&) { vyk::SymbolManager::Create(); },
     [] { vyk::SymbolManager::Shutdown(); }},
    {Service::DeferredDeletion, "DeferredDeleter", 0, [](const EngineSettings&) { DeferredDeleter::Create(); },
     [] { DeferredDeleter::Destroy(); }},
    {Service::Resources, "ResourceManager", Bit(Service::Symbols),
     [](const EngineSettings& settings) {
         vyk::CreateResourceManager(settings.dataPath)->SetLoadOverrideFile(settings.loadOverrideFile);
     },
     [] { vyk::DestroyResourceManager(); }},
    {Service::Scripts, "ScriptManager", Bit(Service::Symbols),
     [](const EngineSettings& settings) { vyk::ScriptManager::Create(settings.extraScriptNames); },
     [] { vyk::ScriptManager::Destroy(); }},
    {Service::Streams, "StreamManager", Bit(Service::Symbols),
     [](const EngineSettings&) { vyk::StreamManager::Create(); }, [] { vyk::StreamManager::Destroy(); }},
    {Service::StreamedFiles, "StreamedFileLoader", Bit(Service::Symbols) | Bit(Service::Streams),
     [](const EngineSettings&) { vyk::StreamedFileLoader::Create(); }, [] { vyk::StreamedFileLoader::Destroy(); }},
    {Service::AsyncReader, "AsyncRead", 0,
     [](const EngineSettings& settings) { vyk::CreateAsyncReader(settings.workerThreadReader); },
     [] { vyk::DeleteAsyncReader(); }},
    {Service::Pixmaps, "PixmapManager", kFiles, [](const EngineSettings&) { vyk::CreatePixmapManager(); },
     [] { vyk::DestroyPixmapManager(); }},
    {Service::Fonts, "PixmapFontManager", kFiles | Bit(Service::Pixmaps),
     [](const EngineSettings& settings) {
         vyk::CreatePixmapFontManager(vyk::Symbol::FromText(settings.defaultFont));
     },
     [] { vyk::DestroyPixmapFontManager(); }},
    {Service::ModelCollision, "ModelCollision", 0, [](const EngineSettings&) { vyk::ModelCollision::Create(); },
     [] { vyk::ModelCollision::Destroy(); }},
    {Service::Models, "ModelManager", kFiles | Bit(Service::Pixmaps),
     [](const EngineSettings&) { vyk::ModelManager::Create(); }, [] { vyk::ModelManager::Destroy(); }},
    {Service::LightMapGeometry, "LightMapGeomManager", Bit(Service::Symbols),
     [](const EngineSettings&) { vyk::LightMapGeomManager::Create(); }, [] { vyk::LightMapGeomManager::Destroy(); }},
    {Service::StaticLighting, "StaticLightingFiles", 0,
     [](const EngineSettings&) { vyk::StaticLightingFiles::Create(); }, [] { vyk::StaticLightingFiles::Destroy(); }},
    {Service::SoundBackend, "SndBackend", 0, [](const EngineSettings& settings) { SndBackend::Create(settings.audioOutput); },
     [] { SndBackend::Destroy(); }},
    {Service::MusicTables, "MusicTables", 0, [](const EngineSettings&) { MusicTables::Create(); },
     [] { MusicTables::Destroy(); }},
    {Service::Sounds, "SoundManager", kFiles | Bit(Service::SoundBackend) | Bit(Service::MusicTables),
     [](const EngineSettings&) { vyk::SoundManager::Create(nullptr); },
     [] { vyk::SoundManager::Destroy(); }},
    {Service::VoicePhrases, "VoicePhraseTable", kFiles | Bit(Service::Sounds),
     [](const EngineSettings&) { vyk::VoicePhraseTable::Create(); }, [] { vyk::VoicePhraseTable::Destroy(); }},
    {Service::Movies, "MoviePlayer", 0, [](const EngineSettings&) {}, [] { vyk::DestroyMoviePlayer(); }},
    {Service::Input, "InputSystem", 0, [](const EngineSettings&) { vyk::PCInputSystem::Create(); },
     [] { vyk::PCInputSystem::Destroy(); }},
    {Service::Animation, "AnimationSystem", Bit(Service::Symbols) | Bit(Service::Streams),
     [](const EngineSettings&) { vyk::AnimationSystem::Create(new (vyk::AllocKind::VykAnim) GameAnimationManager); },
     [] { vyk::AnimationSystem::Destroy(); }},
    {Service::Collision, "CollisionManager", Bit(Service::Symbols),
     [](const EngineSettings&) { vyk::CollisionManager::Create(); }, [] { vyk::CollisionManager::Destroy(); }},
    // The cell manager streams the groups' source files in and imports their models.
    {Service::Cells, "CellManager",
     kFiles | Bit(Service::AsyncReader) | Bit(Service::ModelCollision) | Bit(Service::Models),
     [](const EngineSettings&) { vyk::CreateCellManager(); }, [] { vyk::DestroyCellManager(); }},
    {Service::EnvironmentBlend, "EnvironmentBlend", 0, [](const EngineSettings&) { vyk::EnvironmentBlend::Create(); },
     [] { vyk::EnvironmentBlend::Destroy(); }},
    {Service::Lighting, "LightingManager", kFiles, [](const EngineSettings&) { vyk::CreateLightingManager(); },
     [] { vyk::DestroyLightingManager(); }},
    {Service::LightingData, "RMDManager", kFiles | Bit(Service::Lighting),
     [](const EngineSettings&) { vyk::CreateRMDManager(); }, [] { vyk::DestroyRMDManager(); }},
    {Service::Effects, "EffectManager", kFiles | Bit(Service::Animation),
     [](const EngineSettings&) { StartEffects(); }, [] { StopEffects(); }},
    {Service::TerrainVMOs, "TerrainVMOManager", 0, [](const EngineSettings&) { vyk::TerrainVMOManager::Create(); },
     [] { vyk::TerrainVMOManager::Destroy(); }},
    {Service::CreatureVMOs, "CreatureVMOManager", 0, [](const EngineSettings&) { vyk::CreatureVMOManager::Create(); },
     [] { vyk::CreatureVMOManager::Destroy(); }},
    // The creatures' scheduler draws on the engine's random generator.
    {Service::CreatureSimLod, "CreatureSimLod", 0,
     [](const EngineSettings&) { vyk::CreatureSimLod::Create(vyk::GlobalRandom); },
     [] { vyk::CreatureSimLod::Destroy(); }},
    {Service::CommonSpace, "CommonSpaceManager", 0, [](const EngineSettings&) { CommonSpaceManager::Create(); },
     [] { CommonSpaceManager::Destroy(); }},
    // The tick registers its level with the creatures' scheduler, and its creatures live in the spaces.
    {Service::CreatureTick, "CreatureTick", Bit(Service::CreatureSimLod) | Bit(Service::CommonSpace), [](const EngineSettings&) { vyk::CreatureTick::Create(); },
     [] { vyk::CreatureTick::Destroy(); }},
    {Service::Behaviors, "BehaviorManager", 0, [](const EngineSettings&) { vyk::BehaviorManager::Create(); },
     [] { vyk::BehaviorManager::Destroy(); }},
    {Service::DebugMessages, "DebugMessages", 0, [](const EngineSettings&) { vyk::DebugMessages::Create(); },
     [] { vyk::DebugMessages::Destroy(); }},
    // A dump demolishes the region's creatures, which live in the spaces. Regions recorded in bigfiles
    // arrive through the stream manager's region loader.
    {Service::Regions, "RegionManager", Bit(Service::CreatureTick) | Bit(Service::CommonSpace) | Bit(Service::Streams),
     [](const EngineSettings&) {
         vyk::RegionManager::Create()->SetLoadJobMaker(&vyk::RegionLoadJob::Make);
         RegionDBaseLoader::Create();
     },
     [] {
         vyk::RegionManager::Instance()->Shutdown();
         RegionDBaseLoader::Destroy();
         vyk::RegionManager::Destroy();
     }},
    {Service::EtemplateHeaders, "EtemplateHeader", Bit(Service::StreamedFiles) | Bit(Service::Behaviors),
     [](const EngineSettings&) { vyk::EtemplateHeader::Create(); }, [] { vyk::EtemplateHeader::Destroy(); }},
    {Service::TuneData, "TuneDataLoader", Bit(Service::Streams) | Bit(Service::EtemplateHeaders),
     [](const EngineSettings&) { vyk::TuneDataLoader::Create(); }, [] { vyk::TuneDataLoader::Destroy(); }},
    {Service::ReactRules, "ReactRuleSet", 0, [](const EngineSettings&) { ReactRuleSet::Create(); },
     [] { ReactRuleSet::Destroy(); }},
    {Service::SavedGames, "SavedGameManager", 0, [](const EngineSettings&) { SavedGameManager::Create(); },
     [] { SavedGameManager::Destroy(); }},
    {Service::GameInput, "Input", Bit(Service::Input), [](const EngineSettings&) {},
     [] {
         if (vyk::InstanceSlot<Input>::Instance())
             Input::Destroy();
     }},
    {Service::CamViews, "CamViewManager", Bit(Service::CommonSpace) | Bit(Service::CreatureTick),
     [](const EngineSettings&) { CamViewManager::Create(); },
     [] {
         CamViewManager::Destroy();
         DestroyGameUI();
     }},
};

static_assert(std::size(kServices) == size_t(Service::Count), "every service has its entry");

// EntryOf finds a service's entry at its number.
constexpr bool EntriesInServiceOrder()
{
    for (size_t i = 0; i < std::size(kServices); ++i) {
        if (size_t(kServices[i].service) != i)
            return false;
    }
    return true;
}
static_assert(EntriesInServiceOrder(), "the entries stand in the order of the services");

const ServiceEntry& EntryOf(Service service)
{
    return kServices[size_t(service)];
}

} // namespace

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
        entry.start(settings);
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
        EntryOf(service).stop();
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
