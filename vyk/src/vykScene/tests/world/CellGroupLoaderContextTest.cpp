/*
 * Tests the step-by-step loader that turns a cooked payload into a registered cell group. Payload
 * writes the cooked bytes in code, and the fixture's Start opens them through a TrickleInput and
 * gets a context from the cell manager. The tests then call Step by hand and watch the context's
 * state, which goes from reading sub-chunks through building, closing the static collision batch
 * and preparing terrains to finished; only then does GetResult give the group. A step can end
 * early on a spent time slice, driven here by a stepping clock, or on an input that holds too few
 * bytes.
 */
#include "vykScene/world/CellGroupLoaderContext.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SteppingClocks.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykSys/time/Timer.h"

#include "vykFile/tests/MemoryFiles.h"
#include "vykFile/tests/ChunkBytes.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using celltest::Name;
using vyk::CellGroup;
using vyk::CellGroupData;
using vyk::CellGroupLoaderContext;
using vyk::ChunkOutput;
using vyk::RefCountPtr;
using vyk::ResourceLoaderContext;

// A cooked payload written in code: the prefix and content version, then the sub-chunks a test adds.
class Payload {
public:
    Payload() : m_bytes(ChunkOutput::kBinary, 256, vyk::AllocKind::Cell), m_out(&m_bytes, &symbols)
    {
        m_out.WriteInt16(0);
        m_out.WriteInt16(CellGroupData::kFormatVersion);
        m_out.WriteInt32(CellGroupData::kContentVersion);
    }

    ChunkOutput& Out() { return m_out; }
    // count cooked models of one point each.
    Payload& Models(int32_t count)
    {
        m_out.BeginChunk(CellGroupData::kModelsId, 0);
        m_out.WriteInt32(count);
        for (int32_t i = 0; i < count; ++i) {
            RefCountPtr<vyk::EditModel> model = new vyk::EditModel;
            model->renderData = new vyk::RenderModelData;
            auto* positions = new vyk::RME_Vectors;
            positions->records.Add(vyk::Vec3{float(i), 0, 0});
            model->renderData->SetElementMarked(vyk::RenderModelElementIndex::position, positions);
            // The cooked models follow the count without chunk headers; the x of each model's
            // point is its index.
            model->WriteCooked(m_out, 0);
        }
        m_out.EndChunk();
        return *this;
    }
    // The records as an array sub-chunk with the count given, which may differ from theirs.
    template <class Record>
    Payload& Records(const char* id, const std::vector<Record>& records, int32_t count = -1)
    {
        m_out.BeginChunk(id, 0);
        // A count below zero, the default included, writes the number of records given.
        m_out.WriteInt32(count < 0 ? int32_t(records.size()) : count);
        for (const Record& record : records)
            record.Write(m_out);
        m_out.EndChunk();
        return *this;
    }
    // count terrain records over model 0, named t0, t1, ...
    Payload& Terrains(int32_t count)
    {
        // The records keep their default model index, so a payload needs a Models call before this
        // one.
        std::vector<vyk::EditTerrain> records(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            records[size_t(i)].name = Name(Cat("t", i).c_str());
        return Records(CellGroupData::kTerrainsId, records);
    }
    std::string Bytes() { return BytesOf(m_bytes); }

    // Public so that Start can give it to the input: the names in the payload are read back
    // through the table they were written with.
    vyk::SymbolTable symbols;

private:
    vyk::MemChunkOutput m_bytes;
    vyk::ResourceOutput m_out;
};

// A memory input whose source lets only so many bytes be read without waiting.
class TrickleInput final : public vyk::MemResourceInput {
public:
    explicit TrickleInput(const std::string& bytes) : MemResourceInput(bytes.data(), int32_t(bytes.size())) {}

    int32_t available = INT_MAX;

protected:
    // Reports the smaller of the limit and what is really left, so INT_MAX means no limit and 1
    // makes the loader wait though all the bytes are in memory.
    int32_t BytesAvailable() override { return std::min(available, MemResourceInput::BytesAvailable()); }
};

class CellGroupLoaderContextTest : public celltest::CellEngineFixture {
protected:
    void TearDown() override
    {
        // The context reads from the input, so it goes first, and both go before the engine does,
        // as giving up an unfinished load still has to close the collision manager's static batch.
        context.reset();
        input.reset();
        CellEngineFixture::TearDown();
    }

