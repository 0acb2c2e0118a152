#include "vykRender/renderdata/VMOCurveSet.h"

#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < VMOKind::kCount;
}

// Curve blocks are counted with the scene's memory, where the objects they animate live.
VMOCurve* NewCurve(const VMOCurve& from)
{
    return new (AllocKind::VykScene) VMOCurve(from);
}

} // namespace

VMOCurveSet::VMOCurveSet(const VMOCurveSet& other)
{
    CopyCurves(other);
}

VMOCurveSet& VMOCurveSet::operator=(const VMOCurveSet& other)
{
    if (this == &other)
        return *this;
    // The old blocks go before the new ones are made, so that a set never holds more than three.
    for (std::unique_ptr<VMOCurve>& curve : m_curves)
        curve.reset();
    CopyCurves(other);
    return *this;
}

void VMOCurveSet::CopyCurves(const VMOCurveSet& other)
{
    for (int32_t kind = 0; kind < VMOKind::kCount; ++kind) {
        if (other.m_curves[kind])
            m_curves[kind].reset(NewCurve(*other.m_curves[kind]));
    }
}

VMOCurve* VMOCurveSet::Get(int32_t kind) const
{
    return IsKind(kind) ? m_curves[kind].get() : nullptr;
}

VMOCurve* VMOCurveSet::Add(int32_t kind)
{
    if (!IsKind(kind))
        return nullptr;
    if (!m_curves[kind])
        m_curves[kind].reset(NewCurve(VMOCurve{}));
    return m_curves[kind].get();
}

void VMOCurveSet::Remove(int32_t kind)
{
    if (IsKind(kind))
        m_curves[kind].reset();
}

bool VMOCurveSet::IsEmpty() const
{
    for (const std::unique_ptr<VMOCurve>& curve : m_curves) {
        if (curve)
            return false;
    }
    return true;
}

} // namespace vyk
