#include "platform/gfx/GlGfxDevice.h"
#include "platform/gfx/GlReferenceLoop.h"
#include "platform/window/MainWindow.h"
#include "tests/support/DriverLeakScope.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vyk;

namespace {

// The device over the machine's OpenGL, headless (no window): Mesa's software rasteriser in CI.
class GlGfxDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!gl.Usable())
            GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << gl.LastError();
        GfxPresentParams params;
        params.width = 64;
        params.height = 32;
        params.depthFormat = kFormatD24S8;
        ASSERT_TRUE(gl.CreateDevice(params)) << gl.LastError();
    }

    GlGfxDevice gl{nullptr};
};

TEST_F(GlGfxDeviceTest, AdaptersAreDescribedByTheRendererAndHaveDisplayModes)
{
    ASSERT_GE(gl.AdapterCount(), 1);
    GfxAdapterIdentifier identifier;
    ASSERT_TRUE(gl.GetAdapterIdentifier(0, &identifier));
    EXPECT_STREQ(identifier.description, gl.Renderer());
    EXPECT_NE(std::memcmp(identifier.guid, GfxAdapterIdentifier{}.guid, 16), 0);
    GfxAdapterIdentifier again;
    gl.GetAdapterIdentifier(0, &again);
    EXPECT_EQ(std::memcmp(identifier.guid, again.guid, 16), 0) << "the identifier is stable";
    EXPECT_GE(gl.ModeCount(0), 1);
    GfxCaps caps;
    ASSERT_TRUE(gl.GetDeviceCaps(0, GfxDeviceType::Hardware, &caps));
    EXPECT_GE(caps.maxTextureWidth, 2048);
    EXPECT_TRUE(gl.IsTextureFormatSupported(0, GfxDeviceType::Hardware, kFormatX8R8G8B8, kFormatR5G6B5));
}

TEST_F(GlGfxDeviceTest, AClearedBackBufferReadsBackTopRowFirst)
{
    gl.SetViewport(0, 0, 64, 32, 0.0f, 1.0f);
    gl.Clear(kClearTarget | kClearDepth | kClearStencil, 0xFF336699, 1.0f, 128);
    std::vector<uint32_t> pixels(64 * 32);
    ASSERT_TRUE(gl.ReadBackBuffer(0, 0, 64, 32, pixels.data()));
    EXPECT_EQ(pixels[0], 0xFF336699u);
    EXPECT_EQ(pixels[64 * 32 - 1], 0xFF336699u);
    EXPECT_FALSE(gl.ReadBackBuffer(0, 0, 65, 32, pixels.data()));
}

TEST_F(GlGfxDeviceTest, EveryTextureFormatKeepsTheBytesOfEveryLevel)
{
    for (GfxFormat format : {kFormatA8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatX1R5G5B5,
                             kFormatDxt1, kFormatDxt3, kFormatDxt5}) {
        if (!gl.IsTextureFormatSupported(0, GfxDeviceType::Hardware, kFormatX8R8G8B8, format))
            continue;
        GfxTexture* texture = gl.CreateTexture(8, 6, 3, format, GfxPool::Managed);
        ASSERT_NE(texture, nullptr) << format;
        for (int32_t level = 0; level < 3; ++level) {
            const int32_t w = 8 >> level, h = 6 >> level > 0 ? 6 >> level : 1;
            std::vector<uint8_t> bytes(GfxLevelByteSize(format, w, h));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 37 + level * 11 + format);
            if (format == kFormatX1R5G5B5)
                for (size_t i = 1; i < bytes.size(); i += 2)
                    bytes[i] |= 0x80; // the unused bit reads back set
            GfxLockedRect locked;
            ASSERT_TRUE(gl.LockTexture(texture, level, nullptr, false, &locked));
            std::memcpy(locked.bits, bytes.data(), bytes.size());
            ASSERT_TRUE(gl.UnlockTexture(texture, level));
            ASSERT_TRUE(gl.LockTexture(texture, level, nullptr, true, &locked));
            EXPECT_EQ(std::vector<uint8_t>(locked.bits, locked.bits + bytes.size()), bytes)
                << "format " << format << ", level " << level;
            gl.UnlockTexture(texture, level);
        }
        gl.ReleaseTexture(texture);
    }
}

