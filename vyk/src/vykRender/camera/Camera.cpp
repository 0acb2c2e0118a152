/*
 * Places a camera in the world, either by a target to look at or by a position and angles, and
 * tracks the viewports that use it. The transform's third row points from target to eye, because
 * the camera looks along local -z. Viewport::SetCamera keeps the list up to date, and the
 * destructor calls it to unlink every viewport.
 */
#include "vykRender/camera/Camera.h"

#include "vykRender/camera/Viewport.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

namespace {

// Each component of a side vector below this in size means that up lies along the line of sight.
constexpr float kParallelLimit = 0.1f;

bool IsNearlyZero(const Vec3& v)
{
    return -kParallelLimit < v.x && v.x < kParallelLimit && -kParallelLimit < v.y && v.y < kParallelLimit &&
           -kParallelLimit < v.z && v.z < kParallelLimit;
}

} // namespace

Camera::Camera(float fieldOfView, float aspect, float nearZ, float farZ)
    : m_fieldOfView(fieldOfView), m_aspect(aspect), m_near(nearZ), m_far(farZ)
{
}

Camera::~Camera()
{
    // Taken out first: each viewport takes itself out of this camera's list as it lets go.
    Array<Viewport*> viewports(AllocKind::VykRender);
    viewports.Swap(m_viewports);
    for (Viewport* viewport : viewports)
        viewport->SetCamera(nullptr);
}

void Camera::LookAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Vec3 forward = eye - target;
    forward.Normalize();
    Vec3 u = up.Normalized();
    Vec3 side = u.Cross(forward);
    // Both factors are unit length, so side is as long as the sine of their angle: an up within
    // about 5.7 degrees of the line of sight always lands here. Straight down, forward (0, 0, 1)
    // gives u (1, 0, 0).
    if (IsNearlyZero(side)) {
        u.Set(forward.z, forward.x, forward.y);
        side = u.Cross(forward);
    }
    side.Normalize();
    const Vec3 newUp = forward.Cross(side).Normalized();
    m_transform.SetRows(side, newUp, forward, &eye);
}

void Camera::SetPositionAngles(const Vec3& position, const Vec3& angles)
{
    m_transform.SetIdentity();
    // These two turns take local -z to +x and local y to +z, so they must precede the caller's
    // angles.
    m_transform.RotateZ(-kHalfPi);
    m_transform.RotateY(-kHalfPi);
    m_transform.RotateX(angles.x);
    m_transform.RotateY(angles.y);
    m_transform.RotateZ(angles.z);
    // Last, so that no rotation swings the position about the origin.
    m_transform.PostTranslateVec3(position);
}

void Camera::GetViewDirection(Vec3* out) const
{
    m_transform.RotateVector(Vec3{0.0f, 0.0f, -1.0f}, out);
    out->Normalize();
}

void Camera::AddViewport(Viewport* viewport)
{
    for (Viewport* listed : m_viewports) {
        if (listed == viewport)
            return;
    }
    m_viewports.Add(viewport);
}

void Camera::RemoveViewport(Viewport* viewport)
{
    m_viewports.RemoveEvery(viewport);
}

} // namespace vyk
