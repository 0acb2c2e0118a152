/*
 * Builds one placement of a rigid model and draws it. CreateInstance passes the record to the
 * constructor, which binds the placement's own render context to the model's shared data, applies
 * the record's data and derives the bounds. Drawing goes back through the render model with that
 * context. The render model is held by reference, so it must outlive the placement.
 */
#include "vykRender/pc/StaticModelInstImpl.h"

#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/RenderObjectImpl.h"
#include "vykRender/renderdata/RenderModelData.h"

#include <initializer_list>

namespace vyk {

namespace {

// Created with every draw flag; the context keeps the low 16 bits.
constexpr uint32_t kPlacementDrawFlags = 0xFFFFF;

} // namespace

StaticModelInst* RigidRenderModelImpl::CreateInstance(StaticModelInstRecord& record)
{
    StaticModelInst* instance = new StaticModelInstImpl(record, *this);
    // The constructor has passed the data to the context by now, so the record can let go of it;
    // cleared any earlier, the placement would start without it.
    record.renderData = nullptr;
    return instance;
}

uint64_t StaticModelInstImpl::SourceSlots()
{
    // One bit per slot. Slots run past 31, hence the 64-bit one in the shift. The ranges 41 to 46
    // and 48 to 49 leave bit 47 clear.
    uint64_t mask = 0;
    const auto range = [&mask](int32_t first, int32_t last) {
        for (int32_t slot = first; slot <= last; ++slot)
            mask |= uint64_t{1} << slot;
    };
    range(0, 11);
    for (int32_t slot : {29, 30, 33, 34, 37, 38})
        range(slot, slot);
    range(41, 46);
    range(48, 49);
    range(52, 56);
    range(58, 59);
    range(61, 61);
    return mask;
}

StaticModelInstImpl::StaticModelInstImpl(StaticModelInstRecord& record, RigidRenderModelImpl& renderModel)
    : StaticModelInst(record.model, record.terrain, record.transform, record.ambientSource, record.sky != 0,
                      record.lightingMode, record.placementFlag),
      m_context(record.transform, kPlacementDrawFlags, nullptr, nullptr), m_renderModel(renderModel)
{
    m_context.ResetRenderData(renderModel.GetRenderData());
    renderModel.AttachContext(&m_context);
    if (record.renderData)
        m_context.SetRenderData(record.renderData.Get());
    DeviceGeometry& geometry = renderModel.Geometry();
    ComputeBounds(&geometry.boxMin, &geometry.boxMax);

    // A nonzero value takes the sky path, but bit 0 alone decides the flag: 1 or 3 sets it, 2
    // clears it.
    if (record.sky != 0) {
        geometry.geometryFlags = (record.sky & 1) ? geometry.geometryFlags | DeviceGeometry::kSkySphere
                                                  : geometry.geometryFlags & ~DeviceGeometry::kSkySphere;
        // The geometry is the model's, shared by every placement: scaling it again for each sky placement
        // would grow the sky a thousandfold each time.
        if (!geometry.skyRadiusScaled) {
            geometry.radius *= kSkyRadiusScale;
            geometry.skyRadiusScaled = true;
        }
    }
    // Done after the sky scaling, so that a sky placement's sphere takes the enlarged radius: 2
    // becomes 2000.
    Vec3 centre;
    m_context.WorldTransform().Transform(&centre, geometry.centre);
    SetBoundingSphere(centre, geometry.radius);
}

StaticModelInstImpl::~StaticModelInstImpl() = default;

RenderModelData* StaticModelInstImpl::GetRenderData() const
{
    return m_context.GetRenderData().Get();
}

void StaticModelInstImpl::SetRenderData(RenderModelData* data)
{
    m_context.SetRenderData(data);
}

const Matrix& StaticModelInstImpl::GetTransform() const
{
    return m_context.WorldTransform();
}

bool StaticModelInstImpl::Draw()
{
    m_renderModel.Draw(&m_context);
    return true;
}

void StaticModelInstImpl::ReleaseSourceElements(int32_t)
{
    RenderModelData* own = GetRenderData();
    if (RenderModelData::HasVMO(own))
        return;
    const uint64_t slots = SourceSlots();
    for (RenderModelData* data : {own, m_renderModel.GetRenderData()}) {
        if (!data)
            continue;
        data->RemoveElements(slots);
        if (RenderModelData* parent = data->GetParent())
            parent->RemoveElements(slots);
    }
}

} // namespace vyk
