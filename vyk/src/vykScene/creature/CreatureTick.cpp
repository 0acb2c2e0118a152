/*
 * Runs the creatures' share of a simulation frame. ProcessCreatures sends a timed step to the
 * "process_msg" subscribers, rebuilds their transforms in a second walk and only then works off
 * the queues, so creatures marked during the walks stay valid until these end.
 * EndOfTickProcessCreatures later sends the closing message and updates the separately drawn
 * shadows. A subscription to either message lives both in a list and in a creature flag, and the
 * live list is doubled by the level record the update-rate scheduler reads; each pair must change
 * together.
 */
#include "vykScene/creature/CreatureTick.h"

#include "vykApp/frame/GameBase.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/FixedAllocator.h"
#include "vykSys/time/Timer.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace vyk {

namespace {

constexpr int32_t kDebugTextSize = 256;
// The live list's nodes come from a pool of their own: creatures come and go often.
constexpr size_t kLiveNodeSize = sizeof(ListLink) + sizeof(Creature*);
constexpr size_t kLiveNodesFirst = 700;
constexpr size_t kLiveNodesGrowth = 100;
// Creatures taking longer than this are the slow ones the second timing flag lists alone.
constexpr uint32_t kSlowCreatureMicroseconds = 10;
// The shadow line fits the name to exactly this many characters.
constexpr int32_t kShadowNameWidth = 15;

const StaticSymbol kProcessMsgName("process_msg");
const StaticSymbol kEndOfTickProcessMsgName("end_of_tick_process_msg");

bool TimingFlag(uint32_t flag)
{
    return DebugFlags::IsTimingSet(flag);
}

} // namespace

CreatureTick::CreatureTick()
    : m_liveNodes(new (AllocKind::Creature) FixedAllocator(kLiveNodeSize, kLiveNodesFirst, kLiveNodesGrowth, 0)),
      m_live(m_liveNodes.get())
{
    if (CreatureSimLod* simLod = CreatureSimLod::Instance())
        simLod->SetLevel(&m_level);
}

CreatureTick::~CreatureTick()
{
    CreatureSimLod* simLod = CreatureSimLod::Instance();
    // Withdraws the level only if it is still this tick's own, so a level registered since by
    // someone else stays in place.
    if (simLod && simLod->Level() == &m_level)
        simLod->SetLevel(nullptr);
    // Clears flags on the subscribed creatures, so those creatures must still exist when the tick
    // goes.
    ClearAllSubscriptions();
    ClearCreatureQueues();
    m_playerCache.Clear();
    m_live.Clear();
}

const Symbol& CreatureTick::ProcessMsgName()
{
    return kProcessMsgName;
}

const Symbol& CreatureTick::EndOfTickProcessMsgName()
{
    return kEndOfTickProcessMsgName;
}

// Creature and render state are entered together and taken out together by RemoveLiveCreature.
// There is no check here for a creature already listed.
void CreatureTick::AddLiveCreature(Creature* creature)
{
    m_live.Append(creature);
    m_level.liveCreatures.Add(&creature->RenderState());
}

void CreatureTick::RemoveLiveCreature(Creature* creature)
{
    m_live.Remove(creature);
    m_level.liveCreatures.RemoveFirst(&creature->RenderState());
}

// The 0 for other names tells SubscribeCreatureToMsg to search the list, since no flag records
// membership there.
uint32_t CreatureTick::SubscriberFlag(const Symbol& name)
{
    if (name == kProcessMsgName.Get())
        return Creature::kProcessMsgSubscriber;
    if (name == kEndOfTickProcessMsgName.Get())
        return Creature::kEndOfTickSubscriber;
    return 0;
}

CreatureList& CreatureTick::GetSubscribers(const Symbol& name)
{
    // A reference to the map's own slot, so the list stored through it below is found again by
    // later calls.
    CreatureList*& list = m_subscribers[name];
    if (!list)
        list = new (AllocKind::Creature) CreatureList;
    return *list;
}

void CreatureTick::SubscribeCreatureToMsg(const Symbol& name, Creature* creature)
{
    if (!creature)
        return;
    CreatureList& list = GetSubscribers(name);
    // The two flagged lists know their members by the flag: no search through thousands of creatures.
    const uint32_t flag = SubscriberFlag(name);
    // Read before SetFlags: afterwards the flag would be set for every creature and a new
    // subscriber would never be appended.
    const bool listed = flag ? creature->HasFlags(flag) : list.Contains(creature);
    creature->SetFlags(flag);
    if (!listed)
        list.Append(creature);
}

