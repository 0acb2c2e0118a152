/*
 * Checks how planning records enter and leave the manager's map: loaded from file bytes, generated
 * on demand for a region, then removed by a release or a dump. A counting generator is installed
 * in place of the graph builder, so the run count and the extra node tell whether a record was
 * read, generated or both. The region shares its base name with the loaded file, which is how a
 * loaded record and a region meet. The last test runs the planning system's setup and teardown
 * without the fixture.
 */
#include "game/planning/data/PlanningManager.h"

#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/path/RoutePoint.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/creature/RegionDBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shared by the whole process, so the fixture sets it back to zero before each of its tests.
int g_generations = 0;

// Stands in for the graph builder: one node per generation, so that the record shows which ran.
void CountingGenerator(PlanningData& data, RegionDBase& region)
{
    // Counting comes before the node is added, so the first run places its node at x = 1 and the
    // second at x = 2.
    ++g_generations;
    data.graph->AddNode({static_cast<float>(g_generations), 0, 0});
    data.region = &region;
    data.generated = true;
}

class PlanningManagerTest : public ::testing::Test {
protected:
    PlanningManagerTest()
    {
        g_generations = 0;
        PlanningManager::SetGenerator(CountingGenerator);
        region.SetName(vyk::String::FromText("yard"));
    }
    // The generator is static and would outlive the fixture, so it is taken out again here.
    ~PlanningManagerTest() override { PlanningManager::SetGenerator(nullptr); }

    // A planning file of one node at x, loaded as the stream manager loads it: positioned at the payload.
    void LoadFile(const char* name, float x)
    {
        PlanningData source;
        source.graph->AddNode({x, 0, 0});
        vyk::Array<uint8_t> bytes(vyk::AllocKind::Planner);
        ASSERT_TRUE(source.WriteFile(bytes));
        vyk::MemResourceInput input(bytes.begin(), bytes.Count());
        ASSERT_TRUE(input.EnterNextChunk());
        vyk::RefCount* loaded = manager.Load(input, vyk::Symbol::FromText(name));
        ASSERT_NE(loaded, nullptr);
        // Taking and dropping one reference imitates a caller that is done with the result. The
        // tests then look the record up again, so the map's entry has to survive this.
        loaded->AddRef();
        loaded->ReleaseRef();
    }

    // Declared first, so the symbol scope is built before the manager and the region and outlives
    // both.
    SymbolScope symbols;
    PlanningManager manager;
    RegionDBase region;
};

TEST_F(PlanningManagerTest, ALoadedFileOfTheSameNameReplacesTheEntry)
{
    LoadFile("yard.pln", 1.0f);
    LoadFile("yard.pln", 2.0f);
    EXPECT_EQ(manager.Count(), 1);
    const PlanningData* data = manager.Find(vyk::String::FromText("yard.pln"));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->graph->CountNodes(), 1);
    // The position tells the two loads apart: a count of 1 alone would also fit if the second file
    // had been ignored.
    EXPECT_EQ(data->graph->NodePosition(data->graph->FirstNode()).x, 2.0f);
}

TEST_F(PlanningManagerTest, ALoadedFileIsGeneratedOnceWhenItsRegionComes)
{
    LoadFile("yard.pln", 5.0f);
    PlanningData* data = manager.GetDatabaseFor(region);
    EXPECT_EQ(data, manager.Find(vyk::String::FromText("yard.pln")));
    EXPECT_EQ(region.GetPlanningData(), data);
    EXPECT_EQ(g_generations, 1);
    // One node came from the file and one from the single generator run.
    EXPECT_EQ(data->graph->CountNodes(), 2) << "generation extends what was read";
}

TEST_F(PlanningManagerTest, GeneratesOncePerRegionUntilReleased)
{
    PlanningData* first = manager.GetDatabaseFor(region);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.GetDatabaseFor(region), first);
    EXPECT_EQ(g_generations, 1);
    EXPECT_EQ(region.GetPlanningData(), first);
    EXPECT_FALSE(first->FileBytes().IsEmpty()) << "the generated graph is kept for the region's file";

    RegionDBase other;
    other.SetName(vyk::String::FromText("nave"));
    manager.Release(other);
    EXPECT_EQ(manager.Count(), 1) << "a region without an entry changes nothing";

    manager.Release(region);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(region.GetPlanningData(), first) << "the record stays the region's";
    // Release empties the map but leaves the region's own pointer, so that is cleared by hand. The
    // next request then has to generate again, which takes the count from 1 to 2.
    region.SetPlanningData(nullptr);
    manager.GetDatabaseFor(region);
    EXPECT_EQ(g_generations, 2);
}

TEST_F(PlanningManagerTest, ADumpedRecordLeavesTheMap)
{
    manager.GetDatabaseFor(region);
    // Dump is given no manager, so the record reaches the map through the static instance. It is
    // set for this call only, because the manager dies with the fixture.
    PlanningManager::SetInstance(&manager);
    region.GetPlanningData()->Dump();
    PlanningManager::SetInstance(nullptr);
    EXPECT_EQ(manager.Count(), 0);
}

TEST(PlanningSystemTest, MakesTheSharedTagsAndTheManagerAndTakesThemDown)
{
    SymbolScope symbols;
    PlanningSystem::Init();
    ASSERT_NE(PlanningManager::Instance(), nullptr);
    EXPECT_EQ(vyk::RegionPlanning::Instance(), PlanningManager::Instance());
    for (uint8_t kind : {RoutePoint::kPlain, RoutePoint::kStep, RoutePoint::kGoal, RoutePoint::kStart}) {
        const RoutePoint* tag = PlanningSystem::Tag(kind);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->kind, kind);
        EXPECT_EQ(tag->pointFlags, 0);
    }
    // Named points get no shared tag, unlike the four kinds checked above.
    EXPECT_EQ(PlanningSystem::Tag(RoutePoint::kNamed), nullptr);
    PlanningSystem::Shutdown();
    EXPECT_EQ(PlanningManager::Instance(), nullptr);
    EXPECT_EQ(vyk::RegionPlanning::Instance(), nullptr);
    EXPECT_EQ(PlanningSystem::Tag(RoutePoint::kPlain), nullptr);
}

} // namespace
