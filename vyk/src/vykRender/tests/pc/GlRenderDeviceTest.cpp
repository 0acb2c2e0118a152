/*
 * Runs GlRenderDevice over a PcDevice whose graphics calls land in a RecordingGfxDevice, so that
 * draws, frame copies and render states can be compared with expected values. The fixture opens
 * the device first and then builds the render device on it, with a subclass that notes debug text
 * instead of drawing it. The tests set a view, lights, fog, an effect or shadow volumes, and many
 * then call EndFrame, which submits the queued work and ends what lives for one frame. Views,
 * cameras and effects are locals of the tests, while the render device belongs to the fixture and
 * outlives them. The warp callbacks share file-level variables, which a test must leave as the
 * next one expects them.
 */
#include "vykRender/pc/GlRenderDevice.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/DeviceLight.h"
#include "vykRender/device/RenderItem.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/pc/VertexProcessors.h"
#include "vykRender/tests/DeviceTestSettings.h"
#include "vykRender/tests/pc/GridCube.h"
#include "vykRender/tests/pc/TinyFont.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace vyk;

namespace {

// The 800 by 600 size differs from the fixed 640 by 480 display on purpose: a test can then tell
// which of the two a result was derived from.
PcSettings WindowedSettings()
{
    PcSettings settings = DeviceTestSettings(800, 600, true);
    settings.Windowed = 1;
    return settings;
}

// The device's text positions instead of glyphs.
class TextPositions : public GlRenderDevice {
public:
    using GlRenderDevice::GlRenderDevice;
    struct Text {
        float x, y;
        std::string text;
    };
    std::vector<Text> texts;

protected:
    // The base version is not called, so debug text printed through the fixture's device queues no
    // glyphs and needs no font.
    void DrawText(float x, float y, float, float, float, const char* text) override
    {
        texts.push_back({x, y, text});
    }
};

// The members are destroyed in reverse order: the render device goes before the PcDevice it was
// built on, and that before the recording device and the settings. Reordering the fields would
// break this.
class GlRenderDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        device = std::make_unique<PcDevice>(gfx, settings);
        device->EnumerateAdapters();
        ASSERT_TRUE(device->OpenDevice());
        render = std::make_unique<TextPositions>(*device, settings);
    }

    // A render state is a 32-bit word, and the float states carry the bit pattern of the float.
    // Copying the bytes recovers the value, where a numeric conversion would turn 1.0f into
    // 1065353216.
    float FloatState(GfxRenderState state) const
    {
        const uint32_t bits = gfx.GetRenderState(state);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    RecordingGfxDevice gfx;
    PcSettings settings = WindowedSettings();
    LogCapture log;
    std::unique_ptr<PcDevice> device;
    std::unique_ptr<TextPositions> render;
};

TEST_F(GlRenderDeviceTest, TheDisplayIsAlways640By480AndTheWindowScalesFollowTheRealSize)
{
    int32_t width = 0, height = 0;
    render->GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The scales use the real size plus one: 801 * 320 / 512 = 500.625 across, and 601 * 320 /
    // 240, about 801.33, down.
    EXPECT_FLOAT_EQ(render->Window().horizontalScale, 801.0f * 320.0f * 0.001953125f);
    EXPECT_FLOAT_EQ(render->Window().verticalScale, 320.0f * 0.004166667f * 601.0f);

    render->RequestDisplaySize(1024, 768);
    // The new size is looked at after the frame's end. The display still answers 640, while the
    // scale has moved to 1025 * 0.625 = 640.625.
    render->EndFrame();
    render->GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_FLOAT_EQ(render->Window().horizontalScale, 1025.0f * 320.0f * 0.001953125f) << "again after a resize";
}

TEST_F(GlRenderDeviceTest, ModelsDrawWithTheVertexRoutinesTheProcessorProbeChose)
{
    // The addresses are compared, so the device must refer to the very table the probe returns,
    // not to an equal copy.
    EXPECT_EQ(&render->VertexRoutines(), &SelectVertexProcessors());
}

TEST_F(GlRenderDeviceTest, TheNullViewIsTheOrthographic640By480View)
{
    // SetView answers the view it replaces, which is null here because the fixture has set none.
    Viewport* previous = render->SetView(nullptr);
    EXPECT_EQ(previous, nullptr);
    EXPECT_TRUE(render->IsOrthographic());
    EXPECT_FALSE(render->HasFrustum());
    Vec3 out;
    EXPECT_TRUE(render->ProjectToScreen(Vec3{320.0f, 240.0f, 0.0f}, &out));
    // x is divided by 320 and y by 240, so the point (320, 240) lands at 1 on both axes.
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    EXPECT_FALSE(render->ProjectToScreen(Vec3{0.0f, 0.0f, 1000.0f}, &out)) << "depth 0 is not in front";
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    // Without a frustum nothing is tested against planes, so even a sphere 50000 units away counts
    // as visible.
    EXPECT_FALSE(render->IsSphereCulled(Matrix(), Vec3{0.0f, 0.0f, 50000.0f}, 1.0f));
    // A point of the view lands at x / 320 of the screen at view depth 4.
    Vec3 device;
    device.SetTransformed(Vec3{160.0f, 0.0f, 0.0f}, render->ViewToDevice());
    Vec4 clip;
    render->DeviceProjection().Expanded().TransformPoint(&clip, device);
    EXPECT_FLOAT_EQ(device.z, 4.0f);
    EXPECT_NEAR(clip.x / clip.w, 0.5f, 1e-5f);
}

