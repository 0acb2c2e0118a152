#include "vykScene/region/RegionLoadJob.h"

#include "tests/support/CommandLineOptions.h"
#include "tests/support/SteppingClocks.h"
#include "tests/support/TestText.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionFile.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/tests/creature/CreatureClassFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/time/Timer.h"

#include <string>
#include <vector>

namespace regionloadjobtest {

using vyk::ActorData;
using vyk::ActorRecord;
using vyk::RegionLoadJob;

// Creature classes over templates in memory, a cell manager that holds the cell group "crypt" (a fake
// world: the group has no cells), and a region manager to register with.
class RegionLoadJobTest : public creaturetest::CreatureClassTest {
protected:
    RegionLoadJobTest()
    {
        Model("body");
        Template("alpha", "model body\nbehavior walker\ninitpriority 2.0\n");
        Template("beta", "model body\nbehavior walker\ninitpriority 1.0\n");
        crypt = new vyk::CellGroup(vyk::Symbol::FromText("crypt"));
        crypt->Register(cells.Get());
    }
    ~RegionLoadJobTest() override
    {
        Tick().ClearAllCreatures();
        regions->Shutdown();
    }

    // The region file of the name with the actors {type, name}, over the cell group given.
    void WriteRegion(const char* name, const std::vector<std::pair<const char*, const char*>>& actors,
                     const char* cellGroup = "crypt")
    {
        RegionDBase region;
        region.SetName(S(name));
        region.cellGroups.Add({S(cellGroup), nullptr});
        for (const auto& [type, actor] : actors)
            region.AddActor(ActorRecord{std::make_unique<ActorData>(), S(type), S(actor)});
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region);
        {
            vyk::ResourceOutput output(&memory, &region.Symbols());
            region.Write(output, false);
        }
        const vyk::String path = vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceRegion, S(name));
        memory_files()[Std(path)] = BytesOf(memory);
    }
    std::map<std::string, std::string>& memory_files() { return memory.backEnd->files; }

    // Steps the job to its end; answers the steps that answered true.
    static int Run(RegionLoadJob& job)
    {
        int steps = 0;
        while (job.Step())
            ++steps;
        return steps;
    }

    std::vector<std::string> Subscribers()
    {
        std::vector<std::string> names;
        Tick().GetSubscribers(vyk::CreatureTick::ProcessMsgName()).ForEach([&names](Creature* creature) {
            names.push_back(Std(creature->Name()));
        });
        return names;
    }

    vyktest::ScopedService<vyk::CellManager> cells;
    vyktest::ScopedService<vyk::RegionManager> regions;
    vyk::RefCountPtr<vyk::CellGroup> crypt;
};

TEST_F(RegionLoadJobTest, CreaturesAreActivatedAndSubscribedInClassPriorityOrder)
{
    WriteRegion("crypt", {{"alpha", "a1"}, {"alpha", "a2"}, {"beta", "b1"}, {"ghost2", "g2"}, {"ghost1", "g1"}});
    RegionLoadJob job(S("Crypt"), nullptr, false);
    const int steps = Run(job);
    EXPECT_EQ(job.Phase(), RegionLoadJob::kDone);
    ASSERT_NE(job.Region(), nullptr);
    EXPECT_EQ(regions->Find(S("crypt")), job.Region());
    EXPECT_EQ(job.Region()->cellGroups[0].group, crypt);
    // Created a1, a2, b1; beta's 1.0 goes first and the two 2.0 creatures keep their order.
    EXPECT_EQ(Subscribers(), (std::vector<std::string>{"b1", "a1", "a2"}));
    Tick().LiveCreatures().ForEach([](Creature* creature) { EXPECT_TRUE(creature->IsEnabled()) << Std(creature->Name()); });
    // The classes in type order, the failing ones quoted in the order tried, never read as formats.
    EXPECT_TRUE(messages.Has({"Could not load the actor class for\n   \"ghost1\"\n   \"ghost2\"\n"})) << messages.All();
    EXPECT_EQ(job.FailedClasses().Count(), 2);
    // Phases 0 to 2 one step each, a step per class and per actor (each with a closing step), one, a step
    // per creature to activate, one, one, a step per creature to subscribe; the last moves to done.
    EXPECT_EQ(steps, 3 + (4 + 1) + 1 + (5 + 1) + (3 + 1) + 1 + 1 + (3 + 1));
    EXPECT_FALSE(job.Step()) << "done stays done";
    EXPECT_EQ(vyk::RegionLoadPhaseName(3), std::string("CREATURE_FACTORY_LOADING"));
    EXPECT_EQ(vyk::RegionLoadPhaseName(11), std::string());

    // A second job finds the region registered and is done before its first step.
    RegionLoadJob again(S("crypt"), nullptr, false);
    EXPECT_FALSE(again.Step());
    EXPECT_EQ(again.Region(), job.Region());
}

