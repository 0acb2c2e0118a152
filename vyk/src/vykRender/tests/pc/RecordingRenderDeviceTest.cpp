/*
 * Checks the recording render device that other tests draw on. Each recorded call keeps its
 * operation, its arguments flattened to numbers, any text and an object pointer, and Mismatch
 * compares that list with an expected one, answering empty text when they agree. The device also
 * keeps state that code under test may read back, such as the current viewport, the fog and the
 * contexts that live until EndFrame.
 */
#include "tests/support/RecordingRenderDevice.h"

#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

#include <memory>

using vyk::Matrix;
using vyk::RecordingRenderDevice;
using vyk::RenderOp;
using vyk::Vec3;

namespace {

TEST(RecordingRenderDeviceTest, KeepsCallsWithTheirArgumentsInOrder)
{
    RecordingRenderDevice device;
    const Vec3 strip[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // The five pointers stay null: the record is checked for the count and the array's address,
    // not for the items.
    vyk::RenderItem* items[5] = {};
    vyk::Viewport viewport(0, 0, 1, 1);
    device.BeginFrame();
    device.SetView(&viewport);
    device.DrawLine({0, 0, 0}, {1, 2, 3}, vyk::ColorRed);
    device.DrawLineStrip(strip, 3, vyk::ColorBlue);
    vyk::FogSettings fog;
    fog.enabled = true;
    device.SetFog(fog);
    device.DrawVisibleItems(items, 5, 77);
    device.EndFrame();

    // Arguments are flattened in call order with a colour as four numbers at the end. The strip is
    // nine coordinates, the count 3 and then blue. The fog record starts with the enabled flag as
    // 1, and its other values are the defaults of FogSettings.
    EXPECT_STREQ(device.Mismatch({
                     {RenderOp::BeginFrame},
                     {RenderOp::SetView, {}, "", &viewport},
                     {RenderOp::DrawLine, {0, 0, 0, 1, 2, 3, 1, 0, 0, 1}},
                     {RenderOp::DrawLineStrip, {0, 0, 0, 1, 0, 0, 1, 1, 0, 3, 0, 0, 1, 1}},
                     {RenderOp::SetFog, {1, 0, 100, 500, 0.5, 0, 0, 0, 1}},
                     {RenderOp::DrawVisibleItems, {5, 77}, "", items},
                     {RenderOp::EndFrame},
                 }).CText(),
                 "");
    ASSERT_EQ(device.CallsOf(RenderOp::DrawLineStrip).Count(), 1);
    // The index counts numbers, not points: 6 is where the third point starts, after two points of
    // three values each.
    EXPECT_EQ(device.CallsOf(RenderOp::DrawLineStrip)[0]->PointAt(6), (Vec3{1, 1, 0}));
}

TEST(RecordingRenderDeviceTest, AShadowVolumeItMadeKeepsItsDrawsOnIt)
{
    RecordingRenderDevice device;
    // The caller owns the volume. Since its draws are recorded on the device, it is declared after
    // the device and so destroyed before it.
    std::unique_ptr<vyk::ShadowVolume> volume(device.CreateShadowVolume());
    ASSERT_NE(volume, nullptr);
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    Matrix moved;
    moved.SetTranslation({1, 2, 3});
    volume->Draw(data.Get(), nullptr, &moved, {4, 5, 6}, 0.5f);
    volume->Draw(data.Get(), nullptr, nullptr, {7, 8, 9}, 2.0f);
    // A draw keeps the vector, the single number and, when a matrix is given, its 16 values with
    // the translation in the last row. The second draw passes no matrix and keeps just four
    // numbers. The object recorded is the model data, not the volume.
    EXPECT_STREQ(device.Mismatch({
                     {RenderOp::CreateShadowVolume},
                     {RenderOp::DrawShadowVolume, {4, 5, 6, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "",
                      data.Get()},
                     {RenderOp::DrawShadowVolume, {7, 8, 9, 2}, "", data.Get()},
                 }).CText(),
                 "");
}

TEST(RecordingRenderDeviceTest, MismatchSaysWhereTheCallsFirstDiffer)
{
    RecordingRenderDevice device;
    device.DrawSphere({1, 2, 3}, 4.0f, vyk::ColorWhite, true);
    device.PrintLine("fps %d", 30);

    // Values within the tolerance are equal.
    EXPECT_STREQ(device.Mismatch({{RenderOp::DrawSphere, {1, 2, 3.000001, 4, 1, 1, 1, 1, 1}},
                                  {RenderOp::PrintLine, {}, "fps 30"}})
                     .CText(),
                 "");
    // The comparison stops at the first difference. This list is also one call short, but only
    // call 0 is reported.
    EXPECT_STREQ(device.Mismatch({{RenderOp::DrawSphere, {1, 2, 3.1, 4, 1, 1, 1, 1, 1}}}).CText(),
                 "call 0: expected DrawSphere(1, 2, 3.1, 4, 1, 1, 1, 1, 1) but got DrawSphere(1, 2, 3, 4, 1, 1, 1, 1, 1)");
    EXPECT_STREQ(device.Mismatch({{RenderOp::DrawSphere, {1, 2, 3, 4, 1, 1, 1, 1, 1}},
                                  {RenderOp::PrintLine, {}, "fps 31"}})
                     .CText(),
                 "call 1: expected PrintLine(\"fps 31\") but got PrintLine(\"fps 30\")");
    // A matching list that ends early is a mismatch as well, so a test cannot overlook extra
    // calls.
    EXPECT_STREQ(device.Mismatch({{RenderOp::DrawSphere, {1, 2, 3, 4, 1, 1, 1, 1, 1}}}).CText(),
                 "call 1: expected no more calls but got PrintLine(\"fps 30\")");
    // Clearing starts the numbering again, so the missing call is reported as call 0.
    device.ClearCalls();
    EXPECT_STREQ(device.Mismatch({{RenderOp::EndFrame}}).CText(),
                 "call 0: expected EndFrame() but no more calls were kept");
}

TEST(RecordingRenderDeviceTest, ViewFollowsTheCurrentViewportsCamera)
{
    RecordingRenderDevice device;
    vyk::RefCountPtr<vyk::Camera> camera = new vyk::Camera(1.0f, 1.0f, 1.0f, 100.0f);
    // The camera stands at y = -10 and looks along +y at a point of its own height, so the
    // direction's y is 1. In view space what lies ahead has a negative z.
    camera->LookAt({0, -10, 5}, {0, 0, 5}, {0, 0, 1});
    vyk::Viewport viewport(0, 0, 1, 1);
    viewport.SetCamera(camera.Get());

    // SetView answers the viewport it replaces: none the first time, and this one when it is set
    // to null further down.
    EXPECT_EQ(device.SetView(&viewport), nullptr);
    Vec3 position, direction;
    device.GetViewPosition(&position);
    device.GetViewDirection(&direction);
    EXPECT_EQ(position, (Vec3{0, -10, 5}));
    EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
    Vec3 inView;
    device.GetViewTransform().Transform(&inView, {0, 0, 5});
    EXPECT_NEAR(inView.z, -10.0f, 1e-5f); // ten units in front of the camera
    // The addresses are compared: both calls must answer the same matrix object, not just equal
    // values.
    EXPECT_EQ(&device.GetCameraTransform(), &device.GetViewTransform());

    // Without a viewport: the whole screen, no camera.
    EXPECT_EQ(device.SetView(nullptr), &viewport);
    device.GetViewPosition(&position);
    device.GetViewDirection(&direction);
    EXPECT_EQ(position, Vec3());
    // With no camera the position is the origin and the direction is +x, whatever the last camera
    // gave.
    EXPECT_EQ(direction, (Vec3{1, 0, 0}));
    EXPECT_EQ(device.GetViewTransform().kind, Matrix::kIdentity);
}

TEST(RecordingRenderDeviceTest, FrameContextsAreDeletedAtTheEndOfTheFrame)
{
    RecordingRenderDevice device;
    bool frameInstanceDeleted = false;
    bool keptInstanceDeleted = false;
    Matrix transform;
    transform.SetTranslation({1, 2, 3});
    // The device owns this context and deletes it, with its animation instance, in EndFrame. The
    // context from CreateRenderContext below belongs to the caller and must survive the same
    // EndFrame.
    device.CreateFrameRenderContext(transform, 0x0FFFFFFF, new rendertest::FakeAnimationInst(&frameInstanceDeleted),
                                    nullptr);
    std::unique_ptr<vyk::RenderContext> kept(device.CreateRenderContext(
        transform, 0xFFFF, new rendertest::FakeAnimationInst(&keptInstanceDeleted), nullptr));
    EXPECT_EQ(kept->WorldTransform(), transform);
    EXPECT_EQ(kept->DrawFlags(), 0xFFFF);
    EXPECT_EQ(device.FrameContextCount(), 1);
    ASSERT_EQ(device.CallsOf(RenderOp::CreateFrameRenderContext).Count(), 1);
    // The draw flags are the last number recorded, after the transform, and all 28 bits are kept.
    EXPECT_EQ(device.CallsOf(RenderOp::CreateFrameRenderContext)[0]->values.Last(), double(0x0FFFFFFF));

    device.EndFrame();
    EXPECT_TRUE(frameInstanceDeleted);
    EXPECT_FALSE(keptInstanceDeleted);
    EXPECT_EQ(device.FrameContextCount(), 0);
}

TEST(RecordingRenderDeviceTest, AnswersAsTheProgramsDeviceWhereItCan)
{
    RecordingRenderDevice device;
    int32_t width = 0, height = 0;
    device.GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // A requested size is not taken over: the display stays 640 wide.
    device.RequestDisplaySize(800, 600);
    device.GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 640);

    // The mode, the limits and the colour start with values other than those set below, so an
    // answer that was never written would be noticed.
    bool enabled = true;
    int32_t mode = 5;
    float lower = 1, upper = 2, value = 3;
    vyk::Vec4 color{1, 1, 1, 1};
    // The sky fog is kept as set, so that code comparing the device's sky fog before setting it can be
    // seen to set it once.
    device.SetSkyFog(true, 1, 10, 20, 30, vyk::ColorRed);
    device.GetSkyFog(&enabled, &mode, &lower, &upper, &value, &color);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(upper, 20.0f);
    EXPECT_EQ(color, vyk::ColorRed);

    vyk::FogSettings fog;
    fog.enabled = true;
    fog.start = 7.0f;
    device.SetFog(fog);
    vyk::FogSettings out;
    device.GetFog(&out);
    EXPECT_TRUE(out.enabled);
    EXPECT_EQ(out.start, 7.0f);

    // Even a sphere a million units away along the z axis is not culled, so code under test goes
    // on to make its draw calls.
    EXPECT_FALSE(device.IsSphereCulled(Matrix(), {0, 0, -1e6f}, 1.0f));
    // The text renderer is there; without a font manager it has no font to draw with.
    vyk::TextRenderer* text = device.GetTextRenderer();
    ASSERT_NE(text, nullptr);
    // Asking again must give the same renderer, not a new one for each call.
    EXPECT_EQ(text, device.GetTextRenderer());
    EXPECT_EQ(text->GetFont(), nullptr);
}

} // namespace
