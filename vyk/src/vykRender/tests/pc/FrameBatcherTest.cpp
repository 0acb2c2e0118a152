/*
 * Checks how pieces of geometry are gathered into batches, ordered and turned into draws on a
 * recording graphics device. A piece reserves vertex room and then index room for its state,
 * writes both, advances the vertex cursor and commits the batch with its depth. SubmitFrame draws
 * what was gathered, and ResetFrameBuffers has to follow before the next frame is filled. Blended
 * pieces without the early bit take a separate path, sorted triangle by triangle on a key made
 * from depth. The sort key, the radix sort and the motion blur alpha are also tested alone,
 * without a device.
 */
#include "vykRender/pc/FrameBatcher.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace vyk;
namespace rs = vyk::RenderState;

namespace {

// An open device over the recording graphics device, with a frame started.
class FrameBatcherTest : public testing::Test {
protected:
    // The batcher is built on a device that is already open, and the recorded draws are cleared
    // last so that a test counts only its own.
    void SetUp() override
    {
        device = std::make_unique<PcDevice>(gfx, settings);
        device->EnumerateAdapters();
        ASSERT_TRUE(device->OpenDevice());
        batcher = std::make_unique<FrameBatcher>(*device);
        batcher->ResetFrameBuffers();
        gfx.draws.Clear();
    }

    // A piece of `triangles` triangles of the state at the depth, its vertices at x = tag (so a draw's
    // vertices tell which piece they came from); false when the frame refused it.
    bool AddPiece(uint32_t state, float depth, int32_t triangles = 1, float tag = 0.0f)
    {
        uint8_t* write = nullptr;
        int32_t first = 0;
        const int32_t vertices = triangles * 3;
        if (!batcher->GetVertexCursorForState(state, vertices, &write, &first))
            return false;
        // The two-layer stride is 8 bytes longer than the vertex written below; those last bytes
        // are left as they were, since only the position is read back.
        const int32_t stride = state & rs::kTwoLayer ? 32 : 24;
        for (int32_t v = 0; v < vertices; ++v) {
            TexturedVertex vertex{tag, float(v), depth, 0xFFFFFFFF, 0.0f, 0.0f};
            std::memcpy(write + v * stride, &vertex, sizeof vertex);
        }
        DrawBatch* batch = nullptr;
        // The vertex cursor has not moved yet, so a refusal here leaves without claiming the
        // vertices just written.
        uint16_t* indices = batcher->GetBatchForState(state, vertices, &batch);
        if (!indices)
            return false;
        // Indices count from the start of the set's buffer, not of the piece. They fit 16 bits
        // because a set takes at most 65,000 vertices a frame.
        for (int32_t i = 0; i < vertices; ++i)
            indices[i] = uint16_t(first + i);
        // Both calls take the position just past the last element written: two triangles of the
        // 24-byte layout advance the cursor by 144 bytes and commit 6 indices.
        batcher->AdvanceVertexCursorForState(state, write + vertices * stride);
        batcher->CommitBatch(batch, indices + vertices, depth);
        return true;
    }

    // The x of the first vertex a draw reads.
    float TagOf(const RecordingGfxDevice::Draw& draw) const
    {
        const uint16_t index = gfx.indexData[draw.stream][draw.firstIndex];
        const uint8_t* vertex = gfx.Vertex(draw.buffer, draw.layout, index);
        // No piece has a negative tag, so -1 means that the draw's index led to no recorded
        // vertex.
        float x = -1.0f;
        if (vertex)
            std::memcpy(&x, vertex, sizeof x);
        return x;
    }

