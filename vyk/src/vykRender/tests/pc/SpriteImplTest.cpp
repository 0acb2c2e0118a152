/*
 * Checks how sprites become quads: their state key, corners, index order, depth and packed colour.
 * Most tests draw through a builder into RecordingQueue, which stands in for the frame's queue and
 * keeps each quad for inspection. The sprite reads the view matrix and the initialised flag from
 * the queue at each draw, so a test can change either one between draws. One test uses the real
 * batcher queue over an opened device instead, and the last calls the colour packing directly.
 */
#include "vykRender/pc/SpriteImpl.h"

#include "tests/support/FakePixmap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/PcDevice.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using vyk::Matrix;
using vyk::SpriteRenderModelImpl;
using vyk::TiledVertex;
using vyk::Vec3;
using vyk::Vec4;

namespace {

// A sprite queue that keeps each quad.
class RecordingQueue : public vyk::SpriteQueue {
public:
    struct Quad {
        uint32_t state;
        TiledVertex vertices[4];
        uint16_t indices[6];
        float depth;
    };
    bool IsInitialised() const override { return initialised; }
    const Matrix& ViewMatrix() const override { return view; }
    void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth) override
    {
        // Array parameters are really pointers and cannot initialise the members, so the arrays
        // start empty and are copied element by element. The copy also keeps the quad valid once
        // the caller's arrays are gone.
        Quad quad{state, {}, {}, depth};
        for (int i = 0; i < 4; ++i)
            quad.vertices[i] = vertices[i];
        for (int i = 0; i < 6; ++i)
            quad.indices[i] = indices[i];
        quads.push_back(quad);
    }

    bool initialised = true;
    Matrix view;
    std::vector<Quad> quads;
};

class KeyedPixmap : public vyktest::FakePixmap {
public:
    explicit KeyedPixmap(int32_t key) : FakePixmap(1, 1, key) {}
};

struct Corner {
    float x, y, z, u, v;
};

// Positions pass through sines and cosines and get a tolerance. The texture coordinates are plain
// 0 or 1 and must match exactly.
void ExpectQuad(const RecordingQueue::Quad& quad, const Corner (&corners)[4])
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(quad.vertices[i].x, corners[i].x, 1e-5f);
        EXPECT_NEAR(quad.vertices[i].y, corners[i].y, 1e-5f);
        EXPECT_NEAR(quad.vertices[i].z, corners[i].z, 1e-5f);
        EXPECT_EQ(quad.vertices[i].u, corners[i].u);
        EXPECT_EQ(quad.vertices[i].v, corners[i].v);
    }
}

class SpriteImplTest : public testing::Test {
protected:
    // A view that only shifts, by three different amounts, so a mixed-up axis or a skipped view
    // transform shows in the corner values.
    SpriteImplTest() { queue.view.SetTranslation({10.0f, 20.0f, 30.0f}); }

    vyk::RefCountPtr<vyk::Pixmap> pixmap = new KeyedPixmap(7);
    RecordingQueue queue;
    vyk::SpriteBuilderImpl builder{queue};
};

TEST_F(SpriteImplTest, BlendModeOneIsAdditiveAndEveryOtherAlphaBlendedBothWithoutDepthWrites)
{
    // The pixmap's key 7 fills the low bits. Mode 1 adds 0x11000 to it and the other modes
    // 0x10800, so mode 2 must give the same state as mode 0.
    for (const auto& [mode, key] : {std::pair{1, 0x11007u}, std::pair{0, 0x10807u}, std::pair{2, 0x10807u}}) {
        vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), mode);
        sprite->DrawSquare({}, {}, 1.0f);
        // Stops the test here if nothing was queued, since back() on an empty vector is undefined.
        ASSERT_FALSE(queue.quads.empty());
        EXPECT_EQ(queue.quads.back().state, key) << mode;
    }
}

TEST_F(SpriteImplTest, ASecondBankTextureGoesOnTheSecondStageNotIntoTheBlendAndSlotBits)
{
    // Key 2048 + 7 ORed in as it stands would read as pool-0 slot 7 with alpha blending.
    vyk::RefCountPtr<vyk::Pixmap> lightmap = new KeyedPixmap(2048 + 7);
    for (const auto& [mode, blend] : {std::pair{1, 0x11000u}, std::pair{0, 0x10800u}}) {
        vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(lightmap.Get(), mode);
        sprite->DrawSquare({}, {}, 1.0f);
        ASSERT_FALSE(queue.quads.empty());
        // Key 2055 is slot 7 of the second bank (2055 - 2048). The 7 moves up to the second
        // stage's bits and the first stage's low bits stay 0.
        const uint32_t second = 7u << vyk::RenderState::kSecondStageShift;
        EXPECT_EQ(queue.quads.back().state, blend | vyk::RenderState::kTwoLayer | second) << mode;
    }
}

