// The start and stop of the services above the engine's lower modules, and the game's table of them all.
#include "game/core/EngineServices.h"

#include "game/camera/view/CamViewManager.h"
#include "game/core/GameAnimationManager.h"
#include "game/core/GameHUD.h"
#include "game/input/Input.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/ui/GameUI.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/resource/StreamManager.h"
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
#include "vykSys/math/Random.h"
#include "vykSys/text/Symbol.h"

#include <utility>

namespace {

using Service = EngineService;

// The animation system's effect events name their effects; they find them through the effect manager.
vyk::RefCountPtr<vyk::RefCount> FindEffect(const vyk::Symbol& name)
{
    // The manager is looked up on each call instead of being kept, so the finder answers with an
    // empty pointer while no effect manager exists.
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    return vyk::RefCountPtr<vyk::RefCount>(effects ? effects->GetEffect(name) : nullptr);
}

// The particle database comes from the game once it has one; until then particle definitions are refused.
void StartEffects()
{
    // Both managers are made before the finder is handed over, so a lookup made through it from
    // then on has an effect manager to ask.
    vyk::CreateEffectManager();
    vyk::CreateParticleManager();
    // The service list names the animation system as a need of the effects, so it is already
    // running when the start goes through EngineServices. Without one the managers are still made
    // and only the finder is left out.
    if (vyk::AnimationSystem* animation = vyk::AnimationSystem::Instance())
        animation->SetEffectFinder(FindEffect);
}

// The animation system stands before the effects in the service list and Stop walks backwards, so
// it outlives them. It must therefore lose its finder here, before the managers go.
void StopEffects()
{
    if (vyk::AnimationSystem* animation = vyk::AnimationSystem::Instance())
        animation->SetEffectFinder(nullptr);
    // The flush comes while both managers still exist. The instance is not tested for null because
    // Stop reaches only services whose start function has already run.
    vyk::EffectManager::Instance()->Flush();
    // The managers go in the reverse of the order in which StartEffects made them.
    vyk::DestroyParticleManager();
    vyk::DestroyEffectManager();
}

// The services above the lower modules, with how each starts and stops.
const std::pair<Service, EngineServiceOps> kUpperOps[] = {
    {Service::Pixmaps, {[](const EngineSettings&) { vyk::CreatePixmapManager(); }, [] { vyk::DestroyPixmapManager(); }}},
    {Service::Fonts,
     {[](const EngineSettings& settings) { vyk::CreatePixmapFontManager(vyk::Symbol::FromText(settings.defaultFont)); },
      [] { vyk::DestroyPixmapFontManager(); }}},
    {Service::ModelCollision,
     {[](const EngineSettings&) { vyk::ModelCollision::Create(); }, [] { vyk::ModelCollision::Destroy(); }}},
    {Service::Models, {[](const EngineSettings&) { vyk::ModelManager::Create(); }, [] { vyk::ModelManager::Destroy(); }}},
    {Service::LightMapGeometry,
     {[](const EngineSettings&) { vyk::LightMapGeomManager::Create(); }, [] { vyk::LightMapGeomManager::Destroy(); }}},
    {Service::StaticLighting,
     {[](const EngineSettings&) { vyk::StaticLightingFiles::Create(); }, [] { vyk::StaticLightingFiles::Destroy(); }}},
    {Service::Movies, {[](const EngineSettings&) {}, [] { vyk::DestroyMoviePlayer(); }}},
    {Service::Input, {[](const EngineSettings&) { vyk::PCInputSystem::Create(); }, [] { vyk::PCInputSystem::Destroy(); }}},
    {Service::Animation,
     {[](const EngineSettings&) { vyk::AnimationSystem::Create(new (vyk::AllocKind::VykAnim) GameAnimationManager); },
      [] { vyk::AnimationSystem::Destroy(); }}},
    {Service::Collision,
     {[](const EngineSettings&) { vyk::CollisionManager::Create(); }, [] { vyk::CollisionManager::Destroy(); }}},
    {Service::Cells, {[](const EngineSettings&) { vyk::CreateCellManager(); }, [] { vyk::DestroyCellManager(); }}},
    {Service::EnvironmentBlend,
     {[](const EngineSettings&) { vyk::EnvironmentBlend::Create(); }, [] { vyk::EnvironmentBlend::Destroy(); }}},
    {Service::Lighting, {[](const EngineSettings&) { vyk::CreateLightingManager(); }, [] { vyk::DestroyLightingManager(); }}},
    {Service::LightingData, {[](const EngineSettings&) { vyk::CreateRMDManager(); }, [] { vyk::DestroyRMDManager(); }}},
    {Service::Effects, {[](const EngineSettings&) { StartEffects(); }, [] { StopEffects(); }}},
    {Service::TerrainVMOs,
     {[](const EngineSettings&) { vyk::TerrainVMOManager::Create(); }, [] { vyk::TerrainVMOManager::Destroy(); }}},
    {Service::CreatureVMOs,
     {[](const EngineSettings&) { vyk::CreatureVMOManager::Create(); }, [] { vyk::CreatureVMOManager::Destroy(); }}},
    // The creatures' scheduler draws on the engine's random generator.
    {Service::CreatureSimLod,
     {[](const EngineSettings&) { vyk::CreatureSimLod::Create(vyk::GlobalRandom); }, [] { vyk::CreatureSimLod::Destroy(); }}},
    {Service::CommonSpace,
     {[](const EngineSettings&) {
          // The spaces start early, in slot 3 of the service list. The creature tick, the regions
          // and the camera views name them as a need, so they start later and are stopped before
          // the spaces go.
          CommonSpaceManager::Create(CommonSpaceManager::kGameFurtherSpaces, CommonSpaceManager::kGameOverlaySpaces);
      },
      [] { CommonSpaceManager::Destroy(); }}},
    {Service::CreatureTick, {[](const EngineSettings&) { vyk::CreatureTick::Create(); }, [] { vyk::CreatureTick::Destroy(); }}},
    {Service::Behaviors, {[](const EngineSettings&) { vyk::BehaviorManager::Create(); }, [] { vyk::BehaviorManager::Destroy(); }}},
    {Service::DebugMessages, {[](const EngineSettings&) { vyk::DebugMessages::Create(); }, [] { vyk::DebugMessages::Destroy(); }}},
    // Regions recorded in bigfiles arrive through the stream manager's region loader.
    {Service::Regions,
     {[](const EngineSettings&) {
          // The manager gets its job maker at once, before the loader is made and before a later
          // service can ask for a region.
          vyk::RegionManager::Create()->SetLoadJobMaker(&vyk::RegionLoadJob::Make);
          RegionDBaseLoader::Create();
      },
      [] {
          // The manager shuts down while the loader still exists, and its own object is destroyed
          // last. The creature tick, the common spaces and the stream manager are needs of this
          // service, so they are still running here; the creatures that a region takes with it
          // live in those spaces.
          vyk::RegionManager::Instance()->Shutdown();
          RegionDBaseLoader::Destroy();
          vyk::RegionManager::Destroy();
      }}},
    {Service::EtemplateHeaders,
     {[](const EngineSettings&) { vyk::EtemplateHeader::Create(); }, [] { vyk::EtemplateHeader::Destroy(); }}},
    {Service::TuneData, {[](const EngineSettings&) { vyk::TuneDataLoader::Create(); }, [] { vyk::TuneDataLoader::Destroy(); }}},
    {Service::ReactRules, {[](const EngineSettings&) { ReactRuleSet::Create(); }, [] { ReactRuleSet::Destroy(); }}},
    {Service::GameInput,
     {[](const EngineSettings&) {},
      [] {
          // The start function makes nothing, so the program can stop without an Input ever having
          // been made; Destroy is called only when the slot holds one. The input system it needs
          // is stopped later.
          if (vyk::InstanceSlot<Input>::Instance())
              Input::Destroy();
      }}},
    {Service::CamViews,
     {[](const EngineSettings&) { CamViewManager::Create(); },
      [] {
          // The start makes only the view manager, but the stop also takes down the HUD and the
          // game's user interface, after the views. The manager's destructor still hands an empty
          // position list to the creature scheduler, which is running at this point because the
          // creature tick, a need of the views, needs it in turn.
          CamViewManager::Destroy();
          DestroyGameHUD();
          DestroyGameUI();
      }}},
};

} // namespace

// Joins the lower modules' table with the services above into one table indexed by service number,
// which EngineServices uses to find how each service starts and stops.
const EngineServiceTable& AllEngineServices()
{
    // Built on the first call and kept, so later calls return the same table.
    static const EngineServiceTable table = [] {
        // This is a copy, so the lower table stays as it is for programs that use it alone.
        EngineServiceTable all = LowerEngineServices();
        // The order of kUpperOps does not matter, since each pair goes to the slot of its service
        // and the start order comes from the service list. CommonSpace stands well down the array,
        // yet lands in slot 3 and starts before Pixmaps in slot 7. A wanted service whose slot has
        // no start function ends in a fatal error, which is why Movies and GameInput carry empty
        // ones.
        for (const auto& [service, ops] : kUpperOps)
            all[size_t(service)] = ops;
        return all;
    }();
    // The reference stays valid after the call because the table is static.
    return table;
}
