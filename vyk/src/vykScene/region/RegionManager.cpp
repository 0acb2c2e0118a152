/*
 * Keeps the registry of loaded regions and works through a queue of operations on them, on
 * creatures and on the game. The Request and Queue methods only append through Schedule, which
 * drops what would have no effect, and Update carries the queue out, normally one piece per call.
 * While Idle it performs the front entry; a dump then stays in Dumping until its deferred
 * deletions are finished, and a load from a bigfile passes through WaitingForBigFile and
 * RunningLoadJob. m_loadName and m_dumpName are set during that time, so that questions about the
 * future set of regions include the work in progress.
 */
#include "vykScene/region/RegionManager.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionContents.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/time/DeferredDeleter.h"
#include "vykSys/time/Timer.h"

#include <cstdarg>
#include <limits>

namespace vyk {

namespace {

using Kind = ScheduledOperationKind;

// The listings ask for the regions around each camera with this radius.
constexpr float kCameraSphereRadius = 1.0f;

bool CommonFlag(uint32_t flag)
{
    return DebugFlags::IsSet(kDebugCommon, flag);
}

// Null both for an operation queued without a creature and for a handle that no longer leads to
// one, so callers must test the result.
Creature* QueuedCreature(const ScheduledOperation& operation)
{
    return operation.creature ? static_cast<Creature*>(operation.creature->Get()) : nullptr;
}

// The load of a region that only finds the region loaded before: what a load is while no loader is set.
class RegisteredRegionLoad final : public RegionLoadSteps {
public:
    explicit RegisteredRegionLoad(RegionDBase* region) : m_region(region) {}
    // Nothing is left to do from the start. Region then gives the registered region, or null when
    // there was none.
    bool Step() override { return false; }
    RegionDBase* Region() const override { return m_region; }

private:
    RegionDBase* m_region;
};

} // namespace

RegionManager::RegionManager() = default;

// The job goes first, since it may own a region that is not registered yet and deletes it itself.
// Shutdown then frees the regions in the registry.
RegionManager::~RegionManager()
{
    m_job.reset();
    m_pendingRequest.reset();
    Shutdown();
}

// Gives the form in which the registry and the queue compare names: "Levels\Dock" becomes
// "levels/dock". Normalising a name twice changes nothing, so methods that call each other can
// each do it.
String RegionManager::NormaliseName(const String& name)
{
    String normalised = name;
    normalised.ReplaceChar('\\', '/');
    normalised.ToLower();
    return normalised;
}

bool RegionManager::NoRegionSwitch()
{
    return Args::HasSwitch(String::FromText("-noregion"));
}

// The text is formatted once, then both logged and returned. Region names belong in the arguments
// and not in the format, where a percent sign would be read as a conversion.
String RegionManager::MarkAllocLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<kMarkerSize> text(format, args);
    va_end(args);
    AllocLog::Mark(text.CText());
    return String::FromText(text.CText());
}

// Nothing is loaded during this call. The request is dropped when the region will be there anyway
// after the work already queued.
void RegionManager::RequestLoad(const String& name)
{
    Schedule(ScheduledOperation(Kind::LoadRegion, name));
}

// The counterpart of RequestLoad: dropped when the region will already be gone by the time this
// entry would be reached.
void RegionManager::RequestDump(const String& name)
{
    Schedule(ScheduledOperation(Kind::DumpRegion, name));
}

// The entry holds the creature's handle and not its pointer, because the creature may be deleted
// before its turn comes.
void RegionManager::QueueDemolishCreature(Creature* creature)
{
    ScheduledOperation operation(Kind::DemolishCreature);
    if (creature)
        operation.creature = creature->GetHandle();
    Schedule(operation);
}

void RegionManager::QueueDeleteAllCreaturesScheduled()
{
    Schedule(ScheduledOperation(Kind::DeleteAllCreaturesScheduled));
}

