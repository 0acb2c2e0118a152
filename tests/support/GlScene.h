#pragma once

// The render device over the machine's OpenGL (headless: Mesa's software rasteriser in CI), for picture
// tests that draw through it and read the frame back.

#include "platform/gfx/GlGfxDevice.h"
#include "tests/support/DriverLeakScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/GlRenderDevice.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

// A pixel of a frame read back, by its channels.
struct Rgb {
    int32_t red;
    int32_t green;
    int32_t blue;
};

inline Rgb RgbOf(uint32_t pixel)
{
    return {int32_t(pixel >> 16 & 255), int32_t(pixel >> 8 & 255), int32_t(pixel & 255)};
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Expects the pixel at (x, y) of a frame read back, width pixels a row, to have the colour's red, green and
// blue within tolerance.
inline void ExpectPixelNear(const std::vector<uint32_t>& frame, int32_t width, int32_t x, int32_t y, uint32_t rgb,
                            int32_t tolerance, const char* what)
{
    const uint32_t got = frame[size_t(y * width + x)];
    for (int32_t shift : {16, 8, 0})
        EXPECT_LE(std::abs(int32_t(got >> shift & 255) - int32_t(rgb >> shift & 255)), tolerance)
            << what << " at (" << x << ", " << y << "): " << std::hex << (got & 0xFFFFFF) << " for " << rgb;
}

// A white rectangle from (x0, y0) to (x1, y1) in device pixels, queued in the frame's processed vertices.
inline void DrawWhiteRectangle(vyk::FrameBatcher& batcher, float x0, float y0, float x1, float y1)
{
    uint8_t* write = nullptr;
    int32_t first = 0;
    ASSERT_TRUE(batcher.GetProcessedVertexCursorForState(vyk::RenderState::kFogOff, 4, &write, &first));
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int32_t k = 0; k < 4; ++k) {
        const vyk::ProcessedVertex v{corners[k][0], corners[k][1], 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
        std::memcpy(write + k * sizeof v, &v, sizeof v);
    }
    vyk::DrawBatch* batch = nullptr;
    uint16_t* indices = batcher.GetProcessedBatchForState(vyk::RenderState::kFogOff, 6, &batch);
    ASSERT_NE(indices, nullptr);
    const auto n = uint16_t(first);
    const uint16_t quad[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1),
                              uint16_t(n + 3)};
    std::memcpy(indices, quad, sizeof quad);
    batcher.CommitProcessedBatch(batch, indices + 6, 0.0f);
    batcher.AdvanceProcessedVertexCursorForState(vyk::RenderState::kFogOff, write + 4 * sizeof(vyk::ProcessedVertex));
}

// The render device over OpenGL on a 640 by 480 frame, seen through a perspective camera at the origin
// looking along -z with a 90 degree vertical view: at depth 10 one unit is 24 pixels. Skipped where no
// OpenGL 3.3 context can be made.
class GlSceneFixture : public testing::Test {
protected:
    static constexpr int32_t kFrameWidth = 640;
    static constexpr int32_t kFrameHeight = 480;

    void SetUp() override
    {
        gl = std::make_unique<vyk::GlGfxDevice>(nullptr);
        if (!gl->Usable())
            GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << gl->LastError();
        DriverLeakScope::KeepDriverLoaded();
        device = std::make_unique<vyk::PcDevice>(*gl, settings);
        device->EnumerateAdapters();
        ASSERT_TRUE(device->OpenDevice()) << gl->LastError();
        render = std::make_unique<vyk::GlRenderDevice>(*device, settings);
        viewport.SetCamera(&camera);
        render->SetView(&viewport);
        SetUpScene();
    }
    void TearDown() override
    {
        // The driver may have loaded more of its libraries while the test drew (its shader compiler's):
        // they stay loaded too.
        if (gl && gl->Usable())
            DriverLeakScope::KeepDriverLoaded();
        viewport.SetCamera(nullptr);
        ReleaseDeviceObjects();
        render.reset();
        device.reset();
        gl.reset();
    }
    // What a test sets up once the device is open: not reached when the test is skipped or the device
    // cannot be opened.
    virtual void SetUpScene() {}
    // What a test made on the device goes before the device does.
    virtual void ReleaseDeviceObjects() {}

    void DrawFrame()
    {
        render->EndFrame();
        frame.assign(size_t(kFrameWidth * kFrameHeight), 0);
        ASSERT_TRUE(gl->ReadBackBuffer(0, 0, kFrameWidth, kFrameHeight, frame.data()));
    }

    DriverLeakScope driverLeaks;
    PcSettings settings = DeviceTestSettings(kFrameWidth, kFrameHeight, true);
    std::unique_ptr<vyk::GlGfxDevice> gl;
    std::unique_ptr<vyk::PcDevice> device;
    std::unique_ptr<vyk::GlRenderDevice> render;
    vyk::Camera camera{1.5707964f, 640.0f / 480.0f, 1.0f, 1000.0f};
    vyk::Viewport viewport{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint32_t> frame;
};
