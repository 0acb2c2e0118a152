// Frames drawn by the batching through the machine's OpenGL (headless: Mesa's software rasteriser in CI)
// and read back: each vertex layout, a textured quad, blended triangles in depth order, fog and the
// motion blur, debug text and the device's own sprites, checked at chosen pixels within a small tolerance.

#include "platform/gfx/GlGfxDevice.h"
#include "tests/support/GlScene.h"
#include "tests/support/DriverLeakScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/device/Sprite.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/GlRenderDevice.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/tests/DeviceTestSettings.h"
#include "vykRender/tests/pc/GridCube.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/texture/TextureFixture.h"
#include "vykRender/texture/ImageDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <vector>

using namespace vyk;
namespace rs = vyk::RenderState;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Points at view depth z cover x and y from -z to z: a 90 degree view, made left-handed as the device's.
Matrix DeviceProjection()
{
    Matrix p;
    p.SetPerspective(1.5707964f, 1.0f, 1.0f, 1000.0f);
    p.m[2][2] = -p.m[2][2];
    p.m[2][3] = -p.m[2][3];
    return p;
}

class GlFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<GlGfxDevice>(nullptr);
        if (!gl->Usable())
            GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << gl->LastError();
        DriverLeakScope::KeepDriverLoaded();
        device = std::make_unique<PcDevice>(*gl, settings);
        device->EnumerateAdapters();
        ASSERT_TRUE(device->OpenDevice()) << gl->LastError();
        batcher = std::make_unique<FrameBatcher>(*device);
        batcher->SetProjection(DeviceProjection());
        batcher->ResetFrameBuffers();
    }
    void TearDown() override
    {
        batcher.reset();
        device.reset();
        gl.reset();
    }

    // A quad of the state from (x0, y0) to (x1, y1) at view depth z (so on the screen x / z), through the
    // untransformed layouts.
    void Quad(uint32_t state, float x0, float y0, float x1, float y1, float z, uint32_t color)
    {
        uint8_t* write = nullptr;
        int32_t first = 0;
        ASSERT_TRUE(batcher->GetVertexCursorForState(state, 4, &write, &first));
        const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x0, y1, 0, 0}, {x1, y1, 1, 0}};
        const int32_t stride = state & rs::kTwoLayer ? 32 : 24;
        for (int32_t k = 0; k < 4; ++k) {
            const TwoLayerVertex v{corners[k][0], corners[k][1], z, color, corners[k][2], corners[k][3],
                                   corners[k][2], corners[k][3]};
            std::memcpy(write + k * stride, &v, size_t(stride));
        }
        Indices(state, first, z, false);
        batcher->AdvanceVertexCursorForState(state, write + 4 * stride);
    }

    // The same in pixels of the display, through the processed layouts.
    void ProcessedQuad(uint32_t state, float x0, float y0, float x1, float y1, uint32_t color)
    {
        uint8_t* write = nullptr;
        int32_t first = 0;
        ASSERT_TRUE(batcher->GetProcessedVertexCursorForState(state, 4, &write, &first));
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        const int32_t stride = state & rs::kTwoLayer ? 40 : 32;
        for (int32_t k = 0; k < 4; ++k) {
            const ProcessedTwoLayerVertex v{corners[k][0], corners[k][1], 0.5f, 1.0f, color, 0, 0, 0, 0, 0};
            std::memcpy(write + k * stride, &v, size_t(stride));
        }
        Indices(state, first, 0.0f, true);
        batcher->AdvanceProcessedVertexCursorForState(state, write + 4 * stride);
    }

    void Indices(uint32_t state, int32_t first, float depth, bool processed)
    {
        DrawBatch* batch = nullptr;
        uint16_t* indices = processed ? batcher->GetProcessedBatchForState(state, 6, &batch)
                                      : batcher->GetBatchForState(state, 6, &batch);
        ASSERT_NE(indices, nullptr);
        const uint16_t n = uint16_t(first);
        const uint16_t quad[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1),
                                  uint16_t(n + 3)};
        std::memcpy(indices, quad, sizeof quad);
        if (processed)
            batcher->CommitProcessedBatch(batch, indices + 6, depth);
        else
            batcher->CommitBatch(batch, indices + 6, depth);
    }

    void Submit(FrameBatcher::FrameParams params = FrameBatcher::FrameParams())
    {
        batcher->SubmitFrame(params);
        frame.assign(size_t(kWidth * kHeight), 0);
        ASSERT_TRUE(gl->ReadBackBuffer(0, 0, kWidth, kHeight, frame.data()));
        batcher->ResetFrameBuffers();
    }

    // Expects the pixel's red, green and blue within 3 of the colour's.
    void ExpectPixel(int32_t x, int32_t y, uint32_t rgb, const char* what) const
    {
        ExpectPixelNear(frame, kWidth, x, y, rgb, 3, what);
    }

    DriverLeakScope driverLeaks;
    PcSettings settings = DeviceTestSettings(kWidth, kHeight, true);
    std::unique_ptr<GlGfxDevice> gl;
    std::unique_ptr<PcDevice> device;
    std::unique_ptr<FrameBatcher> batcher;
    std::vector<uint32_t> frame;
};

