// The engine's bodies of the hook's level operations, which work on the regions, beside them.
#include "vykScene/hook/GameSpecificSceneBase.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/CreatureReset.h"
#include "vykScene/region/RegionManager.h"
#include "vykSys/debug/Options.h"

// The open bigfile is closed before the region named by the "Level" argument is loaded.
void GameSpecificSceneBase::StartLevel()
{
    vyk::BigFile::Close();
    LoadRegion(Args::GetString("Level", Args::EmptyString));
}

// The player's actor is set up before the region loads, since loading goes straight on to placing
// creatures.
void GameSpecificSceneBase::LoadRegion(const vyk::String& name)
{
    SetupPlayerActor(name);
    LoadRegionNow(name);
}

// The order matters to the game's hooks: the current region is set before AfterRegionLoad runs,
// and the live creatures are refreshed between BeforeCreaturePlacement and AfterCreaturePlacement.
void GameSpecificSceneBase::LoadRegionNow(const vyk::String& name)
{
    if (vyk::PixmapManager* pixmaps = vyk::PixmapManager::Instance())
        pixmaps->SetLastMissingResource(vyk::Symbol());
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    // Without a region manager the current region becomes null, and the hooks below still run.
    SetCurrentRegion(regions ? regions->LoadRegion(name, nullptr, false) : nullptr);
    AfterRegionLoad();
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->RequestTextureResizeReport();
    RegionLoaded(name);
    BeforeCreaturePlacement();
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->LiveCreatures().ForEach([](Creature* creature) { creature->RefreshPlacement(); });
    AfterCreaturePlacement();
}

void GameSpecificSceneBase::LeaveLevel()
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions)
        return;
    vyk::Array<RegionDBase*> loaded(vyk::AllocKind::Game);
    // The regions are gathered into a list first, so the dump requests do not run while the
    // manager's own collection is being walked.
    regions->LoadedCommonRegions(loaded);
    for (const RegionDBase* region : loaded)
        regions->RequestDump(region->Name());
}

void GameSpecificSceneBase::ResetCreatures()
{
    vyk::ResetCreatures::Run();
}
