#pragma once

namespace vyk {

class Camera;
struct Vec3;

// A rectangle of the screen in normalised coordinates (0 to 1 across and down) and the camera drawn
// into it. The camera is not counted: the camera lists the viewport, and whichever of the two goes first
// unlinks them.
class Viewport {
public:
    Viewport(float left, float top, float width, float height);
    virtual ~Viewport();

    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    virtual void SetSize(float width, float height);
    virtual void SetPosition(float left, float top);
    float GetLeft() const { return m_left; }
    float GetTop() const { return m_top; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    // Width over height; 0 for a viewport of height 0.
    float GetAspect() const;

    // Attaches the camera (null: none), taking the viewport out of the previous camera's list.
    void SetCamera(Camera* camera);
    Camera* GetCamera() const { return m_camera; }

    // The unit world-space direction from the camera through a screen point (normalised screen
    // coordinates); false, with the zero vector, without a camera, for a viewport of width or height 0,
    // or for a point outside the rectangle (its edges are inside).
    bool ScreenToDirection(float x, float y, Vec3* out) const;
    // Makes this viewport the render device's view and answers the device's projection of the point;
    // false without a device.
    bool ProjectToScreen(const Vec3& point, Vec3* out);

private:
    Camera* m_camera = nullptr;
    float m_width;
    float m_height;
    float m_left;
    float m_top;
};

} // namespace vyk
