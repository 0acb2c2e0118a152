/*
 * Holds a screen rectangle and its link to a camera, and converts between screen points and the
 * world. SetCamera and the destructor keep the camera's list matching m_camera, so neither side is
 * left pointing at a destroyed one. ScreenToDirection works from the camera alone, while
 * ProjectToScreen needs the render device.
 */
#include "vykRender/camera/Viewport.h"

#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cmath>

namespace vyk {

Viewport::Viewport(float left, float top, float width, float height)
    : m_width(width), m_height(height), m_left(left), m_top(top)
{
}

Viewport::~Viewport()
{
    if (m_camera)
        m_camera->RemoveViewport(this);
}

void Viewport::SetSize(float width, float height)
{
    m_width = width;
    m_height = height;
}

void Viewport::SetPosition(float left, float top)
{
    m_left = left;
    m_top = top;
}

float Viewport::GetAspect() const
{
    return m_height == 0.0f ? 0.0f : m_width / m_height;
}

void Viewport::SetCamera(Camera* camera)
{
    if (camera == m_camera)
        return;
    if (m_camera)
        m_camera->RemoveViewport(this);
    m_camera = camera;
    if (m_camera)
        m_camera->AddViewport(this);
}

bool Viewport::ScreenToDirection(float x, float y, Vec3* out) const
{
    // A viewport without width or height has no screen points to turn: its edges meet and the scale
    // below would divide by zero.
    if (!m_camera || m_width == 0.0f || m_height == 0.0f || x < m_left || x > m_left + m_width || y < m_top ||
        y > m_top + m_height) {
        out->Zero();
        return false;
    }
    // Maps the rectangle to -1..1, with y flipped so that the top edge is +1. With left 0.5 and
    // width 0.5, x = 0.75 gives 0.
    const float nx = (x - m_left) / m_width * 2.0f - 1.0f;
    const float ny = (m_top - y) / m_height * 2.0f + 1.0f;
    const float nearZ = m_camera->GetNear();
    // Half the height of the near plane. The width comes from the camera's aspect, not from this
    // viewport's GetAspect. A field of view of 0 makes h 0, so each point inside yields the
    // camera's own view direction.
    const float h = std::tan(m_camera->GetFieldOfView() / 2.0f) * nearZ;
    const Vec3 v{m_camera->GetAspect() * h * nx, h * ny, -nearZ};
    m_camera->GetTransform().RotateVector(v, out);
    out->Normalize();
    return true;
}

bool Viewport::ProjectToScreen(const Vec3& point, Vec3* out)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return false;
    device->SetView(this);
    return device->ProjectToScreen(point, out);
}

} // namespace vyk