TEST_F(SpriteImplTest, SpritesHoldTheirPixmapsUntilTheyGo)
{
    vyk::RefCountPtr<vyk::Pixmap> second = new KeyedPixmap(9);
    {
        vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite3(pixmap.Get(), second.Get(), 0);
        // One reference is the test's own and the other is the sprite's. When the block ends the
        // sprite goes and both counts must fall back to 1.
        EXPECT_EQ(pixmap->GetRefCount(), 2);
        EXPECT_EQ(second->GetRefCount(), 2);
        sprite->DrawSquare({}, {}, 1.0f);
        // The low 11 bits hold the drawn pixmap's key: 7 is the first pixmap, where the second
        // would give 9.
        EXPECT_EQ(queue.quads.at(0).state & 0x7FF, 7u); // the second pixmap is not drawn
    }
    EXPECT_EQ(pixmap->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(SpriteImplTest, SquareOfSizeTwoSpansOneEachWayAroundTheViewCentreWithZNegated)
{
    vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), 0);
    sprite->DrawSquare({1.0f, 2.0f, 3.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, 2.0f);
    ASSERT_EQ(queue.quads.size(), 1u);
    const auto& quad = queue.quads[0];
    // The centre in view space is (11, 22, 33); z is negated.
    ExpectQuad(quad, {{10, 21, -33, 0, 0}, {12, 21, -33, 1, 0}, {10, 23, -33, 0, 1}, {12, 23, -33, 1, 1}});
    // Corners run row by row here, so the two triangles meet along the diagonal from corner 1 to
    // corner 2.
    EXPECT_EQ(std::vector<uint16_t>(quad.indices, quad.indices + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_FLOAT_EQ(quad.depth, -33.0f);
    // 0.5 and 0.25 times 255 truncate to 127 and 63.
    EXPECT_EQ(quad.vertices[0].color, 0xffff7f3fu);
}

TEST_F(SpriteImplTest, BillboardAtAQuarterTurnSwapsItsHalfSizes)
{
    vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), 0);
    // Removes the fixture's shift so that the corners below are those of the turned quad alone.
    queue.view.SetIdentity();
    // The sizes 2 and 1 are half sizes, unlike DrawSquare's full size: the quad spans 4 by 2. The
    // last argument, 123, shows in neither the corners nor the depth.
    sprite->DrawBillboardNoAngle({0.0f, 0.0f, -5.0f}, {}, 2.0f, 1.0f, 1.5707964f, 123.0f);
    // U = (0, -1), V = (2, 0): the first corner is -U - V = (-2, 1).
    ExpectQuad(queue.quads.at(0), {{-2, 1, 5, 0, 0}, {-2, -1, 5, 1, 0}, {2, 1, 5, 0, 1}, {2, -1, 5, 1, 1}});
    EXPECT_FLOAT_EQ(queue.quads[0].depth, 5.0f);
}

TEST_F(SpriteImplTest, OrientedQuadSpansTwiceItsHalfSizesAlongItsAxesInItsOwnCornerOrder)
{
    vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), 1);
    sprite->DrawOriented({1.0f, 2.0f, 3.0f}, {1, 0, 0}, {0, 0, 1}, {0.0f, 0.0f, 0.0f, 0.5f}, 3.0f, 2.0f, 0.0f);
    const auto& quad = queue.quads.at(0);
    // Corners c - U + V, c + U + V, c + U - V, c - U - V moved by (10, 20, 30), z negated.
    ExpectQuad(quad, {{8, 22, -35, 0, 0}, {14, 22, -35, 1, 0}, {14, 22, -31, 1, 1}, {8, 22, -31, 0, 1}});
    // Corners go round the outline here instead of row by row, so the triangles share the diagonal
    // from 0 to 2. The index list of the square would fold this quad over itself.
    EXPECT_EQ(std::vector<uint16_t>(quad.indices, quad.indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(quad.depth, -33.0f);
    EXPECT_EQ(quad.vertices[0].color, 0x7f000000u);

    // A quarter turn gives U = b V0 and V = -a U0.
    sprite->DrawOriented({}, {1, 0, 0}, {0, 0, 1}, {}, 3.0f, 2.0f, 1.5707964f);
    // With a = 3 and b = 2, U is (0, 0, 2) and V is (-3, 0, 0). The first corner -U + V is (-3, 0,
    // -2), which the view moves to (7, 20, 28), and negating z gives -28.
    ExpectQuad(queue.quads.at(1),
               {{7, 20, -28, 0, 0}, {7, 20, -32, 1, 0}, {13, 20, -32, 1, 1}, {13, 20, -28, 0, 1}});
}

TEST_F(SpriteImplTest, NothingIsQueuedBeforeTheDeviceIsInitialised)
{
    queue.initialised = false;
    vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), 0);
    // Each of the three drawing calls has to test the flag itself, so one of each is made.
    sprite->DrawSquare({}, {}, 1.0f);
    sprite->DrawBillboard({}, {}, 1.0f, 1.0f, 0.5f);
    sprite->DrawOriented({}, {1, 0, 0}, {0, 1, 0}, {}, 1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(queue.quads.empty());
}