void RegionManager::QueueDumpUnreferencedFactories()
{
    Schedule(ScheduledOperation(Kind::DumpUnreferencedFactories));
}

void RegionManager::QueueLoadFactory(const String& className, const Array<String>& modelNames,
                                     const String& templateName)
{
    ScheduledOperation operation(Kind::LoadFactory, className);
    operation.modelNames = modelNames;
    operation.templateName = templateName;
    Schedule(operation);
}

void RegionManager::QueueStartBigFile(const String& name)
{
    Schedule(ScheduledOperation(Kind::StartBigFile, name));
}

void RegionManager::QueueStopBigFile()
{
    Schedule(ScheduledOperation(Kind::StopBigFile));
}

void RegionManager::QueueSwapNTimes(uint32_t count)
{
    ScheduledOperation operation(Kind::SwapNTimes);
    operation.count = count;
    Schedule(operation);
}

void RegionManager::QueueNewGame(const String& name)
{
    Schedule(ScheduledOperation(Kind::NewGame, name));
}

void RegionManager::QueueRestoreSavedGame()
{
    Schedule(ScheduledOperation(Kind::RestoreSavedGame));
}

void RegionManager::QueueNop()
{
    Schedule(ScheduledOperation(Kind::NOP));
}

void RegionManager::QueueLoadScreen(const String& name)
{
    Schedule(ScheduledOperation(Kind::LoadScreen, name));
}

// The callback runs from Update when its turn comes, so it sees the effects of the operations
// queued before it.
void RegionManager::QueueCallback(Hook callback)
{
    ScheduledOperation operation(Kind::Callback);
    operation.callback = callback;
    Schedule(operation);
}

// A marker does nothing when it is performed. It only names a place in the queue for
// ClearAfterMarker to cut at.
void RegionManager::QueueMarker(const String& name)
{
    Schedule(ScheduledOperation(Kind::Marker, name));
}

// The cut is made when this entry's turn comes, and by then the entries ahead of it are gone. It
// therefore finds only a marker that stands behind it in the queue.
void RegionManager::QueueClearAfterMarker(const String& name)
{
    Schedule(ScheduledOperation(Kind::ClearAfterMarker, name));
}

void RegionManager::QueueDebug(const String& text, bool visitDemolitions, bool showFactories,
                               bool visitLiveCreatures)
{
    ScheduledOperation operation(Kind::Debug, text);
    operation.flags = (visitDemolitions ? ScheduledOperation::kVisitDemolitions : 0) |
                      (showFactories ? ScheduledOperation::kShowFactories : 0) |
                      (visitLiveCreatures ? ScheduledOperation::kVisitLiveCreatures : 0);
    Schedule(operation);
}

// The single way into the queue. Names are normalised here, so the comparisons in WillBeLoaded,
// NamesAfterQueue and the marker search can use the entries as they are.
void RegionManager::Schedule(const ScheduledOperation& operation)
{
    ScheduledOperation queued = operation;
    queued.name = NormaliseName(operation.name);
    switch (queued.kind) {
    case Kind::DumpRegion:
        // With region a loaded and nothing queued, a first dump of a is accepted and a second is
        // dropped. A load of a after the first dump is accepted again.
        if (!WillBeLoaded(queued.name))
            return;
        break;
    case Kind::LoadRegion:
        if (WillBeLoaded(queued.name))
            return;
        break;
    case Kind::DemolishCreature:
        // One waiting demolition per creature is enough; a second entry with the same handle adds
        // nothing.
        for (const ScheduledOperation& entry : m_queue) {
            if (entry.kind == Kind::DemolishCreature && entry.creature == queued.creature)
                return;
        }
        break;
    default:
        // The remaining kinds are accepted by their position in the enum, from
        // DeleteAllCreaturesScheduled to Debug inclusive. A new kind must be placed between these
        // two, or it is dropped without a message.
        if (int32_t(queued.kind) < int32_t(Kind::DeleteAllCreaturesScheduled) ||
            int32_t(queued.kind) > int32_t(Kind::Debug))
            return;
        break;
    }
    m_queue.PushBack(queued);
}

