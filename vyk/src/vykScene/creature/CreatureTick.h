#pragma once

#include "vykRender/fx/CreatureLevel.h"
#include "vykScene/creature/CreatureList.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

class Creature;
class RegionDBase;

namespace vyk {

class FixedAllocator;
class PhysAnimEntity;
class String;
struct Vec4;

// The creature tick: the global creature lists, the per-message subscriber lists, the ten creature time
// scales and the creature steps of each simulation frame. Lists are never changed by the frame's own walks:
// deletion, demolition, hibernation and unhibernation asked for during a frame are queued and worked off at
// fixed points of ProcessCreatures. The tick keeps the running level's record of live creatures that the
// update-rate scheduler works on, and registers it with the scheduler while both exist.
class CreatureTick : public Service<CreatureTick, AllocKind::VykScene, "CreatureTick"> {
public:
    static constexpr int32_t kTimeScaleCount = 10;
    // A creature moved further than this (squared) from where it was last placed is placed again.
    static constexpr float kMovedDistanceSq = 1296.0f;
    // The end of tick lists at most this many of its slowest creatures.
    static constexpr int32_t kSlowestLines = 21;
    // The per-frame check for creatures whose script has ended runs on frames that are multiples of it.
    static constexpr uint32_t kScriptEndCheckPeriod = 60;

    ~CreatureTick();

    // The lists. Live: every creature that is not hibernating, appended at construction.
    CreatureList& LiveCreatures() { return m_live; }
    CreatureList& PlayerCache() { return m_playerCache; }
    CreatureList& DeletionQueue() { return m_deletionQueue; }
    CreatureList& DemolishedCreatures() { return m_demolished; }
    CreatureList& DemolitionQueue() { return m_demolitionQueue; }
    CreatureList& HibernatingCreatures() { return m_hibernating; }
    CreatureList& HibernatingPlayerCache() { return m_hibernatingPlayerCache; }
    CreatureList& HibernateQueue() { return m_hibernateQueue; }
    CreatureList& UnhibernateQueue() { return m_unhibernateQueue; }
    // Called by the creature's construction only.
    void AddLiveCreature(Creature* creature);

    // Subscribers by message name. Subscribing to "process_msg" or "end_of_tick_process_msg" sets the
    // creature's flag of that list; a creature is on a list once.
    void SubscribeCreatureToMsg(const Symbol& name, Creature* creature);
    void UnsubscribeCreatureFromMsg(const Symbol& name, Creature* creature);
    void UnsubscribeCreatureFromAll(Creature* creature);
    // The list of the name, made empty when there is none.
    CreatureList& GetSubscribers(const Symbol& name);
    // Frees every subscriber list, clearing the subscribers' flags.
    void ClearAllSubscriptions();
    static const Symbol& ProcessMsgName();
    static const Symbol& EndOfTickProcessMsgName();

    // The queues. Null creatures are ignored. A creature is on the deletion queue once; the others take
    // whatever they are given and their work ignores creatures already in the wanted state.
    void ScheduleCreatureForDeletion(Creature* creature);
    // Sends the ScheduleForDemolitionMsg at once; the demolition waits for the next tick.
    void ScheduleCreatureForDemolition(Creature* creature);
    void ScheduleCreatureHibernation(Creature* creature);
    void ScheduleCreatureUnhibernation(Creature* creature);
    // Demolishes the creature now, and lists it among the demolished when this call demolished it.
    void DemolishCreature(Creature* creature);
    void DemolishCreatureList(CreatureList& creatures);
    // Works off the deletion queue, front first.
    void DeleteScheduledCreatures();
    // Destroys every demolished creature, then empties the demolished list and the demolition queue.
    void DeleteDemolishedCreatures();
    void HibernateCreature(Creature* creature);
    void UnhibernateCreature(Creature* creature);
    void RemoveCreatureFromAllLists(Creature* creature);
    // Empties the queues, the demolished list and the hibernation lists, touching no creature.
    void ClearCreatureQueues();
    // Teardown: every live and hibernating creature is told to delete its behaviours, then every creature
    // is destroyed, the lists emptied and the demolished creatures destroyed.
    void ClearAllCreatures();

