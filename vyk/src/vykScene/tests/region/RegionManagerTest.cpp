/*
 * Tests the region manager through its queue: requests and Queue calls add entries, Update works
 * them off, and the checks then read the queue, the registry, the state and the recorded messages.
 * RegionManagerTest drives it with fake loads that finish inside the Update that takes them.
 * RegionBigFileTest adds files in memory and the stream manager, so a load passes through
 * WaitingForBigFile and RunningLoadJob before the manager is Idle again. Names are given in mixed
 * case or with backslashes and expected back in lower case with forward slashes.
 */
#include "vykScene/region/RegionManager.h"

#include "tests/support/CommandLineOptions.h"
#include "tests/support/TestText.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/region/RegionPlanningData.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"
#include "vykScene/tests/region/RegionManagerFixture.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using regionmanagertest::FakeLoad;
using vyk::RegionManager;
using vyk::ScheduledOperation;
using vyk::ScheduledOperationKind;
using vyk::String;
using Entries = std::vector<std::string>;

// The lambdas handed to the manager as callbacks and hooks capture nothing, so they count in these
// file-wide variables.
int32_t g_callbacks = 0;
int32_t g_progress = 0;
int32_t g_done = 0;

class RegionManagerTest : public regionmanagertest::RegionManagerFixture {
protected:
    // GoogleTest builds a new fixture object for every test, so resetting here keeps the counts of
    // one test out of the next.
    RegionManagerTest() { g_callbacks = g_progress = g_done = 0; }

    // The queue as "kind name" entries.
    Entries Queue() const
    {
        // The space is written even when an entry has no name, which is why a nameless entry reads
        // "11 " or "13 " in the expectations. Kind 1 is a load and kind 0 a dump.
        Entries entries;
        for (const ScheduledOperation& entry : regions->Queue())
            entries.push_back(std::to_string(int32_t(entry.kind)) + " " + entry.name.CText());
        return entries;
    }
    // The names come in the registry's own iteration order, and the comparisons depend on that
    // order.
    std::vector<std::string> Registered() const
    {
        std::vector<std::string> names;
        for (const auto& entry : regions->Registry())
            names.push_back(entry.first.CText());
        return names;
    }
};

// A request is judged by the state the queue will leave behind, not by what is registered now: a
// load is dropped if the region will be loaded by then, a dump if it will not.
TEST_F(RegionManagerTest, LoadsAndDumpsAreQueuedByWhatWillBeLoadedUnderNormalisedNames)
{
    // A, not loaded: its load makes it one that will be, so the dump behind it and a new load are queued too.
    regions->RequestLoad(S("A"));
    regions->RequestDump(S("A"));
    regions->RequestLoad(S("a"));
    EXPECT_EQ(Queue(), (Entries{"1 a", "0 a", "1 a"}));
    EXPECT_TRUE(regions->WillBeLoaded(S("A")));

    regions->ClearQueue();
    AddRegion("b");
    // b is registered, so the first dump is accepted. After it b counts as not loaded, which
    // leaves the second dump nothing to do and makes the load of "B" necessary again.
    regions->RequestDump(S("b"));
    regions->RequestDump(S("b"));
    regions->RequestLoad(S("B"));
    EXPECT_EQ(Queue(), (Entries{"0 b", "1 b"})) << "the second dump of a loaded region is dropped";

    regions->ClearQueue();
    // Both spellings become "levels/crypt", so the second load is redundant. The dump of NOWHERE
    // is dropped because that region is neither registered nor queued for loading.
    regions->RequestLoad(S("Levels\\Crypt"));
    regions->RequestLoad(S("levels/crypt"));
    regions->RequestDump(S("NOWHERE"));
    EXPECT_EQ(Queue(), (Entries{"1 levels/crypt"}));

    regions->ClearQueue();
    // The cast builds kinds that no Queue call produces, one below zero and two above the known
    // ones, to reach the check inside Schedule.
    for (int32_t kind : {-1, 17, 40}) {
        ScheduledOperation operation;
        operation.kind = ScheduledOperationKind(kind);
        regions->Schedule(operation);
    }
    EXPECT_TRUE(regions->Queue().IsEmpty()) << "unknown kinds are dropped";
}