    // The load of the payload from an input that holds the bytes given, at first.
    void Start(Payload& payload, int32_t available = INT_MAX)
    {
        // Kept in a member, since the input is built on a pointer to these bytes and is used after
        // Start returns. The limit is set before the context exists, so it holds from the first
        // read on.
        bytes = payload.Bytes();
        input = std::make_unique<TrickleInput>(bytes);
        input->available = available;
        input->SetSymbolTableShared(&payload.symbols);
        context.reset(manager->LoadCellGroupChunk(*input, Name("crypt")));
        ASSERT_TRUE(context);
    }
    // Steps until the state is reached; the steps taken.
    int StepTo(int32_t state)
    {
        int steps = 0;
        // The limit of 1000 turns a state that is never reached into a failed expectation in the
        // test instead of an endless loop.
        while (context->GetState() != state && steps < 1000) {
            context->Step();
            ++steps;
        }
        return steps;
    }
    // The steps taken in the state the context is in.
    int StepsIn()
    {
        // The step that leaves the state is counted too, so the smallest result is 1.
        const int32_t state = context->GetState();
        int steps = 0;
        while (context->GetState() == state && steps < 1000) {
            context->Step();
            ++steps;
        }
        return steps;
    }
    CellGroup* Finish()
    {
        // If the state is never reached, the result is null and the caller's assertion fails. A
        // context hands its group out once, so the caller must keep the pointer.
        StepTo(CellGroupLoaderContext::kFinished);
        return static_cast<CellGroup*>(context->GetResult());
    }

    std::string bytes;
    std::unique_ptr<TrickleInput> input;
    std::unique_ptr<CellGroupLoaderContext> context;
};

TEST_F(CellGroupLoaderContextTest, AnEmptyPayloadGoesStraightToBuildingAndYieldsAnEmptyRegisteredGroup)
{
    Payload payload;
    Start(payload);
    EXPECT_EQ(context->Step(), ResourceLoaderContext::kMoreWork);
    EXPECT_EQ(context->GetState(), CellGroupLoaderContext::kBuild);
    // With nothing to read, each of the remaining states takes one step, in this order, and the
    // step that arrives at finished is the one that first returns kDone.
    const int32_t after[] = {CellGroupLoaderContext::kCloseStaticBatch, CellGroupLoaderContext::kPrepareTerrains,
                             CellGroupLoaderContext::kCloseLoad, CellGroupLoaderContext::kFinished};
    for (int32_t state : after) {
        EXPECT_EQ(context->GetResult(), nullptr) << "nothing before the load is finished";
        const int32_t result = context->Step();
        EXPECT_EQ(context->GetState(), state);
        EXPECT_EQ(result, state == CellGroupLoaderContext::kFinished ? ResourceLoaderContext::kDone
                                                                    : ResourceLoaderContext::kMoreWork);
    }
    EXPECT_EQ(context->Step(), ResourceLoaderContext::kDone) << "and on every later step";
    RefCountPtr<CellGroup> group(static_cast<CellGroup*>(context->GetResult()));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetCellCount(), 0);
    EXPECT_EQ(manager->Find(Name("crypt")), group.Get());
    EXPECT_EQ(context->GetResult(), nullptr) << "handed out once";
    context.reset();
    EXPECT_EQ(manager->Find(Name("crypt")), group.Get()) << "the context leaves a group it handed out alone";
}

TEST_F(CellGroupLoaderContextTest, TerrainsArePreparedOnePerStepAndTheStaticBatchClosesUnderTheGroup)
{
    Payload payload;
    payload.Models(1).Terrains(3);
    Start(payload);
    StepTo(CellGroupLoaderContext::kCloseStaticBatch);
    EXPECT_TRUE(vyk::CollisionManager::Instance()->IsStaticBatchOpen());
    context->Step();
    EXPECT_FALSE(vyk::CollisionManager::Instance()->IsStaticBatchOpen());
    ASSERT_EQ(context->GetState(), CellGroupLoaderContext::kPrepareTerrains);
    EXPECT_EQ(StepsIn(), 4) << "three terrains, then the move on";
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetTerrainCount(), 3);
}

