#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykScene/region/RegionLoadSteps.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
class RegionDBase;

namespace vyk {

class Space;

// The planning graph's side of a region load: the graph of a region in the common space, made (and its
// planning file written) when it has none. While nothing is installed regions go without.
class RegionPlanning : public Installed<RegionPlanning> {
public:
    virtual void GetDatabase(RegionDBase& region) = 0;

protected:
    ~RegionPlanning() = default;
};

// The load of one region in eleven phases: its database, its cell groups, its markers, the creature
// classes of its actors, the creatures, their activation in class priority order, its registration with
// the region manager and the creatures' subscription to the per-frame message. Each Step does one small
// piece; the slowest step of each phase is kept with what it worked on.
class RegionLoadJob final : public RegionLoadSteps {
public:
    enum Phase : int32_t {
        kPreLoadBigFile = 0,
        kInitialRegionCreation = 1,
        kMarkerFixup = 2,
        kCreatureFactoryLoading = 3,
        kInitCreatureCreation = 4,
        kCreatureCreation = 5,
        kCreatureInitialization = 6,
        kFinalRegionCreation = 7,
        kPostLoadBigFile = 8,
        kRegisterCreatures = 9,
        kDone = 10,
        kPhaseCount = 11,
    };
    // A phase whose slowest step took more whole milliseconds than this is reported.
    static constexpr uint32_t kSlowStepMilliseconds = 16;

    // A region registered already is the result at once: the job starts done.
    RegionLoadJob(const String& name, Space* space, bool preloaded);
    ~RegionLoadJob() override;

    bool Step() override;
    RegionDBase* Region() const override { return m_region; }
    // The names of the slow phases, one line each, to the debug log.
    void ReportSlowPhases() const override;
    String SlowPhases() const;

    int32_t Phase() const { return m_phase; }
    uint32_t LongestStep(int32_t phase) const { return m_longestStep[phase]; }
    const String& LongestItem(int32_t phase) const { return m_longestItem[phase]; }
    const Array<String>& FailedClasses() const { return m_failedClasses; }

    // For the region manager.
    static std::unique_ptr<RegionLoadSteps> Make(const String& name, Space* space, bool preloaded);
    // Whether a region's bigfile is being recorded by a load.
    static bool RecordingRegion();

private:
    void PreLoadBigFile();
    void InitialRegionCreation();
    void MarkerFixup();
    void LoadCreatureFactory();
    void InitCreatureCreation();
    void CreateCreature();
    void InitializeCreature();
    void FinalRegionCreation();
    void PostLoadBigFile();
    void RegisterCreature();
    // The region's database from its file (or an empty one); null only in bigfile-loading mode.
    RegionDBase* ReadRegion();

    int32_t m_phase = kPreLoadBigFile;
    RefCountPtr<StreamLoader::ResSet> m_bigFileSet;
    String m_name;
    Space* m_space;
    bool m_preloaded;
    RegionDBase* m_region = nullptr;
    Array<String> m_pendingClasses;
    Array<String> m_failedClasses;
    Array<String> m_actorsToCreate;
    Array<Creature*> m_toInitialise;
    Array<Creature*> m_toRegister;
    Array<Creature*> m_toHibernate;
    uint32_t m_longestStep[kPhaseCount] = {};
    String m_longestItem[kPhaseCount];
};

// The phase's name; empty for a value outside 0 to 10.
const char* RegionLoadPhaseName(int32_t phase);

} // namespace vyk