TEST_F(RegionManagerTest, ACreatureIsQueuedForDemolitionOnceAndSkippedWhenDeletedBeforeItsTurn)
{
    Creature* kept = Make({}, "kept");
    Creature* gone = Make({}, "gone");
    regions->QueueDemolishCreature(kept);
    regions->QueueDemolishCreature(kept);
    regions->QueueDemolishCreature(gone);
    // Three calls leave two entries, one for each creature.
    ASSERT_EQ(regions->Queue().Count(), 2);

    // The creature is deleted behind the manager's back while its entry is still queued. From here
    // on the pointer is dangling, so the test no longer uses it.
    Tick().ScheduleCreatureForDeletion(gone);
    Tick().DeleteScheduledCreatures();
    regions->Update();
    EXPECT_TRUE(kept->HasFlags(Creature::kDemolished));
    EXPECT_TRUE(Tick().DemolishedCreatures().Contains(kept));
    regions->Update();
    EXPECT_TRUE(regions->Queue().IsEmpty()) << "the deleted creature's entry is taken and does nothing";
    EXPECT_EQ(Tick().DemolishedCreatures().Count(), 1);
}

TEST_F(RegionManagerTest, ClearingAfterAMarkerRemovesTheMarkerAndEverythingBehindIt)
{
    // Clearing first gives every case the same four entries: a NOP, the marker, a swap and a
    // factory dump.
    auto fill = [&] {
        regions->ClearQueue();
        regions->QueueNop();
        regions->QueueMarker(S("M"));
        regions->QueueSwapNTimes(2);
        regions->QueueDumpUnreferencedFactories();
    };
    fill();
    // The marker was queued as "M" and is found as "m". It goes together with the two entries
    // behind it, which leaves the NOP, kind 11.
    regions->Scheduled_ClearAfterMarker(S("m"));
    EXPECT_EQ(Queue(), (Entries{"11 "}));

    fill();
    regions->Scheduled_ClearAfterMarker(S("other"));
    EXPECT_EQ(Queue().size(), 4u) << "without the marker nothing changes";
    EXPECT_TRUE(messages.Has({"Scheduled_ClearAfterMarker cannot find marker other\n"})) << messages.All();

    // Queued, the clearing runs when it reaches the head.
    fill();
    regions->ClearQueue();
    regions->QueueClearAfterMarker(S("m"));
    // This callback stands between the clearing and the marker and must survive. The one queued
    // behind the marker must never run.
    regions->QueueCallback([] { ++g_callbacks; });
    regions->QueueMarker(S("m"));
    regions->QueueCallback([] { ++g_callbacks; });
    // This Update takes the clearing entry, which cuts the queue down to the first callback, kind
    // 13. The next Update runs that callback, so a count of 1 shows that the second one was
    // removed.
    regions->Update();
    EXPECT_EQ(Queue(), (Entries{"13 "}));
    regions->Update();
    EXPECT_EQ(g_callbacks, 1);
}

