#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykScene/region/RegionLoadSteps.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
class RegionDBase;
class StreamRequest;

namespace vyk {

class PhysAnimEntity;
class Space;
struct Vec3;

enum class ScheduledOperationKind : int32_t {
    DumpRegion = 0,
    LoadRegion = 1,
    DemolishCreature = 2,
    DeleteAllCreaturesScheduled = 3,
    DumpUnreferencedFactories = 4,
    LoadFactory = 5,
    StartBigFile = 6,
    StopBigFile = 7,
    SwapNTimes = 8,
    NewGame = 9,
    RestoreSavedGame = 10,
    NOP = 11,
    LoadScreen = 12,
    Callback = 13,
    Marker = 14,
    ClearAfterMarker = 15,
    Debug = 16,
    Unknown = 17,
};

// One entry of the region manager's queue, copied in when queued and destroyed when taken or cleared.
// Which fields count depends on the kind.
struct ScheduledOperation {
    // The Debug kind's flag bits.
    static constexpr uint8_t kVisitDemolitions = 1;
    static constexpr uint8_t kShowFactories = 2;
    static constexpr uint8_t kVisitLiveCreatures = 4;

    ScheduledOperation() = default;
    explicit ScheduledOperation(ScheduledOperationKind kind, const String& name = String()) : kind(kind), name(name)
    {
    }

    ScheduledOperationKind kind = ScheduledOperationKind::Unknown;
    // Normalised when queued.
    String name;
    // DemolishCreature: held weakly, so that a creature deleted before its turn is skipped.
    RefCountPtr<Handle<PhysAnimEntity>> creature;
    uint32_t count = 0;
    Array<String> modelNames;
    String templateName;
    void (*callback)() = nullptr;
    uint8_t flags = 0;
};

// The regions of the running game and the first-in, first-out queue of operations that change them. The
// main layer's frame works the queue off one operation, or one time-budgeted slice of a long one, per
// frame; all of it at once while a flush is asked for. The manager owns every registered region. Region
// names are normalised (backslashes to slashes, lower case) by every operation that takes one and compare
// byte for byte. Main thread only.
class RegionManager : public Service<RegionManager, AllocKind::Region, "RegionManager"> {
public:
    enum State : int32_t { Idle = 0, Dumping = 1, WaitingForBigFile = 2, RunningLoadJob = 3 };
    // Microseconds each frame's slices may take; restored after every asynchronous load.
    static constexpr uint32_t kDefaultTimeBudget = 16000;
    // Allocation-log markers are formatted into this many bytes; a longer text is cut.
    static constexpr uint32_t kMarkerSize = 200;
    using Hook = void (*)();

    ~RegionManager();

    static String NormaliseName(const String& name);
    // "-noregion" on the command line: every region is then created empty.
    static bool NoRegionSwitch();
    // A marker in the program's allocation log, formatted and cut to kMarkerSize - 1 characters; answers the
    // text written.
    static String MarkAllocLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Queueing: none of these waits.
    void RequestLoad(const String& name);
    void RequestDump(const String& name);
    void QueueDemolishCreature(Creature* creature);
    void QueueDeleteAllCreaturesScheduled();
    void QueueDumpUnreferencedFactories();
    // Empty modelNames pass neither the list nor the template name; an empty templateName the list alone.
    void QueueLoadFactory(const String& className, const Array<String>& modelNames, const String& templateName);
    void QueueStartBigFile(const String& name);
    void QueueStopBigFile();
    void QueueSwapNTimes(uint32_t count);
    void QueueNewGame(const String& name);
    void QueueRestoreSavedGame();
    void QueueNop();
    void QueueLoadScreen(const String& name);
    void QueueCallback(Hook callback);
    void QueueMarker(const String& name);
    void QueueClearAfterMarker(const String& name);
    void QueueDebug(const String& text, bool visitDemolitions, bool showFactories, bool visitLiveCreatures);
    // Normalises the name and appends a copy when the kind's rule admits it: a dump only of a region that
    // will be loaded, a load only of one that will not, one demolition per creature, kinds 3 to 16 always;
    // anything else is dropped silently.
    void Schedule(const ScheduledOperation& operation);
    // Whether the region will be loaded once the queue is worked off.
    bool WillBeLoaded(const String& name) const;
    // Destroys every queued entry unrun.
    void ClearQueue();
    // Removes the first Marker entry of the name and everything behind it, unrun; without one the queue
    // stays as it is and a message says so.
    void Scheduled_ClearAfterMarker(const String& markerName);
    const List<ScheduledOperation>& Queue() const { return m_queue; }