void CreatureTick::UnsubscribeCreatureFromMsg(const Symbol& name, Creature* creature)
{
    if (!creature)
        return;
    // Flag and list entry go together. A flag left behind would make a later subscription believe
    // the creature is still listed and skip the append.
    creature->ClearFlags(SubscriberFlag(name));
    GetSubscribers(name).Remove(creature);
}

void CreatureTick::UnsubscribeCreatureFromAll(Creature* creature)
{
    creature->ClearFlags(Creature::kProcessMsgSubscriber | Creature::kEndOfTickSubscriber);
    for (auto& entry : m_subscribers)
        entry.second->Remove(creature);
}

// Walks the creatures before freeing each list, so they must be alive. Subscribing again
// afterwards is possible, as GetSubscribers then makes a new list.
void CreatureTick::ClearAllSubscriptions()
{
    for (auto& entry : m_subscribers) {
        const uint32_t flag = SubscriberFlag(entry.first);
        for (Creature* creature : entry.second->Entries())
            creature->ClearFlags(flag);
        delete entry.second;
    }
    m_subscribers.Clear();
}

void CreatureTick::ScheduleCreatureForDeletion(Creature* creature)
{
    if (!creature)
        return;
    creature->SetFlags(Creature::kScheduledForDeletion);
    if (!m_deletionQueue.Contains(creature))
        m_deletionQueue.Append(creature);
}

void CreatureTick::ScheduleCreatureForDemolition(Creature* creature)
{
    if (!creature)
        return;
    // Sent before queueing, so the creature hears of its demolition while it is still whole;
    // DemolishCreature follows when ProcessCreatures works off the queue.
    ScheduleForDemolitionMsg msg;
    creature->HandleMsg(msg);
    m_demolitionQueue.Append(creature);
}

void CreatureTick::ScheduleCreatureHibernation(Creature* creature)
{
    if (creature)
        m_hibernateQueue.Append(creature);
}

void CreatureTick::ScheduleCreatureUnhibernation(Creature* creature)
{
    if (creature)
        m_unhibernateQueue.Append(creature);
}

void CreatureTick::DemolishCreature(Creature* creature)
{
    if (!creature)
        return;
    // Listed only by the call that demolished it: a creature demolished twice would otherwise be listed,
    // and destroyed, twice.
    const bool demolishedBefore = creature->HasFlags(Creature::kDemolished);
    creature->Demolish();
    if (!demolishedBefore)
        m_demolished.Append(creature);
}

void CreatureTick::DemolishCreatureList(CreatureList& creatures)
{
    creatures.ForEach([this](Creature* creature) { DemolishCreature(creature); });
}

void CreatureTick::DestroyCreature(Creature* creature)
{
    // A creature still counted by a holder cannot be freed here. Its lists are cleaned after
    // Demolish, so an entry made during the demolition goes too and no later step of the tick
    // meets the creature.
    if (creature->GetRefCount() > 0) {
        creature->Demolish();
        RemoveCreatureFromAllLists(creature);
        return;
    }
    delete creature;
}

void CreatureTick::DeleteScheduledCreatures()
{
    // Each creature is taken off the queue before it is destroyed, and the queue is asked again
    // every round, so one scheduled by another's destruction is handled in the same call.
    while (!m_deletionQueue.IsEmpty())
        DestroyCreature(m_deletionQueue.PopFront());
}

void CreatureTick::DeleteDemolishedCreatures()
{
    // The walk needs a copy, because DestroyCreature takes entries off m_demolished. If destroying
    // A also removes B, the Contains test below skips B's stale pointer.
    Array<Creature*> demolished(AllocKind::Creature);
    for (Creature* creature : m_demolished.Entries())
        demolished.Add(creature);
    // A creature's destruction takes it off every list, so each is destroyed once whatever the list held.
    for (Creature* creature : demolished) {
        if (m_demolished.Contains(creature))
            DestroyCreature(creature);
    }
    m_demolished.Clear();
    m_demolitionQueue.Clear();
}

// Moves the creature from the live to the hibernating list. Its subscriptions stay as they are;
// the two message walks pass over it by asking IsHibernating, so nothing has to be subscribed
// again on waking.
void CreatureTick::HibernateCreature(Creature* creature)
{
    if (!creature || creature->IsHibernating())
        return;
    m_hibernating.Append(creature);
    RemoveLiveCreature(creature);
    // Remove answers whether the creature was cached. Only then does it enter the hibernating
    // cache, from which UnhibernateCreature restores it.
    if (m_playerCache.Remove(creature))
        m_hibernatingPlayerCache.Append(creature);
    creature->Hibernate();
}