TEST_F(GlRenderDeviceTest, APerspectiveViewReachesTwiceTheCamerasFarAndCullsOutsideItsFrustum)
{
    // The angle is 60 degrees in radians, with near and far planes at 4 and 4000.
    Camera camera(1.0472f, 1.333333f, 4.0f, 4000.0f);
    Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(&camera);
    render->SetView(&viewport);
    EXPECT_FALSE(render->IsOrthographic());
    // The far plane used is 2 * 4000 = 8000, and far / (far - near) gives 8000 / 7996. The sign
    // differs between the two matrices because the view looks down negative z, while depth in
    // device space grows ahead of the camera.
    EXPECT_FLOAT_EQ(render->GetProjectionTransform().m[2][2], -8000.0f / 7996.0f);
    EXPECT_FLOAT_EQ(render->DeviceProjection().m[2][2], 8000.0f / 7996.0f);

    struct SphereCase {
        Vec3 centre;
        float radius;
        bool culled;
    };
    // The two far cases lie either side of 8000 by more than their radius: -7990 reaches 7991 at
    // most, -8010 begins at 8009. At depth 100 the view is at most about 77 units wide to each
    // side (100 * tan 30 degrees * 1.3333), so a centre at 500 is well outside. The last sphere
    // spans depths 0 to 6 around the near plane at 4.
    const SphereCase spheres[] = {
        {{0, 0, -100}, 1, false},   // ahead
        {{0, 0, 100}, 1, true},     // behind
        {{0, 0, -7990}, 1, false},  // just before the far plane, at twice the camera's far
        {{0, 0, -8010}, 1, true},
        {{500, 0, -100}, 1, true},  // far to the right
        {{0, 0, -3}, 3, false},     // crosses the near plane: partly in view, so drawn
    };
    for (const SphereCase& s : spheres)
        EXPECT_EQ(render->IsSphereCulled(Matrix(), s.centre, s.radius), s.culled)
            << s.centre.x << ", " << s.centre.y << ", " << s.centre.z;

    Vec3 out;
    EXPECT_TRUE(render->ProjectToScreen(Vec3{0.0f, 0.0f, -100.0f}, &out));
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_FALSE(render->ProjectToScreen(Vec3{0.0f, 0.0f, 100.0f}, &out)) << "behind the camera";
    viewport.SetCamera(nullptr);
}

// The items write their ids into one shared vector, which thus holds the drawing sequence across
// the whole call. The pointer starts null and must be set before the item is drawn.
struct CountingItem : RenderItem {
    void Draw() override { order->push_back(id); }
    std::vector<int32_t>* order = nullptr;
    int32_t id = 0;
};

TEST_F(GlRenderDeviceTest, VisibleItemsAreDrawnOncePerStampLastFirstEvenPastTheListsSize)
{
    Camera camera(1.0472f, 1.333333f, 4.0f, 4000.0f);
    Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(&camera);
    render->SetView(&viewport);
    std::vector<int32_t> order;
    std::vector<CountingItem> items(1500);
    std::vector<RenderItem*> pointers;
    for (int32_t i = 0; i < 1500; ++i) {
        items[i].order = &order;
        items[i].id = i;
        items[i].centre = Vec3{0.0f, 0.0f, i == 7 ? 100.0f : -100.0f}; // item 7 is behind the camera
        items[i].radius = 1.0f;
        pointers.push_back(&items[i]);
    }
    render->DrawVisibleItems(pointers.data(), 1500, 9);
    // Of the 1500 items, number 7 is culled. Items 0 to 1024 without it fill a list of 1024, which
    // is drawn from 1024 down to 0. The remaining 475 follow from 1499 down to 1025, which is why
    // 1025 comes last.
    ASSERT_EQ(order.size(), 1499u) << "every visible item once";
    EXPECT_EQ(order[0], 1024) << "the first full list is drawn last-first";
    EXPECT_EQ(order.back(), 1025);
    // The same stamp, 9, is passed again, and the items already drawn under it are passed over.
    render->DrawVisibleItems(pointers.data(), 1500, 9);
    EXPECT_EQ(order.size(), 1499u) << "nothing twice for one stamp";

    // With the null view the items go straight through in the order given: no culling, no
    // reversal, and the stamp 9 they already carry does not hold them back.
    render->SetView(nullptr);
    order.clear();
    render->DrawVisibleItems(pointers.data(), 3, 9);
    render->DrawVisibleItems(pointers.data(), 3, 9);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 0, 1, 2})) << "without a frustum, all, every time";
    viewport.SetCamera(nullptr);
}

// The light's value is its red component, so a stored light can be traced back to the one it came
// from. The ambient share is 0.1 for each light, which lets the sum show how many were taken.
class TestLight : public DeviceLight {
public:
    TestLight(int32_t type, float value) : m_type(type), m_value(value) {}
    int32_t GetType() const override { return m_type; }
    void GetColor(Vec4* out) const override { *out = Vec4{m_value, 0.0f, 0.0f, 1.0f}; }
    void GetAmbient(Vec4* out) const override { *out = Vec4{0.1f, 0.1f, 0.1f, 0.0f}; }
    void GetDirection(Vec3* out) const override { *out = Vec3{0.0f, -1.0f, 0.0f}; }

private:
    int32_t m_type;
    float m_value;
};