TEST_F(GlFrameTest, EachVertexLayoutDrawsItsColouredQuad)
{
    const uint32_t opaque = rs::kFogOff;
    Quad(opaque, -10, 0, 0, 10, 10, 0xFFFF0000);                  // textured layout: top left, red
    Quad(opaque | rs::kTwoLayer, 0, 0, 10, 10, 10, 0xFF00FF00);  // two-layer: top right, green
    ProcessedQuad(opaque, 0, 120, 160, 240, 0xFF0000FF);          // processed: bottom left, blue
    ProcessedQuad(opaque | rs::kTwoLayer, 160, 120, 320, 240, 0xFFFFFF00); // processed two-layer: yellow
    Submit();
    ExpectPixel(80, 60, 0xFF0000, "textured");
    ExpectPixel(240, 60, 0x00FF00, "two-layer");
    ExpectPixel(80, 180, 0x0000FF, "processed");
    ExpectPixel(240, 180, 0xFFFF00, "processed two-layer");
}

TEST_F(GlFrameTest, ATexturedQuadShowsItsTexelsModulatedByTheColour)
{
    // 2 by 2 texels, rows from the top: red, green / blue, white (bytes B, G, R, A).
    const uint8_t texels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    TextureSlots& slots = device->Textures();
    const int32_t slot = slots.AllocTexture(2, 2, TextureSlots::k8888, 1, false);
    ASSERT_GT(slot, 0);
    slots.UploadTexturePixels(slot, texels, 2, 2);
    Quad(uint32_t(slot) | rs::kFogOff, -10, -10, 10, 10, 10, 0xFF808080);
    Submit();
    ExpectPixel(80, 60, 0x800000, "top left texel");
    ExpectPixel(240, 60, 0x008000, "top right texel");
    ExpectPixel(80, 180, 0x000080, "bottom left texel");
    ExpectPixel(240, 180, 0x808080, "bottom right texel");
}

TEST_F(GlFrameTest, BlendedQuadsAreDrawnFarthestFirstWhateverTheirOrder)
{
    const uint32_t blended = rs::kAlphaBlend | rs::kFogOff | rs::kDepthWriteOff;
    Quad(blended, -2.5f, -2.5f, 2.5f, 2.5f, 5, 0x800000FF); // near, blue, half transparent
    Quad(blended, -10, -10, 10, 10, 10, 0x80FF0000); // far, red
    Submit();
    // Red over black, then blue over that.
    ExpectPixel(160, 120, 0x400080, "both");
    ExpectPixel(160, 10, 0x800000, "the far one alone");
}

TEST_F(GlFrameTest, FogMixesTheFogColourInByViewDepth)
{
    gl->SetRenderState(GfxRenderState::FogStart, 0x41200000); // 10
    gl->SetRenderState(GfxRenderState::FogEnd, 0x41A00000);   // 20
    batcher->SetFogColor(0x00FF00);
    Quad(0, -15, -15, 0, 15, 15, 0xFFFFFFFF);  // half way: half fogged
    Quad(rs::kFogOff, 0, -15, 15, 15, 15, 0xFFFFFFFF);
    Submit();
    ExpectPixel(80, 120, 0x80FF80, "fogged");
    ExpectPixel(240, 120, 0xFFFFFF, "fog off");
}

