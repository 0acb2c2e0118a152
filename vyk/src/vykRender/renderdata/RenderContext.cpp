/*
 * Gives one drawn instance its own render data on top of the data its model shares, and forwards
 * material and texture overrides to it. A forwarded call first asks GetWritableRenderData for data
 * that has a parent, which puts an empty one in place on first use, then calls the method of the
 * same name there. Commit adds the skeleton instance's texture offsets and has SetRenderData bring
 * the device object up to date. Without render data the overrides fail and the two frame queries
 * answer fixed values.
 */
#include "vykRender/renderdata/RenderContext.h"

#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

RenderContext::RenderContext(const Matrix& worldTransform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                             const Skeleton* skeleton)
    : m_worldTransform(worldTransform),
      m_drawFlags(static_cast<uint16_t>(drawFlags)),
      m_skeletonInstance(skeletonInstance),
      m_skeleton(skeleton)
{
}

// Defaulted here rather than in the header because unique_ptr needs the complete AnimationInst to
// delete it, and the header only forward-declares that class.
RenderContext::~RenderContext() = default;

bool RenderContext::IsSkinned() const
{
    // A skeleton of a single joint counts as rigid, even with a skeleton instance present.
    return m_skeletonInstance && m_skeleton && m_skeleton->JointCount() > 1;
}

RefCountPtr<RenderModelData> RenderContext::GetWritableRenderData()
{
    RefCountPtr<RenderModelData> data = GetRenderData();
    if (!data) {
        DebugPrint("RenderContext::GetWritableRenderData: the context has no render data\n");
        return data;
    }
    // Only an instance's own data has a parent.
    if (data->GetParent())
        return data;
    RefCountPtr<RenderModelData> empty = new RenderModelData;
    SetRenderData(empty.Get());
    // Fetched again instead of returning the local object, since SetRenderData may install a
    // clone; writes to the local one would then miss the instance's data.
    return GetRenderData();
}

bool RenderContext::OverrideMaterialLayer(int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->OverrideMaterialLayer(key, layer);
}

bool RenderContext::ResetMaterialLayerColors(int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->ResetMaterialLayerColors(key, layer);
}

bool RenderContext::SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->SetMaterialLayerColor(kind, color, key, layer);
}

bool RenderContext::SetMaterialLayerControl(bool on, int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->SetMaterialLayerControl(on, key, layer);
}

bool RenderContext::SetTextureFrame(int32_t key, int32_t frame, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->SetTextureFrame(key, frame, layer);
}

bool RenderContext::SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->SetTextureTransform(key, matrix, layer);
}

bool RenderContext::RestoreMaterialLayer(int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->RestoreMaterialLayer(key, layer);
}

bool RenderContext::DropMaterialLayerOverrides()
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data && data->DropMaterialLayerOverrides();
}

int32_t RenderContext::GetTextureFrameCount(int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    return data ? data->GetTextureFrameCount(key, layer) : 0;
}

int32_t RenderContext::GetTextureFrame(int32_t key, int32_t layer)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    // Answers -1 without data because 0 is a real frame index, the first one.
    return data ? data->GetTextureFrame(key, layer) : -1;
}

bool RenderContext::SetMaterialFlags(int32_t mask, bool on)
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    if (!data)
        return false;
    auto* entries = data->GetEffectiveElementAs<RME_material_controls>(RenderModelElementIndex::mtlctrl);
    if (entries) {
        // With flags 5 and mask 4, switching off leaves 1, and switching on again gives 5; bits
        // outside the mask keep their value.
        for (MaterialControl& entry : entries->records)
            entry.flags = on ? entry.flags | mask : entry.flags & ~mask;
    }
    return true;
}

bool RenderContext::Commit()
{
    RefCountPtr<RenderModelData> data = GetWritableRenderData();
    if (!data)
        return false;
    // The offsets go in before SetRenderData(nullptr), which applies the data to the device
    // object; in the other order they would miss this update.
    bool applied = data->ApplyTextureOffsets(m_skeletonInstance.get());
    SetRenderData(nullptr);
    return applied;
}

} // namespace vyk
