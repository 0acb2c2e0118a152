#pragma once

#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimationInst;
class Matrix;
class Skeleton;
struct DeviceGeometry;
class DeviceVertexData;

// The PC render context: the abstract context bound to a render object's geometry, with the instance's
// own render data (whose parent is the geometry's data) and the instance's own device vertex data, which
// follows the overridden elements at every application. The own vertex data exists only once changes have
// been applied while bound; until then the instance draws the geometry's.
class RenderContextImpl : public RenderContext {
public:
    RenderContextImpl(const Matrix& worldTransform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                      const Skeleton* skeleton);
    // Releases the own vertex data, then the own render data; the base deletes the skeleton instance.
    ~RenderContextImpl() override;

    // With data: merges it into the own data, or makes the own data a clone of it whose parent is the
    // bound geometry's data. Then, when bound, brings the own vertex data up to date and clears the own
    // data's dirty mask. Always 0.
    int32_t SetRenderData(RenderModelData* data) override;
    // The own data, else the bound geometry's data, else null.
    RefCountPtr<RenderModelData> GetRenderData() const override;
    void UseBlendedDrawing() override {}
    void UseOpaqueDrawing() override {}
    bool DeviceQuery() override { return false; }

    // Replaces the own data with a new empty one whose parent is the given data; the own vertex data, which
    // followed the old one, goes too.
    void ResetRenderData(RenderModelData* parent);
    // Binds the context to a render object's geometry (null unbinds). Own data without a parent gets the
    // geometry's data as parent, so that data given before binding takes effect at the next application.
    // Binding another geometry drops the own vertex data, which mirrored the old one's layout; the next
    // application rebuilds it from every own element.
    void Bind(DeviceGeometry* geometry);

    DeviceGeometry* BoundGeometry() const { return m_boundGeometry; }
    RenderModelData* OwnRenderData() const { return m_ownRenderData.Get(); }
    // The instance's vertex data, or null while the geometry's is drawn.
    const DeviceVertexData* OwnVertexData() const { return m_ownVertexData.get(); }
    // What a draw of the geometry reads for this instance: the own vertex data when the context is bound to
    // that geometry and has one, else the geometry's.
    const DeviceVertexData& VertexDataFor(const DeviceGeometry& geometry) const;

private:
    RefCountPtr<RenderModelData> m_ownRenderData;
    DeviceGeometry* m_boundGeometry = nullptr;
    std::unique_ptr<DeviceVertexData> m_ownVertexData;
};

// The device's render contexts (allocation kind "Render Inst"): the transform is copied, the low 16 bits of
// the flags kept, the skeleton instance owned, the skeleton not.
RenderContextImpl* CreateRenderContextImpl(const Matrix& worldTransform, uint32_t drawFlags,
                                           AnimationInst* skeletonInstance, const Skeleton* skeleton);

} // namespace vyk
