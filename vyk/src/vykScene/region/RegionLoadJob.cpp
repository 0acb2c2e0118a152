/*
 * Loads one region in small steps. Step looks at m_phase, runs that phase's method once, and the
 * method itself moves m_phase on when its work is finished or the load has failed. Earlier phases
 * fill lists of classes, actor names and creatures that later phases empty one entry per step, so
 * the phases depend on running in their numbered order. The job owns m_region until
 * FinalRegionCreation gives it to the region manager. Two file-wide variables are shared by all
 * jobs: the item being worked on and whether a region's bigfile is being recorded.
 */
#include "vykScene/region/RegionLoadJob.h"

#include "vykApp/frame/GameBase.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionFile.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/region/RegionScripts.h"
#include "vykScene/template/TuneData.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <thread>

namespace vyk {

namespace {

// What the step in progress works on, for the slowest-step record.
String s_currentItem;
// A load is recording its region's bigfile.
bool s_recordingRegion = false;

// Indexed by the Phase values, so both lists must keep the same order. A name left out would not
// stop the build; it would leave a null pointer at the end of the array.
constexpr const char* kPhaseNames[RegionLoadJob::kPhaseCount] = {
    "PRE_LOAD_BIGFILE_MANIPULATION",  "INITIAL_REGION_CREATION",
    "MARKER_FIXUP",                   "CREATURE_FACTORY_LOADING",
    "INIT_CREATURE_CREATION",         "CREATURE_CREATION",
    "CREATURE_INITIALIZATION",        "FINAL_REGION_CREATION",
    "POST_LOAD_BIGFILE_MANIPULATION", "REGISTER_CREATURES_FOR_PROCESS_MSG",
    "REGION_LOADING_DONE",
};

// The light settings' name: the value of the first "-lit=" word, or the region's name without one.
String LightSettingsName(const String& regionName)
{
    // The prefix is five characters long, so "-lit=dusk", nine characters in all, gives
    // Substring(word, 5, 4), which is "dusk".
    for (int32_t index = 0; index < Args::WordCount(); ++index) {
        const String& word = Args::Word(index);
        if (word.Length() >= 5 && word.CompareAt(0, 5, "-lit=") == 0) {
            if (word.Length() > 5)
                return String::Substring(word, 5, word.Length() - 5);
            // A bare "-lit=" ends the search too: later words are not looked at and the region's
            // own name is used.
            break;
        }
    }
    return regionName;
}

// CreateCreature sorts by this value, lowest first. A creature without a class, or whose class has
// no etp, counts as 0 and so comes after negative priorities and before positive ones.
float InitPriority(const Creature* creature)
{
    const CreatureFactory* factory = creature->GetClass();
    const EtpFile* etp = factory ? factory->Etp() : nullptr;
    return etp ? etp->initPriority : 0.0f;
}

} // namespace

const char* RegionLoadPhaseName(int32_t phase)
{
    return phase >= 0 && phase < RegionLoadJob::kPhaseCount ? kPhaseNames[phase] : "";
}

// The name is normalised before the lookup because the registry is keyed by normalised names. When
// the region is found there, going straight to kDone makes the first Step answer false and keeps
// the destructor from deleting a region that the registry owns.
RegionLoadJob::RegionLoadJob(const String& name, Space* space, bool preloaded)
    : m_name(RegionManager::NormaliseName(name)), m_space(space), m_preloaded(preloaded),
      m_pendingClasses(AllocKind::Region), m_failedClasses(AllocKind::Region), m_actorsToCreate(AllocKind::Region),
      m_toInitialise(AllocKind::Region), m_toRegister(AllocKind::Region), m_toHibernate(AllocKind::Region)
{
    if (RegionManager* manager = RegionManager::Instance()) {
        if (RegionDBase* registered = manager->Find(m_name)) {
            m_region = registered;
            m_phase = kDone;
        }
    }
}

// A job may be dropped at any phase. Up to and including kFinalRegionCreation it still owns
// m_region; that method moves the phase on to kPostLoadBigFile, and from then on the region
// outlives the job.
RegionLoadJob::~RegionLoadJob()
{
    // A region not yet handed to the registry would otherwise be lost with the job.
    if (m_region && m_phase < kPostLoadBigFile && m_phase != kDone)
        delete m_region;
}

// Has the signature of RegionLoadMaker, so that the region manager can make jobs through a
// function pointer and use them only as RegionLoadSteps.
std::unique_ptr<RegionLoadSteps> RegionLoadJob::Make(const String& name, Space* space, bool preloaded)
{
    return std::make_unique<RegionLoadJob>(name, space, preloaded);
}

bool RegionLoadJob::RecordingRegion()
{
    return s_recordingRegion;
}

// Answers true for each call that did work, including the one that reaches kDone; only the call
// after that answers false. A caller therefore needs no other test for the end, and a failed load
// ends the same way, with Region giving null.
bool RegionLoadJob::Step()
{
    // Cleared first, so that a step which names no item is not recorded under the item of an
    // earlier step.
    s_currentItem = String();
    // The phase is copied because the method called below may change m_phase. The time has to be
    // charged to the phase that did the work, not to the one that follows it.
    const int32_t phase = m_phase;
    if (phase < 0 || phase >= kDone)
        return false;
    const uint32_t stamp = ReadCycleCounter();
    switch (phase) {
    case kPreLoadBigFile:
        PreLoadBigFile();
        break;
    case kInitialRegionCreation:
        InitialRegionCreation();
        break;
    case kMarkerFixup:
        MarkerFixup();
        break;
    case kCreatureFactoryLoading:
        LoadCreatureFactory();
        break;
    case kInitCreatureCreation:
        InitCreatureCreation();
        break;
    case kCreatureCreation:
        CreateCreature();
        break;
    case kCreatureInitialization:
        InitializeCreature();
        break;
    case kFinalRegionCreation:
        FinalRegionCreation();
        break;
    case kPostLoadBigFile:
        PostLoadBigFile();
        break;
    default:
        RegisterCreature();
        break;
    }
    const uint32_t elapsed = ElapsedMicroseconds(stamp);
    // Only a strictly longer step replaces the record, so of two equally slow steps the first one
    // keeps its item.
    if (elapsed > m_longestStep[phase]) {
        m_longestStep[phase] = elapsed;
        m_longestItem[phase] = s_currentItem;
    }
    return true;
}

void RegionLoadJob::PreLoadBigFile()
{
    // Set before the tests below, since each early return must still lead on to the creation of
    // the region.
    m_phase = kInitialRegionCreation;
    if (BigFile::IsOpen())
        return;
    const String path = BigFile::RegionPath(m_name);
    StreamManager* streams = StreamManager::Instance();
    if (BigFile::RecordingEnabled()) {
        if (!streams)
            return;
        // The flag is shared by all jobs. A recording that is still open is ended before this one
        // begins, so that there is one recording at a time.
        if (s_recordingRegion) {
            DebugPrint("Error - attempting to record bigfile %s\n while already recording a bigfile.", path.CText());
            streams->EndBigFile();
        }
        s_recordingRegion = true;
        streams->BeginBigFile(path);
        return;
    }
    // A preloaded region's bigfile was already read by the region manager, over several updates.
    // Otherwise the wait below blocks this one step until the read is over.
    if (!BigFile::LoadingEnabled() || m_preloaded)
        return;
    FileSystem* files = FileSystem::Default();
    if (!files || !streams || !files->FileExists(path)) {
        DebugPrint("Running in load from bigfile mode, but can't find bigfile.  Continuing in normal mode\n");
        return;
    }
    std::unique_ptr<StreamRequest> request(streams->RequestFile(path));
    if (!request)
        return;
    // A failed read ends the wait as a finished one does; the region is then looked for among those read
    // before.
    while (request->GetState() < StreamRequest::kDone) {
        // When Update answers false and the request is still open, the thread gives up its turn
        // instead of spinning.
        if (!streams->Update() && request->GetState() < StreamRequest::kDone)
            std::this_thread::yield();
    }
    if (request->GetState() == StreamRequest::kFailed)
        DebugPrint("RegionLoadJob: the bigfile '%s' of region '%s' could not be read\n", path.CText(), m_name.CText());
    // Holding the result here keeps a reference to the loaded set after the request is gone.
    // PostLoadBigFile drops it, once the region and its creatures have been made.
    m_bigFileSet = RefCountPtr<StreamLoader::ResSet>(request->GetResult());
}

RegionDBase* RegionLoadJob::ReadRegion()
{
    // In this mode the region comes from the loader alone and its own file is not tried, so a null
    // here ends the load in InitialRegionCreation.
    if (BigFile::LoadingEnabled()) {
        RegionDBaseLoader* loader = RegionDBaseLoader::Instance();
        RegionDBase* region = loader ? loader->Take(m_name) : nullptr;
        if (!region)
            DebugPrint("RegionLoadJob: region '%s' is in no bigfile read so far; it is not loaded\n", m_name.CText());
        return region;
    }
    ResourceManager* resources = ResourceManager::Instance();
    const String path = resources ? resources->ResolvePath(kResourceRegion, m_name) : String();
    std::unique_ptr<RegionDBase> region(new RegionDBase());
    Array<uint8_t> bytes(AllocKind::Region);
    FileSystem* files = FileSystem::Default();
    // With the "-noregion" switch, without a path or after a failed read the region starts out
    // empty under its name. Outside bigfile mode the result is therefore not null, and a missing
    // file does not fail the load.
    if (!RegionManager::NoRegionSwitch() && !path.IsEmpty() && files && files->ReadFile(path, bytes)) {
        MemResourceInput input(bytes.begin(), bytes.Count());
        // The region's own symbol table has to be set before ReadAll. The input reads from the
        // local array, which lives until the end of this block.
        input.SetSymbolTableShared(&region->Symbols());
        region->fileName = path;
        region->ReadAll(input);
    } else {
        region->InitNew(m_name);
    }
    return region.release();
}

void RegionLoadJob::InitialRegionCreation()
{
    // A null space stands for the common space. It is resolved here because FinalRegionCreation
    // later compares m_space with the common space.
    if (!m_space)
        m_space = CommonSpaceManager::Common();
    const bool fromBigFile = BigFile::LoadingEnabled();
    if (LightingManager* lighting = LightingManager::Instance()) {
        if (fromBigFile)
            lighting->ApplyReadLightingOption();
        else
            lighting->ReadSettings(Symbol::FromString(LightSettingsName(m_name)));
    }
    m_region = ReadRegion();
    if (!m_region) {
        m_phase = kDone;
        return;
    }
    if (BigFile::RecordingEnabled() && !fromBigFile) {
        if (RegionDBaseLoader* loader = RegionDBaseLoader::Instance()) {
            ResourceBuild build(Symbol::FromString(m_name), loader);
            if (GameSpecificBase* hook = GameSpecificBase::Instance())
                hook->BuildSoundResourceDB(m_region->packages);
            if (ChunkOutput* output = build.GetOutput())
                m_region->Write(*output, true);
        }
    }
    m_region->modified = false;
    m_region->UpgradeWaypointArrays();
    m_region->space = m_space;
    // A region whose cell groups do not load is of no use. It is deleted here because the
    // destructor does not do so once the phase is kDone, and the pointer is cleared so that Region
    // reports the failure.
    if (m_region->LoadCellGroup()) {
        m_phase = kMarkerFixup;
        return;
    }
    delete m_region;
    m_region = nullptr;
    m_phase = kDone;
}

void RegionLoadJob::MarkerFixup()
{
    // The markers are put in order before ListActorTypes is asked for the class names, which
    // become the work list of the next phase.
    m_region->CheckDuplicateMarkers();
    m_region->SyncMarkerActors();
    m_region->ApplyOriginMarkers();
    m_region->ListActorTypes(m_pendingClasses);
    m_phase = kCreatureFactoryLoading;
}

void RegionLoadJob::LoadCreatureFactory()
{
    // One class is looked up per step, and a further step closes the phase: three classes take
    // four steps. A class that cannot be found is noted and does not stop the load.
    if (!m_pendingClasses.IsEmpty()) {
        const String name = m_pendingClasses[0];
        m_pendingClasses.RemoveAt(0);
        s_currentItem = name;
        if (!FindCreatureFactory(name))
            m_failedClasses.Add(name);
        return;
    }
    if (!m_failedClasses.IsEmpty()) {
        String text = String::FromText("Could not load the actor class for\n");
        for (const String& name : m_failedClasses) {
            text.AppendCText("   \"");
            text += name;
            text.AppendCText("\"\n");
        }
        DebugPrint("%s", text.CText());
    }
    m_phase = kInitCreatureCreation;
}

void RegionLoadJob::InitCreatureCreation()
{
    // Early actors are made before the two deferral flags go up. The actors listed after that are
    // created one per step with activation and message subscription held back until the whole list
    // exists.
    m_region->CreateEarlyActors();
    DeferCreatureActivation = true;
    DeferProcessMsgSubscription = true;
    m_actorsToCreate.Clear();
    m_region->ListLateActors(m_actorsToCreate);
    m_phase = kCreatureCreation;
}

void RegionLoadJob::CreateCreature()
{
    if (!m_actorsToCreate.IsEmpty()) {
        const String name = m_actorsToCreate[0];
        m_region->CreateActorByName(name);
        s_currentItem = name;
        m_actorsToCreate.RemoveAt(0);
        return;
    }
    struct Pending {
        Creature* creature;
        float priority;
    };
    // With every listed actor made, this gathers the live creatures that are not enabled yet,
    // whichever region they belong to. Both later lists get them in the same order.
    Array<Pending> pending(AllocKind::Region);
    if (CreatureTick* tick = CreatureTick::Instance()) {
        tick->LiveCreatures().ForEach([&pending](Creature* creature) {
            if (!creature->IsEnabled())
                pending.Add({creature, InitPriority(creature)});
        });
    }
    // The sort is stable, so creatures of equal priority keep the order in which the tick listed
    // them. Priorities 5, 0, -1, 0 are activated as -1, the first 0, the second 0, 5.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.priority < b.priority; });
    for (const Pending& entry : pending) {
        m_toInitialise.Add(entry.creature);
        m_toRegister.Add(entry.creature);
    }
    // The deferral must end before the next phase, which activates the creatures itself, one at a
    // time.
    DeferCreatureActivation = false;
    DeferProcessMsgSubscription = false;
    m_phase = kCreatureInitialization;
}

void RegionLoadJob::InitializeCreature()
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!m_toInitialise.IsEmpty()) {
        Creature* creature = m_toInitialise[0];
        s_currentItem = creature->Name();
        creature->Activate();
        if (tick) {
            // This region's creatures that wait in the hibernate queue and are not enabled are
            // taken out and kept aside until all have been activated. They are collected first, so
            // that the queue is not changed while ForEach walks it.
            Array<Creature*> moved(AllocKind::Region);
            tick->HibernateQueue().ForEach([this, &moved](Creature* queued) {
                if (!queued->IsEnabled() && queued->HomeRegion() == m_region)
                    moved.Add(queued);
            });
            for (Creature* queued : moved) {
                tick->HibernateQueue().Remove(queued);
                m_toHibernate.Add(queued);
            }
        }
        m_toInitialise.RemoveAt(0);
        return;
    }
    // Reached once no creature is left to activate; the ones kept aside are now scheduled for
    // hibernation again.
    if (tick) {
        for (Creature* creature : m_toHibernate)
            tick->ScheduleCreatureHibernation(creature);
    }
    m_toHibernate.Clear();
    m_phase = kFinalRegionCreation;
}