TEST_F(GlGfxDeviceTest, RectanglesAreLockedInPlaceAndCopiedBetweenTextures)
{
    GfxTexture* decoded = gl.CreateTexture(4, 4, 1, kFormatX8R8G8B8, GfxPool::SystemMemory);
    GfxTexture* shown = gl.CreateTexture(4, 4, 1, kFormatX8R8G8B8, GfxPool::Default);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(shown, nullptr);
    GfxLockedRect locked;
    ASSERT_TRUE(gl.LockTexture(shown, 0, nullptr, false, &locked));
    std::memset(locked.bits, 0, 64);
    ASSERT_TRUE(gl.UnlockTexture(shown, 0));
    const GfxRect rect{1, 2, 3, 4};
    ASSERT_TRUE(gl.LockTexture(decoded, 0, &rect, false, &locked));
    EXPECT_EQ(locked.pitch, 16);
    reinterpret_cast<uint32_t*>(locked.bits)[0] = 0xFF102030;
    reinterpret_cast<uint32_t*>(locked.bits + locked.pitch)[1] = 0xFF405060;
    ASSERT_TRUE(gl.UnlockTexture(decoded, 0));
    ASSERT_TRUE(gl.CopyTextureRect(decoded, shown, rect));
    ASSERT_TRUE(gl.LockTexture(shown, 0, nullptr, true, &locked));
    const uint32_t* texels = reinterpret_cast<const uint32_t*>(locked.bits);
    EXPECT_EQ(texels[2 * 4 + 1], 0xFF102030u);
    EXPECT_EQ(texels[3 * 4 + 2], 0xFF405060u);
    EXPECT_EQ(texels[0], 0xFF000000u) << "outside the rectangle (the format has no alpha: it reads opaque)";
    gl.UnlockTexture(shown, 0);
}

TEST_F(GlGfxDeviceTest, TexturesDieWithTheirDevice)
{
    ASSERT_NE(gl.CreateTexture(4, 4, 1, kFormatA8R8G8B8, GfxPool::Managed), nullptr);
    gl.ReleaseDevice();
    EXPECT_FALSE(gl.HasDevice());
    EXPECT_EQ(gl.CreateTexture(4, 4, 1, kFormatA8R8G8B8, GfxPool::Managed), nullptr);
}

// Clears the device's back buffer and reads its first pixel back; 0 when it cannot.
uint32_t ClearAndRead(GlGfxDevice& device, uint32_t color)
{
    device.SetViewport(0, 0, 64, 32, 0.0f, 1.0f);
    device.Clear(kClearTarget, color, 1.0f, 0);
    uint32_t pixel = 0;
    return device.ReadBackBuffer(0, 0, 1, 1, &pixel) ? pixel : 0;
}

// The context made to learn what the machine can do is the one the device opens on; a device opened
// again after its release makes a new one.
TEST_F(GlGfxDeviceTest, TheDeviceOpensOnTheContextItProbedWith)
{
    const int32_t before = GlGfxDevice::ContextsMade();
    GlGfxDevice device(nullptr);
    ASSERT_TRUE(device.Usable());
    EXPECT_FALSE(device.HasDevice());
    EXPECT_EQ(device.CreateTexture(4, 4, 1, kFormatA8R8G8B8, GfxPool::Managed), nullptr) << "not open yet";
    GfxPresentParams params;
    params.width = 64;
    params.height = 32;
    ASSERT_TRUE(device.CreateDevice(params)) << device.LastError();
    EXPECT_EQ(GlGfxDevice::ContextsMade() - before, 1);
    EXPECT_EQ(ClearAndRead(device, 0xFF102030), 0xFF102030u);
    device.ReleaseDevice();
    ASSERT_TRUE(device.CreateDevice(params)) << device.LastError();
    EXPECT_EQ(GlGfxDevice::ContextsMade() - before, 2);
    EXPECT_EQ(ClearAndRead(device, 0xFF405060), 0xFF405060u);
}