TEST_F(GlRenderDeviceTest, AtMostFourDirectedLightsAreTaken)
{
    TestLight omni(DeviceLight::kOmni, 1.0f);
    EXPECT_FALSE(render->AddLight(&omni));
    std::vector<TestLight> lights;
    // The vector is filled completely before a pointer into it is handed out. Adding a light may
    // move the earlier ones, and the device would be left with pointers to their old places.
    for (int32_t i = 0; i < 5; ++i)
        lights.emplace_back(DeviceLight::kDirected, float(i));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(render->AddLight(&lights[i]), i < 4) << i;
    EXPECT_EQ(render->Lights().count, 4);
    // The values run from 0 to 4, so red 3 in the last place shows that the first four were kept
    // in order and the fifth replaced none of them.
    EXPECT_FLOAT_EQ(render->Lights().lights[3].red, 3.0f);
    // Four accepted lights at 0.1 each. A refused light that still added its ambient would make
    // this 0.5 or more.
    EXPECT_FLOAT_EQ(render->Lights().ambient.x, 0.4f);
    render->ClearLights();
    EXPECT_EQ(render->Lights().count, 0);
    EXPECT_FLOAT_EQ(render->Lights().ambient.x, 0.0f);
}

TEST_F(GlRenderDeviceTest, FogRangesAreKeptApartAndAppliedWithTheirLimits)
{
    struct FogCase {
        bool enabled;
        float start, end;
        float appliedStart, appliedEnd;
    };
    // Disabled fog is pushed out to 9990 to 10000, whatever range was set. The range 200 to 205 is
    // narrower than 10, so its start moves back to 205 - 10 = 195. A negative start is raised to
    // 0, and the last range passes unchanged.
    const FogCase cases[] = {
        {false, 150.0f, 600.0f, 9990.0f, 10000.0f},
        {true, 200.0f, 205.0f, 195.0f, 205.0f},
        {true, -50.0f, 100.0f, 0.0f, 100.0f},
        {true, 100.0f, 500.0f, 100.0f, 500.0f},
    };
    for (const FogCase& c : cases) {
        FogSettings fog;
        fog.enabled = c.enabled;
        fog.start = c.start;
        fog.end = c.end;
        fog.color = Vec4{1.0f, 0.5f, 0.0f, 1.0f};
        render->SetFog(fog);
        FogSettings back;
        render->GetFog(&back);
        EXPECT_FLOAT_EQ(back.start, c.start) << "what was set is answered";
        EXPECT_FLOAT_EQ(back.end, c.end);
        EXPECT_FLOAT_EQ(FloatState(GfxRenderState::FogStart), c.appliedStart) << c.start;
        EXPECT_FLOAT_EQ(FloatState(GfxRenderState::FogEnd), c.appliedEnd) << c.end;
    }
    // The state words applied by the fog leave the fog colour in use (not additive black).
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogColor), 0u);
    render->Batcher().ApplyStateWord(0);
    // The colour is halved on its way to the device: 1.0 becomes 0x80 and 0.5 becomes 0x40, which
    // gives 0x804000. The white background below turns into 0x808080 in the same way.
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogColor), 0x804000u);

    render->SetBackgroundColor(Vec3{1.0f, 1.0f, 1.0f});
    EXPECT_EQ(device->ClearColor(), 0x808080u);
}

TEST_F(GlRenderDeviceTest, DebugTextPositionsShareTheTopLeftPixelGridAndLinesRestartEachFrame)
{
    // Printed lines start 48 grid pixels from the left and step down 24 at a time. The grid is
    // 1280 by 960, so x is 48 / 640 - 1 = -0.925 and the first y is 1 - 24 / 480 = 0.95.
    render->PrintLine("a");
    render->PrintLine("b");
    render->PrintLine("c");
    render->PrintAtPixel(640, 480, "centre");
    render->PrintAtPixelColor(640, 480, 1.0f, 0.0f, 0.0f, "centre too");
    // The texts arrive in the order of the calls: places 0 to 2 are the lines, 3 and 4 the two
    // texts at given pixels.
    ASSERT_EQ(render->texts.size(), 5u);
    const float lineY[] = {24.0f, 48.0f, 72.0f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(render->texts[i].x, 48.0f * 0.0015625f - 1.0f);
        EXPECT_FLOAT_EQ(render->texts[i].y, 1.0f - lineY[i] * 0.0020833334f) << i;
    }
    EXPECT_NEAR(render->texts[3].x, 0.0f, 1e-6f);
    EXPECT_NEAR(render->texts[4].x, render->texts[3].x, 1e-6f) << "colour text shares the origin";
    EXPECT_NEAR(render->texts[4].y, render->texts[3].y, 1e-6f);
    // Ending the frame puts the line counter back to the top. Without that, the next line would
    // continue at 96 instead of 24.
    render->EndFrame();
    render->texts.clear();
    render->PrintLine("again");
    EXPECT_FLOAT_EQ(render->texts[0].y, 1.0f - 24.0f * 0.0020833334f);

    std::string longText(5000, 'x');
    render->PrintLine("%s", longText.c_str());
    // One place of the line buffer goes to the terminating zero, so a text of 5000 characters
    // keeps one less than the buffer's size.
    EXPECT_EQ(render->texts.back().text.size(), DebugTextDevice::kLineSize - 1) << "cut, never overrun";
}