void CreatureTick::UnhibernateCreature(Creature* creature)
{
    if (!creature || !creature->IsHibernating())
        return;
    if (m_hibernatingPlayerCache.Remove(creature))
        m_playerCache.Append(creature);
    AddLiveCreature(creature);
    m_hibernating.Remove(creature);
    creature->Unhibernate();
}

// Every list that can hold a creature has to be named here, or a destroyed creature would leave a
// dangling pointer. RemoveLiveCreature also drops its render state from the level record.
void CreatureTick::RemoveCreatureFromAllLists(Creature* creature)
{
    RemoveLiveCreature(creature);
    m_playerCache.Remove(creature);
    m_deletionQueue.Remove(creature);
    m_demolished.Remove(creature);
    m_demolitionQueue.Remove(creature);
    m_hibernating.Remove(creature);
    m_hibernatingPlayerCache.Remove(creature);
    m_hibernateQueue.Remove(creature);
    m_unhibernateQueue.Remove(creature);
    UnsubscribeCreatureFromAll(creature);
}

// Leaves the live list, the player cache and the subscriber lists alone; those have their own
// clearing.
void CreatureTick::ClearCreatureQueues()
{
    m_deletionQueue.Clear();
    m_demolished.Clear();
    m_demolitionQueue.Clear();
    m_hibernating.Clear();
    m_hibernatingPlayerCache.Clear();
    m_hibernateQueue.Clear();
    m_unhibernateQueue.Clear();
}

void CreatureTick::ClearAllCreatures()
{
    // A copy again, since destroying creatures changes the lists it is gathered from.
    Array<Creature*> creatures(AllocKind::Creature);
    GetAllCreatures(creatures);
    // A pass of its own before the first destruction, so behaviours are deleted while all the
    // gathered creatures still exist to be referred to.
    for (Creature* creature : creatures) {
        DeleteBehaviorsMsg msg;
        creature->HandleMsg(msg);
    }
    for (Creature* creature : creatures)
        DestroyCreature(creature);
    m_live.Clear();
    m_level.liveCreatures.Clear();
    m_playerCache.Clear();
    m_deletionQueue.Clear();
    m_hibernating.Clear();
    m_hibernateQueue.Clear();
    DeleteDemolishedCreatures();
}

// Adds to the array without emptying it first.
void CreatureTick::GetAllCreatures(Array<Creature*>& out)
{
    for (Creature* creature : m_live.Entries())
        out.Add(creature);
    for (Creature* creature : m_hibernating.Entries())
        out.Add(creature);
}

void CreatureTick::ActivateAllCreatures()
{
    m_live.ForEach([](Creature* creature) {
        if (!creature->IsEnabled())
            creature->Activate();
    });
}

void CreatureTick::RefreshAllCreaturePlacement()
{
    m_live.ForEach([](Creature* creature) { creature->RefreshPlacement(); });
}

void CreatureTick::RefreshMovedCreatures()
{
    m_live.ForEach([](Creature* creature) {
        // Returning here only ends the visit to this creature; the walk goes on with the next.
        if (creature->HasFlags(Creature::kStaticClass)
            || (creature->RenderState().entityFlags & EntityFlag::SkipFrame) != 0)
            return;
        // The limit is 36 units, compared squared to spare a root. A move of 30 along one axis and
        // 20 along another gives 900 + 400 = 1300 and is placed again; exactly 36 gives 1296 and
        // is not. The distance runs from the last placement, not the last frame, so slow drift
        // adds up.
        if ((creature->Position() - creature->LastPlacedPosition()).LengthSquared() > kMovedDistanceSq)
            creature->RefreshPlacement();
    });
}

Creature* CreatureTick::FindCreatureByName(const String& name, const RegionDBase* region) const
{
    if (name.IsEmpty())
        return nullptr;
    // Live creatures are searched first, so one of them wins over a hibernating creature of the
    // same name.
    for (const CreatureList* list : {&m_live, &m_hibernating}) {
        for (Creature* creature : list->Entries()) {
            if (region && creature->HomeRegion() && creature->HomeRegion() != region)
                continue;
            if (creature->Name() == name)
                return creature;
        }
    }
    return nullptr;
}

