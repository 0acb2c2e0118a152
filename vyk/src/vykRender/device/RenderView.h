#pragma once

namespace vyk {

class Matrix;
struct Vec3;

// The view being drawn, as drawing code outside the device reads it: the view matrix (the inverse of the
// current camera's transform) and the camera's position. The render device answers for the view that
// its last SetView made current.
class RenderView {
public:
    virtual ~RenderView() = default;

    virtual const Matrix& GetViewMatrix() const = 0;
    virtual void GetViewPosition(Vec3* out) const = 0;
};

} // namespace vyk
