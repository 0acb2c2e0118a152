#include "vykRender/pc/TextRendererImpl.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/tests/pc/TinyFont.h"
#include "vykRender/tests/texture/TextureFixture.h"

#include <gtest/gtest.h>

#include <vector>

using vyk::RecordingTextQueue;
using vyk::RefCountPtr;
using vyk::TextRenderer;
using vyk::Vec4;

namespace {

using texttest::FramePixel;

// The lower-left corner of a recorded glyph quad, on the frame.
FramePixel LowerLeft(const RecordingTextQueue& queue, int32_t quad)
{
    float scaleX = 0.0f, scaleY = 0.0f;
    queue.GetProjectionScales(&scaleX, &scaleY);
    return texttest::ProjectToFrame(queue.Quads()[quad].vertices[0], scaleX, scaleY);
}

// The recording device's text renderer with the tiny font current. The device has no font manager, so
// Init finds no "debug" font.
class TextRendererTest : public testing::Test {
protected:
    TextRendererTest()
    {
        const vyk::Matrix projection = texttest::StartProjection();
        queue.SetProjectionScales(projection.m[0][0], projection.m[1][1]);
        text->SetFont(font.Get());
    }

    vyk::RecordingRenderDevice device;
    RecordingTextQueue& queue = device.RecordedText();
    TextRenderer* text = device.GetTextRenderer();
    RefCountPtr<vyk::PixmapFont> font = texttest::TinyFont();
};

TEST_F(TextRendererTest, WithoutAFontNothingIsMeasuredOrDrawn)
{
    text->SetFont(nullptr);
    EXPECT_EQ(text->GetLineHeight(), 0.0f);
    EXPECT_EQ(text->GetSpaceWidth(), 0.0f);
    float width = 1.0f, height = 1.0f;
    text->MeasureText(&width, &height, "AB");
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    text->DrawText(0.0f, 0.0f, "AB");
    text->SetFontHeight(nullptr, 0.5f, 2.0f);
    text->DrawText(0.0f, 0.0f, "AB");
    EXPECT_EQ(queue.Quads().Count(), 0);
}

TEST_F(TextRendererTest, FontHeightMakesALineThatShareOfHalfTheDisplayAndAspectWidensIt)
{
    // At scale 1 a line is base height and leading, 10 pixels of the 240 of half the display.
    EXPECT_FLOAT_EQ(text->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 10.0f / 240.0f);
    EXPECT_FLOAT_EQ(text->GetSpaceWidth(), 4.0f / 320.0f);

    // Height 0.125 of 240 pixels is 30 pixels a line, 3 a font unit down; aspect 2 makes it 6 across.
    text->SetFontHeight(font.Get(), 0.125f, 2.0f);
    EXPECT_FLOAT_EQ(static_cast<vyk::TextRendererImpl*>(text)->GetScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(text->GetScaleX(), 6.0f);
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 0.125f);
    EXPECT_FLOAT_EQ(text->GetSpaceWidth(), 24.0f / 320.0f);
    text->DrawText(0.0f, 0.0f, "A");
    ASSERT_EQ(queue.Quads().Count(), 1);
    float scaleX = 0.0f, scaleY = 0.0f;
    queue.GetProjectionScales(&scaleX, &scaleY);
    const FramePixel lowerLeft = texttest::ProjectToFrame(queue.Quads()[0].vertices[0], scaleX, scaleY);
    const FramePixel upperRight = texttest::ProjectToFrame(queue.Quads()[0].vertices[2], scaleX, scaleY);
    // 'A' is 6 units by a line of 10: 36 by 30 pixels, twice as wide for its height as the font draws it.
    EXPECT_NEAR(upperRight.x - lowerLeft.x, 36.0f, 1e-3f);
    EXPECT_NEAR(lowerLeft.y - upperRight.y, 30.0f, 1e-3f);
}

TEST_F(TextRendererTest, ScaledToTheScreenALineIsItsFontUnitsOverTheReferenceHeight)
{
    // A line of 10 units is 10 / 384 of half the display, whatever the font; 640 by 480 widens it by 0.8 x 4/3.
    vyk::ScaleFontToScreen(device, font.Get());
    EXPECT_EQ(text->GetFont(), font.Get());
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 10.0f / vyk::kFontReferenceHeight);
    EXPECT_FLOAT_EQ(static_cast<vyk::TextRendererImpl*>(text)->GetScaleY(), 240.0f / vyk::kFontReferenceHeight);
    EXPECT_FLOAT_EQ(text->GetScaleX(), 240.0f / vyk::kFontReferenceHeight * 640.0f / 480.0f * 0.8f);
}

