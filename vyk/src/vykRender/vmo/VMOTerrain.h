#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// What the terrain override manager needs of a piece of level geometry: its name, the render data of its
// render instance, and the ways to hand that instance new data and state. The scene's terrains implement
// it. A terrain whose VMO-active flag is set must deactivate all its kinds with the manager before it goes,
// so that the manager never keeps a terrain that no longer exists.
class VMOTerrain {
public:
    // The terrain's name.
    virtual Symbol GetName() const = 0;
    // The render data of the terrain's render instance; null without an instance or without data.
    virtual RefCountPtr<RenderModelData> GetRenderData() const = 0;
    // Hands data to the render instance, which merges it into its own data as an override and rebuilds
    // what it draws from; null only rebuilds.
    virtual void SetRenderData(RenderModelData* data) = 0;
    // Forwards a value to the render instance's render-state hook.
    virtual void SetRenderState(int32_t value) = 0;
    virtual void SetVMOActive(bool on) = 0;

protected:
    ~VMOTerrain() = default;
};

} // namespace vyk