TEST_F(RegionManagerTest, AFlushWorksOffTheWholeQueueInOneUpdateAndCallsTheDoneHookOnce)
{
    // Registered beforehand, as the dump requested below would otherwise be dropped and the step
    // count would be lower.
    AddRegion("old");
    regions->RequestLoad(S("a"));
    regions->QueueCallback([] { ++g_callbacks; });
    regions->RequestDump(S("old"));
    regions->QueueNop();
    regions->RequestLoad(S("b"));
    regions->SetProgressHook([] { ++g_progress; });
    regions->SetDoneHook([] { ++g_done; });
    regions->RequestFlush();
    regions->Update();
    // Outside a flush a dump needs a further Update to leave the Dumping state. The flush passes
    // through that state within the same call, so nothing is pending here.
    EXPECT_FALSE(regions->IsBusy());
    EXPECT_EQ(Registered(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(g_done, 1);
    // One step for each of the five entries and one for the dump's end.
    EXPECT_EQ(g_progress, 6);
    regions->Update();
    EXPECT_EQ(g_done, 1) << "the done hook belongs to the flush";
}

TEST_F(RegionManagerTest, WithoutAFlushEachUpdateTakesOneEntry)
{
    // Leaves a load, a NOP and a marker in the queue, one for each of the three Updates below.
    regions->RequestLoad(S("a"));
    regions->QueueNop();
    regions->RequestLoad(S("a"));
    regions->QueueMarker(S("m"));
    EXPECT_EQ(regions->Queue().Count(), 3) << "a queued load makes the second one redundant";
    regions->Update();
    EXPECT_EQ(Registered(), (std::vector<std::string>{"a"})) << "a load without bigfiles ends in its operation";
    EXPECT_EQ(regions->GetState(), RegionManager::Idle);
    regions->Update();
    regions->Update();
    EXPECT_FALSE(regions->IsBusy()) << "a NOP and a marker are consumed";
    // FakeLoad::made records the name of each load that was started, so a single "a" shows that
    // the redundant request never reached the loader.
    EXPECT_EQ(FakeLoad::made, (std::vector<std::string>{"a"}));
    // A load of a registered region yields it at once.
    EXPECT_EQ(regions->LoadRegion(S("A"), nullptr, false), regions->Find(S("a")));

    // Without a loader only registered regions are found; any other load fails with a message.
    regions->SetLoadJobMaker(nullptr);
    EXPECT_EQ(regions->LoadRegion(S("a"), nullptr, false), regions->Find(S("a")));
    EXPECT_EQ(regions->LoadRegion(S("Hall"), nullptr, false), nullptr);
    // The message carries the normalised name although "Hall" was asked for. The count of 1 also
    // shows that finding the registered "a" without a loader reported nothing.
    EXPECT_EQ(messages.Count("RegionManager::LoadRegion: no region loader to load 'hall'\n"), 1) << messages.All();
}

TEST_F(RegionManagerTest, EachKindReachesItsEffectWhenItsEntryIsTaken)
{
    // Stands in for the game's own hook while the test runs and records the calls, so new games,
    // saved games and load screens can be checked without a game.
    vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
    Creature* doomed = Make({}, "doomed");
    Tick().ScheduleCreatureForDeletion(doomed);
    regions->QueueSwapNTimes(2);
    regions->QueueNewGame(S("Levels\\Docks"));
    regions->QueueRestoreSavedGame();
    regions->QueueLoadScreen(S("Loading"));
    regions->QueueDeleteAllCreaturesScheduled();
    regions->QueueDebug(S("listing"), true, false, true);
    regions->QueueCallback([] { ++g_callbacks; });
    // Drops the render calls made during setup, so that the counts below cover just what the queue
    // entries draw.
    device.ClearCalls();
    // Without a flush an Update takes one entry, so the loop goes on until the queue is worked
    // off, however many entries were added above.
    while (regions->IsBusy())
        regions->Update();
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::SetBackgroundColor).Count(), 1);
    // Matches the 2 given to QueueSwapNTimes: one frame ends for each swap.
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::EndFrame).Count(), 2);
    // The calls come in queue order and with normalised names: "Levels\\Docks" arrives as
    // "levels/docks" and "Loading" as "loading".
    EXPECT_EQ(hook->calls, (std::vector<std::string>{"LoadRegion levels/docks", "LoadSavedGame",
                                                     "BeginLoadingScreen loading"}));
    EXPECT_TRUE(Tick().LiveCreatures().IsEmpty()) << "the creature scheduled for deletion went";
    EXPECT_EQ(g_callbacks, 1);
}

TEST_F(RegionManagerTest, ADumpRemovesTheRegionAndItsCreaturesThenWaitsForTheDeferredReleases)
{
    RegionDBase* crypt = AddRegion("crypt");
    Creature* visitor = Make({}, "visitor");
    // A creature goes with a region when that is its current region. The bystander gets none and
    // so has to survive the dump.
    visitor->SetCurrentRegion(crypt);
    Creature* bystander = Make({}, "bystander");
    regions->RequestDump(S("Crypt"));
    // One Update removes the region and its creatures but leaves the manager in Dumping, still
    // showing the dumped name. It takes another Update to reach Idle.
    regions->Update();
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(regions->GetState(), RegionManager::Dumping);
    EXPECT_STREQ(regions->CurrentDumpName().CText(), "crypt");
    EXPECT_EQ(Tick().LiveCreatures().Count(), 1);
    EXPECT_TRUE(Tick().LiveCreatures().Contains(bystander));
    EXPECT_TRUE(Tick().DemolishedCreatures().IsEmpty()) << "the demolished creatures were deleted";

    // Gives the queue an entry that the next Update could take, so the count of 1 afterwards
    // proves that ending a dump uses up a whole step.
    regions->QueueNop();
    regions->Update();
    EXPECT_EQ(regions->GetState(), RegionManager::Idle);
    EXPECT_TRUE(regions->CurrentDumpName().IsEmpty());
    EXPECT_EQ(regions->Queue().Count(), 1) << "the step that ends the dump takes nothing from the queue";

    // A dump of a name never registered passes through the same states and removes nothing.
    regions->ClearQueue();
    AddRegion("hall");
    regions->DumpRegion(S("nowhere"));
    EXPECT_EQ(Registered(), (std::vector<std::string>{"hall"}));
}