TEST_F(GlRenderDeviceTest, PixelToUnitTakesTheDisplaysEdgesAndRefusesBeyond)
{
    struct PixelCase {
        int32_t x, y;
        bool inside;
        float u, v;
    };
    // x is divided by 640 and y by 480, so (320, 120) gives 0.5 and 0.25. The far edges 640 and
    // 480 still count as inside. When either coordinate is outside, both results become 0.
    const PixelCase cases[] = {{640, 480, true, 1.0f, 1.0f},
                               {0, 0, true, 0.0f, 0.0f},
                               {320, 120, true, 0.5f, 0.25f},
                               {641, 0, false, 0.0f, 0.0f},
                               {0, -1, false, 0.0f, 0.0f}};
    for (const PixelCase& c : cases) {
        // Starting from -1, which no case expects, shows that the outputs are written on refusal
        // too.
        float u = -1.0f, v = -1.0f;
        EXPECT_EQ(render->PixelToUnit(c.x, c.y, &u, &v), c.inside) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

// The finish callback receives a float and nothing else, so a test steers it through this
// file-level flag.
bool g_warpDone = false;
bool WarpDone(float)
{
    return g_warpDone;
}

TEST_F(GlRenderDeviceTest, FullScreenEffectsSetTheBlurAndEndWhenFinishedOrReplaced)
{
    FullScreenBlur half(0.5f);
    EXPECT_TRUE(render->SetFullScreenFx(&half));
    // The amount is the effect's strength times 128: 0.5 gives 64 and 1.0 gives 128.
    EXPECT_EQ(render->BlurAmount(), 64);
    FullScreenBlur full(1.0f);
    render->SetFullScreenFx(&full);
    EXPECT_EQ(render->BlurAmount(), 128) << "128 is shown as no blur";
    render->EndFrame();
    EXPECT_EQ(render->Window().blurAmount, 128);

    FullScreenWarp warp(DefaultWarpVertex, DefaultWarpParameter, WarpDone);
    render->SetFullScreenFx(&warp);
    ASSERT_NE(render->CurrentEffect(), nullptr);
    // A warp takes the place of the blur, so the amount must stand at 128 while the warp is
    // current.
    EXPECT_EQ(render->BlurAmount(), 128);
    render->EndFrame();
    EXPECT_NE(render->CurrentEffect(), nullptr);
    // The finish callback is consulted as the frame ends. The warp survived the previous EndFrame,
    // when the answer was still false, and goes with this one.
    g_warpDone = true;
    render->EndFrame();
    EXPECT_EQ(render->CurrentEffect(), nullptr) << "a finished effect is dropped";
    // Put back for the tests that follow, whose warps use the same callback and would otherwise be
    // dropped at their first frame.
    g_warpDone = false;

    EXPECT_TRUE(render->SetFullScreenFx(nullptr));
    // The fixture's settings are changed after the render device was built, and the change still
    // takes effect: the blur is refused and the amount stays at 128 instead of going to 64.
    settings.MotionBlur = 0;
    EXPECT_FALSE(render->SetFullScreenFx(&half));
    EXPECT_EQ(render->BlurAmount(), 128);
}

std::vector<int32_t> g_asked;
uint32_t g_grabMode = 2;
// Notes each code before answering it, so the sequence includes repeated questions. Four answers
// besides the grab mode differ from the usual ones or are fixed here; the remaining codes fall
// through to the shared defaults.
uint32_t RecordedParameter(int32_t code)
{
    g_asked.push_back(code);
    switch (code) {
    case kWarpGrabMode: return g_grabMode;
    case kWarpAlphaTest: return 0x0480;
    case kWarpStencilMode: return 1;
    case kWarpDepthTest: return 1;
    default: return FullScreenFxDefaultParameter(code);
    }
}

TEST_F(GlRenderDeviceTest, AWarpPassAsksItsParametersInOrderAndGrabsBeforeTheFirstPassOnly)
{
    FullScreenWarp warp(DefaultWarpVertex, RecordedParameter, WarpDone);
    ASSERT_TRUE(render->SetFullScreenFx(&warp));
    EXPECT_TRUE(render->WarpFirstPass()) << "grab mode 2 starts with a first pass";
    // Setting the effect has already settled the first-pass flag from the grab mode. The records
    // are emptied here so that what follows belongs to the frame's end alone.
    g_asked.clear();
    gfx.frameCopies.Clear();
    gfx.draws.Clear();
    render->EndFrame();
    // The sequence is compared exactly: code 3 is asked twice, first of all and again after 6, and
    // code 11 not at all. Moving, adding or dropping a question in the pass changes this list.
    const std::vector<int32_t> order = {3, 4, 0, 1, 2, 5, 6, 3, 8, 7, 12, 13, 14, 15, 16, 17, 9, 10};
    EXPECT_EQ(g_asked, order);
    ASSERT_EQ(gfx.frameCopies.Count(), 1);
    EXPECT_EQ(gfx.frameCopies[0].texture, device->BlurTarget());
    ASSERT_FALSE(gfx.draws.IsEmpty());
    const RecordingGfxDevice::Draw& grid = gfx.draws.Last();
    // A copy records how many draws came before it. One less than the total means that just the
    // last draw, the grid, came after the grab.
    EXPECT_EQ(gfx.frameCopies[0].drawsBefore, gfx.draws.Count() - 1) << "grabbed before the pass's grid";
    // The grid of the default 16 columns and rows, two triangles a cell, with the effect texture.
    EXPECT_EQ(grid.layout, GfxVertexLayout::Processed);
    EXPECT_EQ(grid.primitiveCount, 16 * 16 * 2);
    EXPECT_EQ(grid.textures[0], device->BlurTarget());
    // The answer 0x0480 splits into the low byte 0x80, the reference, and the high byte 4, which
    // selects the equal comparison.
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaRef), 0x80u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaFunc), uint32_t(kCompareEqual));
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::StencilRef), 64u) << "stencil defaults restored";
    // The pass clears the flag itself, and the direct call below therefore runs as a later pass.
    EXPECT_FALSE(render->WarpFirstPass());

    // Later passes grab after the pass.
    gfx.frameCopies.Clear();
    gfx.draws.Clear();
    // Called directly instead of through EndFrame, so the recording holds nothing but this pass,
    // and a count of 1 before the copy means the grid.
    render->RunWarpPass(warp);
    ASSERT_EQ(gfx.frameCopies.Count(), 1);
    EXPECT_EQ(gfx.frameCopies[0].drawsBefore, 1) << "grabbed after the grid";
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::ZWrite), 1u) << "the grab after the pass writes depth";
    render->SetFullScreenFx(nullptr);
}

