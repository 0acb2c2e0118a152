#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurveSet.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

// Per kind: whether the data has the kind's direction, how its elements are prepared, and its index and
// curve-table slots. Every manager that drives overrides on model data works kind by kind through this.
struct VMOKindOps {
    bool (*has)(const RenderModelData* data);
    bool (*prepare)(const RenderModelData& source, RenderModelData& target, const VMOIndexBuilder& builder);
    int32_t indexSlot;
    int32_t curveSlot;
};

inline constexpr VMOKindOps kVMOKindOps[VMOKind::kCount] = {
    {RenderModelData::HasVMOPositions, RenderModelData::PrepareVMOPositions, RenderModelElementIndex::vmoposindex,
     RenderModelElementIndex::vmoposcurve},
    {RenderModelData::HasVMOColors, RenderModelData::PrepareVMOColors, RenderModelElementIndex::vmocolindex,
     RenderModelElementIndex::vmocolcurve},
    {RenderModelData::HasVMOTexCoords, RenderModelData::PrepareVMOTexCoords, RenderModelElementIndex::vmouvindex,
     RenderModelElementIndex::vmouvcurve},
};

// The kinds an operation on kind touches: the one, or all three for VMOKind::All; none for other values.
struct VMOKindRange {
    int32_t first;
    int32_t end;
};

constexpr VMOKindRange VMOKindsOf(int32_t kind)
{
    if (kind == VMOKind::All)
        return {0, VMOKind::kCount};
    if (kind >= 0 && kind < VMOKind::kCount)
        return {kind, kind + 1};
    return {0, 0};
}

// New data with an index element for each kind of kind that animated(k) answers true for: one index per
// position, the builder's answer scaled to the curve's sample count and held inside the table. Null when
// no kind is animated.
template <class Animated>
RefCountPtr<RenderModelData> MakeVMOIndices(const RME_Vectors& positions, int32_t kind, const VMOIndexBuilder& builder,
                                            Animated animated)
{
    constexpr float kSamples = static_cast<float>(VMOCurve::kSampleCount);
    RefCountPtr<RenderModelData> indices;
    const VMOKindRange kinds = VMOKindsOf(kind);
    for (int32_t k = kinds.first; k < kinds.end; ++k) {
        if (!animated(k))
            continue;
        auto* index = new RME_floats;
        index->records.Reserve(positions.Count());
        for (const Vec3& position : positions.records) {
            const float value = builder.Build(position) * kSamples;
            index->records.Add(!(value >= 0.0f) ? 0.0f : value > kSamples ? kSamples : value);
        }
        if (!indices)
            indices = new RenderModelData;
        indices->SetElementMarked(kVMOKindOps[k].indexSlot, index);
    }
    return indices;
}

} // namespace vyk