// Counts its dumps and its deletion in the test's own counters.
class RecordingPlanningData final : public RegionPlanningData {
public:
    // The counters belong to the test and have to outlive this object, because they are read after
    // the region has deleted it.
    RecordingPlanningData(int* dumps, int* deletions) : m_dumps(dumps), m_deletions(deletions) {}
    ~RecordingPlanningData() override { ++*m_deletions; }
    void Dump() override { ++*m_dumps; }

private:
    int* m_dumps;
    int* m_deletions;
};

TEST_F(RegionManagerTest, UnloadingARegionDumpsItsPlanningDataOnceThenDeletesIt)
{
    int dumps = 0;
    int deletions = 0;
    RegionDBase* crypt = AddRegion("crypt");
    crypt->SetPlanningData(std::make_unique<RecordingPlanningData>(&dumps, &deletions));
    // Replacing the record dumps the one before.
    crypt->SetPlanningData(std::make_unique<RecordingPlanningData>(&dumps, &deletions));
    // Setting the second record dumped and deleted the first one, while the second is still
    // untouched.
    EXPECT_EQ(dumps, 1);
    EXPECT_EQ(deletions, 1);
    // Called directly, the dump unloads the region before it returns. The second record is dumped
    // and deleted, which takes both counters from 1 to 2.
    regions->DumpRegion(S("crypt"));
    EXPECT_EQ(dumps, 2);
    EXPECT_EQ(deletions, 2);
    // A region without a record unloads as before.
    AddRegion("hall");
    regions->DumpRegion(S("hall"));
    EXPECT_EQ(dumps, 2);
}

TEST_F(RegionManagerTest, TheTimeBudgetIsTheScriptsMillisecondsInWholeMicroseconds)
{
    EXPECT_EQ(regions->TimeBudget(), RegionManager::kDefaultTimeBudget);
    // Fractions of a microsecond are cut off: 0.0019 ms is 1.9 microseconds and gives 1. At the
    // upper end 1.0e7 ms would be 1e10 microseconds, more than 32 bits hold, so the largest value
    // stands in. NaN counts as 0. Clamping has to come first because converting a float outside
    // the target's range is undefined in C++.
    const struct {
        float milliseconds;
        uint32_t microseconds;
    } cases[] = {{5.0f, 5000},
                 {5.5f, 5500},
                 {2.5f, 2500},
                 {0.0019f, 1},
                 {0.0f, 0},
                 // Outside the budget's range: clamped, never converted.
                 {-3.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1.0e7f, 4294967295u},
                 {std::numeric_limits<float>::infinity(), 4294967295u}};
    for (const auto& c : cases) {
        regions->SetTimeBudget(c.milliseconds);
        EXPECT_EQ(regions->TimeBudget(), c.microseconds) << c.milliseconds;
    }
}