TEST_F(TextRendererTest, ThePendingFontIsMadeCurrentAtScaleOneOrAtItsHeight)
{
    RefCountPtr<vyk::PixmapFont> other = texttest::TinyFont(false);
    const struct {
        float height, aspect, scaleX;
    } cases[] = {{0.0f, 1.0f, 1.0f}, {0.0f, 2.0f, 0.0f}, {0.125f, 1.0f, 3.0f}, {0.125f, 2.0f, 6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.aspect);
        text->SetFont(font.Get());
        text->SetPendingFont(other.Get(), c.height, c.aspect);
        EXPECT_EQ(text->GetFont(), font.Get()) << "not before it is applied";
        text->ApplyPendingFont();
        EXPECT_EQ(text->GetFont(), other.Get());
        EXPECT_FLOAT_EQ(text->GetScaleX(), c.scaleX);
    }
}

TEST_F(TextRendererTest, MeasureTextGivesTheWidestLineAndTheLineHeightsSummed)
{
    // 3 pixels a font unit down, 6 across; lines 30 pixels.
    text->SetFontHeight(font.Get(), 0.125f, 2.0f);
    const struct {
        const char* text;
        float width, height; // in pixels
    } cases[] = {
        {"A\nAB", (7 + 5) * 6, 2 * 30},     // the second line is the wider
        {"AB\nA", (7 + 5) * 6, 2 * 30},
        {"\xC8", 6 * 6, (2 + 6) * 3},       // the line is as high as its highest glyph and the leading
        {"\xC8 ", (6 + 4) * 6, (2 + 6) * 3}, // a space after a glyph adds no height
        {" Z", (4 + 4) * 6, 30},            // spaces and bytes without a glyph: a space's width, a line's height
        {"A\n", 7 * 6, 30},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float width = -1.0f, height = -1.0f;
        text->MeasureText(&width, &height, c.text);
        EXPECT_FLOAT_EQ(width, c.width / 320.0f);
        EXPECT_FLOAT_EQ(height, c.height / 240.0f);
    }
    float width = -1.0f, height = -1.0f;
    text->MeasureText(&width, &height, nullptr);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
}