    // The graphics device, settings and log are declared first so that they outlive the device and
    // the batcher, which are destroyed in reverse order.
    RecordingGfxDevice gfx;
    PcSettings settings = DeviceTestSettings(640, 480, true);
    LogCapture log;
    std::unique_ptr<PcDevice> device;
    std::unique_ptr<FrameBatcher> batcher;
};

TEST_F(FrameBatcherTest, RequestsOfOneStateShareABatchUntilItIsFullThenANewOneGoesJustBeforeIt)
{
    const uint32_t opaque = 5 | rs::kCullClockwise;
    DrawBatch* a = nullptr;
    DrawBatch* b = nullptr;
    DrawBatch* c = nullptr;
    DrawBatch* other = nullptr;
    ASSERT_NE(batcher->GetBatchForState(opaque, 90, &a), nullptr);
    // Asking for 0 more indices returns the same write position again, as nothing was committed in
    // between; adding 90 marks the first request as filled.
    batcher->CommitBatch(a, batcher->GetBatchForState(opaque, 0, &a) + 90, 0.0f);
    ASSERT_NE(batcher->GetBatchForState(opaque + 1, 9, &other), nullptr);
    // 90 + 150 = 240 still fits the 256 of the first batch, although a batch of another state was
    // opened in between.
    uint16_t* second = batcher->GetBatchForState(opaque, 150, &b);
    EXPECT_EQ(b, a);
    batcher->CommitBatch(b, second + 150, 0.0f);
    EXPECT_EQ(a->capacity, 256) << "a request of 90 gets the smallest batch";
    EXPECT_EQ(a->used, 240);
    // 240 + 30 would pass 256, so this request opens a new batch.
    batcher->GetBatchForState(opaque, 30, &c);
    ASSERT_NE(c, a);
    EXPECT_EQ(c->next, a) << "the new batch is placed just before the full one";
    // The other state's batch went to the head of the list, so the order is now other, c, a.
    EXPECT_EQ(c->previous, other);
    EXPECT_EQ(batcher->ListHead(FrameBatcher::kMainList), other);

    DrawBatch* big = nullptr;
    // A request above the smallest size gets a batch of exactly its own size.
    batcher->GetBatchForState(7, 300, &big);
    EXPECT_EQ(big->capacity, 300);
}

TEST_F(FrameBatcherTest, BatchesAreDrawnEarlyListThenEarlyBlendedThenMainThenSortedBackToFront)
{
    struct Piece {
        uint32_t state;
        float depth;
        float tag;
    };
    const Piece pieces[] = {
        {3, 0.0f, 1.0f},                                   // main
        {4 | rs::kAlphaBlend, 5.0f, 2.0f},                 // sorted, near
        {5 | rs::kEarly | rs::kAdditive, 0.0f, 3.0f},      // early blended
        {6 | rs::kEarly, 0.0f, 4.0f},                      // early
        {4 | rs::kAlphaBlend, 10.0f, 5.0f},                // sorted, far: drawn first of the sorted
        {4 | rs::kAlphaBlend, 5.0f, 6.0f},                 // equal depth: after the first of its depth
        {7 | rs::kAlphaBlend, 2000000.0f, 7.0f},           // beyond the key range: key 0, first
    };
    // The pieces go in out of drawing order, so the order seen later can only come from the
    // batcher.
    for (const Piece& p : pieces)
        ASSERT_TRUE(AddPiece(p.state, p.depth, 1, p.tag));
    // Compared as a difference, so presents made before this frame do not matter.
    const int32_t presents = gfx.presents;
    batcher->SubmitFrame(FrameBatcher::FrameParams());

    const float expected[] = {4, 3, 1, 7, 5, 2, 6};
    std::vector<float> drawn;
    // Each draw is split into its triangles, 3 indices apart, because one call may cover several
    // pieces.
    for (const RecordingGfxDevice::Draw& d : gfx.draws)
        for (int32_t t = 0; t < d.primitiveCount; ++t) {
            RecordingGfxDevice::Draw one = d;
            one.firstIndex += 3 * t;
            drawn.push_back(TagOf(one));
        }
    // Of the sorted pieces, 7 has the lowest key, then comes 5 at depth 10; 2 and 6 share depth 5
    // and keep the order they were added in.
    EXPECT_EQ(drawn, std::vector<float>(std::begin(expected), std::end(expected)));
    // The three sorted triangles of state 4 follow each other after sorting: one call.
    ASSERT_EQ(gfx.draws.Count(), 5);
    EXPECT_EQ(gfx.draws[4].primitiveCount, 3);
    EXPECT_EQ(gfx.draws[4].stream, 1);
    EXPECT_EQ(gfx.presents, presents + 1);
}

TEST_F(FrameBatcherTest, SortedRunsSwitchToTheLayeredSetWhenTheTwoLayerBitChanges)
{
    // Depths fall from 30 to 10, so sorting keeps the order of submission and only the two-layer
    // bit can split the run.
    ASSERT_TRUE(AddPiece(9 | rs::kAlphaBlend, 30.0f, 2, 1.0f));
    ASSERT_TRUE(AddPiece(9 | rs::kAlphaBlend | rs::kTwoLayer, 20.0f, 1, 2.0f));
    ASSERT_TRUE(AddPiece(9 | rs::kAlphaBlend, 10.0f, 1, 3.0f));
    batcher->SubmitFrame(FrameBatcher::FrameParams());
    ASSERT_EQ(gfx.draws.Count(), 3);
    const GfxVertexLayout layouts[] = {GfxVertexLayout::Textured, GfxVertexLayout::TwoLayer,
                                       GfxVertexLayout::Textured};
    const float tags[] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gfx.draws[i].layout, layouts[i]) << i;
        EXPECT_EQ(TagOf(gfx.draws[i]), tags[i]) << i;
    }
    // The two triangles of the first piece share state and layout, so they go out in one call.
    EXPECT_EQ(gfx.draws[0].primitiveCount, 2);
    EXPECT_EQ(gfx.draws[1].buffer, int32_t(FrameBatcher::kLayeredSet));
}

