#pragma once

#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/pc/DeviceGeometry.h"

#include <cstdint>

namespace vyk {

class ModelDrawDevice;

// The PC render objects: each embeds the one DeviceGeometry converted from its render data and draws it with
// the software vertex paths into its device's streams. Once converted, the source elements the geometry
// replaced are dropped from the render data and from its parent (which other models may share), unless the
// data holds morph (VMO) data, whose instances rebuild from them.

// What both kinds of render object are built on: the device they draw into and the geometry converted
// from their render data. Made for the two kinds only (RenderObjectImpl.cpp).
template <class Kind>
class GeometryRenderModel : public Kind {
public:
    void Draw(RenderContext* context) override;
    RenderModelData* GetRenderData() override { return m_geometry.renderData.Get(); }
    bool GetBoundingSphere(Vec3* centre, float* radius) override;

protected:
    // Converts the data, then drops the consumed slots from it and its parent unless it holds morph data.
    GeometryRenderModel(ModelDrawDevice& device, RenderModelData& data, uint64_t consumed);
    ~GeometryRenderModel() override;

    ModelDrawDevice& m_device;
    DeviceGeometry m_geometry;
};

// One level of detail of an animated model.
class AnimRenderModelImpl : public GeometryRenderModel<AnimRenderModel> {
public:
    AnimRenderModelImpl(ModelDrawDevice& device, RenderModelData& data);

    // Level 0 only: binds the context to this geometry and gives it a fresh empty own data whose parent is
    // this object's data (dropping what it had). The other levels draw through the context as it stands.
    void AttachContext(RenderContext* context, int32_t levelIndex) override;
    void ReleaseSourceElements() override;

    const DeviceGeometry& Geometry() const { return m_geometry; }
};

// A rigid model's or a cell model's render object.
class RigidRenderModelImpl : public GeometryRenderModel<RigidRenderModel> {
public:
    RigidRenderModelImpl(ModelDrawDevice& device, RenderModelData& data);

    // Binds the context to this geometry; its data stays as it is.
    void AttachContext(RenderContext* context) override;
    RenderObjectState* GetState() override { return nullptr; }
    void ReleaseSourceElements() override;
    void SetName(const char*) override {}
    bool GetFlag() override { return false; }
    // A StaticModelInstImpl drawn through this object (made with the "Render Inst" kind).
    StaticModelInst* CreateInstance(StaticModelInstRecord& record) override;
    // The device reads "SkySphere" from the render data's attributes instead.
    void MarkSkySphere() override {}
    bool GetBoundingBox(Vec3* minimum, Vec3* maximum) override;
    virtual int32_t ReadUserValue() { return m_userValue; }

    // What a placement of this object draws with: the shared geometry (a sky placement changes it) and
    // the device.
    DeviceGeometry& Geometry() { return m_geometry; }
    ModelDrawDevice& DrawDevice() { return m_device; }
};

// The device's builder of render objects (allocation kind "Render Object"); a null data gives null.
class RenderModelBuilderImpl : public RenderModelBuilder {
public:
    explicit RenderModelBuilderImpl(ModelDrawDevice& device) : m_device(device) {}

    AnimRenderModel* CreateAnimRenderModel(RenderModelData* data) override;
    RigidRenderModel* CreateRigidRenderModel(RenderModelData* data) override;

private:
    ModelDrawDevice& m_device;
};

// The slots each kind of render object drops from its render data once converted, and the positions,
// primitive groups and skeleton that ReleaseSourceElements drops later.
uint64_t AnimConsumedSlots();
uint64_t RigidConsumedSlots();
uint64_t SourceElementSlots();

} // namespace vyk
