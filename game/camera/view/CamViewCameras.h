#pragma once

namespace vyk {
class Camera;
}

// The cameras of the on-screen camera views, which each view lists while it exists. The follow camera fits
// its cursor into the lens of the single view's camera; with no view, or with more than one, there is no
// single view.
class CamViewCameras {
public:
    static constexpr int kMaxViews = 8;

    // A camera is listed once however often it is added; beyond kMaxViews nothing more is listed.
    static void Add(vyk::Camera* camera);
    static void Remove(vyk::Camera* camera);
    // The camera of the only view, or null.
    static vyk::Camera* Single();
};
