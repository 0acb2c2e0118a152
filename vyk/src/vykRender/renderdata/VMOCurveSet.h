#pragma once

#include "vykRender/renderdata/VMOCurve.h"

#include <cstdint>
#include <memory>

namespace vyk {

// The kinds of vertex/material override, in the order every operation handles them. All stands for the
// three together where an operation accepts it.
namespace VMOKind {
enum : int32_t { Positions = 0, Colors = 1, TexCoords = 2, All = 3 };
constexpr int32_t kCount = 3;
} // namespace VMOKind

// The curves that drive one object's overrides, at most one per kind. Each curve is a block of its own,
// owned by the set: a copy copies every curve into new blocks, so that two sets never share a curve.
class VMOCurveSet {
public:
    VMOCurveSet() = default;
    VMOCurveSet(const VMOCurveSet& other);
    VMOCurveSet& operator=(const VMOCurveSet& other);
    VMOCurveSet(VMOCurveSet&&) noexcept = default;
    VMOCurveSet& operator=(VMOCurveSet&&) noexcept = default;
    ~VMOCurveSet() = default;

    // The kind's curve, or null when absent or for a kind outside 0..2.
    VMOCurve* Get(int32_t kind) const;
    // The kind's curve, made all zero (stopped, phase 0, rate 0, no function) when absent; null for a
    // kind outside 0..2.
    VMOCurve* Add(int32_t kind);
    // Frees the kind's curve; nothing when absent.
    void Remove(int32_t kind);
    bool IsEmpty() const;

private:
    // Copies of the other's curves into the kinds it has; the kinds it lacks are left as they are.
    void CopyCurves(const VMOCurveSet& other);

    std::unique_ptr<VMOCurve> m_curves[VMOKind::kCount];
};

} // namespace vyk