// Replays what is going to happen: the registry as it stands, then the dump or load in progress,
// then the queue in order, with the last word winning. For a registered region with a dump and
// then a load queued, the answer goes from true to false and back to true.
bool RegionManager::WillBeLoaded(const String& name) const
{
    const String normalised = NormaliseName(name);
    bool loaded = m_registry.Contains(normalised);
    // StartDump sets m_dumpName before the region leaves the registry, so a request made while its
    // creatures are being demolished already counts it as gone.
    if (normalised == m_dumpName)
        loaded = false;
    if (normalised == m_loadName)
        loaded = true;
    for (const ScheduledOperation& entry : m_queue) {
        if (entry.name != normalised)
            continue;
        if (entry.kind == Kind::DumpRegion)
            loaded = false;
        else if (entry.kind == Kind::LoadRegion)
            loaded = true;
    }
    return loaded;
}

void RegionManager::ClearQueue()
{
    m_queue.Clear();
}

void RegionManager::Scheduled_ClearAfterMarker(const String& markerName)
{
    const String normalised = NormaliseName(markerName);
    for (auto entry = m_queue.begin(); entry != m_queue.end(); ++entry) {
        if (entry->kind != Kind::Marker || entry->name != normalised)
            continue;
        // Erase answers the entry that follows, so the loop removes the marker itself and
        // everything behind it. Entries ahead of the marker stay.
        while (entry != m_queue.end())
            entry = m_queue.Erase(entry);
        return;
    }
    // Without a matching marker the queue is left as it is.
    DebugPrint("Scheduled_ClearAfterMarker cannot find marker %s\n", markerName.CText());
    VisitQueuedDemolitions();
}

void RegionManager::VisitQueuedDemolitions() const
{
    // Where such a listing would go is open; the names are read and nothing is shown.
    for (const ScheduledOperation& entry : m_queue) {
        if (entry.kind != Kind::DemolishCreature)
            continue;
        if (const Creature* creature = QueuedCreature(entry))
            (void)creature->Name();
    }
}

void RegionManager::SetTimeBudget(float milliseconds)
{
    // The conversion of a value outside the integer's range is undefined.
    constexpr float kLargest = 4294967296.0f;
    // The budget is kept in whole microseconds: 2.5 milliseconds become 2500, and anything under
    // one microsecond is cut to 0.
    const float microseconds = milliseconds * 1000.0f;
    // Written as a negation so that a NaN, for which every comparison is false, also ends up as 0,
    // together with zero and negative values.
    if (!(microseconds > 0.0f))
        m_timeBudget = 0;
    else if (microseconds >= kLargest)
        m_timeBudget = std::numeric_limits<uint32_t>::max();
    else
        m_timeBudget = static_cast<uint32_t>(microseconds);
}

// The same hook also goes to BigFile. Here it is called after each round of a flush.
void RegionManager::SetProgressHook(Hook hook)
{
    m_progressHook = hook;
    BigFile::SetProgressHook(hook);
}

// An ordinary call does one piece of work within the time budget. When a flush was requested, the
// call returns only after the queue and the work in progress are finished.
void RegionManager::Update()
{
    DeferredDeleter::Flush(m_timeBudget);
    if (m_flushRequested) {
        while (IsBusy()) {
            ProcessRequest();
            // The default budget is used whatever the caller has set. A dump only finishes once
            // these deletions are done, so the loop relies on this call to get ahead.
            DeferredDeleter::Flush(kDefaultTimeBudget);
            if (m_progressHook)
                m_progressHook();
        }
        if (m_doneHook)
            m_doneHook();
        // Cleared only after the loop, because FinishStep reads the flag to leave out its loading
        // line during a flush.
        m_flushRequested = false;
    } else {
        ProcessRequest();
    }
    if (CommonFlag(CommonDebugFlag::DisplayCurrentRegions))
        PrintCameraRegions();
    if (CommonFlag(CommonDebugFlag::DisplayRegionsLoaded))
        PrintLoadedRegions();
}

