/*
 * Puts creatures back to their starting state while their regions stay loaded. The debug flag only
 * leaves a request with the creature tick; Poll takes it and calls the game hook, while Run
 * gathers the names per region and passes them to ResetAllCreatures. That function works in a
 * fixed order: announce, demolish, compile, recreate, announce again.
 */
#include "vykScene/region/CreatureReset.h"

#include "vykAnim/system/Animation.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionContents.h"
#include "vykScene/region/RegionManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/memory/AllocLog.h"

namespace vyk {

namespace {

// The regions a reset looks at: every registered region of the common space.
Array<RegionDBase*> CommonRegions()
{
    Array<RegionDBase*> regions;
    // Without a manager the array stays empty, so both name maps are empty and Run demolishes and
    // recreates nobody.
    if (RegionManager* manager = RegionManager::Instance())
        manager->LoadedCommonRegions(regions);
    return regions;
}

} // namespace

void ResetAllCreatures(const RegionNameMap& recreateNames, RegionNameMap& demolishNames)
{
    AllocLog::Mark("Starting reset creatures");
    CreatureTick* tick = CreatureTick::Instance();
    if (tick)
        tick->DeleteDemolishedCreatures();
    if (RegionManager* manager = RegionManager::Instance()) {
        for (auto& entry : manager->Registry())
            entry.second->ClearVisitors();
    }

    // Sent before any demolition below, so creatures about to go still hear it.
    PreResetAllCreaturesMsg preReset;
    BroadcastMsgToCreatures(preReset, nullptr);

    // The animations stay loaded through the reset even when every creature playing them goes, so the
    // recreated creatures find them rather than load them again.
    Array<RefCountPtr<Animation>> animations;
    if (tick) {
        tick->LiveCreatures().ForEach([&](Creature* creature) {
            if (AnimationInst* instance = creature->GetAnimationInst()) {
                if (Animation* animation = instance->GetAnimation())
                    animations.Add(RefCountPtr<Animation>(animation));
            }
        });
        // The creatures are copied to an array first, so the loop does not walk the tick's own
        // list while DemolishCreature works on it.
        Array<Creature*> creatures;
        tick->GetAllCreatures(creatures);
        for (Creature* creature : creatures) {
            // The null test comes before the lookup, which would otherwise add an entry under a
            // null region.
            RegionDBase* region = creature->CurrentRegion();
            if (region && demolishNames[region].Contains(creature->Name()))
                tick->DemolishCreature(creature);
        }
    }

    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->ResetCamViews();
    ResetAllCreaturesMsg reset;
    BroadcastMsgToCreatures(reset, nullptr);
    // Scripts are compiled before the loop below preloads script resources and recreates the
    // actors that use them.
    if (ScriptManager::Instance())
        Compiler(Compiler::kGenerateCode).Run();

    for (const auto& entry : recreateNames) {
        RegionContents::PreloadScriptResourcesOf(*entry.first);
        RegionContents::RecreateNamedActorsOf(*entry.first, entry.second);
    }

    // Comes after the recreation loop, so new creatures that are live by now receive it too.
    PostResetAllCreaturesMsg postReset;
    BroadcastMsgToCreatures(postReset, nullptr);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ResetCreatures);
    DebugMessages::ClearObjectTexts();
    AllocLog::Mark("Completed reset creatures");
}

void ResetCreatures::Run()
{
    // Both maps are filled before the reset starts, because it calls ClearVisitors on each
    // registered region and the demolish names include the visitors.
    const RegionNameMap recreateNames = ActorNames();
    RegionNameMap demolishNames = ActorAndCreatureNames();
    ResetAllCreatures(recreateNames, demolishNames);
}

RegionNameMap ResetCreatures::ActorNames()
{
    RegionNameMap names;
    // A region without actors still gets an entry with an empty set, so a reset preloads its
    // script resources as well.
    for (RegionDBase* region : CommonRegions())
        names[region] = RegionContents::ActorNamesOf(*region);
    return names;
}

RegionNameMap ResetCreatures::ActorAndCreatureNames()
{
    RegionNameMap names;
    for (RegionDBase* region : CommonRegions()) {
        Set<String>& set = names[region];
        // The assignment replaces the whole set, so the visitors must be added after it; a name
        // found in both is kept once.
        set = RegionContents::ActorNamesOf(*region);
        for (const String& visitor : region->VisitorNames())
            set.Insert(visitor);
    }
    return names;
}

void ResetCreatures::OnDebugFlag(int32_t value, uint32_t)
{
    CreatureTick* tick = CreatureTick::Instance();
    if (value != 0 && tick)
        tick->RequestReset();
}

void ResetCreatures::Poll()
{
    CreatureTick* tick = CreatureTick::Instance();
    // Taking the request also uses it up, so a later frame does not repeat the reset.
    if (!tick || !tick->TakeResetRequest())
        return;
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->EmptyUIStack();
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->ResetCreatures();
}

} // namespace vyk