TEST_F(GlFrameTest, MotionBlurBlendsTheNewFrameOverThePreviousOne)
{
    ASSERT_NE(device->BlurTarget(), nullptr);
    FrameBatcher::FrameParams params;
    params.motionBlur = true;
    params.blurAmount = 64;
    params.frameSeconds = 1.0f / 60.0f;
    Quad(rs::kFogOff, -10, -10, 10, 10, 10, 0xFFFFFFFF);
    Submit(params);
    ExpectPixel(160, 120, 0x7F7F7F, "white over black at alpha 127");
    Submit(params);
    ExpectPixel(160, 120, 0x3F3F3F, "black over the first frame");
}

} // namespace

namespace {

// The render device over OpenGL with the game's bundled debug font.
class GlTextTest : public texturetest::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        gl = std::make_unique<GlGfxDevice>(nullptr);
        if (!gl->Usable())
            GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << gl->LastError();
        DriverLeakScope::KeepDriverLoaded();
        settings.ScreenWidth = 640;
        settings.ScreenHeight = 480;
        device = std::make_unique<PcDevice>(*gl, settings);
        device->EnumerateAdapters();
        ASSERT_TRUE(device->OpenDevice()) << gl->LastError();
        render = std::make_unique<GlRenderDevice>(*device, settings);
        RenderDevice::SetInstance(render.get());
        // Where the game finds them: the PC texture in its "pc" folder under the extension ".dds".
        ResourceManager::Instance()->SetPlatformExtension(kResourceTexture, kPlatformPc, S(".dds"));
        for (const char* file : {"assets/fonts/debug/debug.fnt", "assets/textures/fonts/pc/debug.dds"}) {
            std::ifstream in(std::string(VYK_GAME_DATA) + "/" + file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            files.backEnd->files[std::string("c:/game/data/") + file] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        fonts = CreatePixmapFontManager(S("main"));
    }
    void TearDown() override
    {
        if (fonts)
            DestroyPixmapFontManager();
        RenderDevice::SetInstance(TextureTest::device);
        // The renderer's font goes before the symbols do, its pixmap's slot while the device exists.
        render.reset();
        TextureTest::TearDown();
        device.reset();
        gl.reset();
    }

    DriverLeakScope driverLeaks;
    PcSettings settings = DeviceTestSettings(kWidth, kHeight, true);
    std::unique_ptr<GlGfxDevice> gl;
    std::unique_ptr<PcDevice> device;
    std::unique_ptr<GlRenderDevice> render;
    PixmapFontManager* fonts = nullptr;
};

TEST_F(GlTextTest, ADebugTextLineIsDrawnInTheDebugFontWhereItWasPut)
{
    render->SetView(nullptr);
    // Grid (200, 400) of 1280 by 960: the line's bottom left at pixel (100, 200) of the 640 by 480 frame.
    // The debug font's line (16 + 2 units) is 3.75 % of half the frame's height, 9 pixels: half a unit a
    // pixel, so each 8-unit H is 4 pixels wide.
    render->PrintAtPixel(200, 400, "HHHH");
    render->EndFrame();
    std::vector<uint32_t> frame(640 * 480);
    ASSERT_TRUE(gl->ReadBackBuffer(0, 0, 640, 480, frame.data()));
    int32_t litPerGlyph[4] = {}, stray = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const bool bright = (frame[size_t(y * 640 + x)] & 0xFF) > 128;
            const bool inLine = x >= 100 && x < 116 && y >= 191 && y < 200;
            if (bright && inLine)
                ++litPerGlyph[(x - 100) / 4];
            stray += bright && !inLine;
        }
    for (int32_t glyph = 0; glyph < 4; ++glyph)
        EXPECT_GE(litPerGlyph[glyph], 5) << "each H lights its strokes: " << glyph;
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(log.Count("FrameBatcher"), 0);
    EXPECT_EQ(log.Count("font"), 0) << log.All();
}

} // namespace

namespace {

using GlSceneTest = GlSceneFixture;

// Sprites made by the render device's own builder from its own pixmaps.
class GlSpriteTest : public GlSceneTest {
protected:
    void ReleaseDeviceObjects() override
    {
        sprites.clear();
        pixmaps.clear();
    }

    SpriteRenderModel* Sprite(const ImageDescription& image, int32_t blendMode)
    {
        RefCountPtr<Pixmap> pixmap(render->CreatePixmap(image));
        EXPECT_NE(pixmap->TextureKey(), 0);
        pixmaps.push_back(pixmap);
        RefCountPtr<SpriteRenderModel> sprite(render->GetSpriteBuilder()->CreateSprite2(pixmap.Get(), blendMode));
        sprites.push_back(sprite);
        return sprite.Get();
    }