    // Live creatures, then hibernating ones.
    void GetAllCreatures(Array<Creature*>& out);
    void ActivateAllCreatures();
    void RefreshAllCreaturePlacement();
    // Places again every live creature that moved far enough, unless it is static or the update-rate
    // scheduler skips its drawable.
    void RefreshMovedCreatures();
    // The first live, then hibernating, creature of exactly that name; with a region, only creatures of
    // that home region or of none. Null for an empty name.
    Creature* FindCreatureByName(const String& name, const RegionDBase* region = nullptr) const;

    // The time scales, all 1 at start: entry i scales the step of the creatures whose timeScaleIndex is i.
    // Indices outside 0 to 9 are refused with a message, and read as 1.
    const float (&CreatureTimeScales() const)[kTimeScaleCount] { return m_timeScales; }
    float TimeScale(int32_t index) const;
    void SetTimeScale(int32_t index, float scale);
    void SetAllTimeScales(float scale);
    void ResetTimeScales() { SetAllTimeScales(1.0f); }

    // The frame's creature step; answers how many creatures took a ProcessMsg.
    int32_t ProcessCreatures();
    // The end of the frame's tick: the end-of-tick message and the shadows of its subscribers.
    void EndOfTickProcessCreatures();
    // Advanced at the end of each ProcessCreatures.
    int32_t TickCounter() const { return m_tickCounter; }

    // The running level as the update-rate scheduler reads it; the tick keeps its live creatures.
    CreatureLevel& Level() { return m_level; }

    // A reset of every creature asked for during a frame, carried out at the start of the next one:
    // TakeResetRequest answers whether one was asked for since it last answered.
    void RequestReset() { m_resetRequested = true; }
    bool TakeResetRequest()
    {
        const bool requested = m_resetRequested;
        m_resetRequested = false;
        return requested;
    }

    // The creature code's two debug-table routines: the columns ("name", "class", "pos.x", "pos.y",
    // "pos.z", "dyn non-hud", "coll non-hud" and the further creature columns) and one creature's row.
    // While none are set the table has no columns and its rows no cells.
    using TableColumns = void (*)(Array<Debug::TableColumn>& columns);
    using TableRow = void (*)(Creature* creature, Array<Debug::TableCell>& cells);
    void SetTableRoutines(TableColumns columns, TableRow row);
    void AddTableColumns(Array<Debug::TableColumn>& columns) const;
    void AddTableRow(Creature* creature, Array<Debug::TableCell>& cells) const;

private:
    friend Service;
    CreatureTick();

    // Destroys the creature, unless a holder still counts it: then it is demolished and dropped from the
    // lists, and its last release frees it.
    void DestroyCreature(Creature* creature);
    void RemoveLiveCreature(Creature* creature);
    // The flag a list's name sets on its subscribers; 0 for other names.
    static uint32_t SubscriberFlag(const Symbol& name);
    void UnsubscribeFinishedScripts();
    // The shadow's update at the end of the tick, with the ground probe it wants answered.
    static void UpdateShadow(Creature* creature);

    // Before the live list, whose nodes it holds.
    std::unique_ptr<FixedAllocator> m_liveNodes;
    CreatureList m_live;
    CreatureList m_playerCache;
    CreatureList m_deletionQueue;
    CreatureList m_demolished;
    CreatureList m_demolitionQueue;
    CreatureList m_hibernating;
    CreatureList m_hibernatingPlayerCache;
    CreatureList m_hibernateQueue;
    CreatureList m_unhibernateQueue;
    // Owned lists, made on first use.
    Map<Symbol, CreatureList*> m_subscribers;
    CreatureLevel m_level;
    float m_timeScales[kTimeScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_tickCounter = 0;
    TableColumns m_columns = nullptr;
    TableRow m_row = nullptr;
    bool m_resetRequested = false;
};

} // namespace vyk

// The creature's text, formatted (cut to 255 characters), drawn in the colour at one of its bones in every
// camera view that sees the bone, through the game's camera views.
void DrawCreatureDebugTextAtBone(vyk::PhysAnimEntity* creature, const vyk::Vec4& colour, int32_t bone,
                                 const char* format, ...) __attribute__((format(printf, 4, 5)));