void RegionLoadJob::FinalRegionCreation()
{
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->RefreshAllCreaturePlacement();
    // Registered before the steps below, so that the manager's Find already knows the region while
    // they run. The registry owns it from here on.
    if (RegionManager* manager = RegionManager::Instance())
        manager->Register(m_name, m_region);
    if (VoicePhraseTable* phrases = VoicePhraseTable::Instance())
        phrases->LoadFile(m_name);
    if (m_space == CommonSpaceManager::Common()) {
        if (RegionPlanning* planning = RegionPlanning::Instance())
            planning->GetDatabase(*m_region);
        const GameBase* game = GameBase::Instance();
        if (game && game->IsQuitting()) {
            if (Args::HasSwitch(String::FromText("-scriptexport")))
                m_region->ExportScriptPackage();
            if (Args::HasSwitch(String::FromText("-scriptimport")))
                ImportScriptPackage(*m_region);
            // A build-only run reads the lighting of what it loaded, as the finished level will: within
            // the load, so that the level's bigfile records the lighting files and a run loading from it
            // finds them there.
            if (LightingManager* lighting = LightingManager::Instance())
                lighting->ReadVertexLightingChecked();
        }
    }
    if (TuneDataLoader* tunes = TuneDataLoader::Instance())
        tunes->FreeAll();
    m_phase = kPostLoadBigFile;
}

