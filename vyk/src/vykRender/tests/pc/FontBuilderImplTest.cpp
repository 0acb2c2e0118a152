/*
 * Checks that text drawn through a font render model reaches the text queue as one textured quad
 * per glyph, in the right place and with the right colour and state. The fixture gives the start
 * projection's two scales to a recording queue, and a builder over that queue makes a model from a
 * small font. Drawing a string fills the queue, and ExpectPlaced projects the recorded corners
 * back to pixels to compare them with hand-computed places. Quads pile up in the queue across
 * draws, so a test that draws repeatedly has to clear it in between.
 */
#include "vykRender/pc/FontBuilderImpl.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/tests/pc/TinyFont.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <vector>

using vyk::GlyphRect;
using vyk::RecordingTextQueue;
using vyk::RefCountPtr;

namespace {

using texttest::FramePixel;

// A glyph expected on the frame: its rectangle's left and lower edge in pixels, and the glyph drawn.
struct Placed {
    float left, bottom;
    GlyphRect glyph;
};

// kScale stretches glyph widths and advances but not the height of a quad, which is kLineHeight as
// it stands.
constexpr float kX = 100.0f, kY = 200.0f, kLineHeight = 10.0f, kScale = 2.0f;

class FontRenderModelTest : public testing::Test {
protected:
    // The same two scales go to the queue and to ProjectToFrame, since the corners return to their
    // pixels only if both sides use one projection.
    FontRenderModelTest()
    {
        const vyk::Matrix projection = texttest::StartProjection();
        p00 = projection.m[0][0];
        p11 = projection.m[1][1];
        queue.SetProjectionScales(p00, p11);
    }

    // Draws the text at (100, 200) with lines 10 pixels apart at scale 2.
    void Draw(vyk::PixmapFont* font, const char* text)
    {
        // The model dies at the end of this call, while the recorded quads stay in the queue for
        // the checks.
        RefCountPtr<vyk::FontRenderModel> model = builder.CreateRenderModel(font);
        ASSERT_TRUE(model);
        model->Draw(kX, kY, kLineHeight, kScale, color, text);
    }