TEST_F(TextRendererTest, PositionsFromTheFrameCentreUpwardBecomeFramePixels)
{
    const struct {
        float x, y;
        FramePixel pixel;
    } cases[] = {{0.0f, 0.0f, {320, 240}}, {-1.0f, 1.0f, {0, 0}}, {0.5f, -0.5f, {480, 360}}, {1.0f, -1.0f, {640, 480}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        queue.Clear();
        text->DrawText(c.x, c.y, "A");
        ASSERT_EQ(queue.Quads().Count(), 1);
        const FramePixel at = LowerLeft(queue, 0);
        EXPECT_NEAR(at.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(at.y, c.pixel.y, 1e-3f);
    }
}

TEST_F(TextRendererTest, DrawTextUsesTheColourSetAndDrawTextColouredItsOwn)
{
    EXPECT_EQ(static_cast<vyk::TextRendererImpl*>(text)->GetColour(), (Vec4{1, 1, 1, 1})) << "white from Init";
    text->SetColour({1.0f, 0.0f, 0.0f, 1.0f});
    text->DrawText(0.0f, 0.0f, "A");
    text->DrawTextColoured(0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 0.5f}, "A");
    ASSERT_EQ(queue.Quads().Count(), 2);
    EXPECT_EQ(queue.Quads()[0].vertices[0].color, 0xFFFF0000u);
    EXPECT_EQ(queue.Quads()[1].vertices[0].color, 0x7F0000FFu);
}

TEST_F(TextRendererTest, APixmapIsAScreenQuadMeasuredFromTheBottomAndItsReferenceIsReleased)
{
    RefCountPtr<vyk::Pixmap> pixmap = new texttest::SizedPixmap(16, 8, 9);
    text->DrawPixmap(pixmap, 100.0f, 50.0f, 7.0f, 8.0f, 9.0f, {1.0f, 1.0f, 1.0f, 0.5f});
    EXPECT_EQ(pixmap->GetRefCount(), 1);
    ASSERT_EQ(queue.ScreenBatches().Count(), 1);
    ASSERT_EQ(queue.ScreenVertices().Count(), 4);
    EXPECT_EQ(queue.ScreenBatches()[0].textureKey, 9);
    // The frame's rows 430 (480 - 50) up to 422.
    const vyk::ProcessedVertex want[4] = {{100, 430, 1, 1, 0x7FFFFFFF, 0, 0, 0},
                                          {100, 422, 1, 1, 0x7FFFFFFF, 0, 0, 1},
                                          {116, 422, 1, 1, 0x7FFFFFFF, 0, 1, 1},
                                          {116, 430, 1, 1, 0x7FFFFFFF, 0, 1, 0}};
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const vyk::ProcessedVertex& v = queue.ScreenVertices()[k];
        EXPECT_EQ(v.x, want[k].x);
        EXPECT_EQ(v.y, want[k].y);
        EXPECT_EQ(v.z, want[k].z);
        EXPECT_EQ(v.rhw, want[k].rhw);
        EXPECT_EQ(v.color, want[k].color);
        EXPECT_EQ(v.specular, want[k].specular);
        EXPECT_EQ(v.u, want[k].u);
        EXPECT_EQ(v.v, want[k].v);
    }
    const auto indices = [this](int32_t batch) {
        const vyk::Array<uint16_t>& from = queue.ScreenBatches()[batch].indices;
        return std::vector<uint16_t>(from.begin(), from.end());
    };
    EXPECT_EQ(indices(0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // A second quad's indices count from its own first vertex in the stream.
    text->DrawPixmap(pixmap, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_EQ(queue.ScreenBatches().Count(), 2);
    EXPECT_EQ(indices(1), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(queue.Quads().Count(), 0);
}

TEST_F(TextRendererTest, ShutdownLetsGoOfTheFontsAndDrawsNothingAfter)
{
    text->SetPendingFont(font.Get(), 0.0f, 1.0f);
    EXPECT_EQ(font->GetRefCount(), 4) << "the test's, current, its render model's and pending";
    text->Shutdown();
    EXPECT_EQ(font->GetRefCount(), 1);
    text->SetFont(font.Get());
    text->DrawText(0.0f, 0.0f, "A");
    EXPECT_EQ(queue.Quads().Count(), 0) << "no font builder after Shutdown";
}

// The debug font found by name through the font manager, over files in memory: the tiny font's
// description and a 64 by 64 texture.
class DebugFontTest : public texturetest::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        fonts = vyk::CreatePixmapFontManager(S("main"));
        AddTexture("fonts/tiny", texturetest::Tga(2, 32, 64, 64));
        files.backEnd->files[Path(vyk::kResourceFont, "debug")] =
            "texture fonts/tiny\nbase_height 8\nkerning 1\nleading 2\nspace_width 4\n"
            "char A 0 0 6 8\nchar B 8 0 4 8\nchar ^ 24 0 3 4\n";
    }
    void TearDown() override
    {
        device->GetTextRenderer()->Shutdown();
        vyk::DestroyPixmapFontManager();
        TextureTest::TearDown();
    }

    vyk::PixmapFontManager* fonts = nullptr;
};

TEST_F(DebugFontTest, DebugTextDrawnThroughTheRendererLandsOnTheFramePixels)
{
    // Init takes the "debug" font at height 0.0375: its 10-unit line becomes 9 of the 240 pixels.
    TextRenderer* text = device->GetTextRenderer();
    ASSERT_TRUE(text->GetFont());
    EXPECT_EQ(text->GetFont()->GetName(), S("debug"));
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 0.0375f);
    EXPECT_FLOAT_EQ(text->GetScaleX(), 0.9f);

    RecordingTextQueue& queue = device->RecordedText();
    const vyk::Matrix projection = texttest::StartProjection();
    queue.SetProjectionScales(projection.m[0][0], projection.m[1][1]);
    // A line at the centre, and one where the device's first debug line goes: grid (48, 24) of 1280 by 960.
    text->DrawText(0.0f, 0.0f, "AZ");
    text->DrawText(48 * 0.0015625f - 1.0f, 1.0f - 24 * 0.0020833334f, "B");
    ASSERT_EQ(queue.Quads().Count(), 3);
    float scaleX = 0.0f, scaleY = 0.0f;
    queue.GetProjectionScales(&scaleX, &scaleY);
    // 'A' starts at the centre, 5.4 pixels wide and 9 high; 'Z' draws '^' after A's advance of 7 x 0.9.
    const struct {
        int32_t quad, corner;
        FramePixel pixel;
    } corners[] = {{0, 0, {320, 240}}, {0, 2, {325.4f, 231}}, {1, 0, {326.3f, 240}}, {1, 2, {329, 231}},
                   {2, 0, {24, 12}},   {2, 2, {27.6f, 3}}};
    for (const auto& c : corners) {
        SCOPED_TRACE(c.quad * 10 + c.corner);
        const FramePixel at = texttest::ProjectToFrame(queue.Quads()[c.quad].vertices[c.corner], scaleX, scaleY);
        EXPECT_NEAR(at.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(at.y, c.pixel.y, 1e-3f);
    }
    // The caret's texture rows: y 0 of the description is the texture's top, 64 from its bottom.
    EXPECT_FLOAT_EQ(queue.Quads()[1].vertices[0].v, 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(queue.Quads()[1].vertices[1].v, 1.0f);
    EXPECT_EQ(log.Count("font"), 0) << log.All();
}

} // namespace