// Only the Idle state takes from the queue, so an operation that lasts several updates holds back
// the entries behind it and their order is kept.
void RegionManager::ProcessRequest()
{
    switch (m_state) {
    case Idle: {
        if (m_queue.IsEmpty())
            return;
        // Taken off first, so that its own effects (a marker clearing, new requests) never see it.
        const ScheduledOperation operation = m_queue.Front();
        m_queue.PopFront();
        Perform(operation);
        FinishStep();
        return;
    }
    case Dumping:
        StepDump();
        FinishStep();
        return;
    case WaitingForBigFile:
        StepBigFileRead();
        FinishStep();
        return;
    case RunningLoadJob:
        // This method calls FinishStep itself while work remains; after the last step there is no
        // loading region left to show.
        StepLoadJob();
        return;
    }
}

// Shows the region being loaded on the screen, for both states of a load from a bigfile. It stays
// silent when the helper flag is off or a flush is running.
void RegionManager::FinishStep() const
{
    if ((m_state == WaitingForBigFile || m_state == RunningLoadJob) &&
        CommonFlag(CommonDebugFlag::DrawHelperCreatures) && !m_flushRequested) {
        if (RenderDevice* device = RenderDevice::Instance())
            device->PrintLine("Loading region %s\n", m_loadName.CText());
    }
}

// Only the dump and the load can carry on into later updates; the other kinds finish within this
// call. The entry has already left the queue, so an operation whose tick, hook or device is absent
// is passed over and not tried again.
void RegionManager::Perform(const ScheduledOperation& operation)
{
    CreatureTick* tick = CreatureTick::Instance();
    GameSpecificBase* hook = GameSpecificBase::Instance();
    switch (operation.kind) {
    case Kind::DumpRegion:
        StartDump(operation.name);
        return;
    case Kind::LoadRegion:
        StartLoad(operation.name);
        return;
    case Kind::DemolishCreature:
        // A creature deleted while its entry waited has left nothing to demolish.
        if (Creature* creature = QueuedCreature(operation); creature && tick)
            tick->DemolishCreature(creature);
        return;
    case Kind::DeleteAllCreaturesScheduled:
        if (tick)
            tick->DeleteScheduledCreatures();
        return;
    case Kind::DumpUnreferencedFactories:
        PurgeUnreferencedCreatureFactories();
        return;
    case Kind::LoadFactory:
        FindCreatureFactory(operation.name);
        return;
    case Kind::StartBigFile:
        BigFile::OpenForLoading(operation.name);
        return;
    case Kind::StopBigFile:
        BigFile::Close();
        return;
    case Kind::SwapNTimes:
        if (RenderDevice* device = RenderDevice::Instance()) {
            // The frames are shown on a black background, all within this one call. A count of 0
            // changes the colour and shows none.
            device->SetBackgroundColor(Vec3{0.0f, 0.0f, 0.0f});
            for (uint32_t i = 0; i < operation.count; ++i)
                device->EndFrame();
        }
        return;
    case Kind::NewGame:
        if (hook)
            hook->LoadRegion(operation.name);
        return;
    case Kind::RestoreSavedGame:
        if (hook)
            hook->LoadSavedGame();
        return;
    case Kind::LoadScreen:
        if (hook)
            hook->BeginLoadingScreen(operation.name);
        return;
    case Kind::Callback:
        if (operation.callback)
            operation.callback();
        return;
    case Kind::ClearAfterMarker:
        Scheduled_ClearAfterMarker(operation.name);
        return;
    case Kind::Debug:
        if (operation.flags & ScheduledOperation::kVisitDemolitions)
            VisitQueuedDemolitions();
        if (operation.flags & ScheduledOperation::kShowFactories)
            ShowCreatureFactories();
        if ((operation.flags & ScheduledOperation::kVisitLiveCreatures) && tick)
            tick->LiveCreatures().ForEach([](Creature* creature) { (void)creature->Name(); });
        return;
    case Kind::NOP:
    case Kind::Marker:
    case Kind::Unknown:
        return;
    }
}