float CreatureTick::TimeScale(int32_t index) const
{
    return index >= 0 && index < kTimeScaleCount ? m_timeScales[index] : 1.0f;
}

void CreatureTick::SetTimeScale(int32_t index, float scale)
{
    if (index < 0 || index >= kTimeScaleCount) {
        DebugPrint("CreatureTick::SetTimeScale: time scale %d is not one of 0 to %d\n", index, kTimeScaleCount - 1);
        return;
    }
    m_timeScales[index] = scale;
}

void CreatureTick::SetAllTimeScales(float scale)
{
    for (float& entry : m_timeScales)
        entry = scale;
}

int32_t CreatureTick::ProcessCreatures()
{
    const bool timing = TimingFlag(DebugTimingFlag::CreatureTimes);
    const bool onlySlow = TimingFlag(DebugTimingFlag::OnlyCreatureTimesAbove10Microsec);
    // Fetched only while timing, so a non-null device below also means that timing is on.
    RenderDevice* device = timing ? RenderDevice::Instance() : nullptr;
    if (device) {
        device->PrintLine("-------- process times --------\n");
        device->PrintLine("num creatures = %d\n", m_live.Count());
    }
    int32_t processed = 0;
    // Every ProcessMsg answers alike: asked once for the whole walk, not by every creature and behaviour.
    const MsgAnswers answers = MsgAnswers::Of(ProcessMsg(0.0f, 1.0f));
    CreatureList& subscribers = GetSubscribers(kProcessMsgName);
    subscribers.ForEach([&](Creature* creature) {
        if (creature->HasFlags(Creature::kSkipFrame | Creature::kUIEntity) || creature->IsHibernating())
            return;
        const uint32_t start = timing ? ReadCycleCounter() : 0;
        ProcessMsg msg(creature->FrameTime(), TimeScale(creature->timeScaleIndex));
        // A creature whose step comes to zero, for instance under a time scale of 0, gets no
        // message and is not counted.
        if (msg.dt > 0.0f) {
            // Named so that it lasts until HandleMsg has returned; an unnamed temporary would end
            // with its own statement.
            const MsgDelivery delivery(msg, answers);
            creature->HandleMsg(msg);
            ++processed;
        }
        if (!timing)
            return;
        const uint32_t microseconds = ElapsedMicroseconds(start);
        // Reads the creature after its message, which relies on deletions asked for by handlers
        // being queued, not done on the spot. With the slow-only flag, 10 microseconds is left out
        // and 11 is listed.
        if (device && (!onlySlow || microseconds > kSlowCreatureMicroseconds))
            device->PrintLine("SIM, %s, %u, %d, 0, 0\n", creature->Name().CText(), microseconds, m_tickCounter);
    });
    // A second walk, so transforms are rebuilt once all the subscribers have had their step. The
    // frame test passes over creatures not processed in this frame.
    subscribers.ForEach([](Creature* creature) {
        if (creature->LastProcessedFrame() == FrameNumber && !creature->HasFlags(Creature::kStaticClass))
            creature->RebuildTransform();
    });
    // Deletion comes first: a destroyed creature leaves the other queues as well, so the loops
    // below do not meet it. Demolition then only lists its creatures; destroying them is left to
    // DeleteDemolishedCreatures.
    DeleteScheduledCreatures();
    while (!m_demolitionQueue.IsEmpty())
        DemolishCreature(m_demolitionQueue.PopFront());
    // Hibernation before waking means that a creature queued for both ends up live, whether it was
    // live or hibernating before.
    while (!m_hibernateQueue.IsEmpty())
        HibernateCreature(m_hibernateQueue.PopFront());
    while (!m_unhibernateQueue.IsEmpty())
        UnhibernateCreature(m_unhibernateQueue.PopFront());
    if (FrameNumber % kScriptEndCheckPeriod == 0)
        UnsubscribeFinishedScripts();
    ++m_tickCounter;
    return processed;
}

void CreatureTick::UnsubscribeFinishedScripts()
{
    // Gathered first, because unsubscribing takes creatures off the very list being walked.
    Array<Creature*> finished(AllocKind::Creature);
    for (Creature* creature : GetSubscribers(kProcessMsgName).Entries()) {
        ScriptObject* script = creature->Script();
        // A creature without a script object stays subscribed; it leaves only when it has the flag
        // and a script whose thread is gone.
        if (creature->HasFlags(Creature::kLeaveProcessListWhenScriptEnds) && script && !script->Thread())
            finished.Add(creature);
    }
    for (Creature* creature : finished)
        UnsubscribeCreatureFromMsg(kProcessMsgName, creature);
}

