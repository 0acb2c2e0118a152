#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

class Viewport;
struct Vec3;

// A camera: its camera-to-world transform (the camera looks along its local -z, y up) and its lens.
// Counted; the viewports that look through it are listed without references, and a camera that goes
// leaves each of them without a camera.
class Camera : public TaggedRefCount<AllocKind::VykRender> {
public:
    // fieldOfView: vertical, radians; 0 asks the device for an orthographic projection. aspect: width
    // over height. The transform starts as the identity.
    Camera(float fieldOfView, float aspect, float nearZ, float farZ);
    ~Camera() override;

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    float GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float fieldOfView) { m_fieldOfView = fieldOfView; }
    float GetAspect() const { return m_aspect; }
    void SetAspect(float aspect) { m_aspect = aspect; }
    float GetNear() const { return m_near; }
    void SetNear(float nearZ) { m_near = nearZ; }
    float GetFar() const { return m_far; }
    void SetFar(float farZ) { m_far = farZ; }

    const Matrix& GetTransform() const { return m_transform; }
    void SetTransform(const Matrix& transform) { m_transform = transform; }
    // Places the camera at eye looking at target, turned so that up points as nearly up as it can. An
    // up along the line of sight is replaced by another axis, so that the transform stays orthonormal.
    void LookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    // Places the camera at position, turned by the angles about x, then y, then z (radians) from the
    // camera that looks along +x with z up.
    void SetPositionAngles(const Vec3& position, const Vec3& angles);
    // The unit direction the camera looks in, in world space.
    void GetViewDirection(Vec3* out) const;

    // Kept by Viewport::SetCamera: each viewport is listed once.
    void AddViewport(Viewport* viewport);
    void RemoveViewport(Viewport* viewport);
    const Array<Viewport*>& Viewports() const { return m_viewports; }

private:
    Array<Viewport*> m_viewports{AllocKind::VykRender};
    Matrix m_transform;
    float m_fieldOfView;
    float m_aspect;
    float m_near;
    float m_far;
};

} // namespace vyk
