/*
 * Checks the matrix SpriteBillboardTransform produces for modes 1, 2 and 3, and that an unknown
 * mode writes nothing. FakeView supplies a camera with a fixed quarter turn at a chosen position,
 * each test passes a sprite matrix through the function, and ExpectRotation compares the upper 3x3
 * part. Translation is checked separately where the sprite has one, because facing the camera must
 * not move it.
 */
#include "vykRender/pc/SpriteBillboard.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

using vyk::Matrix;
using vyk::Vec3;

namespace {

// A device whose view looks through a camera turned a quarter turn about z, standing at a point.
class FakeView : public vyk::RecordingRenderDevice {
public:
    explicit FakeView(const Vec3& position)
    {
        Matrix transform;
        transform.RotateZ(1.5707964f);
        // Set after the turn, so the camera stands exactly at the given point whatever the
        // rotation did before.
        transform.SetTranslation(position);
        m_camera->SetTransform(transform);
        m_viewport.SetCamera(m_camera.Get());
        SetView(&m_viewport);
    }

private:
    vyk::RefCountPtr<vyk::Camera> m_camera = new vyk::Camera(1.0f, 1.0f, 1.0f, 100.0f);
    vyk::Viewport m_viewport{0.0f, 0.0f, 1.0f, 1.0f};
};

void ExpectRotation(const Matrix& m, const float rows[3][3])
{
    // Expanded() gives the plain form whose rows and columns can be read directly. The tolerance
    // is needed because the cosine of 1.5707964f is not exactly 0.
    Matrix e = m.Expanded();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(e.m[r][c], rows[r][c], 1e-5f) << "row " << r << " column " << c;
}

TEST(SpriteBillboardTest, ModeOneTakesTheCamerasOrientation)
{
    FakeView view({0.0f, 0.0f, 10.0f});
    Matrix sprite;
    sprite.SetTranslation({1.0f, 2.0f, 3.0f});
    Matrix out;
    vyk::SpriteBillboardTransform(view, sprite, 1, &out);
    // A quarter turn about z: x goes to y and y to -x. The camera is not straight above the
    // sprite, so a transform aimed at the camera's position would give other rows.
    const float camera[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    ExpectRotation(out, camera);
    Vec3 translation;
    out.GetTranslation(&translation);
    EXPECT_EQ(translation, (Vec3{1.0f, 2.0f, 3.0f}));
}

TEST(SpriteBillboardTest, ModeThreeAtDistanceTwoDoublesTheModeOneColumns)
{
    // The camera at z 5 and the sprite at z 3 share x and y, so they are 5 - 3 = 2 apart and the
    // scale is 2.
    FakeView view({1.0f, 2.0f, 5.0f});
    Matrix sprite;
    sprite.RotateX(0.3f);
    sprite.SetTranslation({1.0f, 2.0f, 3.0f});
    Matrix faced, scaled;
    vyk::SpriteBillboardTransform(view, sprite, 1, &faced);
    vyk::SpriteBillboardTransform(view, sprite, 3, &scaled);
    float doubled[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            doubled[r][c] = 2.0f * faced.Expanded().m[r][c];
    ExpectRotation(scaled, doubled);
    Vec3 translation;
    scaled.GetTranslation(&translation);
    EXPECT_EQ(translation, (Vec3{1.0f, 2.0f, 3.0f}));
}

TEST(SpriteBillboardTest, ModeTwoTurnsAboutTheSpritesOwnAxisTowardsTheCamera)
{
    // Seen from the sprite, the camera lies along -y: cosine 0, sine 1.
    FakeView view({0.0f, -5.0f, 7.0f});
    Matrix out;
    vyk::SpriteBillboardTransform(view, Matrix(), 2, &out);
    // The camera's offset is (0, -5, 7), but its z part lies along the turning axis and has no
    // effect. The last row therefore stays (0, 0, 1) instead of tilting towards the camera.
    const float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    ExpectRotation(out, turned);

    // An unknown mode leaves the output alone.
    Matrix untouched;
    untouched.SetTranslation({4.0f, 0.0f, 0.0f});
    // A full copy, so the comparison covers the translation as well as the rotation.
    Matrix before = untouched;
    vyk::SpriteBillboardTransform(view, Matrix(), 4, &untouched);
    EXPECT_EQ(untouched, before);
}

} // namespace