TEST(WarpParameterTest, AlphaTestWordsAndDefaults)
{
    uint32_t compare = 0, reference = 0;
    EXPECT_TRUE(DecodeWarpAlphaTest(0x0480, &compare, &reference));
    EXPECT_EQ(compare, uint32_t(kCompareEqual));
    EXPECT_EQ(reference, 0x80u);
    EXPECT_TRUE(DecodeWarpAlphaTest(0x0900, &compare, &reference));
    EXPECT_EQ(compare, uint32_t(kCompareAlways));
    // 0x10000 does not fit the two bytes of compare choice and reference, so the word is refused.
    EXPECT_FALSE(DecodeWarpAlphaTest(0x10000, &compare, &reference));
    EXPECT_EQ(FullScreenFxDefaultParameter(kWarpColor), 0x80808080u);
    EXPECT_EQ(FullScreenFxDefaultParameter(kWarpStencilMode), 0xFFFFFFFFu);
    // The default warp has answers of its own, a grid of 64 columns by 1 row, where the shared
    // defaults led to 16 by 16 in the pass above.
    EXPECT_EQ(DefaultWarpParameter(kWarpGrabMode), 3u);
    EXPECT_EQ(DefaultWarpParameter(kWarpColumns), 64u);
    EXPECT_EQ(DefaultWarpParameter(kWarpRows), 1u);
}

} // namespace

TEST_F(GlRenderDeviceTest, AScreenQuadGoesIntoTheSortedPathAtFullColourWithItsAlphaTestChoice)
{
    namespace rs = RenderState;
    const uint32_t white = 0xFFFFFFFFu;
    const TiledVertex quad[4] = {{-1, -1, 0.5f, white, 0, 0}, {1, -1, 0.5f, white, 1, 0},
                                 {-1, 1, 0.5f, white, 0, 1}, {1, 1, 0.5f, white, 1, 1}};
    render->DrawScreenQuad(quad, 7, RenderDevice::kScreenQuadNoAlphaTest);
    render->DrawScreenQuad(quad, 9, 0);
    FrameBatcher& batcher = render->Batcher();
    // A quad is queued as two triangles. Places 0 and 1 belong to the first quad and 2 and 3 to
    // the second, which is why the states are read at 0 and 2.
    ASSERT_EQ(batcher.SortedTriangleCount(), 4);
    EXPECT_EQ(batcher.SortedTriangles()[0].state, 7u | rs::kAlphaBlend | rs::kDepthWriteOff | rs::kAlphaTestOff);
    EXPECT_EQ(batcher.SortedTriangles()[2].state, 9u | rs::kAlphaBlend | rs::kDepthWriteOff);
    const auto* vertex =
        reinterpret_cast<const TexturedVertex*>(batcher.Set(FrameBatcher::kTexturedSet).storage.begin());
    EXPECT_EQ(vertex[0].color, white) << "halved going in, doubled in the batch";
    EXPECT_FLOAT_EQ(vertex[3].u, 1.0f);
    EXPECT_FLOAT_EQ(vertex[3].v, 1.0f);
}