// Sprites through the frame batching of an open device: vertices in the textured set, six indices a
// quad among the depth-sorted triangles, under the sprite's key.
TEST(BatcherSpriteQueueTest, QuadsGoToTheTexturedSetAndTheSortedTriangles)
{
    LogCapture log;
    ::PcSettings settings = ::PcSettings::Defaults();
    settings.RenderDeviceID = 0;
    settings.ScreenDepth = int32_t(vyk::kFormatX8R8G8B8);
    settings.ScreenWidth = 640;
    settings.ScreenHeight = 480;
    vyk::RecordingGfxDevice gfx;
    vyk::PcDevice device(gfx, settings);
    // Adapters are enumerated before the device is opened, and the batcher's buffers are reset
    // before the first quad is queued.
    device.EnumerateAdapters();
    ASSERT_TRUE(device.OpenDevice());
    vyk::FrameBatcher batcher(device);
    batcher.ResetFrameBuffers();

    Matrix view;
    // The queue follows this variable and does not take its value once: setting it to true further
    // down is enough to make the same queue accept quads.
    bool initialised = false;
    vyk::BatcherSpriteQueue queue(batcher, view, initialised);
    vyk::SpriteBuilderImpl builder(queue);
    vyk::RefCountPtr<vyk::Pixmap> pixmap = new KeyedPixmap(5);
    vyk::RefCountPtr<vyk::SpriteRenderModel> sprite = builder.CreateSprite2(pixmap.Get(), 1);
    sprite->DrawSquare({0.0f, 0.0f, -10.0f}, {1, 1, 1, 1}, 2.0f);
    EXPECT_EQ(batcher.SortedTriangleCount(), 0);

    initialised = true;
    sprite->DrawSquare({0.0f, 0.0f, -10.0f}, {1, 1, 1, 1}, 2.0f);
    sprite->DrawSquare({0.0f, 0.0f, -20.0f}, {1, 1, 1, 1}, 2.0f);
    // Two quads of two triangles each. The draw made before the flag was set must not turn up
    // later.
    ASSERT_EQ(batcher.SortedTriangleCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(batcher.SortedTriangles()[i].state, 0x11005u);
    const vyk::VertexBufferRecord& set = batcher.Set(vyk::FrameBatcher::kTexturedSet);
    ASSERT_EQ(set.count, 8);
    TiledVertex fifth;
    // The storage is raw bytes, so the vertex is copied out. Offset 4 is the second quad's first
    // vertex, whose z of -20 is negated to 20.
    std::memcpy(&fifth, set.storage.begin() + 4 * sizeof(TiledVertex), sizeof fifth);
    EXPECT_EQ(fifth.z, 20.0f);
    // The second quad's indices follow its first vertex.
    std::vector<uint16_t> indices;
    for (int32_t t = 0; t < 4; ++t) {
        // A sorted triangle does not hold its indices but the place in the staging array where its
        // three indices start.
        const uint16_t* triangle = batcher.Staging() + batcher.SortedTriangles()[t].index;
        indices.insert(indices.end(), triangle, triangle + 3);
    }
    // Sorting makes the check independent of the order of the triangles. The first quad's 0, 1, 2,
    // 1, 3, 2 becomes 0, 1, 1, 2, 2, 3, and the second quad's are the same plus 4.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7}));
}

TEST(SpriteColorTest, ChannelsAreTruncatedAndHeldToTheByte)
{
    // 0.999 times 255 is 254.745, which truncates to 254 (fe). Rounding would give ff. Alpha is
    // the top byte, followed by red, green and blue.
    EXPECT_EQ(SpriteRenderModelImpl::PackColor({0.999f, 0.0f, 1.0f, 1.0f}), 0xfffe00ffu);
    // 2.0 is held to ff, and both -1.0 and NaN become 0. NaN needs care because converting it to
    // an integer is undefined in C++. Alpha 0.1 gives 25.5, truncated to 25 (19 in hex).
    EXPECT_EQ(SpriteRenderModelImpl::PackColor({2.0f, -1.0f, NAN, 0.1f}), 0x19ff0000u);
}

} // namespace