    // Red, green and blue within 8 of the colour's: 5-bit channels may widen by shifting or by repeating.
    void ExpectPixel(int32_t x, int32_t y, uint32_t rgb, const char* what) const
    {
        ExpectPixelNear(frame, 640, x, y, rgb, 8, what);
    }

    std::vector<RefCountPtr<Pixmap>> pixmaps;
    std::vector<RefCountPtr<SpriteRenderModel>> sprites;
};

TEST_F(GlSpriteTest, ADxt1AndA4BitSpriteShowTheirOwnTexelsWhereTheyWerePut)
{
    // One DXT1 block: red (c0) in the two left columns, blue (c1) in the two right ones.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x50, 0x50, 0x50, 0x50};
    texturetest::Bytes dds = texturetest::Dxt1Dds(block);
    ImageDescription ddsImage;
    texturetest::DescribeWholeDds(ddsImage, dds);

    // 4 by 4 palette indices: 0 (alpha 0, so white) on the left, 1 (alpha 255, so black) on the right.
    const uint8_t indices[8] = {0x00, 0x11, 0x00, 0x11, 0x00, 0x11, 0x00, 0x11};
    const uint8_t palette[8] = {10, 20, 30, 0, 10, 20, 30, 255};
    ImageDescription greyImage;
    greyImage.bitsPerPixel = 4;
    greyImage.width = 4;
    greyImage.height = 4;
    greyImage.pixels = indices;
    greyImage.palette = palette;
    greyImage.paletteEntries = 2;
    greyImage.paletteEntryBits = 32;

    SpriteRenderModel* dxt = Sprite(ddsImage, 0);
    SpriteRenderModel* grey = Sprite(greyImage, 0);
    ASSERT_GE(pixmaps[1]->TextureKey(), TextureSlots::kPoolSize) << "4-bit images go to the second bank";
    render->SetBackgroundColor(Vec3{0.5f, 0.5f, 0.5f}); // grey 64, apart from the black texels
    // Squares of side 4 (96 pixels) at depth 10: the DXT1 one left of centre, the 4-bit one right, green.
    dxt->DrawSquare(Vec3{-4.0f, 0.0f, -10.0f}, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 4.0f);
    grey->DrawSquare(Vec3{4.0f, 0.0f, -10.0f}, Vec4{0.0f, 1.0f, 0.0f, 1.0f}, 4.0f);
    DrawFrame();
    // Texel centres: the squares span x 176..272 and 368..464, y 192..288, 24 pixels a texel.
    ExpectPixel(188, 216, 0xFF0000, "DXT1 red texel");
    ExpectPixel(260, 264, 0x0000FF, "DXT1 blue texel");
    ExpectPixel(380, 216, 0x00FF00, "4-bit white texel under a green sprite");
    ExpectPixel(452, 264, 0x000000, "4-bit black texel");
    ExpectPixel(320, 240, 0x404040, "between the sprites");
    ExpectPixel(188, 180, 0x404040, "above the DXT1 sprite");
    ExpectPixel(380, 300, 0x404040, "below the 4-bit sprite");
}

} // namespace

namespace {

class FrontLight : public DeviceLight {
public:
    int32_t GetType() const override { return kDirected; }
    void GetColor(Vec4* out) const override { *out = Vec4{1.0f, 1.0f, 1.0f, 1.0f}; }
    void GetAmbient(Vec4* out) const override { *out = Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }
    // Shining from the camera into the scene.
    void GetDirection(Vec3* out) const override { *out = Vec3{0.0f, 0.0f, -1.0f}; }
};

// A model drawn through the render device's own render object builder and lit on the CPU.
class GlModelTest : public GlSceneTest {
protected:
    void ReleaseDeviceObjects() override
    {
        object.reset();
        white = nullptr;
    }

