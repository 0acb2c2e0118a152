#pragma once

#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/placement/StaticModelInst.h"

#include <cstdint>

namespace vyk {

class RigidRenderModelImpl;

// The PC placement of a rigid model: it draws through the render object that made it, with a render
// context of its own bound to that object's geometry. The context's own data, whose parent is the model's
// data, holds the placement's lighting and other changes.
class StaticModelInstImpl : public StaticModelInst {
public:
    // A sky radius is the model's radius times this.
    static constexpr float kSkyRadiusScale = 1000.0f;

    // The placement of the record, drawn through the render object. The bounds are computed once the
    // transform and the record's data are in place; the sphere is then the geometry's, placed. A sky
    // placement marks the shared geometry as a sky and scales its radius, once per geometry however many
    // placements it has.
    StaticModelInstImpl(StaticModelInstRecord& record, RigidRenderModelImpl& renderModel);
    ~StaticModelInstImpl() override;

    // The context's data, no reference added.
    RenderModelData* GetRenderData() const override;
    void SetRenderData(RenderModelData* data) override;
    const Matrix& GetTransform() const override;
    bool Draw() override;
    // Unless the data holds morph data, drops the source elements (all but the lightmaps, slot 47) from
    // the context's data, the model's data and their parents: the device data is built by then.
    void ReleaseSourceElements(int32_t value) override;
    // The lightmap pixmaps stay with the lighting record.
    void ReleaseLightmapPixmaps() override {}

    RenderContextImpl& Context() { return m_context; }
    RigidRenderModelImpl& RenderModel() const { return m_renderModel; }

    // The slots ReleaseSourceElements drops.
    static uint64_t SourceSlots();

private:
    RenderContextImpl m_context;
    RigidRenderModelImpl& m_renderModel;
};

} // namespace vyk