void RegionLoadJob::PostLoadBigFile()
{
    if (!BigFile::IsOpen() && BigFile::RecordingEnabled() && s_recordingRegion) {
        // The recording is closed only at this point, so that it covers what the phases in between
        // have read.
        if (StreamManager* streams = StreamManager::Instance())
            streams->EndBigFile();
        s_recordingRegion = false;
    }
    m_bigFileSet = nullptr;
    RegionDumpLoadMsg loaded(1);
    BroadcastMsgToCreatures(loaded, nullptr);
    m_phase = kRegisterCreatures;
}

void RegionLoadJob::RegisterCreature()
{
    // Subscribing one creature per step keeps the activation order. Ten creatures take eleven
    // steps, the last of which only sets kDone.
    if (m_toRegister.IsEmpty()) {
        m_phase = kDone;
        return;
    }
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(CreatureTick::ProcessMsgName(), m_toRegister[0]);
    m_toRegister.RemoveAt(0);
}

String RegionLoadJob::SlowPhases() const
{
    String text;
    for (int32_t phase = 0; phase < kPhaseCount; ++phase) {
        // Whole milliseconds are compared: 16999 microseconds give 16 and are not reported, 17000
        // give 17 and are.
        if (m_longestStep[phase] / 1000 > kSlowStepMilliseconds) {
            text.AppendCText(RegionLoadPhaseName(phase));
            text.AppendCText("\n");
        }
    }
    return text;
}

void RegionLoadJob::ReportSlowPhases() const
{
    const String slow = SlowPhases();
    if (!slow.IsEmpty())
        DebugPrint("Region '%s' loaded with slow phases:\n%s", m_name.CText(), slow.CText());
}

} // namespace vyk
