#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurveSet.h"

#include <cstdint>

namespace vyk {

class VMOIndexBuilder;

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

} // namespace vyk