TEST_F(RegionManagerTest, QueriesAndListingsSeeTheCommonSpaceAndTheQueue)
{
    regionmanagertest::FakeContents contents;
    RegionDBase* a = AddRegion("a");
    // Lives in the UI space, so it is missing from the common regions, from the names after the
    // queue and from the printed list, but not from the sphere query.
    RegionDBase* ui = AddRegion("menu", spaces->UISpace());
    RegionDBase* b = AddRegion("b");
    // This matters to the sphere query alone: b still appears in the common regions and in the
    // printed list.
    b->exclusion = 1;
    vyk::Array<RegionDBase*> common;
    regions->LoadedCommonRegions(common);
    ASSERT_EQ(common.Count(), 2);
    EXPECT_EQ(common[0], a);
    EXPECT_EQ(common[1], b);

    regions->RequestDump(S("a"));
    regions->RequestLoad(S("c"));
    // Works out the names as if the queue had already run: a and b are loaded, the dump takes a
    // away and the load adds c.
    std::vector<std::string> after;
    for (const String& name : regions->NamesAfterQueue())
        after.push_back(name.CText());
    EXPECT_EQ(after, (std::vector<std::string>{"b", "c"}));

    vyk::Array<RegionDBase*> touching;
    regions->RegionsTouchingSphere(vyk::Vec3{0, 0, 0}, 1.0f, true, touching);
    ASSERT_EQ(touching.Count(), 2) << "the flagged region is left out, the UI region is not";
    EXPECT_EQ(touching[0], a);
    EXPECT_EQ(touching[1], ui);

    device.ClearCalls();
    // The listing shows what is loaded now, so a is still in it despite its queued dump and c is
    // not in it yet.
    regions->PrintLoadedRegions();
    std::vector<std::string> lines;
    for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
        lines.push_back(call->text.CText());
    EXPECT_EQ(lines, (std::vector<std::string>{"Regions currently loaded\n", "    a\n", "    b\n"}));
}

TEST_F(RegionManagerTest, AllocationLogMarkersAreCutTo200Bytes)
{
    // Longer than the marker's buffer, so the formatted text has to be cut.
    const std::string name(300, 'x');
    const String marker = RegionManager::MarkAllocLog("Starting region load: %s", name.c_str());
    // kMarkerSize includes the terminating null, which leaves one character less for the text.
    EXPECT_EQ(marker.Length(), RegionManager::kMarkerSize - 1);
    // A search backwards from position 0 can match only at the start, so this checks the prefix
    // without searching the rest.
    EXPECT_EQ(std::string(marker.CText()).rfind("Starting region load: xxx", 0), 0u);
}

// The region manager over resources in memory below "c:/game/data/", with the stream manager and the
// streamed files, and the test's command line and options; each test starts in normal mode.
class RegionBigFileTest : public RegionManagerTest {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    // Ties the resource manager's lifetime to the fixture, so it is destroyed even when a test
    // ends early on a failed ASSERT.
    struct Resources {
        Resources() { vyk::CreateResourceManager(kRoot)->SetLoadOverrideFile(false); }
        ~Resources() { vyk::DestroyResourceManager(); }
    };
    struct StreamedFiles {
        StreamedFiles() { vyk::StreamedFileLoader::Create(); }
        ~StreamedFiles() { vyk::StreamedFileLoader::Destroy(); }
    };

    // BigFile keeps its level name outside the fixture, where one set by an earlier test would
    // still apply.
    RegionBigFileTest() { vyk::BigFile::ForgetLevelName(); }
    // The body of a destructor runs before the members are destroyed, so BigFile shuts down while
    // the stream manager and the files in memory still exist.
    ~RegionBigFileTest() override
    {
        vyk::BigFile::Shutdown();
        vyk::BigFile::SetProgressHook(nullptr);
    }

    // Records the region's bigfile holding one streamed file, in normal mode.
    void RecordRegionBigFile(const char* region)
    {
        vyk::StreamedFileLoader& loader = *vyk::StreamedFileLoader::Instance();
        const String file = S("c:/game/data/assets/notes.txt");
        files.backEnd->files[file.CText()] = "notes";
        // What is loaded between BeginBigFile and EndBigFile goes into the region's bigfile. The
        // file is therefore requested inside this pair and released after it.
        streams->BeginBigFile(vyk::BigFile::RegionPath(S(region)));
        ASSERT_NE(loader.GetFile(file), nullptr);
        ASSERT_TRUE(streams->EndBigFile());
        loader.ReleaseFile(file);
    }

    // Members are built in this order and destroyed in reverse: the streamed file loader goes
    // first and the resource manager, which is created before everything else here, goes last.
    Resources resources;
    ScopedMemoryFileSystem files;
    ScopedCommandLineOptions options;
    vyktest::ScopedService<vyk::StreamManager> streams;
    StreamedFiles streamed;
};

