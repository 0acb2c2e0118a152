#pragma once

namespace vyk {

class AnimRenderModel;
class RenderModelData;
class RigidRenderModel;

// Turns render data into the render device's render objects (allocated with the "Render Object" kind). The
// device owns the one builder; render objects are not counted: the model that asked for one deletes it.
class RenderModelBuilder {
public:
    // The render object of an animated (skinned) model; null when the device cannot make one.
    virtual AnimRenderModel* CreateAnimRenderModel(RenderModelData* data) = 0;
    // The render object of a rigid model; null when the device cannot make one.
    virtual RigidRenderModel* CreateRigidRenderModel(RenderModelData* data) = 0;
    virtual ~RenderModelBuilder() = default;
};

} // namespace vyk