TEST(FrameBatcherSortTest, KeysOfDepthsAndTheRadixSortMatchAStableSort)
{
    struct KeyCase {
        float depth;
        uint32_t key;
    };
    // Keys run from 0 to 0xFFFFFF and fall by about 8 per unit of depth: 0 gives 0x7FFFFF and 1
    // gives 0x7FFFF7. Depths beyond either end are held at the limit.
    const KeyCase keys[] = {{0.0f, 0x7FFFFF}, {-1000000.0f, 0xFFFF7E}, {2000000.0f, 0}, {-5e9f, 0xFFFFFF},
                            {1.0f, 0x7FFFF7}, {1e30f, 0}};
    for (const KeyCase& k : keys)
        EXPECT_EQ(SortKeyOfDepth(k.depth), k.key) << k.depth;
    EXPECT_GT(SortKeyOfDepth(5.0f), SortKeyOfDepth(10.0f)) << "the farther is drawn first";

    // The fixed seed gives the same records on every run.
    std::mt19937 random(7);
    std::vector<SortedTriangle> records(5000), scratch(5000);
    // The random value goes into the low, middle or high byte of the key in turn, so each byte has
    // to be sorted. 5000 records share at most 190 keys, which makes many ties, and the index
    // remembers the original place.
    for (int32_t i = 0; i < 5000; ++i)
        records[i] = SortedTriangle{0, uint32_t(random() % 64) << (8 * (i % 3)), i};
    std::vector<SortedTriangle> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const SortedTriangle& a, const SortedTriangle& b) { return a.key < b.key; });
    // The result has to end up in records, with scratch only as working room of the same size.
    SortTrianglesByKey(records.data(), scratch.data(), 5000);
    // Comparing indices rather than keys also catches equal keys that changed places.
    for (int32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(records[i].index, expected[i].index) << i;
}

TEST(FrameBatcherSortTest, MotionBlurAlphaFollowsAmountAndFrameTime)
{
    // These values agree with amount x 255 / 128 rounded down: 64 gives 127.5, so 127.
    EXPECT_EQ(MotionBlurAlpha(64, 1.0f / 60.0f), 127);
    EXPECT_EQ(MotionBlurAlpha(0, 1.0f / 60.0f), 0);
    EXPECT_EQ(MotionBlurAlpha(128, 1.0f / 60.0f), 255);
}

TEST_F(FrameBatcherTest, AStateWordIsAppliedOnlyWhereItDiffersIgnoringTheEarlyAndTwoLayerBits)
{
    // Makes the next word count as new, whatever was applied earlier.
    batcher->ForgetStateWord();
    batcher->ApplyStateWord(rs::kAlphaBlend);
    const int32_t afterFirst = gfx.renderStateChanges;
    batcher->ApplyStateWord(rs::kAlphaBlend);
    // The early and two-layer bits choose a list and a vertex layout, so they must not cause
    // device state changes.
    batcher->ApplyStateWord(rs::kAlphaBlend | rs::kEarly | rs::kTwoLayer);
    EXPECT_EQ(gfx.renderStateChanges, afterFirst);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaBlend), 1u);

    batcher->SetFogColor(0x102030);
    // Additive blending keeps the whole destination, so a fog colour would be added on top of it;
    // with black, distant pieces fade to nothing.
    batcher->ApplyStateWord(rs::kAdditive);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::DestBlend), uint32_t(kBlendOne));
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogColor), 0u) << "additive blending fogs to black";
    batcher->ApplyStateWord(rs::kAlphaBlend);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::DestBlend), uint32_t(kBlendInvSrcAlpha));
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogColor), 0x102030u);
    // Alpha blending is missing from this word, so applying it must also switch off what the
    // previous word switched on.
    batcher->ApplyStateWord(rs::kCullClockwise | rs::kDepthWriteOff | rs::kAlphaTestOff | rs::kFogOff);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaBlend), 0u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::CullMode), uint32_t(kCullClockwise));
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::ZWrite), 0u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaTest), 0u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogEnable), 0u);
    EXPECT_EQ(gfx.GetStageState(0, GfxStageState::AddressU), uint32_t(kAddressClamp));
    // A number in the second stage's field turns on texture stage 1; the wrap bit replaces the
    // clamping that the word before left in place.
    batcher->ApplyStateWord(rs::kWrap | (5u << rs::kSecondStageShift));
    EXPECT_EQ(gfx.GetStageState(0, GfxStageState::AddressU), uint32_t(kAddressWrap));
    EXPECT_EQ(gfx.GetStageState(1, GfxStageState::ColorOp), uint32_t(kOpModulate));
    EXPECT_EQ(gfx.GetStageState(1, GfxStageState::AlphaOp), uint32_t(kOpSelectArg2));
}