// Devices without a window share one EGL display. Another device made, opened and destroyed while one is
// open (as listing the adapters may do) neither ends the display under the open one nor leaves it without
// its context: the open device draws on, and so does one made after.
TEST_F(GlGfxDeviceTest, AnotherDeviceThatComesAndGoesLeavesTheOpenOneDrawing)
{
    GfxPresentParams params;
    params.width = 64;
    params.height = 32;
    {
        GlGfxDevice other(nullptr);
        ASSERT_TRUE(other.Usable());
        ASSERT_TRUE(other.CreateDevice(params)) << other.LastError();
        EXPECT_EQ(ClearAndRead(other, 0xFF0000FF), 0xFF0000FFu);
        EXPECT_EQ(ClearAndRead(gl, 0xFF336699), 0xFF336699u);
        EXPECT_EQ(ClearAndRead(other, 0xFF00FF00), 0xFF00FF00u);
    }
    EXPECT_EQ(ClearAndRead(gl, 0xFF112233), 0xFF112233u);
    {
        GlGfxDevice probeOnly(nullptr);
        ASSERT_TRUE(probeOnly.Usable());
    }
    EXPECT_EQ(ClearAndRead(gl, 0xFF445566), 0xFF445566u);
    GlGfxDevice later(nullptr);
    ASSERT_TRUE(later.Usable());
    ASSERT_TRUE(later.CreateDevice(params)) << later.LastError();
    EXPECT_EQ(ClearAndRead(later, 0xFF778899), 0xFF778899u);
    EXPECT_EQ(ClearAndRead(gl, 0xFFAABBCC), 0xFFAABBCCu);
}

// The start-up check's device, made without a window, lives on while the dialogs and the main window make
// their own contexts, and a thread has one current context across EGL and the window system's OpenGL (an X
// server refuses a window's GLX context while an EGL one is current). So a device without a window leaves
// none current once it has probed, and takes its own back when it draws. A window's device made after it,
// windowed or full screen, draws into the window wherever the video system shows OpenGL there (run on an
// X display too, through Xvfb), and the older device still draws when its turn comes.
TEST(GlGfxDeviceWindowTest, ADeviceWithoutAWindowLeavesTheWindowsDevicesTheirContexts)
{
    GlGfxDevice probe(nullptr);
    if (!probe.Usable())
        GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << probe.LastError();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the probe's context is not left current";
    GfxPresentParams params;
    params.width = 64;
    params.height = 32;
    for (const bool fullScreen : {false, true}) {
        MainWindow window;
        ASSERT_TRUE(window.Create("Ashgrave 2", 64, 32, fullScreen)) << fullScreen;
        SDL_Window* handle = static_cast<SDL_Window*>(window.NativeHandle());
        const bool showsGl = (SDL_GetWindowFlags(handle) & SDL_WINDOW_OPENGL) != 0;
        GlGfxDevice device(handle);
        ASSERT_TRUE(device.Usable()) << fullScreen << ": " << device.LastError();
        EXPECT_EQ(device.DrawsIntoWindow(), showsGl) << fullScreen;
        params.windowed = !fullScreen;
        ASSERT_TRUE(device.CreateDevice(params)) << fullScreen << ": " << device.LastError();
        EXPECT_EQ(ClearAndRead(device, 0xFF204060), 0xFF204060u) << fullScreen;
        device.Present();
        ASSERT_TRUE(probe.CreateDevice(params)) << probe.LastError();
        EXPECT_EQ(ClearAndRead(probe, 0xFF0000FF), 0xFF0000FFu) << fullScreen;
        EXPECT_EQ(ClearAndRead(device, 0xFF00FF00), 0xFF00FF00u) << fullScreen;
        probe.ReleaseDevice();
    }
}