// The frame's shadow volumes between its opaque batches and its blended triangles: the volumes' sides
// twice into the stencil without colour or depth (front faces counting up, back faces down), then the
// shading quad in clip space where the count ended above the clear value, and the states the batches
// expect put back. A frame without volumes, or a device without a stencil, draws none.
TEST_F(GlRenderDeviceTest, ShadowVolumesCountInTheStencilAfterTheOpaqueBatchesThenShadeWhatTheyHold)
{
    // A right angle with an aspect of 1 puts the edges of the view where x or y equals the
    // distance ahead.
    Camera camera(1.5707964f, 1.0f, 1.0f, 1000.0f);
    Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(&camera);
    render->SetView(&viewport);
    // One opaque triangle and one blended screen quad.
    FrameBatcher& batcher = render->Batcher();
    uint8_t* write = nullptr;
    int32_t first = 0;
    // The batch is filled by hand: room for three vertices is requested, the cursor is moved past
    // them, then the indices are written and committed with the pointer just after the last one.
    // The vertex contents do not matter here, since the test looks at the draw and its states.
    ASSERT_TRUE(batcher.GetVertexCursorForState(0, 3, &write, &first));
    batcher.AdvanceVertexCursorForState(0, write + 3 * sizeof(TexturedVertex));
    DrawBatch* batch = nullptr;
    uint16_t* indices = batcher.GetBatchForState(0, 3, &batch);
    ASSERT_NE(indices, nullptr);
    indices[0] = 0, indices[1] = 1, indices[2] = 2;
    batcher.CommitBatch(batch, indices + 3, 0.0f);
    const uint32_t white = 0xFFFFFFFFu;
    const TiledVertex quad[4] = {{-1, -1, 0.5f, white, 0, 0}, {1, -1, 0.5f, white, 1, 0},
                                 {-1, 1, 0.5f, white, 0, 1}, {1, 1, 0.5f, white, 1, 1}};
    render->DrawScreenQuad(quad, 7, 0);

    shadowtest::GridCube cube;
    RefCountPtr<RenderModelData> caster = cube.Data();
    Matrix placement;
    placement.SetTranslation({0, 0, -14});
    std::unique_ptr<ShadowVolume> volume(render->CreateShadowVolume());
    ASSERT_NE(volume, nullptr);
    volume->Draw(caster.Get(), nullptr, &placement, {-6, 0, -8}, 3.0f);
    const ShadowSilhouettes& silhouettes = render->Silhouettes();
    ASSERT_EQ(silhouettes.Runs().Count(), 1);
    // A silhouette quad is stored as 4 indices but drawn as two triangles with 6. The side draws
    // therefore have 2 * quads primitives, and the shading quad begins at index 6 * quads.
    const int32_t quads = silhouettes.Runs()[0].indexCount / 4;
    ASSERT_GT(quads, 0);
    gfx.draws.Clear();
    render->EndFrame();

    // The expected sequence is opaque, front faces, back faces, shading, blended. The volumes need
    // the opaque depth to be in place, and the blended triangles must come after the shading so as
    // not to be darkened by it.
    ASSERT_EQ(gfx.draws.Count(), 5);
    const RecordingGfxDevice::Draw& opaque = gfx.draws[0];
    const RecordingGfxDevice::Draw& front = gfx.draws[1];
    const RecordingGfxDevice::Draw& back = gfx.draws[2];
    const RecordingGfxDevice::Draw& shade = gfx.draws[3];
    const RecordingGfxDevice::Draw& blended = gfx.draws[4];
    EXPECT_EQ(opaque.stream, 0);
    EXPECT_EQ(blended.stream, 1);
    // Reads the states stored with each draw. The device's current states would show what the end
    // of the frame left behind, not what was in force at that draw.
    const auto state = [](const RecordingGfxDevice::Draw& draw, GfxRenderState which) {
        return draw.renderStates[int(which)];
    };
    for (const RecordingGfxDevice::Draw* side : {&front, &back}) {
        EXPECT_EQ(side->buffer, FrameBatcher::kShadowBuffer);
        EXPECT_EQ(side->stream, FrameBatcher::kShadowStream);
        EXPECT_EQ(side->firstIndex, 0);
        EXPECT_EQ(side->primitiveCount, 2 * quads);
        EXPECT_EQ(state(*side, GfxRenderState::ColorWriteEnable), 0u);
        EXPECT_EQ(state(*side, GfxRenderState::ZWrite), 0u);
        EXPECT_EQ(state(*side, GfxRenderState::StencilEnable), 1u);
        EXPECT_EQ(state(*side, GfxRenderState::StencilFunc), uint32_t(kCompareAlways));
        EXPECT_EQ(side->transform[0], opaque.transform[0]) << "placed by the frame's projection";
    }
    EXPECT_EQ(state(front, GfxRenderState::CullMode), uint32_t(kCullClockwise));
    // Where a volume's front face passes the depth test and its back face does not, the count
    // stays one higher. The saturating operations stop at the ends of the range instead of
    // wrapping round.
    EXPECT_EQ(state(front, GfxRenderState::StencilPass), uint32_t(kStencilIncrementSaturate));
    EXPECT_EQ(state(back, GfxRenderState::CullMode), uint32_t(kCullCounterClockwise));
    EXPECT_EQ(state(back, GfxRenderState::StencilPass), uint32_t(kStencilDecrementSaturate));
    EXPECT_EQ(shade.firstIndex, 6 * quads);
    EXPECT_EQ(shade.primitiveCount, 2);
    EXPECT_EQ(state(shade, GfxRenderState::ColorWriteEnable), uint32_t(kColorWriteAll));
    // The comparison passes where the reference is less than the stored count, that is where more
    // front faces than back faces were counted.
    EXPECT_EQ(state(shade, GfxRenderState::StencilFunc), uint32_t(kCompareLess));
    EXPECT_EQ(state(shade, GfxRenderState::StencilRef), RenderState::kStencilReference);
    EXPECT_EQ(state(shade, GfxRenderState::StencilPass), uint32_t(kStencilKeep));
    EXPECT_EQ(state(shade, GfxRenderState::ZEnable), 0u);
    EXPECT_EQ(state(shade, GfxRenderState::AlphaBlend), 1u);
    // The matrix is 16 values in a row, with its diagonal at 0, 5, 10 and 15, so this expects the
    // identity and the corners reach clip space as they stand.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(shade.transform[i], i % 5 == 0 ? 1.0f : 0.0f) << "clip space: " << i;
    // Left as the volumes and the shading set them, these states would draw the blended triangles
    // without a depth test and limited to the shaded pixels.
    EXPECT_EQ(state(blended, GfxRenderState::ColorWriteEnable), uint32_t(kColorWriteAll));
    EXPECT_EQ(state(blended, GfxRenderState::StencilFunc), uint32_t(kCompareAlways));
    EXPECT_EQ(state(blended, GfxRenderState::StencilPass), uint32_t(kStencilReplace));
    EXPECT_EQ(state(blended, GfxRenderState::ZEnable), uint32_t(kZBuffer));
    EXPECT_EQ(blended.transform[0], opaque.transform[0]);

    // Two extrusion vertices a model vertex and the quad's four; two triangles a quad and the quad's.
    EXPECT_EQ(gfx.vertexData[FrameBatcher::kShadowBuffer].Count(), (2 * 26 + 4) * int32_t(sizeof(TexturedVertex)));
    const Array<uint16_t>& triangles = gfx.indexData[FrameBatcher::kShadowStream];
    ASSERT_EQ(triangles.Count(), 6 * quads + 6);
    // The cube has 26 model vertices and thus 52 extrusion vertices, numbered 0 to 51. The shading
    // quad's corners follow as 52 to 55.
    EXPECT_EQ(triangles[6 * quads], 2 * 26);
    const auto* shadeCorner = reinterpret_cast<const TexturedVertex*>(gfx.Vertex(
        FrameBatcher::kShadowBuffer, GfxVertexLayout::Textured, 2 * 26));
    ASSERT_NE(shadeCorner, nullptr);
    EXPECT_EQ(shadeCorner->color >> 24, uint32_t(GlRenderDevice::kShadowShade));

    // The shading covers the part of the target the volume covers, which here is not all of it.
    for (int32_t corner = 0; corner < 4; ++corner) {
        const auto* vertex = reinterpret_cast<const TexturedVertex*>(
            gfx.Vertex(FrameBatcher::kShadowBuffer, GfxVertexLayout::Textured, 2 * 26 + corner));
        ASSERT_NE(vertex, nullptr);
        EXPECT_LE(std::fabs(vertex->x), 1.0f);
        EXPECT_LE(std::fabs(vertex->y), 1.0f);
    }
    EXPECT_LT(shadeCorner->x, 0.0f) << "the left edge, left of the centre where the cube is";
    EXPECT_GT(shadeCorner->x, -1.0f);

    // The frame ended the volumes: the next draws none; nor does a volume wholly behind the camera.
    gfx.draws.Clear();
    render->EndFrame();
    std::unique_ptr<ShadowVolume> behind(render->CreateShadowVolume());
    Matrix rear;
    rear.SetTranslation({0, 0, 20});
    behind->Draw(caster.Get(), nullptr, &rear, {-6, 0, 10}, 3.0f);
    // Exactly one run shows that the earlier frame's volume is gone, and also that a volume behind
    // the camera is still recorded here. It is left out when the frame is ended.
    ASSERT_EQ(silhouettes.Runs().Count(), 1);
    render->EndFrame();
    // The draws were not cleared between the last two frames, so this loop covers both the frame
    // without volumes and the one with the volume behind the camera.
    for (const RecordingGfxDevice::Draw& draw : gfx.draws)
        EXPECT_NE(draw.stream, FrameBatcher::kShadowStream);

    // Nor does a device without a stencil.
    RecordingGfxDevice plainGfx;
    plainGfx.depthFormats.Clear();
    // D16 has 16 bits of depth and no stencil bits, and as the sole format on offer it leaves the
    // device without a stencil.
    plainGfx.depthFormats.Add(kFormatD16);
    PcDevice plainDevice(plainGfx, settings);
    plainDevice.EnumerateAdapters();
    ASSERT_TRUE(plainDevice.OpenDevice());
    ASSERT_FALSE(plainDevice.Flags().Stencil);
    GlRenderDevice plain(plainDevice, settings);
    plain.SetView(&viewport);
    std::unique_ptr<ShadowVolume> unseen(plain.CreateShadowVolume());
    // The view, caster and placement are those that gave shadow draws above, so their absence now
    // comes from the missing stencil.
    unseen->Draw(caster.Get(), nullptr, &placement, {-6, 0, -8}, 3.0f);
    plainGfx.draws.Clear();
    plain.EndFrame();
    for (const RecordingGfxDevice::Draw& draw : plainGfx.draws)
        EXPECT_NE(draw.stream, FrameBatcher::kShadowStream);
    // The render device outlives the viewport, a local of this test, so it must let go of the view
    // before the viewport is destroyed.
    render->SetView(nullptr);
    viewport.SetCamera(nullptr);
}