TEST_F(FrameBatcherTest, FullBuffersRefuseTheItemWithOneMessageAFrameAndNeverWritePastTheirEnd)
{
    // Blended triangles: the sorted-triangle index buffer holds 32,500 (their indices may share vertices).
    DrawBatch* batch = nullptr;
    // 325 batches of 300 indices are 100 triangles each, 32,500 in all, which is exactly the
    // limit.
    for (int32_t i = 0; i < 325; ++i) {
        uint16_t* indices = batcher->GetBatchForState(rs::kAlphaBlend, 300, &batch);
        ASSERT_NE(indices, nullptr) << i;
        // All indices name vertex 0, so the triangle limit is reached without using up any
        // vertices.
        std::fill(indices, indices + 300, uint16_t(0));
        batcher->CommitBatch(batch, indices + 300, float(i));
    }
    EXPECT_EQ(batcher->GetBatchForState(rs::kAlphaBlend, 3, &batch), nullptr);
    // Additive pieces share the sorted buffer with alpha-blended ones, so they are refused too,
    // without a second message.
    EXPECT_EQ(batcher->GetBatchForState(rs::kAdditive, 3, &batch), nullptr);
    EXPECT_EQ(batcher->SortedTriangleCount(), FrameBatcher::kMaxSortedTriangles);
    EXPECT_EQ(log.Count("blended triangles"), 1) << log.All();

    // Vertices: a set takes 65,000 a frame.
    uint8_t* write = nullptr;
    int32_t count = 0;
    // The refused request takes nothing: the full 65,000 still fit on the next line.
    EXPECT_FALSE(batcher->GetVertexCursorForState(0, FrameBatcher::kFrameVertices + 1, &write, &count));
    EXPECT_TRUE(batcher->GetVertexCursorForState(0, FrameBatcher::kFrameVertices, &write, &count));

    // Batches: 2048 a frame.
    for (uint32_t s = 0; s < FrameBatcher::kMaxBatches; ++s)
        ASSERT_NE(batcher->GetBatchForState(s << 21, 3, &batch), nullptr) << s;
    // (2048 batches of the smallest size fill the index pool as well.)
    EXPECT_EQ(batcher->GetBatchForState(1, 3, &batch), nullptr);
    EXPECT_EQ(batcher->GetBatchForState(2, 3, &batch), nullptr);
    // Either limit may be the one reported, but two refusals in a frame must leave a single
    // message.
    EXPECT_EQ(log.Count("no more batches") + log.Count("Out of indices!"), 1) << log.All();

    batcher->SubmitFrame(FrameBatcher::FrameParams());
    batcher->ResetFrameBuffers();
    EXPECT_TRUE(AddPiece(rs::kAlphaBlend, 1.0f, 1)) << "the next frame has room again";
}

TEST_F(FrameBatcherTest, TheIndexPoolRefusesABatchThatWouldPassItsEnd)
{
    DrawBatch* batch = nullptr;
    // Room is taken from the pool when a batch is opened, not when it is committed, so this leaves
    // exactly 300.
    ASSERT_NE(batcher->GetBatchForState(1, FrameBatcher::kIndexPoolSize - 300, &batch), nullptr);
    EXPECT_EQ(batcher->GetBatchForState(2, 301, &batch), nullptr);
    // The refused 301 used nothing up, and a request ending exactly at the pool's end is accepted.
    EXPECT_NE(batcher->GetBatchForState(3, 300, &batch), nullptr);
    EXPECT_EQ(log.Count("Out of indices!"), 1);
}