// Draws keep their uniforms between draws and set them again only where a state changed: a draw whose
// alpha reference alone differs from the last one's still tests against its own.
TEST_F(GlGfxDeviceTest, EachDrawTestsAlphaAgainstItsOwnReference)
{
    DriverLeakScope driverLeaks;
    DriverLeakScope::KeepDriverLoaded();
    // A processed quad over the whole picture: x, y in pixels, z, rhw, colour, specular, u, v.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour, specular;
        float u, v;
    };
    const uint32_t halfRed = 0x80FF0000;
    const Vertex quad[4] = {{0, 0, 0.5f, 1, halfRed, 0, 0, 0}, {64, 0, 0.5f, 1, halfRed, 0, 1, 0},
                            {0, 32, 0.5f, 1, halfRed, 0, 0, 1}, {64, 32, 0.5f, 1, halfRed, 0, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    gl.SetRenderState(GfxRenderState::ZEnable, 0);
    gl.SetRenderState(GfxRenderState::CullMode, kCullNone);
    gl.SetRenderState(GfxRenderState::AlphaTest, 1);
    gl.SetRenderState(GfxRenderState::AlphaFunc, kCompareGreater);
    const auto drawWithReference = [&](uint32_t reference) {
        gl.SetViewport(0, 0, 64, 32, 0.0f, 1.0f);
        gl.Clear(kClearTarget, 0xFF0000FF, 1.0f, 0);
        gl.BeginScene();
        gl.SetVertexData(0, quad, sizeof quad);
        gl.SetIndexData(0, indices, 6);
        gl.SetRenderState(GfxRenderState::AlphaRef, reference);
        gl.DrawIndexed(GfxPrimitive::TriangleList, 0, GfxVertexLayout::Processed, 0, 0, 2);
        gl.EndScene();
        uint32_t pixel = 0;
        EXPECT_TRUE(gl.ReadBackBuffer(8, 8, 1, 1, &pixel));
        return pixel & 0x00FFFFFF;
    };
    EXPECT_EQ(drawWithReference(0x7F), 0xFF0000u) << "alpha 0x80 passes a reference of 0x7F";
    EXPECT_EQ(drawWithReference(0xFF), 0x0000FFu) << "and fails one of 0xFF";
    EXPECT_EQ(drawWithReference(0x7F), 0xFF0000u);
}

// The layouts in pixels and the others draw through programs of their own (two layouts share each): a
// quad in each layout, one after another, lands in its own column of the picture in its own colour.
TEST_F(GlGfxDeviceTest, EveryLayoutDrawsWhereItsPositionsSay)
{
    DriverLeakScope driverLeaks;
    DriverLeakScope::KeepDriverLoaded();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl.SetTransform(identity);
    gl.SetRenderState(GfxRenderState::ZEnable, 0);
    gl.SetRenderState(GfxRenderState::CullMode, kCullNone);
    gl.SetViewport(0, 0, 64, 32, 0.0f, 1.0f);
    gl.Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const GfxVertexLayout layouts[4] = {GfxVertexLayout::Textured, GfxVertexLayout::Processed,
                                        GfxVertexLayout::TwoLayer, GfxVertexLayout::ProcessedTwoLayer};
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    gl.BeginScene();
    for (int32_t column = 0; column < 4; ++column) {
        const GfxVertexLayout layout = layouts[column];
        const bool processed = layout == GfxVertexLayout::Processed || layout == GfxVertexLayout::ProcessedTwoLayer;
        const int32_t stride = kGfxVertexStride[int(layout)];
        std::vector<uint8_t> vertices(4 * size_t(stride), 0);
        for (int32_t corner = 0; corner < 4; ++corner) {
            // Pixels 16 * column to 16 * column + 16 across, the whole height down.
            const float x = float(16 * column + (corner & 1) * 16), y = float((corner >> 1) * 32);
            const float position[4] = {processed ? x : x / 32.0f - 1.0f, processed ? y : 1.0f - y / 16.0f, 0.5f,
                                       1.0f};
            uint8_t* vertex = vertices.data() + corner * stride;
            std::memcpy(vertex, position, processed ? 16 : 12);
            std::memcpy(vertex + (processed ? 16 : 12), &colours[column], 4);
        }
        gl.SetVertexData(0, vertices.data(), int32_t(vertices.size()));
        gl.SetIndexData(0, indices, 6);
        gl.DrawIndexed(GfxPrimitive::TriangleList, 0, layout, 0, 0, 2);
    }
    gl.EndScene();
    for (int32_t column = 0; column < 4; ++column) {
        uint32_t pixel = 0;
        EXPECT_TRUE(gl.ReadBackBuffer(16 * column + 8, 16, 1, 1, &pixel));
        EXPECT_EQ(pixel, colours[column]) << "layout " << int(layouts[column]);
    }
}

// The plain loop draws every draw of a frame, from whichever vertex buffer and index stream it names.
TEST(GlReferenceLoopTest, DrawsEveryTriangleOfEveryDraw)
{
    GlReferenceLoop loop;
    if (!loop.Ready())
        GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine";
    GlReferenceLoop::Frame frame;
    frame.vertices[0] = Array<uint8_t>(4 * kGfxVertexStride[int(GfxVertexLayout::Textured)], 0);
    frame.vertices[2] = frame.vertices[0];
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t index : quad) {
        frame.indices[0].Add(index);
        frame.indices[1].Add(index);
    }
    frame.draws.Add({0, 0, 0, 6, false});
    frame.draws.Add({2, 1, 3, 3, true});
    frame.draws.Add({2, 0, 0, 3, false});
    std::pair<GlReferenceLoop*, GlReferenceLoop::Frame*> both(&loop, &frame);
    const uint32_t triangles = GlReferenceLoop::TrianglesDrawn(
        [](void* context) {
            auto* pair = static_cast<std::pair<GlReferenceLoop*, GlReferenceLoop::Frame*>*>(context);
            pair->first->DrawFrame(*pair->second);
        },
        &both);
    EXPECT_EQ(triangles, 4u);
}

} // namespace