// The creature must have a shadow; the caller tests for it.
void CreatureTick::UpdateShadow(Creature* creature)
{
    CreatureRenderState& state = creature->RenderState();
    CreatureShadow* shadow = state.shadow.get();
    // Starts the counters afresh, so the line printed below covers this update alone.
    shadow->Timing() = ShadowTiming();
    GroundProbe probe;
    // The shadow describes the ground line it wants; the collision query is made here and its
    // answer handed back before the update uses it.
    if (shadow->GroundProbeWanted(state, &probe)) {
        ProbeResult result;
        probe.hit = ProbeLine(probe.start, &probe.end, creature, &result, probe.mask, probe.options);
        probe.normal = result.normal;
        shadow->SetProbedGround(probe);
    }
    creature->RefreshBonePositions();
    shadow->Update(state);
    const ShadowTiming& counters = shadow->Timing();
    RenderDevice* device = RenderDevice::Instance();
    if (counters.build == 0 || !device || !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DebugCreatureShadows))
        return;
    // The two widths pad and cut: a name of 4 characters gets 11 spaces, one of 20 loses its last
    // 5.
    device->PrintLine("SHADOW:%-*.*s build %4d RB %4d X %4d W %4d\n", kShadowNameWidth, kShadowNameWidth,
                      creature->Name().CText(), int32_t(counters.build), int32_t(counters.rb), int32_t(counters.x),
                      int32_t(counters.w));
}

void CreatureTick::EndOfTickProcessCreatures()
{
    const bool timing = TimingFlag(DebugTimingFlag::CreatureEndOfTickTimes);
    // By time; creatures that took the same time share one entry.
    Map<uint32_t, const char*> times;
    const MsgAnswers answers = MsgAnswers::Of(EndOfTickProcessMsg(0.0f, 1.0f));
    GetSubscribers(kEndOfTickProcessMsgName).ForEach([&](Creature* creature) {
        const uint32_t start = timing ? ReadCycleCounter() : 0;
        if (!creature->HasFlags(Creature::kSkipFrame) && !creature->IsHibernating()) {
            EndOfTickProcessMsg msg(creature->FrameTime(), TimeScale(creature->timeScaleIndex));
            const MsgDelivery delivery(msg, answers);
            // The transform is rebuilt only for a creature that handled the message, and before
            // the shadow, which then follows the final pose. The shadow is updated even when the
            // step is zero.
            if (msg.dt > 0.0f && creature->HandleMsg(msg))
                creature->RebuildTransform();
            CreatureShadow* shadow = creature->Shadow();
            if (shadow && !shadow->DrawsWithCreature())
                UpdateShadow(creature);
        }
        if (timing)
            times.Insert(ElapsedMicroseconds(start), creature->Name().CText());
    });
    RenderDevice* device = RenderDevice::Instance();
    if (!timing || !device)
        return;
    Array<std::pair<uint32_t, const char*>> slowestFirst(AllocKind::Creature);
    for (const auto& entry : times)
        slowestFirst.Add({entry.first, entry.second});
    // The entries lie in rising order of time, so the walk starts at the back. Of 30 entries,
    // those at 29 down to 9 are printed.
    for (int32_t i = slowestFirst.Count() - 1, lines = 0; i >= 0 && lines < kSlowestLines; --i, ++lines)
        device->PrintLine("%s %6u\n", slowestFirst[i].second, slowestFirst[i].first);
}

void CreatureTick::SetTableRoutines(TableColumns columns, TableRow row)
{
    m_columns = columns;
    m_row = row;
}

void CreatureTick::AddTableColumns(Array<Debug::TableColumn>& columns) const
{
    if (m_columns)
        m_columns(columns);
}

void CreatureTick::AddTableRow(Creature* creature, Array<Debug::TableCell>& cells) const
{
    if (m_row)
        m_row(creature, cells);
}

} // namespace vyk

void DrawCreatureDebugTextAtBone(vyk::PhysAnimEntity* creature, const vyk::Vec4& colour, int32_t bone,
                                 const char* format, ...)
{
    GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    if (!creature || !hook)
        return;
    char text[vyk::kDebugTextSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit, with the last byte kept for the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    hook->DrawTextInCamViews(creature->GetBonePosition(int16_t(bone), false), colour, text);
}