TEST_F(GlRenderDeviceTest, ContextsAreThePcRenderContextAndFrameContextsGoAtTheFramesEnd)
{
    // Each fake animation raises its flag when it is destroyed, which makes the lifetime of the
    // context holding it visible.
    bool kept = false, framed = false;
    Matrix moved;
    moved.SetTranslation({1.0f, 2.0f, 3.0f});
    std::unique_ptr<RenderContext> context(
        render->CreateRenderContext(moved, 0xFF7F, new rendertest::FakeAnimationInst(&kept), nullptr));
    ASSERT_NE(dynamic_cast<RenderContextImpl*>(context.get()), nullptr);
    EXPECT_EQ(context->WorldTransform(), moved);
    EXPECT_EQ(context->DrawFlags(), 0xFF7F);
    // The render device owns this context, unlike the one above held by the test. It must not be
    // deleted here, and the pointer is dead once the frame has ended.
    RenderContext* frame =
        render->CreateFrameRenderContext(moved, 0xFFFF, new rendertest::FakeAnimationInst(&framed), nullptr);
    ASSERT_NE(dynamic_cast<RenderContextImpl*>(frame), nullptr);
    render->EndFrame();
    EXPECT_TRUE(framed);
    EXPECT_FALSE(kept);
    context.reset();
    EXPECT_TRUE(kept);
}