TEST_F(CellGroupLoaderContextTest, RecordsAreReadUntilTheSliceIsSpentCheckedAfterEachRecord)
{
    const struct {
        uint64_t microsecondsPerReading;
        int steps;
    } cases[] = {{0, 1}, {600, 3}, {1000, 5}};
    // With a clock that stands still, one step reads all five records. At 600 microseconds a
    // reading the slice is spent after the second record, at 1200, so the steps read 2, 2 and 1.
    // At 1000 it is spent after each record, which gives five steps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.microsecondsPerReading);
        Payload payload;
        payload.Models(1).Terrains(5);
        Start(payload);
        StepTo(CellGroupLoaderContext::kReadTerrains);
        vyktest::SteppingClock clock(c.microsecondsPerReading, 1000);
        {
            vyk::ScopedClock scope(clock);
            int32_t result = ResourceLoaderContext::kMoreWork;
            int steps = 0;
            while (context->GetState() == CellGroupLoaderContext::kReadTerrains) {
                result = context->Step();
                ++steps;
                EXPECT_EQ(result, ResourceLoaderContext::kMoreWork) << "a spent slice leaves work ready";
            }
            EXPECT_EQ(steps, c.steps);
        }
        RefCountPtr<CellGroup> group(Finish());
        ASSERT_TRUE(group);
        EXPECT_EQ(group->GetTerrainCount(), 5);
        // The group stays registered under its name while a reference is held, and the context
        // still reads the old input; both go before the next case starts a new load.
        group.Release();
        context.reset();
    }
}

TEST_F(CellGroupLoaderContextTest, AStepWaitsUntilTheInputHoldsTheRestOfTheChunkOrSixtyFourKilobytes)
{
    Payload payload;
    payload.Models(1).Terrains(2);
    Start(payload, 1);
    for (int step = 0; step < 3; ++step) {
        // One byte is less than the sub-chunk needs, so the step changes nothing and can be
        // repeated; once the bytes are there the load goes on from the same state.
        EXPECT_EQ(context->Step(), ResourceLoaderContext::kWaiting);
        EXPECT_EQ(context->GetState(), CellGroupLoaderContext::kReadSubChunk);
    }
    input->available = INT_MAX;
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetTerrainCount(), 2);
}

TEST_F(CellGroupLoaderContextTest, EachSubChunkIsReadInOneStepAndTheGroupsAmbientComesFromItsAttributes)
{
    Payload payload;
    std::vector<vyk::OutCamera> cameras(2);
    cameras[0].nearDistance = 0.5f;
    payload.Records(CellGroupData::kCamerasId, cameras);
    vyk::KeywordTable attributes;
    attributes.SetColor(Name("ambient"), vyk::Vec4{0, 1, 0, 0});
    payload.Out().BeginChunk(CellGroupData::kAttributesId, 0);
    attributes.Save(payload.Out());
    payload.Out().EndChunk();
    Start(payload);
    EXPECT_EQ(StepsIn(), 1) << "both cameras in one step";
    EXPECT_EQ(context->GetState(), CellGroupLoaderContext::kLeaveSubChunk);
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetCameraCount(), 2);
    // The attribute's last component is 0, but the ambient comes out with 1 there.
    EXPECT_EQ(group->GetLightSet().GetAmbient(), (vyk::Vec4{0, 1, 0, 1}));
}

TEST_F(CellGroupLoaderContextTest, ASubChunkOfAnUnknownIdIsLeftWhole)
{
    Payload payload;
    payload.Out().BeginChunk("cellolgt", 0);
    // Bytes that would read as a chunk header of a camera array, were the chunk not left.
    payload.Out().WriteBytes("cellcams\x30\0\0\0\0\0\0\0", 16);
    // Read as part of a camera array this would be a count of 7, so the single camera counted
    // below shows that the loader jumped to the chunk's end.
    payload.Out().WriteInt32(7);
    payload.Out().EndChunk();
    payload.Records(CellGroupData::kCamerasId, std::vector<vyk::OutCamera>(1));
    Start(payload);
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetCameraCount(), 1);
}