    // Working off.
    void RequestFlush() { m_flushRequested = true; }
    // Whether the next update works off the whole queue.
    bool FlushRequested() const { return m_flushRequested; }
    bool IsBusy() const { return m_state != Idle || !m_queue.IsEmpty(); }
    // Until the next asynchronous load completes. Whole microseconds: not a number and negative values give
    // 0, values past the largest budget the largest.
    void SetTimeBudget(float milliseconds);
    uint32_t TimeBudget() const { return m_timeBudget; }
    // The per-frame entry, at the start of the simulation frame.
    void Update();
    // One step of the worker; only Update calls it.
    void ProcessRequest();
    State GetState() const { return m_state; }
    // progressHook runs after each operation of a flush and while a bigfile is read synchronously;
    // doneHook once when a flush ends. Null for none.
    void SetProgressHook(Hook hook);
    void SetDoneHook(Hook hook) { m_doneHook = hook; }
    // How loads are made; null for the default, which only finds a region loaded before.
    void SetLoadJobMaker(RegionLoadMaker maker) { m_loadJobMaker = maker; }

    // Immediate work. LoadRegion runs a whole load (null space: the common space; preloaded: its
    // bigfile was read already) and answers the region: the registered one when it was loaded before,
    // null when the load failed.
    RegionDBase* LoadRegion(const String& name, Space* space, bool preloaded);
    // Nothing for a name that is not registered.
    void DumpRegion(const String& name);
    void DumpAllCommonRegions();
    // Destroys every registered region without messages.
    void Shutdown();
    // The load's final phase: the manager owns the region from then on. A name registered already keeps its
    // region and the new one is refused, false.
    bool Register(const String& name, RegionDBase* region);
    RegionDBase* Find(const String& name) const;

    // Queries.
    String CurrentLoadName() const;
    String CurrentDumpName() const;
    // In registry order.
    void LoadedCommonRegions(Array<RegionDBase*>& out) const;
    Set<String> NamesAfterQueue() const;
    // Regions of any space, in registry order; with onlyUnflagged, those whose exclusion is 0.
    void RegionsTouchingSphere(const Vec3& centre, float radius, bool onlyUnflagged, Array<RegionDBase*>& out) const;
    const Map<String, RegionDBase*>& Registry() const { return m_registry; }

    // Debug listings on the render device's text lines.
    void PrintLoadedRegions() const;
    void PrintCameraRegions() const;

private:
    friend Service;
    RegionManager();
    RegionManager(const RegionManager&) = delete;
    RegionManager& operator=(const RegionManager&) = delete;

    void Perform(const ScheduledOperation& operation);
    void StartDump(const String& name);
    void StartLoad(const String& name);
    void StepDump();
    void StepBigFileRead();
    void StepLoadJob();
    void FinishStep() const;
    std::unique_ptr<RegionLoadSteps> MakeJob(const String& name, Space* space, bool preloaded) const;
    bool IsCommon(const RegionDBase* region) const;
    // Bit 0 of the Debug kind: reads the names of the creatures queued for demolition.
    void VisitQueuedDemolitions() const;

    Map<String, RegionDBase*> m_registry;
    List<ScheduledOperation> m_queue;
    State m_state = Idle;
    String m_dumpName;
    String m_loadName;
    bool m_flushRequested = false;
    Hook m_progressHook = nullptr;
    Hook m_doneHook = nullptr;
    uint32_t m_timeBudget = kDefaultTimeBudget;
    std::unique_ptr<StreamRequest> m_pendingRequest;
    RefCountPtr<StreamLoader::ResSet> m_heldSet;
    std::unique_ptr<RegionLoadSteps> m_job;
    RegionLoadMaker m_loadJobMaker = nullptr;
};

} // namespace vyk