// The device's debug text and pictures through its text renderer: glyphs in the debug font (the pending
// one, whatever font a menu made current) as sorted quads of the textured vertices, pictures as screen
// quads, both where the device's projection shows them at the frame pixels asked for.
TEST_F(GlRenderDeviceTest, DebugTextAndPicturesGoThroughTheTextRendererOntoTheirFramePixels)
{
    namespace rs = RenderState;
    // The fixture's device swallows debug text, so a plain one is needed for real glyphs. The old
    // one is released first, which leaves a single render device on the PcDevice.
    render.reset();
    GlRenderDevice plain(*device, settings);
    TextRenderer* text = plain.GetTextRenderer();
    ASSERT_NE(text, nullptr);
    // Started by its owner, as the game's start-up starts it.
    text->Init();
    EXPECT_EQ(text->GetFont(), nullptr) << "no font manager, no debug font";
    RefCountPtr<PixmapFont> debugFont = texttest::TinyFont();
    RefCountPtr<PixmapFont> menuFont = texttest::TinyFont(false);
    text->SetPendingFont(debugFont.Get(), 0.0375f, 1.0f);
    // The menu font is made current after the debug font was set as pending. Printing must
    // therefore switch fonts itself, which the check after it confirms.
    text->SetFont(menuFont.Get());

    // Grid (640, 480) of 1280 by 960 is the frame's centre.
    plain.PrintAtPixel(640, 480, "A");
    EXPECT_EQ(text->GetFont(), debugFont.Get());
    FrameBatcher& batcher = plain.Batcher();
    ASSERT_EQ(batcher.SortedTriangleCount(), 2);
    EXPECT_EQ(batcher.SortedTriangles()[0].state, 0x10800u | texttest::kFontKey);
    const VertexBufferRecord& set = batcher.Set(FrameBatcher::kTexturedSet);
    ASSERT_EQ(set.count, 4);
    const auto* glyph = reinterpret_cast<const TexturedVertex*>(set.storage.begin());
    const Matrix& projection = plain.DeviceProjection();
    // Vertices 0 and 2 are opposite corners of the glyph, so the two together give its position
    // and its size.
    const texttest::FramePixel lowerLeft = texttest::ProjectToFrame(glyph[0], projection.m[0][0], projection.m[1][1]);
    const texttest::FramePixel upperRight = texttest::ProjectToFrame(glyph[2], projection.m[0][0], projection.m[1][1]);
    EXPECT_NEAR(lowerLeft.x, 320.0f, 1e-3f);
    EXPECT_NEAR(lowerLeft.y, 240.0f, 1e-3f);
    // The line is 9 pixels (0.0375 of 240), 0.9 pixels a font unit: 'A' is 5.4 wide.
    EXPECT_NEAR(upperRight.x, 325.4f, 1e-3f);
    // Rows count downwards, so the top edge is 240 - 9 = 231, and the right edge is 320 + 5.4 =
    // 325.4.
    EXPECT_NEAR(upperRight.y, 231.0f, 1e-3f);

    // A 16 by 8 picture at (100, 50) from the bottom: frame rows 422 to 430.
    text->DrawPixmap(new texttest::SizedPixmap(16, 8, 9), 100.0f, 50.0f, 0.0f, 0.0f, 0.0f, {1, 1, 1, 1});
    ASSERT_EQ(batcher.SortedTriangleCount(), 4);
    EXPECT_EQ(batcher.SortedTriangles()[2].state, 9u | rs::kAlphaBlend | rs::kDepthWriteOff);
    ASSERT_EQ(set.count, 8);
    // The glyph took the first four vertices of the same set, so the picture's begin at 4.
    const auto* picture = reinterpret_cast<const TexturedVertex*>(set.storage.begin()) + 4;
    // A picture's corners run in another order than a glyph's: 0 is the top left and 3 the bottom
    // right. The rows follow from 480 - 50 = 430 at the bottom and 430 - 8 = 422 at the top.
    const texttest::FramePixel topLeft = texttest::ProjectToFrame(picture[0], projection.m[0][0], projection.m[1][1]);
    const texttest::FramePixel bottomRight =
        texttest::ProjectToFrame(picture[3], projection.m[0][0], projection.m[1][1]);
    EXPECT_NEAR(topLeft.x, 100.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 422.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.x, 116.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 430.0f, 1e-3f);
    EXPECT_EQ(picture[0].u, 0.0f);
    EXPECT_EQ(picture[0].v, 1.0f) << "the picture's top row";
    EXPECT_EQ(picture[0].color, 0xFFFFFFFFu);
    // The screen stream starts again once a quad's indices are queued: every picture of a frame is drawn.
    for (int32_t i = 0; i < 2 * vyk::BatcherTextQueue::kScreenVertices / 4; ++i)
        text->DrawPixmap(new texttest::SizedPixmap(4, 4, 9), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {1, 1, 1, 1});
    // The loop queues half as many pictures as the stream has vertices. At four vertices each that
    // fills it twice over, so pictures would be missing from this count if the stream did not
    // start again.
    EXPECT_EQ(set.count, 8 + 2 * vyk::BatcherTextQueue::kScreenVertices);
}