    RefCountPtr<Pixmap> white;
    std::unique_ptr<RigidRenderModel> object;
};

TEST_F(GlModelTest, TheFaceTurnedToTheLightIsBrighterThanTheFaceTurnedAway)
{
    // A white 4 by 4 texture: one DXT1 block of white.
    const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    texturetest::Bytes dds = texturetest::Dxt1Dds(block);
    ImageDescription image;
    texturetest::DescribeWholeDds(image, dds);
    white = render->CreatePixmap(image);
    ASSERT_NE(white.Get(), nullptr);

    // Two squares of side 4 at depth 10, left of centre facing the camera, right of it facing away.
    rendertest::MaterialSetup material;
    material.pixmap = white.Get();
    material.controlFlags = MatLyrControls::kColorInForce;
    material.diffuse = ColorWhite;
    using Slot = RenderModelElementIndex;
    RefCountPtr<RenderModelData> data =
        rendertest::RenderDataBuilder()
            .Positions({{-6, -2, -10}, {-2, -2, -10}, {-6, 2, -10}, {-2, 2, -10},
                        {2, -2, -10}, {6, -2, -10}, {2, 2, -10}, {6, 2, -10}})
            .Records<RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                                                  {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}})
            .Records<RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}})
            .Material(material)
            .Triangles(0, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7})
            .Data();
    object.reset(render->GetRenderModelBuilder()->CreateRigidRenderModel(data.Get()));
    ASSERT_NE(object, nullptr);
    std::unique_ptr<RenderContext> context(render->CreateRenderContext(Matrix(), 0xFFFF, nullptr, nullptr));
    object->AttachContext(context.get());

    FrontLight light;
    ASSERT_TRUE(render->AddLight(&light));
    render->SetBackgroundColor(Vec3{0.5f, 0.5f, 0.5f}); // grey 64
    object->Draw(context.get());
    DrawFrame();

    // The squares span x 176..272 and 368..464, y 192..288.
    ExpectPixelNear(frame, 640, 224, 240, 0xFFFFFF, 8, "the lit face");
    ExpectPixelNear(frame, 640, 416, 240, 0x000000, 8, "the face turned away");
    ExpectPixelNear(frame, 640, 320, 240, 0x404040, 8, "between them");
    EXPECT_GT(frame[240 * 640 + 224] & 0xFF, frame[240 * 640 + 416] & 0xFF);
    render->ClearLights();
}

// A user interface model drawn through an orthographic overlay camera after the world, as the camera view
// draws its UI, shows over the world wherever the overlay places it, its depth in the overlay included; the
// world shows around it.
TEST_F(GlModelTest, AnOverlayModelShowsOverTheWorldDrawnBeforeIt)
{
    const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    texturetest::Bytes dds = texturetest::Dxt1Dds(block);
    ImageDescription image;
    texturetest::DescribeWholeDds(image, dds);
    white = render->CreatePixmap(image);
    ASSERT_NE(white.Get(), nullptr);

    // A square facing the camera, in the material's colour.
    const auto square = [&](const Vec4& colour, float half, float z) {
        rendertest::MaterialSetup material;
        material.pixmap = white.Get();
        material.controlFlags = MatLyrControls::kColorInForce;
        material.diffuse = colour;
        using Slot = RenderModelElementIndex;
        RefCountPtr<RenderModelData> data =
            rendertest::RenderDataBuilder()
                .Positions({{-half, -half, z}, {half, -half, z}, {-half, half, z}, {half, half, z}})
                .Records<RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
                .Records<RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                .Material(material)
                .Triangles(0, {0, 1, 2, 2, 1, 3})
                .Data();
        return std::unique_ptr<RigidRenderModel>(render->GetRenderModelBuilder()->CreateRigidRenderModel(data.Get()));
    };
    // The world: a red square at depth 10 wider than the view. The overlay: green squares of 32 UI units (the
    // logical frame's pixels about its centre) a side, one in the overlay's plane, one 10 behind it.
    std::unique_ptr<RigidRenderModel> world = square(Vec4{1.0f, 0.0f, 0.0f, 1.0f}, 20.0f, -10.0f);
    std::unique_ptr<RigidRenderModel> onPlane = square(Vec4{0.0f, 1.0f, 0.0f, 1.0f}, 16.0f, 0.0f);
    std::unique_ptr<RigidRenderModel> behind = square(Vec4{0.0f, 1.0f, 0.0f, 1.0f}, 16.0f, -10.0f);
    ASSERT_TRUE(world && onPlane && behind);
    std::unique_ptr<RenderContext> worldContext(render->CreateRenderContext(Matrix(), 0xFFFF, nullptr, nullptr));
    world->AttachContext(worldContext.get());
    Matrix left, right;
    left.SetTranslation(Vec3{-160.0f, 120.0f, 0.0f});
    right.SetTranslation(Vec3{160.0f, -120.0f, 0.0f});
    std::unique_ptr<RenderContext> leftContext(render->CreateRenderContext(left, 0xFFFF, nullptr, nullptr));
    std::unique_ptr<RenderContext> rightContext(render->CreateRenderContext(right, 0xFFFF, nullptr, nullptr));
    onPlane->AttachContext(leftContext.get());
    behind->AttachContext(rightContext.get());

    FrontLight light;
    ASSERT_TRUE(render->AddLight(&light));
    world->Draw(worldContext.get());
    Camera overlayCamera(0.0f, 0.0f, 0.0f, 1000.0f);
    Viewport overlay(0.0f, 0.0f, 1.0f, 1.0f);
    overlay.SetCamera(&overlayCamera);
    render->SetView(&overlay);
    onPlane->Draw(leftContext.get());
    behind->Draw(rightContext.get());
    render->SetView(&viewport);
    DrawFrame();
    overlay.SetCamera(nullptr);

    // UI (-160, 120) is frame pixel (160, 120) from the top left; (160, -120) is (480, 360).
    ExpectPixelNear(frame, 640, 160, 120, 0x00FF00, 8, "the overlay square in its plane");
    ExpectPixelNear(frame, 640, 480, 360, 0x00FF00, 8, "the overlay square behind its plane");
    ExpectPixelNear(frame, 640, 160, 160, 0xFF0000, 8, "the world below the first square");
    ExpectPixelNear(frame, 640, 320, 240, 0xFF0000, 8, "the world between the squares");
    render->ClearLights();
}

} // namespace