TEST_F(CellGroupLoaderContextTest, ARefusedTerrainRecordKeepsANullSlotAndEndsItsArray)
{
    Payload payload;
    payload.Models(1);
    payload.Out().BeginChunk(CellGroupData::kTerrainsId, 0);
    payload.Out().WriteInt32(3);
    vyk::EditTerrain first;
    first.name = Name("first");
    first.Write(payload.Out());
    // Stands where the second record should begin and makes the loader refuse it. After that the
    // start of the next record is unknown, so the good one written below is left unread.
    payload.Out().WriteInt32(9);
    first.Write(payload.Out());
    payload.Out().EndChunk();
    vyk::EditCell cell;
    cell.name = Name("nave");
    // Of these indices, 0 meets the terrain that was read, 1 the null slot and 2 an entry that was
    // never read; the cell ends up with the first terrain alone.
    for (int32_t index : {0, 1, 2})
        cell.terrainIndices.Add(index);
    payload.Records(CellGroupData::kCellsId, std::vector<vyk::EditCell>{cell});
    Start(payload);
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetTerrainCount(), 1) << "the record after the refused one is out of step and left";
    ASSERT_EQ(group->GetCellCount(), 1);
    ASSERT_EQ(group->GetCell(0)->GetTerrainCount(), 1);
    EXPECT_EQ(group->GetCell(0)->GetTerrain(0)->GetName(), Name("first"));
}

TEST_F(CellGroupLoaderContextTest, AReelCountAboveTheReelsPresentStopsAtTheEndOfItsSubChunk)
{
    Payload payload;
    payload.Out().BeginChunk(CellGroupData::kReelsId, 0);
    // The count promises 1000 reels while the chunk holds one. Reading on would eat into the
    // marker sub-chunk, so the chunk's end is the bound and not the count.
    payload.Out().WriteInt32(1000);
    celltest::TwoFrameReel()->Write(payload.Out());
    payload.Out().EndChunk();
    vyk::EditMarker door;
    door.name = Name("door");
    door.reelIndex = 0;
    payload.Records(CellGroupData::kMarkersId, std::vector<vyk::EditMarker>{door});
    Start(payload);
    RefCountPtr<CellGroup> group(Finish());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetMarkerCount(), 1) << "the next sub-chunk is read as one";
    ASSERT_EQ(group->GetMarker(0)->reels.Count(), 1);
    // The reel takes the name of the marker that uses it.
    EXPECT_EQ(group->GetMarker(0)->reels[0]->GetName(), Name("door"));
}

TEST_F(CellGroupLoaderContextTest, ANegativeRecordCountReadsNothing)
{
    for (const char* id : {CellGroupData::kModelsId, CellGroupData::kReelsId, CellGroupData::kTerrainsId}) {
        Payload payload;
        payload.Records(id, std::vector<vyk::EditTerrain>(1), -1);
        payload.Records(CellGroupData::kCamerasId, std::vector<vyk::OutCamera>(1));
        Start(payload);
        RefCountPtr<CellGroup> group(Finish());
        ASSERT_TRUE(group) << id;
        EXPECT_EQ(group->GetTerrainCount(), 0) << id;
        EXPECT_EQ(group->GetCameraCount(), 1) << id;
        group.Release();
        context.reset();
    }
}

TEST_F(CellGroupLoaderContextTest, ALoadGivenUpBeforeItsBatchClosedClosesItAndLeavesNoStaticGroup)
{
    // The first state stops with terrains still to be read, the second with the group built but
    // the batch still open. In both, destroying the context is the whole clean-up: batch closed,
    // no static group kept, no cell group registered.
    const int32_t stopAt[] = {CellGroupLoaderContext::kReadTerrains, CellGroupLoaderContext::kCloseStaticBatch};
    for (int32_t state : stopAt) {
        Payload payload;
        payload.Models(1).Terrains(2);
        Start(payload);
        StepTo(state);
        EXPECT_TRUE(vyk::CollisionManager::Instance()->IsStaticBatchOpen());
        context.reset();
        EXPECT_FALSE(vyk::CollisionManager::Instance()->IsStaticBatchOpen()) << state;
        EXPECT_EQ(vyk::CollisionManager::Instance()->StaticGroupCount(), 0) << state;
        EXPECT_EQ(manager->Find(Name("crypt")), nullptr) << state;
    }
}

} // namespace
