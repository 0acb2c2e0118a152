#pragma once

namespace vyk {

class AnimationInst;
class Matrix;
class RenderModelData;
struct Vec3;

// The device's shadow-volume renderer, made by RenderDevice::CreateShadowVolume for one shadow: it extrudes
// the silhouette edges of a render data away from a light point and darkens what the volume covers.
class ShadowVolume {
public:
    virtual ~ShadowVolume() = default;

    // Draws the volume of data, posed by the animation instance (null for rigid data) and placed by the
    // transform (null: the data is already in world space), extruded away from the light point by
    // lengthScale times each vertex's distance from it.
    virtual void Draw(RenderModelData* data, AnimationInst* animation, const Matrix* transform,
                      const Vec3& lightPoint, float lengthScale) = 0;
};

} // namespace vyk