TEST_F(RegionBigFileTest, AnAsynchronousLoadReadsTheBigfileThenStepsTheLoadAndRestoresTheBudget)
{
    RecordRegionBigFile("crypt");
    // Switched on after the recording, which has to happen in normal mode.
    options.SetInt("usebigfile", 1);
    regions->SetTimeBudget(5.0f);
    regions->RequestLoad(S("Crypt"));
    regions->Update();
    ASSERT_EQ(regions->GetState(), RegionManager::WaitingForBigFile);
    EXPECT_STREQ(regions->CurrentLoadName().CText(), "crypt");
    // The entry has left the queue and the region is not registered yet, so the answer has to take
    // the load in progress into account.
    EXPECT_TRUE(regions->WillBeLoaded(S("crypt")));
    // The number of Updates the read needs is not fixed. The limit makes a read that never ends
    // fail the ASSERT below instead of hanging the test.
    for (int32_t frame = 0; frame < 100 && regions->GetState() == RegionManager::WaitingForBigFile; ++frame)
        regions->Update();
    ASSERT_EQ(regions->GetState(), RegionManager::RunningLoadJob);
    EXPECT_TRUE(regions->CurrentLoadName().IsEmpty()) << "the name shows only while the bigfile is read";
    // The plus sign marks a load made with a bigfile; loads without one are recorded by the bare
    // name.
    EXPECT_EQ(FakeLoad::made, (std::vector<std::string>{"crypt+"}));
    // The script's 5 ms still hold while the load job runs. The default comes back once the load
    // has finished.
    EXPECT_EQ(regions->TimeBudget(), 5000u);
    for (int32_t frame = 0; frame < 10 && regions->IsBusy(); ++frame)
        regions->Update();
    EXPECT_EQ(regions->GetState(), RegionManager::Idle);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"crypt"}));
    EXPECT_EQ(regions->TimeBudget(), RegionManager::kDefaultTimeBudget);
    EXPECT_EQ(messages.Count("could not be read"), 0) << messages.All();
}

TEST_F(RegionBigFileTest, AFlushRunsACompleteAsynchronousLoadEvenWithABudgetOfZero)
{
    RecordRegionBigFile("crypt");
    options.SetInt("usebigfile", 1);
    // With no time to spend per Update, the flush has to drive the read and the load job to their
    // end regardless of the budget.
    regions->SetTimeBudget(0.0f);
    regions->RequestLoad(S("crypt"));
    regions->QueueCallback([] { ++g_callbacks; });
    regions->SetDoneHook([] { ++g_done; });
    regions->RequestFlush();
    regions->Update();
    EXPECT_FALSE(regions->IsBusy());
    EXPECT_EQ(Registered(), (std::vector<std::string>{"crypt"}));
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(g_done, 1);
}

TEST_F(RegionBigFileTest, AMissingOrUnreadableRegionBigfileIsReportedAndTheLoadGoesOn)
{
    options.SetInt("usebigfile", 1);
    // No bigfile was recorded for this region, so the load falls back to normal mode and finishes
    // within a single Update, without ever waiting.
    regions->RequestLoad(S("crypt"));
    regions->Update();
    EXPECT_EQ(regions->GetState(), RegionManager::Idle);
    EXPECT_EQ(FakeLoad::made, (std::vector<std::string>{"crypt"})) << "loaded in its operation";
    EXPECT_EQ(messages.Count("Running in load from bigfile mode, but can't find bigfile.  Continuing in normal mode\n"),
              1);

    // A bigfile that cannot be read ends the wait rather than holding the manager in it.
    files.backEnd->files[vyk::BigFile::RegionPath(S("hall")).CText()] = std::string(64, 'x');
    // The handler is set through a static call and outlives the test, so the previous one is put
    // back right after the Update that needs the silent one.
    const StreamRequest::FailureHandler previous = StreamRequest::SetFailureHandler([](const char*) {});
    regions->RequestLoad(S("hall"));
    regions->RequestFlush();
    regions->Update();
    StreamRequest::SetFailureHandler(previous);
    EXPECT_FALSE(regions->IsBusy());
    // "hall+" shows that the load was still started as one with a bigfile, although reading that
    // file failed.
    EXPECT_EQ(FakeLoad::made, (std::vector<std::string>{"crypt", "hall+"}));
    EXPECT_EQ(messages.Count("could not be read"), 1) << messages.All();
}

} // namespace