// Deferral begins before DumpRegion, so that deletions given to DeferredDeleter are collected and
// spread over the following updates. The dump counts as finished only when StepDump finds that
// list empty.
void RegionManager::StartDump(const String& name)
{
    MarkAllocLog("Starting region dump: %s", name.CText());
    m_dumpName = name;
    DeferredDeleter::BeginDeferral();
    DumpRegion(m_dumpName);
    m_state = Dumping;
}

void RegionManager::StepDump()
{
    if (CommonFlag(CommonDebugFlag::DrawHelperCreatures)) {
        if (RenderDevice* device = RenderDevice::Instance())
            device->PrintLine("Dumping region %s\n", m_dumpName.CText());
    }
    // The list is emptied by the Flush in Update and not here. Until then the state stays Dumping
    // and no other queued operation begins.
    if (!DeferredDeleter::IsEmpty())
        return;
    m_state = Idle;
    DeferredDeleter::EndDeferral();
    // The marker still needs the name, so m_dumpName is cleared after it.
    MarkAllocLog("Completed region dump: %s", m_dumpName.CText());
    m_dumpName = String();
}

// There are two ways to load. With a bigfile the read is started here and later updates carry the
// load on within the time budget. Otherwise LoadRegion does the whole load within this call, and
// the state stays Idle.
void RegionManager::StartLoad(const String& name)
{
    if (BigFile::LoadingEnabled()) {
        const String path = BigFile::RegionPath(name);
        FileSystem* files = FileSystem::Default();
        StreamManager* streams = StreamManager::Instance();
        if (files && streams && files->FileExists(path)) {
            MarkAllocLog("Starting region load: %s", name.CText());
            m_pendingRequest.reset(streams->RequestFile(path));
            m_loadName = name;
            m_state = WaitingForBigFile;
            return;
        }
        // The region may have come with another bigfile; the load looks for it there.
        DebugPrint("Running in load from bigfile mode, but can't find bigfile.  Continuing in normal mode\n");
    }
    if (CommonFlag(CommonDebugFlag::DrawHelperCreatures))
        DebugMessages::Add("Loading region %s\n", name.CText());
    LoadRegion(name, nullptr, false);
}

void RegionManager::StepBigFileRead()
{
    // At least one step each time, so that a budget of 0 slows the read down rather than stopping it.
    const uint32_t stamp = ReadCycleCounter();
    StreamManager* streams = StreamManager::Instance();
    while (m_pendingRequest->GetState() < StreamRequest::kDone) {
        if (!streams || !streams->Update() || ElapsedMicroseconds(stamp) >= m_timeBudget)
            break;
    }
    // Asked again after the loop, which also ends when the budget is spent or Update answers
    // false. An unfinished read goes on with the next update.
    const int32_t state = m_pendingRequest->GetState();
    if (state < StreamRequest::kDone)
        return;
    if (state == StreamRequest::kFailed)
        DebugPrint("RegionManager: the bigfile '%s' of region '%s' could not be read; its region is looked for "
                   "among those read before\n",
                   m_pendingRequest->FileName().CText(), m_loadName.CText());
    // The job is told that the bigfile is preloaded and so does not read it or hold its set. This
    // reference keeps the set until StepLoadJob has finished with the job.
    m_heldSet = RefCountPtr<StreamLoader::ResSet>(m_pendingRequest->GetResult());
    // Made after a failed read as well, since the region may have come with an earlier bigfile.
    // The job's first step follows with the next request processed.
    m_job = MakeJob(m_loadName, nullptr, true);
    m_pendingRequest.reset();
    m_state = RunningLoadJob;
}