TEST_F(FrameBatcherTest, ScreenQuadsArePlacedAtDepthFourWithDoubledColoursInTheSortedPath)
{
    Matrix projection;
    projection.SetPerspective(1.0472f, 1.333333f, 4.0f, 4000.0f);
    batcher->SetProjection(projection);
    // The corners come in strip order, so the two triangles 0, 1, 2 and 3, 2, 1 share the edge
    // between corners 1 and 2.
    const ScreenQuadVertex quad[4] = {{-1, -1, 3, 10, 200, 30, 64, 0, 0},
                                      {1, -1, 3, 10, 200, 30, 64, 1, 0},
                                      {-1, 1, 3, 10, 200, 30, 64, 0, 1},
                                      {1, 1, 3, 10, 200, 30, 64, 1, 1}};
    batcher->SubmitScreenQuads(12, quad, 1);
    ASSERT_EQ(batcher->SortedTriangleCount(), 2);
    EXPECT_EQ(batcher->SortedTriangles()[0].state, 12u | rs::kAlphaBlend | rs::kDepthWriteOff);
    const uint16_t* indices = batcher->Staging();
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
    // Read from the batcher's own storage, because the frame is never submitted here.
    const auto* vertex = reinterpret_cast<const TexturedVertex*>(
        batcher->Set(FrameBatcher::kTexturedSet).storage.begin());
    // Dividing by the projection's scale cancels the projection: at depth 4 the vertex lands on -1
    // again.
    EXPECT_FLOAT_EQ(vertex[0].x, -4.0f / projection.m[0][0]);
    EXPECT_FLOAT_EQ(vertex[0].y, 4.0f / projection.m[1][1]) << "y grows downward on the screen";
    EXPECT_FLOAT_EQ(vertex[0].z, 4.0f);
    // Each channel is doubled and held at 255: 10 becomes 0x14, 200 becomes 0xFF, 30 becomes 0x3C
    // and alpha 64 becomes 0x80.
    EXPECT_EQ(vertex[0].color, 0x8014FF3Cu);
}

TEST_F(FrameBatcherTest, TheMotionBlurPassDrawsTheFrameIntoTheTargetThenBlendsItOverTheBackBuffer)
{
    ASSERT_NE(device->BlurTarget(), nullptr);
    ASSERT_TRUE(AddPiece(3, 0.0f));
    FrameBatcher::FrameParams params;
    params.motionBlur = true;
    params.blurAmount = 64;
    params.frameSeconds = 1.0f / 60.0f;
    batcher->SubmitFrame(params);
    // One draw is the piece itself, the other the strip that covers the screen with the target's
    // picture.
    ASSERT_EQ(gfx.draws.Count(), 2);
    EXPECT_EQ(gfx.draws[0].target, device->BlurTarget());
    const RecordingGfxDevice::Draw& blur = gfx.draws[1];
    EXPECT_EQ(blur.target, nullptr);
    EXPECT_EQ(blur.primitive, GfxPrimitive::TriangleStrip);
    EXPECT_EQ(blur.primitiveCount, 2);
    EXPECT_EQ(blur.textures[0], device->BlurTarget());
    EXPECT_EQ(blur.renderStates[int(GfxRenderState::ZEnable)], 0u);
    const uint16_t first = gfx.indexData[0][blur.firstIndex];
    uint32_t color = 0;
    // The colour follows the three position floats, 12 bytes into the vertex.
    std::memcpy(&color, gfx.Vertex(blur.buffer, blur.layout, first) + 12, sizeof color);
    // Alpha 127 is what MotionBlurAlpha gives for 64 at this frame time, over white so that the
    // picture keeps its colours.
    EXPECT_EQ(color, 127u << 24 | 0xFFFFFF);

    // Amount 128 would give alpha 255, which hides the previous frame completely. The frame has no
    // pieces either, so a blur strip would be the only draw.
    params.blurAmount = 128;
    gfx.draws.Clear();
    batcher->ResetFrameBuffers();
    batcher->SubmitFrame(params);
    EXPECT_EQ(gfx.draws.Count(), 0) << "amount 128 is no blur";
}

} // namespace
