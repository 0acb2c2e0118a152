/*
 * Computes a world matrix that turns a sprite to the camera, by copying the camera's orientation
 * or by turning about one axis. The result is built apart from the inputs, so out may be the
 * transform itself.
 */
#include "vykRender/pc/SpriteBillboard.h"

#include "vykRender/device/RenderDevice.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

namespace {

// out = the camera's orientation (the transpose of the view's rotation) times the transform's rotation,
// with the transform's translation.
void FaceCamera(const Matrix& view, const Matrix& transform, Matrix* out)
{
    Matrix c = view.Expanded();
    Matrix t = transform.Expanded();
    Matrix result;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            result.m[row][column] =
                c.m[0][row] * t.m[0][column] + c.m[1][row] * t.m[1][column] + c.m[2][row] * t.m[2][column];
        }
    }
    result.kind = Matrix::kLinear;
    // Only kinds above kLinear have a translation to carry over.
    if (transform.kind > Matrix::kLinear) {
        Vec3 translation;
        transform.GetTranslation(&translation);
        result.SetTranslation(translation);
    }
    *out = result;
}

} // namespace

void SpriteBillboardTransform(const RenderDevice& device, const Matrix& transform, int32_t mode, Matrix* out)
{
    Vec3 camera;
    switch (mode) {
    case 1:
        FaceCamera(device.GetViewTransform(), transform, out);
        return;
    case 2: {
        device.GetViewPosition(&camera);
        Matrix inverse;
        transform.Inverted(&inverse);
        Vec3 local;
        inverse.Transform(&local, camera);
        // Dropping z leaves the camera's bearing about the sprite's axis, and normalising makes x
        // and y usable as cosine and sine. A local camera at (3, 4, 7) gives (0.6, 0.8), so the
        // turn has sine -0.8 and cosine -0.6.
        local.z = 0.0f;
        local.Normalize();
        *out = transform;
        out->PreRotateZSinCos(-local.y, -local.x);
        return;
    }
    case 3: {
        device.GetViewPosition(&camera);
        Vec3 position;
        transform.GetTranslation(&position);
        Vec3 toCamera;
        toCamera.Subtract(camera, position);
        float distance = toCamera.Length();
        FaceCamera(device.GetViewTransform(), transform, out);
        // Scales the 3 x 3 part only, so the sprite grows in place.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                out->m[row][column] *= distance;
        }
        return;
    }
    default:
        return;
    }
}

} // namespace vyk