namespace {

// A creature's shadow volume drawn by the render device on a lit floor.
class GlShadowTest : public GlModelTest {
protected:
    // The floor: a white square 30 a side at depth 20, facing the camera and lit by the front light, so
    // that it shows white (at depth 20 one unit is 12 pixels).
    void DrawFloor()
    {
        if (!object) {
            const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
            texturetest::Bytes dds = texturetest::Dxt1Dds(block);
            ImageDescription image;
            texturetest::DescribeWholeDds(image, dds);
            white = render->CreatePixmap(image);
            ASSERT_NE(white.Get(), nullptr);
            rendertest::MaterialSetup material;
            material.pixmap = white.Get();
            material.controlFlags = MatLyrControls::kColorInForce;
            material.diffuse = ColorWhite;
            using Slot = RenderModelElementIndex;
            RefCountPtr<RenderModelData> data =
                rendertest::RenderDataBuilder()
                    .Positions({{-15, -15, -20}, {15, -15, -20}, {-15, 15, -20}, {15, 15, -20}})
                    .Records<RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
                    .Records<RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                    .Material(material)
                    .Triangles(0, {0, 1, 2, 2, 1, 3})
                    .Data();
            object.reset(render->GetRenderModelBuilder()->CreateRigidRenderModel(data.Get()));
            ASSERT_NE(object, nullptr);
            context.reset(render->CreateRenderContext(Matrix(), 0xFFFF, nullptr, nullptr));
            object->AttachContext(context.get());
        }
        object->Draw(context.get());
    }
    void ReleaseDeviceObjects() override
    {
        context.reset();
        GlModelTest::ReleaseDeviceObjects();
    }

