/*
 * Keeps an instance's overrides in two forms, the render data and the device vertex data derived
 * from it. SetRenderData stores changes and, once Bind has given a geometry, carries them into the
 * vertex data. Draws then choose between the instance's record and the geometry's through
 * VertexDataFor.
 */
#include "vykRender/pc/RenderContextImpl.h"

#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/DeviceVertexData.h"

namespace vyk {

RenderContextImpl::RenderContextImpl(const Matrix& worldTransform, uint32_t drawFlags,
                                     AnimationInst* skeletonInstance, const Skeleton* skeleton)
    : RenderContext(worldTransform, drawFlags, skeletonInstance, skeleton)
{
}

RenderContextImpl::~RenderContextImpl()
{
    m_ownVertexData.reset();
    m_ownRenderData = nullptr;
}

int32_t RenderContextImpl::SetRenderData(RenderModelData* data)
{
    if (data && m_ownRenderData) {
        m_ownRenderData->MergeFrom(*data);
    } else if (data) {
        m_ownRenderData = data->Clone();
        m_ownRenderData->SetParent(m_boundGeometry ? m_boundGeometry->renderData.Get() : nullptr);
    }
    // Data set while unbound keeps its dirty mask, so a call after Bind, even with null data,
    // still applies it.
    if (!m_ownRenderData || !m_boundGeometry)
        return 0;
    // A new record starts from the geometry's, so every own element is a change to it.
    uint64_t alsoDirty = 0;
    if (!m_ownVertexData) {
        m_ownVertexData.reset(new (AllocKind::RenderInst) DeviceVertexData);
        m_ownVertexData->CopyShared(m_boundGeometry->vertexData);
        alsoDirty = m_ownRenderData->PresentMask();
    }
    // A record built just now gets the mask of all present elements; on later calls alsoDirty is
    // 0, leaving only what the own data marks as changed.
    m_ownVertexData->ApplyChanges(*m_ownRenderData, alsoDirty);
    // Cleared only after the changes are applied, or they would be lost to the vertex data.
    m_ownRenderData->ClearDirtyMask();
    return 0;
}

RefCountPtr<RenderModelData> RenderContextImpl::GetRenderData() const
{
    if (m_ownRenderData)
        return m_ownRenderData;
    return m_boundGeometry ? m_boundGeometry->renderData : RefCountPtr<RenderModelData>();
}

void RenderContextImpl::ResetRenderData(RenderModelData* parent)
{
    RefCountPtr<RenderModelData> fresh = new RenderModelData;
    fresh->SetParent(parent);
    // With a null parent, the next Bind to a geometry supplies one.
    m_ownRenderData = fresh;
    m_ownVertexData.reset();
}

void RenderContextImpl::Bind(DeviceGeometry* geometry)
{
    // Binding the same geometry again keeps the record and the changes already applied to it.
    if (geometry != m_boundGeometry)
        m_ownVertexData.reset();
    m_boundGeometry = geometry;
    if (geometry && m_ownRenderData && !m_ownRenderData->GetParent())
        m_ownRenderData->SetParent(geometry->renderData.Get());
}

const DeviceVertexData& RenderContextImpl::VertexDataFor(const DeviceGeometry& geometry) const
{
    return m_ownVertexData && m_boundGeometry == &geometry ? *m_ownVertexData : geometry.vertexData;
}

RenderContextImpl* CreateRenderContextImpl(const Matrix& worldTransform, uint32_t drawFlags,
                                           AnimationInst* skeletonInstance, const Skeleton* skeleton)
{
    return new (AllocKind::RenderInst) RenderContextImpl(worldTransform, drawFlags, skeletonInstance, skeleton);
}

} // namespace vyk