    // Each quad's corners, projected back, span the glyph's place: lower left, upper left, upper right,
    // lower right, with the glyph's texture rows y - height (lower edge) to y.
    void ExpectPlaced(const std::vector<Placed>& want)
    {
        // A wrong count has to end the check here, because the loop below indexes the queue by the
        // expected list.
        ASSERT_EQ(queue.Quads().Count(), int32_t(want.size()));
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const RecordingTextQueue::Quad& quad = queue.Quads()[int32_t(i)];
            const GlyphRect& g = want[i].glyph;
            // Pixel y grows downward, so the top is the smaller number: a bottom of 200 gives a
            // top of 190.
            const float right = want[i].left + g.width * kScale, top = want[i].bottom - kLineHeight;
            const float u0 = g.x / 64.0f, u1 = (g.x + g.width) / 64.0f;
            const float vLow = (g.y - g.height) / 64.0f, vHigh = g.y / 64.0f;
            const struct {
                float x, y, u, v;
            } corners[4] = {{want[i].left, want[i].bottom, u0, vLow},
                            {want[i].left, top, u0, vHigh},
                            {right, top, u1, vHigh},
                            {right, want[i].bottom, u1, vLow}};
            for (int32_t k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                const vyk::TiledVertex& v = quad.vertices[k];
                EXPECT_FLOAT_EQ(v.z, 4.0f);
                const FramePixel pixel = texttest::ProjectToFrame(v, p00, p11);
                // Positions have been through the projection and back, so they get a thousandth of
                // a pixel of slack for rounding.
                EXPECT_NEAR(pixel.x, corners[k].x, 1e-3f);
                EXPECT_NEAR(pixel.y, corners[k].y, 1e-3f);
                EXPECT_FLOAT_EQ(v.u, corners[k].u);
                EXPECT_FLOAT_EQ(v.v, corners[k].v);
                // 0.5 and 0.25 of 255 truncate to 127 and 63.
                EXPECT_EQ(v.color, 0xCCFF7F3Fu);
            }
            EXPECT_EQ(quad.state, 0x10800u | texttest::kFontKey);
            // Both triangles share the diagonal from the lower left corner to the upper right one.
            EXPECT_EQ(std::vector<uint16_t>(quad.indices, quad.indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
            EXPECT_EQ(quad.depth, -200000.0f);
        }
    }

    float p00 = 1.0f, p11 = 1.0f;
    // Alpha 0.8 of 255 is 204, the 0xCC in the top byte of the packed colour.
    vyk::Vec4 color{1.0f, 0.5f, 0.25f, 0.8f};
    // Declared before the builder, which is constructed from it; members are initialised in
    // declaration order.
    RecordingTextQueue queue;
    vyk::FontBuilderImpl builder{queue};
    RefCountPtr<vyk::PixmapFont> font = texttest::TinyFont();
    RefCountPtr<vyk::PixmapFont> plain = texttest::TinyFont(false);
};

TEST_F(FontRenderModelTest, GlyphsLandOnTheFramePixelsOfTheirPlaceInTheText)
{
    using texttest::kGlyphA, texttest::kGlyphB, texttest::kGlyphCaret, texttest::kGlyphSpecial;
    // 'A' advances (1 + 6) x 2 = 14, the special glyph 12, '^' 8, a space 4 x 2 = 8.
    const struct {
        const char* name;
        bool caret;
        // The string with the byte 0xC8 is split into two literals, because a hex escape would
        // take the following A as another digit.
        const char* text;
        std::vector<Placed> want;
    } cases[] = {
        {"two glyphs", true, "AB", {{100, 200, kGlyphA}, {114, 200, kGlyphB}}},
        {"newline back to the start, a line lower", true, "A\nB", {{100, 200, kGlyphA}, {100, 210, kGlyphB}}},
        {"space", true, "A B", {{100, 200, kGlyphA}, {122, 200, kGlyphB}}},
        {"a byte without a glyph draws '^'", true, "AZB",
         {{100, 200, kGlyphA}, {114, 200, kGlyphCaret}, {122, 200, kGlyphB}}},
        {"without '^' it advances like a space", false, "AZB", {{100, 200, kGlyphA}, {122, 200, kGlyphB}}},
        {"a byte above 127 is a character", true, "\xC8" "A", {{100, 200, kGlyphSpecial}, {112, 200, kGlyphA}}},
        {"an empty text queues nothing", true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the quads of the previous case would be counted again.
        queue.Clear();
        Draw(c.caret ? font.Get() : plain.Get(), c.text);
        ExpectPlaced(c.want);
    }
}

TEST_F(FontRenderModelTest, NothingIsQueuedBeforeTheDeviceIsInitialisedOrForANullText)
{
    queue.SetInitialised(false);
    Draw(font.Get(), "AB");
    EXPECT_EQ(queue.Quads().Count(), 0);
    // Switched back on so that only the null text can explain the empty queue below.
    queue.SetInitialised(true);
    Draw(font.Get(), nullptr);
    EXPECT_EQ(queue.Quads().Count(), 0);
}

TEST_F(FontRenderModelTest, AModelHoldsItsFontUntilItGoesAndANullFontMakesNone)
{
    EXPECT_EQ(builder.CreateRenderModel(nullptr), nullptr);
    {
        RefCountPtr<vyk::FontRenderModel> model = builder.CreateRenderModel(font.Get());
        // One reference is the fixture's and the other the model's.
        EXPECT_EQ(font->GetRefCount(), 2);
        EXPECT_EQ(static_cast<vyk::FontRenderModelImpl*>(model.Get())->GetFont(), font.Get());
    }
    EXPECT_EQ(font->GetRefCount(), 1);
}

TEST_F(FontRenderModelTest, ASecondBankFontTextureIsDrawnOnTheSecondStage)
{
    // The key 2048 + 3 lies in the second bank: the expected state carries the remainder 3 in the
    // second stage's field and sets the two-layer bit.
    RefCountPtr<vyk::PixmapFont> lowColour = new vyk::PixmapFont(new texttest::SizedPixmap(64, 64, 2048 + 3));
    lowColour->SetGlyph('A', texttest::kGlyphA);
    Draw(lowColour.Get(), "A");
    ASSERT_EQ(queue.Quads().Count(), 1);
    EXPECT_EQ(queue.Quads()[0].state, 0x10800u | vyk::RenderState::kTwoLayer | 3u << vyk::RenderState::kSecondStageShift);
}

} // namespace
