/*
 * Checks the camera's orientation against hand-worked vectors, then the link between cameras and
 * viewports, and last the viewport's conversions between screen and world. The orientation tests
 * run tables of cases and compare matrix rows, translation and view direction, with the case name
 * in each failure message. The link tests rely on scopes closing to destroy a camera or a viewport
 * at a known point. The last test installs a recording device as the global render device and has
 * to take it out again.
 */
#include "vykRender/camera/Camera.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/camera/Viewport.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>

using vyk::Camera;
using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::Vec3;
using vyk::Viewport;

namespace {

// Allowed difference per component, enough for the rounding of float sines and square roots on
// values near 1.
constexpr float kTolerance = 1e-5f;

void ExpectVec3(const Vec3& actual, const Vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

Vec3 Row(const Matrix& m, int row)
{
    const Matrix e = m.Expanded();
    return {e.m[row][0], e.m[row][1], e.m[row][2]};
}

// The first two arguments are the vertical field of view, 60 degrees in radians, and the
// width-to-height ratio, 4:3. The screen point test repeats both numbers to work out its corner
// direction, so they have to change together.
RefCountPtr<Camera> NewCamera()
{
    return new Camera(1.0471976f, 1.3333334f, 4.0f, 4000.0f);
}

// The inputs of LookAt and the three matrix rows it should give. The up vector need not be unit
// length or square to the line of sight: one case passes (0, 0, 2) and still expects unit rows.
struct LookAtCase {
    const char* name;
    Vec3 eye, target, up;
    Vec3 side, newUp, forward;
};

// The rows are side, up and the reverse of the line of sight; the camera looks along its -z.
const LookAtCase kLookAtCases[] = {
    {"along -z with up y", {0, 0, 0}, {0, 0, -10}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"along +x with up z", {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    {"along +y with up z", {1, 2, 3}, {1, 12, 3}, {0, 0, 2}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    // Up parallel to the line of sight: the substitute up is (forward.z, forward.x, forward.y).
    {"down onto the target, up z", {0, 0, 10}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"up at the target, up z", {0, 0, -5}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
    {"along +x, up x", {0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
};

TEST(CameraTest, LookAtBuildsTheRowsFromTheLineOfSight)
{
    for (const LookAtCase& c : kLookAtCases) {
        RefCountPtr<Camera> camera = NewCamera();
        camera->LookAt(c.eye, c.target, c.up);
        const Matrix& t = camera->GetTransform();
        ExpectVec3(Row(t, 0), c.side, c.name);
        ExpectVec3(Row(t, 1), c.newUp, c.name);
        ExpectVec3(Row(t, 2), c.forward, c.name);
        Vec3 translation;
        t.GetTranslation(&translation);
        ExpectVec3(translation, c.eye, c.name);
        Vec3 direction;
        camera->GetViewDirection(&direction);
        // The view direction runs from eye to target, so it is the third row reversed.
        ExpectVec3(direction, (c.target - c.eye).Normalized(), c.name);
        // Orthonormal and right-handed: side x up is the third row.
        ExpectVec3(Row(t, 0).Cross(Row(t, 1)), Row(t, 2), c.name);
    }
}

// Covers an up vector that is close to the line of sight without being parallel, where a plain
// cross product is short but not zero. With eye (0.5, 0, 10), forward is about (0.05, 0, 0.999)
// and up x forward about (0, 0.05, 0).
TEST(CameraTest, LookAtWithUpNearlyAlongTheLineOfSightStaysOrthonormal)
{
    // side = up x forward has every component below 0.1 here, so the substitute up is used.
    RefCountPtr<Camera> camera = NewCamera();
    camera->LookAt({0.5f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const Matrix& t = camera->GetTransform();
    // Nine dot products: a row with itself gives 1 and with another row gives 0.
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(Row(t, a).Dot(Row(t, b)), a == b ? 1.0f : 0.0f, kTolerance) << a << " " << b;
    }
    const Vec3 forward = Vec3{0.5f, 0.0f, 10.0f}.Normalized();
    ExpectVec3(Row(t, 2), forward, "forward");
    // The substitute up is not square to forward here, their dot product being about 0.05, so the
    // cross product has to be normalized before it can match the side row.
    ExpectVec3(Row(t, 0), Vec3{forward.z, forward.x, forward.y}.Cross(forward).Normalized(), "side");
}

// Angles are in radians. The last case fixes the order of rotation: pitching 45 degrees down and
// then turning by pi looks along -x and down, while turning first and then pitching about the
// fixed y axis would look up.
struct AnglesCase {
    const char* name;
    Vec3 angles;
    Vec3 direction, up;
};

// With no angles the camera looks along +x with z up; x rolls it, y pitches it (positive down), z turns it.
const AnglesCase kAnglesCases[] = {
    {"none", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"turned a quarter left", {0, 0, vyk::kHalfPi}, {0, 1, 0}, {0, 0, 1}},
    {"pitched straight down", {0, vyk::kHalfPi, 0}, {0, 0, -1}, {1, 0, 0}},
    {"rolled a quarter", {vyk::kHalfPi, 0, 0}, {1, 0, 0}, {0, -1, 0}},
    {"pitched down, then turned", {0, vyk::kHalfPi / 2, vyk::kPi}, {-0.70710677f, 0, -0.70710677f},
     {-0.70710677f, 0, 0.70710677f}},
};

TEST(CameraTest, SetPositionAnglesTurnsTheCameraLookingAlongX)
{
    for (const AnglesCase& c : kAnglesCases) {
        RefCountPtr<Camera> camera = NewCamera();
        // Starts from an unrelated orientation and position, so anything SetPositionAngles failed
        // to replace would show in the results.
        camera->LookAt({5, 5, 5}, {0, 0, 0}, {0, 0, 1});
        camera->SetPositionAngles({1, 2, 3}, c.angles);
        Vec3 direction;
        camera->GetViewDirection(&direction);
        ExpectVec3(direction, c.direction, c.name);
        ExpectVec3(Row(camera->GetTransform(), 1), c.up, c.name);
        Vec3 translation;
        camera->GetTransform().GetTranslation(&translation);
        ExpectVec3(translation, {1, 2, 3}, c.name);
    }
}

TEST(CameraTest, ViewportsAreListedOnceAndMoveBetweenCameras)
{
    RefCountPtr<Camera> a = NewCamera();
    RefCountPtr<Camera> b = NewCamera();
    Viewport viewport(0, 0, 1, 1);
    viewport.SetCamera(a.Get());
    // Setting the same camera again, and then adding the viewport to it directly, must not list
    // the viewport twice.
    viewport.SetCamera(a.Get());
    a->AddViewport(&viewport);
    EXPECT_EQ(a->Viewports().Count(), 1);

    viewport.SetCamera(b.Get());
    EXPECT_EQ(a->Viewports().Count(), 0);
    // Stops the test on a wrong count, so that the next line never indexes an empty list.
    ASSERT_EQ(b->Viewports().Count(), 1);
    EXPECT_EQ(b->Viewports()[0], &viewport);

    viewport.SetCamera(nullptr);
    EXPECT_EQ(b->Viewports().Count(), 0);
    EXPECT_EQ(viewport.GetCamera(), nullptr);
}

TEST(CameraTest, DestroyedCameraLeavesItsViewportsWithoutCamera)
{
    // Both viewports outlive the camera below, whose only RefCountPtr goes at the closing brace.
    // If a viewport kept the camera alive or held on to its pointer, GetCamera would not answer
    // null afterwards.
    Viewport left(0, 0, 0.5f, 1);
    Viewport right(0.5f, 0, 0.5f, 1);
    {
        RefCountPtr<Camera> camera = NewCamera();
        left.SetCamera(camera.Get());
        right.SetCamera(camera.Get());
    }
    EXPECT_EQ(left.GetCamera(), nullptr);
    EXPECT_EQ(right.GetCamera(), nullptr);

    // A viewport that goes first takes itself out of its camera's list.
    RefCountPtr<Camera> camera = NewCamera();
    {
        // This viewport is listed before left, so its removal has to bring left to index 0.
        Viewport passing(0, 0, 1, 1);
        passing.SetCamera(camera.Get());
        left.SetCamera(camera.Get());
    }
    ASSERT_EQ(camera->Viewports().Count(), 1);
    EXPECT_EQ(camera->Viewports()[0], &left);
}

TEST(CameraTest, ViewportTurnsScreenPointsIntoDirections)
{
    RefCountPtr<Camera> camera = NewCamera();
    camera->LookAt({0, 0, 0}, {10, 0, 0}, {0, 0, 1});
    Viewport viewport(0, 0, 1, 1);
    // Starts non-zero so that the comparison after a refused call proves the output was reset and
    // not merely left alone.
    Vec3 direction{1, 1, 1};
    EXPECT_FALSE(viewport.ScreenToDirection(0.5f, 0.5f, &direction));
    EXPECT_EQ(direction, Vec3());

    viewport.SetCamera(camera.Get());
    ASSERT_TRUE(viewport.ScreenToDirection(0.5f, 0.5f, &direction));
    ExpectVec3(direction, {1, 0, 0}, "centre");
    // The top-left corner lies inside: left of and above the line of sight.
    ASSERT_TRUE(viewport.ScreenToDirection(0.0f, 0.0f, &direction));
    // Half the view's height at distance 1, tan(30 degrees) or about 0.577; half the width is 4/3
    // of that, about 0.770. Looking along +x with z up, left is +y, so the corner lies along (1,
    // 0.770, 0.577) before normalizing.
    const float h = std::tan(1.0471976f / 2.0f);
    ExpectVec3(direction, Vec3{1.0f, 1.3333334f * h, h}.Normalized(), "top left");
    EXPECT_FALSE(viewport.ScreenToDirection(1.0001f, 0.5f, &direction));
    EXPECT_EQ(direction, Vec3());
}

// The points pass the bounds check, so the refusal has to come from the missing size: a rectangle
// without width or height has no position across it to turn into a direction.
TEST(CameraTest, ViewportWithoutWidthOrHeightTurnsNoPoint)
{
    RefCountPtr<Camera> camera = NewCamera();
    struct Case {
        float width, height, x, y;
    };
    // Each point lies on the flat rectangle's edges, which count as inside.
    const Case cases[] = {{0, 1, 0.25f, 0.5f}, {1, 0, 0.5f, 0.25f}, {0, 0, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        Viewport viewport(0.25f, 0.25f, c.width, c.height);
        viewport.SetCamera(camera.Get());
        Vec3 direction{1, 1, 1};
        EXPECT_FALSE(viewport.ScreenToDirection(c.x, c.y, &direction)) << c.width << " x " << c.height;
        EXPECT_EQ(direction, Vec3()) << c.width << " x " << c.height;
    }
}

TEST(CameraTest, ViewportAspectAndProjectionThroughTheDevice)
{
    // A height of 0 must give an aspect of 0 and not a division by zero; 0.5 by 0.25 then gives 2.
    Viewport viewport(0, 0, 0.5f, 0);
    EXPECT_EQ(viewport.GetAspect(), 0.0f);
    viewport.SetSize(0.5f, 0.25f);
    EXPECT_EQ(viewport.GetAspect(), 2.0f);

    Vec3 out;
    // No render device is installed yet, so the projection has to fail without one.
    EXPECT_FALSE(viewport.ProjectToScreen({1, 2, 3}, &out));
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // The view becomes the viewport's; a device that cannot project says so.
    EXPECT_FALSE(viewport.ProjectToScreen({1, 2, 3}, &out));
    EXPECT_EQ(device.CurrentViewport(), &viewport);
    // The device is a local, so the global pointer is cleared before it goes out of scope. The
    // checks above are EXPECT and not ASSERT, so a failure still reaches this line.
    vyk::RenderDevice::SetInstance(nullptr);
}

} // namespace