    std::unique_ptr<RenderContext> context;
    FrontLight light;
};

// A cube (2 a side, 14 in front of the camera) lit from (-6, 0, -8) casts its volume onto the floor: the
// floor turns darker where the cube hides the light, from 2.6 to 10.8 right of the centre and up to 2.4
// either side of it (pixels 351 to 450 across, 211 to 269 down), and not a pixel changes outside that.
TEST_F(GlShadowTest, AVolumeDarkensTheFloorWhereItsCasterHidesTheLightAndNothingElse)
{
    ASSERT_TRUE(render->AddLight(&light));
    DrawFloor();
    DrawFrame();
    const std::vector<uint32_t> lit = frame;
    ExpectPixelNear(lit, kFrameWidth, 392, 240, 0xFFFFFF, 8, "the floor");

    shadowtest::GridCube cube;
    RefCountPtr<RenderModelData> caster = cube.Data();
    Matrix placement;
    placement.SetTranslation({0, 0, -14});
    std::unique_ptr<ShadowVolume> volume(render->CreateShadowVolume());
    ASSERT_NE(volume, nullptr);
    DrawFloor();
    volume->Draw(caster.Get(), nullptr, &placement, {-6, 0, -8}, 3.0f);
    DrawFrame();

    // The floor's white under black at the device's shade.
    const uint32_t shaded = uint32_t(255 * (255 - GlRenderDevice::kShadowShade) / 255) * 0x010101u;
    for (int32_t x : {360, 392, 440})
        ExpectPixelNear(frame, kFrameWidth, x, 240, shaded, 8, "the shadow");
    int32_t darker = 0;
    int32_t strays = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y)
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const uint32_t before = lit[size_t(y * kFrameWidth + x)] & 0xFFFFFF;
            const uint32_t after = frame[size_t(y * kFrameWidth + x)] & 0xFFFFFF;
            if (after == before)
                continue;
            const bool underCube = x >= 345 && x <= 456 && y >= 205 && y <= 275;
            if (underCube && (after & 0xFF) < (before & 0xFF))
                ++darker;
            else
                ++strays;
        }
    EXPECT_EQ(strays, 0) << "pixels changed outside the shadow, or made lighter";
    EXPECT_GT(darker, 2000) << "the shadow's pixels";

    // The next frame draws no volume of its own: the floor is lit again.
    DrawFloor();
    DrawFrame();
    EXPECT_EQ(frame, lit);
    render->ClearLights();
}

} // namespace

namespace {

// A warp that moves the whole grid a quarter of the screen to the right and tints it red, grabbing the
// picture as the grab mode says.
uint32_t g_warpGrabMode = 1;
void ShiftRedVertex(float u, float v, float, float*, float* outU, float* outV, float* outW, float color[4])
{
    *outU = u + 0.25f;
    *outV = v;
    *outW = 1.0f;
    color[0] = color[3] = 1.0f;
    color[1] = color[2] = 0.0f;
}
uint32_t ShiftParameter(int32_t code)
{
    return code == kWarpGrabMode ? g_warpGrabMode : FullScreenFxDefaultParameter(code);
}

// The warp pass of the render device: the picture drawn so far, copied and drawn again through the grid.
class GlWarpTest : public GlSceneTest {
protected:
    // The top-left quarter of the display white, in the frame's processed vertices.
    void WhiteTopLeft() { DrawWhiteRectangle(render->Batcher(), 0.0f, 0.0f, 320.0f, 240.0f); }
};

TEST_F(GlWarpTest, TheWarpDrawsTheCopiedPictureThroughItsGridAndKeepsAPictureGrabbedOnce)
{
    render->SetView(nullptr);
    ASSERT_NE(device->BlurTarget(), nullptr);
    const struct {
        uint32_t grabMode;
        uint32_t secondShifted; // at (400, 120) in a second frame that draws nothing
    } cases[] = {
        {1, 0x000000}, // grabbed every frame: the empty picture
        {3, 0xFF0000}, // grabbed in the first frame only: its picture stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grabMode);
        g_warpGrabMode = c.grabMode;
        const FullScreenWarp warp(ShiftRedVertex, ShiftParameter, WarpNeverFinishes);
        ASSERT_TRUE(render->SetFullScreenFx(&warp));
        WhiteTopLeft();
        DrawFrame();
        // Left of the grid the picture itself; then the picture 160 pixels to the right, tinted red, the
        // right way up.
        ExpectPixelNear(frame, 640, 80, 120, 0xFFFFFF, 3, "the picture left of the grid");
        ExpectPixelNear(frame, 640, 80, 360, 0x000000, 3, "the picture's lower left, left of the grid");
        ExpectPixelNear(frame, 640, 400, 120, 0xFF0000, 3, "the white quarter moved right, tinted");
        ExpectPixelNear(frame, 640, 400, 360, 0x000000, 3, "below it");
        ExpectPixelNear(frame, 640, 560, 120, 0x000000, 3, "the black quarter moved right");
        DrawFrame();
        ExpectPixelNear(frame, 640, 400, 120, c.secondShifted, 3, "the second frame's warp");
        ExpectPixelNear(frame, 640, 80, 120, 0x000000, 3, "the second frame left of the grid");
        render->SetFullScreenFx(nullptr);
    }
}

} // namespace