using vyktest::SteppingClock;

TEST_F(RegionLoadJobTest, TheSlowestStepOfEachPhaseIsKeptWithItsItemAndSlowPhasesAreReported)
{
    WriteRegion("crypt", {{"beta", "b1"}});
    RegionLoadJob job(S("crypt"), nullptr, false);
    {
        SteppingClock clock(17000);
        vyk::ScopedClock scoped(clock);
        Run(job);
    }
    EXPECT_GE(job.LongestStep(RegionLoadJob::kCreatureCreation), 17000u);
    EXPECT_EQ(job.LongestItem(RegionLoadJob::kCreatureFactoryLoading), S("beta"));
    EXPECT_EQ(job.LongestItem(RegionLoadJob::kCreatureCreation), S("b1"));
    EXPECT_EQ(job.LongestStep(RegionLoadJob::kDone), 0u);
    job.ReportSlowPhases();
    EXPECT_TRUE(messages.Has({"slow phases", "PRE_LOAD_BIGFILE_MANIPULATION", "REGISTER_CREATURES_FOR_PROCESS_MSG"}))
        << messages.All();

    RegionLoadJob quick(S("crypt2"), nullptr, false);
    EXPECT_TRUE(quick.SlowPhases().IsEmpty()) << "nothing took a frame";
}

TEST_F(RegionLoadJobTest, NoRegionLoadsAnEmptyRegionOverTheCellGroupOfItsName)
{
    WriteRegion("crypt", {{"alpha", "a1"}});
    ScopedCommandLineOptions options;
    options.words.push_back(S("-noregion"));
    RegionLoadJob job(S("crypt"), nullptr, false);
    Run(job);
    ASSERT_NE(job.Region(), nullptr);
    EXPECT_TRUE(job.Region()->Types().IsEmpty()) << "the file is not read";
    EXPECT_EQ(job.Region()->cellGroups[0].group, crypt);
    EXPECT_TRUE(Subscribers().empty());
}

TEST_F(RegionLoadJobTest, ARegionWhoseCellGroupIsMissingEndsWithNoRegion)
{
    WriteRegion("vault", {{"alpha", "a1"}}, "nowhere");
    RegionLoadJob job(S("vault"), nullptr, false);
    EXPECT_EQ(Run(job), 2);
    EXPECT_EQ(job.Region(), nullptr);
    EXPECT_EQ(regions->Find(S("vault")), nullptr);
    EXPECT_TRUE(messages.Has({"Could not load cell group nowhere"}));
}

TEST_F(RegionLoadJobTest, TheManagerLoadsThroughTheJob)
{
    WriteRegion("crypt", {{"beta", "b1"}});
    regions->SetLoadJobMaker(&RegionLoadJob::Make);
    RegionDBase* region = regions->LoadRegion(S("crypt"), nullptr, false);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Subscribers(), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(regions->LoadRegion(S("crypt"), nullptr, false), region);
}

TEST_F(RegionLoadJobTest, FromBigfilesARegionComesOutOfTheRegionLoaderOrTheLoadEndsWithNone)
{
    ScopedCommandLineOptions options;
    options.words.push_back(S("-p"));
    vyk::BigFile::ForgetLevelName();
    RegionDBaseLoader::Create();
    RegionDBaseLoader& loader = *RegionDBaseLoader::Instance();
    {
        // No bigfile of the region: said, and the region is looked for among those read before.
        RegionLoadJob job(S("crypt"), nullptr, false);
        Run(job);
        EXPECT_TRUE(messages.Has({"can't find bigfile.  Continuing in normal mode"}));
        EXPECT_EQ(job.Region(), nullptr);
        EXPECT_TRUE(messages.Has({"region 'crypt' is in no bigfile read so far"})) << messages.All();
    }
    auto region = std::make_unique<RegionDBase>();
    region->SetName(S("crypt"));
    region->cellGroups.Add({S("crypt"), nullptr});
    RegionDBase* held = region.get();
    loader.Put(S("crypt"), std::move(region));
    RegionLoadJob job(S("crypt"), nullptr, true);
    Run(job);
    EXPECT_EQ(job.Region(), held);
    EXPECT_EQ(loader.Count(), 0);
    EXPECT_EQ(regions->Find(S("crypt")), held);
    RegionDBaseLoader::Destroy();
    options.words.clear();
    vyk::BigFile::ForgetLevelName();
}

} // namespace regionloadjobtest