void RegionManager::StepLoadJob()
{
    // At least one step each time, as for the bigfile read.
    const uint32_t stamp = ReadCycleCounter();
    bool more;
    // The time is checked between steps, so one long step can overrun the budget. With a budget of
    // 5000 microseconds and steps of 2000 each, the third step ends at 6000 and is the last of
    // this call.
    do {
        more = m_job->Step();
    } while (more && ElapsedMicroseconds(stamp) < m_timeBudget);
    if (more) {
        FinishStep();
        return;
    }
    // The report reads the job's timings, so it has to come before the job is released.
    m_job->ReportSlowPhases();
    m_job.reset();
    MarkAllocLog("Completed region load: %s", m_loadName.CText());
    // A budget set by the caller lasts only until a load of this kind ends; the next one starts
    // from the default again.
    m_timeBudget = kDefaultTimeBudget;
    // A region that was loaded is in the registry by now, so WillBeLoaded still answers true.
    // After a failed load it answers false and a new request is accepted.
    m_loadName = String();
    m_heldSet = nullptr;
    m_state = Idle;
}

std::unique_ptr<RegionLoadSteps> RegionManager::MakeJob(const String& name, Space* space, bool preloaded) const
{
    if (m_loadJobMaker)
        return m_loadJobMaker(name, space, preloaded);
    RegionDBase* region = Find(name);
    if (!region)
        DebugPrint("RegionManager::LoadRegion: no region loader to load '%s'\n", name.CText());
    return std::make_unique<RegisteredRegionLoad>(region);
}

// Runs the load to its end without regard to the time budget or the queue. The job registers the
// region itself, so the pointer stays good after the job is destroyed; it is null when the load
// failed. A region that is already registered comes back without being read again.
RegionDBase* RegionManager::LoadRegion(const String& name, Space* space, bool preloaded)
{
    const String normalised = NormaliseName(name);
    MarkAllocLog("Starting LoadRegion: %s", normalised.CText());
    std::unique_ptr<RegionLoadSteps> job = MakeJob(normalised, space, preloaded);
    while (job->Step()) {
    }
    RegionDBase* region = job->Region();
    MarkAllocLog("Completed LoadRegion: %s", normalised.CText());
    return region;
}

// Removes a region at once. An unknown name does nothing and sends no message. The name is copied
// in normalised form first, so an argument that came from the region itself is not needed after
// the region is deleted.
void RegionManager::DumpRegion(const String& name)
{
    const String normalised = NormaliseName(name);
    auto entry = m_registry.Find(normalised);
    if (entry == m_registry.end())
        return;
    RegionDBase* region = entry->second;
    CreatureTick* tick = CreatureTick::Instance();
    // The creatures go before the region they belong to. Demolishing comes first, then both kinds
    // of pending deletion are carried out, so that none waits until after the region is deleted.
    if (tick) {
        for (Creature* creature : RegionContents::CollectCreaturesOf(*region))
            tick->DemolishCreature(creature);
        tick->DeleteDemolishedCreatures();
        tick->DeleteScheduledCreatures();
    }
    // The entry is not valid after Erase, which is why the region's pointer was taken from it
    // beforehand.
    m_registry.Erase(entry);
    delete region;
    // Comes after the creatures are deleted, because a class still used by one of them would not
    // count as unreferenced.
    PurgeUnreferencedCreatureFactories();
    RegionDumpLoadMsg message(1);
    BroadcastMsgToCreatures(message, nullptr);
}

void RegionManager::DumpAllCommonRegions()
{
    // The regions are listed first because DumpRegion erases from the registry, which must not
    // happen while it is being walked. The dumps run at once and do not pass through the queue.
    Array<RegionDBase*> regions;
    LoadedCommonRegions(regions);
    for (RegionDBase* region : regions)
        DumpRegion(region->Name());
}

