/*
 * Converts render data into geometry the device can draw, then drops the source elements which
 * that geometry replaces. The builder makes an animated or rigid object; the constructor of the
 * shared base converts the data and removes the consumed slots. AttachContext binds a context to
 * the object's geometry, and Draw hands both to the device. ReleaseSourceElements is a second,
 * later removal. Slots are chosen by 64-bit masks, one bit per slot, and go from the data and its
 * direct parent alike.
 */
#include "vykRender/pc/RenderObjectImpl.h"

#include "vykRender/pc/ModelDraw.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/memory/Allocator.h"

#include <initializer_list>

namespace vyk {

namespace {

struct SlotRange {
    int32_t first;
    int32_t last;
};

// Both ends of a range are included: {3, 5} sets bits 3, 4 and 5, giving 0x38. Slots must lie in 0
// to 63, the width of the mask.
constexpr uint64_t MaskOf(std::initializer_list<SlotRange> ranges)
{
    uint64_t mask = 0;
    for (const SlotRange& range : ranges)
        for (int32_t slot = range.first; slot <= range.last; ++slot)
            mask |= uint64_t{1} << slot;
    return mask;
}

// What the geometry replaced. Both keep the material slots (12 to 28) that later instance changes read and
// the morph curves and their indices; the animated object keeps its positions, primitive groups, skeleton
// and shadow edges until ReleaseSourceElements.
constexpr uint64_t kAnimConsumed = MaskOf({{1, 1}, {3, 11}, {29, 30}, {33, 34}, {37, 38}, {41, 44}, {46, 47},
                                           {52, 56}, {58, 59}, {61, 61}});
// Beyond the animated mask this one takes slots 0, 2, 45, 48 and 49. The last two are not in
// kSourceElements either, so an animated object does not drop them.
constexpr uint64_t kRigidConsumed =
    MaskOf({{0, 11}, {29, 30}, {33, 34}, {37, 38}, {41, 49}, {52, 56}, {58, 59}, {61, 61}});
constexpr uint64_t kSourceElements = MaskOf({{0, 0}, {2, 2}, {45, 45}});

// The parent loses the slots too, which affects other data that falls back on it; a grandparent is
// not touched.
void RemoveFromDataAndParent(RenderModelData* data, uint64_t mask)
{
    if (!data)
        return;
    data->RemoveElements(mask);
    if (RenderModelData* parent = data->GetParent())
        parent->RemoveElements(mask);
}

void RemoveUnlessMorphed(RenderModelData* data, uint64_t mask)
{
    if (!RenderModelData::HasVMO(data))
        RemoveFromDataAndParent(data, mask);
}

} // namespace

uint64_t AnimConsumedSlots()
{
    return kAnimConsumed;
}

uint64_t RigidConsumedSlots()
{
    return kRigidConsumed;
}

uint64_t SourceElementSlots()
{
    return kSourceElements;
}

template <class Kind>
GeometryRenderModel<Kind>::GeometryRenderModel(ModelDrawDevice& device, RenderModelData& data, uint64_t consumed)
    : m_device(device)
{
    // The conversion needs the elements that the next call drops, so it has to come first.
    ConvertRenderModel(m_geometry, data);
    RemoveUnlessMorphed(&data, consumed);
}

template <class Kind>
GeometryRenderModel<Kind>::~GeometryRenderModel()
{
    m_geometry.Release();
}

template <class Kind>
void GeometryRenderModel<Kind>::Draw(RenderContext* context)
{
    if (context)
        DrawGeometry(m_device, m_geometry, *context);
}

template <class Kind>
bool GeometryRenderModel<Kind>::GetBoundingSphere(Vec3* centre, float* radius)
{
    return m_geometry.GetBoundingSphere(centre, radius);
}

// The member definitions are visible in this file only, so other files link against these
// instantiations; a further kind needs its own line here.
template class GeometryRenderModel<AnimRenderModel>;
template class GeometryRenderModel<RigidRenderModel>;

AnimRenderModelImpl::AnimRenderModelImpl(ModelDrawDevice& device, RenderModelData& data)
    : GeometryRenderModel(device, data, kAnimConsumed)
{
}

void AnimRenderModelImpl::AttachContext(RenderContext* context, int32_t levelIndex)
{
    // The cast gives null for a null context as well as for another implementation, so one test
    // covers both.
    auto* impl = dynamic_cast<RenderContextImpl*>(context);
    if (levelIndex != 0 || !impl)
        return;
    impl->Bind(&m_geometry);
    impl->ResetRenderData(m_geometry.renderData.Get());
}

void AnimRenderModelImpl::ReleaseSourceElements()
{
    // Unlike the rigid version, this removes the slots without asking whether the data holds
    // morphs.
    RemoveFromDataAndParent(m_geometry.renderData.Get(), kSourceElements);
}

RigidRenderModelImpl::RigidRenderModelImpl(ModelDrawDevice& device, RenderModelData& data)
    : GeometryRenderModel(device, data, kRigidConsumed)
{
}

void RigidRenderModelImpl::AttachContext(RenderContext* context)
{
    if (auto* impl = dynamic_cast<RenderContextImpl*>(context))
        impl->Bind(&m_geometry);
}

void RigidRenderModelImpl::ReleaseSourceElements()
{
    // Without morph data, the constructor's mask already covered these three slots; with it, they
    // stay.
    RemoveUnlessMorphed(m_geometry.renderData.Get(), kSourceElements);
}

bool RigidRenderModelImpl::GetBoundingBox(Vec3* minimum, Vec3* maximum)
{
    return m_geometry.GetBoundingBox(minimum, maximum);
}

AnimRenderModel* RenderModelBuilderImpl::CreateAnimRenderModel(RenderModelData* data)
{
    return data ? new (AllocKind::RenderObject) AnimRenderModelImpl(m_device, *data) : nullptr;
}

RigidRenderModel* RenderModelBuilderImpl::CreateRigidRenderModel(RenderModelData* data)
{
    return data ? new (AllocKind::RenderObject) RigidRenderModelImpl(m_device, *data) : nullptr;
}

} // namespace vyk
