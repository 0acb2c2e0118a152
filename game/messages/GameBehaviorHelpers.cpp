/*
 * Gives the game's creatures their attack numbers, state tests and shadows, resets them after a
 * restore, and carries debug-menu switches onto the flags they stand for. A restore request only
 * hands ResetCreaturesExceptMalrek to the scene hook, which runs it at a later step. The menu
 * tables pair a number with a callback: when a flag changes, GameDebugFlags.cpp looks the number
 * up and calls the callback, which stores UseOldMalrek, changes another flag or does nothing.
 */
#include "game/messages/GameBehaviorHelpers.h"

#include "game/messages/GameDebugFlags.h"

#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/region/CreatureReset.h"
#include "vykScene/region/RegionManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <iterator>
#include <new>

bool UseOldMalrek = false;

namespace {

int32_t attackSerial = 0;

// The flag each "ZR2 Most Used Flags" entry mirrors, by entry.
struct MirroredFlag {
    uint32_t group;
    uint32_t flag;
};
// Indexed by entry number, so the order must follow kMostUsedFlags: entry 1, "disable enemies", is
// row 1 and leads to flag 15 of group 9.
constexpr MirroredFlag kMostUsedMirrors[] = {
    {kDebugCommon, CommonDebugFlag::ResetCreatures},
    {kDebugEnemy, EnemyDebugFlag::DisableEnemies},
    {kDebugCommon, CommonDebugFlag::ShowMemTotals},
    {kDebugEngine, DebugEngineFlag::ShowFps},
    {kDebugPlayer, PlayerDebugFlag::ShowMalreksPosition},
    {kDebugCommon, CommonDebugFlag::DisplayCurrentRegions},
    {kDebugCommon, CommonDebugFlag::DrawHelperCreatures},
    {kDebugGame, GameDebugFlag::AllowAbortFromCinematics},
    {kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable},
    {kDebugCommon, CommonDebugFlag::SlowMotion},
};
constexpr int32_t kShowMemoryStatsEntry = 2;

} // namespace

int32_t NextAttackId()
{
    // Post-increment returns the old value: 0, 1, 2 and so on, one sequence shared by all callers.
    return attackSerial++;
}

bool IsCreatureState14Or15(int32_t state)
{
    return state == 14 || state == 15;
}

bool IsCreatureStateIn16To19(int32_t state)
{
    return state >= 16 && state <= 19;
}

void* CreateCreatureGameData()
{
    return nullptr;
}

void DeleteCreatureGameData(void* data)
{
    ::operator delete(data);
}

void CreateCreatureShadow(Creature* creature, vyk::CreatureShadowDesc& desc)
{
    // The shadow is left in the render state; release below gives up that ownership, so the
    // creature alone holds it.
    vyk::CreateCreatureShadow(desc, creature->RenderState());
    // The creature owns its shadow through SetShadow, which also has it updated at the end of each tick.
    creature->SetShadow(creature->RenderState().shadow.release());
}

void RequestRestoreGame(const vyk::Array<vyk::String>& regions, bool all, bool keepHud)
{
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->StartRestore(regions, ResetCreaturesExceptMalrek, all, keepHud);
}

void ResetCreaturesExceptMalrek(GameSpecificSceneBase*, int32_t)
{
    vyk::RegionNameMap recreateNames = vyk::ResetCreatures::ActorNames();
    vyk::RegionNameMap demolishNames = vyk::ResetCreatures::ActorAndCreatureNames();
    const vyk::String player = vyk::String::FromText(kPlayerCreatureName);
    // The player has to leave both maps: the first names what is created again, the second what is
    // demolished.
    for (auto& [region, names] : recreateNames)
        names.Erase(player);
    for (auto& [region, names] : demolishNames)
        names.Erase(player);
    vyk::ResetAllCreatures(recreateNames, demolishNames);
}

void DebugFlagNoAction(bool, int32_t) {}

void SetUseOldMalrek(bool on, int32_t)
{
    UseOldMalrek = on;
}

void MostUsedDebugFlag(bool on, int32_t entry)
{
    if (entry < 0 || entry >= int32_t(std::size(kMostUsedMirrors)))
        return;
    // Traced before on is looked at, so switching the entry off prints the figure too; without a
    // heap it is 0.
    if (entry == kShowMemoryStatsEntry)
    {
        vyk::Allocator* heap = vyk::Allocator::Heap();
        DebugTrace("Max Heap Size is %d\n", heap ? int32_t(heap->GetMaxAlloc()) : 0);
    }
    const MirroredFlag& mirror = kMostUsedMirrors[entry];
    if (on)
        DebugFlags::Set(mirror.group, mirror.flag);
    else
        DebugFlags::Clear(mirror.group, mirror.flag);
}

// The numbers are flag positions in the feature group (ShowDarkGiftNameInMenu is 7,
// UseOriginalMalrek 8), not positions in this table.
const DebugMenuEntry kNewFeatureEnableFlags[2] = {
    {7, "show dark gift name in menu", DebugFlagNoAction},
    {8, "use original malrek (requires level reload)", SetUseOldMalrek},
};

// Each number must equal the entry's position: labels are taken by position, callbacks are found
// by number.
const DebugMenuEntry kMostUsedFlags[10] = {
    {0, "reset creatures", MostUsedDebugFlag},
    {1, "disable enemies", MostUsedDebugFlag},
    {2, "show memory stats", MostUsedDebugFlag},
    {3, "show fps", MostUsedDebugFlag},
    {4, "show malreks position", MostUsedDebugFlag},
    {5, "show current region", MostUsedDebugFlag},
    {6, "show helpers", MostUsedDebugFlag},
    {7, "always allow abort from cinematics", MostUsedDebugFlag},
    {8, "malreks invulnerable", MostUsedDebugFlag},
    {9, "slow motion", MostUsedDebugFlag},
};