// Deletes the regions only: no creatures are demolished, no classes purged and no message sent. A
// second call, such as the destructor's after an explicit one, finds the registry empty.
void RegionManager::Shutdown()
{
    for (auto& entry : m_registry)
        delete entry.second;
    m_registry.Clear();
}

// What is registered belongs to the registry, and DumpRegion or Shutdown deletes it.
bool RegionManager::Register(const String& name, RegionDBase* region)
{
    return m_registry.Insert(NormaliseName(name), region).second;
}

RegionDBase* RegionManager::Find(const String& name) const
{
    return m_registry.FindValue(NormaliseName(name));
}

String RegionManager::CurrentLoadName() const
{
    return m_state == WaitingForBigFile ? m_loadName : String();
}

String RegionManager::CurrentDumpName() const
{
    return m_state == Dumping ? m_dumpName : String();
}

// The region must not be null. A load started with a null space has had the common space filled
// in, so its region passes this test.
bool RegionManager::IsCommon(const RegionDBase* region) const
{
    return region->space == CommonSpaceManager::Common();
}

void RegionManager::LoadedCommonRegions(Array<RegionDBase*>& out) const
{
    for (const auto& entry : m_registry) {
        if (IsCommon(entry.second))
            out.Add(entry.second);
    }
}

// The same replay as in WillBeLoaded, for the whole set of common regions at once. With a and b
// loaded, a dump of a and a load of c in the queue give b and c.
Set<String> RegionManager::NamesAfterQueue() const
{
    Set<String> names;
    for (const auto& entry : m_registry) {
        if (IsCommon(entry.second))
            names.Insert(entry.first);
    }
    if (!m_loadName.IsEmpty())
        names.Insert(m_loadName);
    if (!m_dumpName.IsEmpty())
        names.Erase(m_dumpName);
    for (const ScheduledOperation& entry : m_queue) {
        // A queued load is inserted without asking for its space, because loads from the queue are
        // started with a null space and so go to the common one.
        if (entry.kind == Kind::DumpRegion)
            names.Erase(entry.name);
        else if (entry.kind == Kind::LoadRegion)
            names.Insert(entry.name);
    }
    return names;
}

// Appends to the array without clearing it, so a caller that reuses one array collects the results
// of several calls.
void RegionManager::RegionsTouchingSphere(const Vec3& centre, float radius, bool onlyUnflagged,
                                          Array<RegionDBase*>& out) const
{
    for (const auto& entry : m_registry) {
        RegionDBase* region = entry.second;
        // With onlyUnflagged set, a region whose exclusion is not 0 is passed over before the
        // sphere is tested.
        if (onlyUnflagged && region->exclusion != 0)
            continue;
        if (RegionContents::RegionTouchesSphere(*region, centre, radius))
            out.Add(region);
    }
}

void RegionManager::PrintLoadedRegions() const
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    device->PrintLine("Regions currently loaded\n");
    for (const auto& entry : m_registry) {
        if (IsCommon(entry.second))
            device->PrintLine("    %s\n", entry.first.CText());
    }
}

void RegionManager::PrintCameraRegions() const
{
    RenderDevice* device = RenderDevice::Instance();
    GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    if (!device)
        return;
    // Without a hook the list stays empty, and only the heading is printed.
    Array<Vec3> positions;
    if (hook)
        hook->CamViewPositions(positions);
    Array<RegionDBase*> found;
    for (const Vec3& position : positions) {
        Array<RegionDBase*> touching;
        RegionsTouchingSphere(position, kCameraSphereRadius, true, touching);
        for (RegionDBase* region : touching) {
            // Two cameras may touch the same region; it is listed once, at the place where it was
            // first found.
            if (!found.Contains(region))
                found.Add(region);
        }
    }
    device->PrintLine("Regions that the camera is in:\n");
    for (RegionDBase* region : found)
        device->PrintLine("    %s\n", region->Name().CText());
}

} // namespace vyk
