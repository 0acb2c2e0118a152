#pragma once

// What every attribute class of the game shares, effect level and particle level: a field-by-field clone,
// room for itself in a set's block, room for its per-instance data block when it declares one, its name,
// flags, event use and requirement as class constants, nothing to prepare and no parameters unless it
// says otherwise.

#include "vykRender/effect/PAttr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Allocator.h"

#include <cstdint>
#include <new>

// Degrees as definitions write them and radians as attributes hold them, with the single-precision
// constants definitions were written against.
namespace AttrUnits {
inline constexpr float kPi = 3.1415927f;
inline constexpr float kOneOver180 = 0.0055555557f;
}

// Short forms for filling and reading parameter records.
namespace AttrParams {
inline constexpr vyk::PAttrParamType kBool = vyk::PAttrParamType::Bool;
inline constexpr vyk::PAttrParamType kInt = vyk::PAttrParamType::Int;
inline constexpr vyk::PAttrParamType kFloat = vyk::PAttrParamType::Float;
inline constexpr vyk::PAttrParamType kText = vyk::PAttrParamType::Text;
inline constexpr vyk::PAttrParamType kPair = vyk::PAttrParamType::FloatPair;
inline constexpr vyk::PAttrParamType kVector = vyk::PAttrParamType::Vector;
inline constexpr vyk::PAttrParamType kFloat4 = vyk::PAttrParamType::Float4;

inline vyk::PAttrValue Vector(const vyk::Vec3& v)
{
    return vyk::PAttrValue::Floats(v.x, v.y, v.z);
}

inline vyk::Vec3 VectorOf(const vyk::PAttrParam& param)
{
    return {param.value.floats[0], param.value.floats[1], param.value.floats[2]};
}
} // namespace AttrParams

// A class names itself (kName) and its place in its set (kIndex). It may set kFlags, kUsesEvent, kNeeds (the
// index it requires; -1 none), kHoldsVectors (its clone aligned as the allocator aligns vectors), declare
// a Data record (its block in every instance it runs in) and kDataHoldsVectors (that block aligned so).
template <class Self, class Base = vyk::PAttr>
class PAttrPattern : public Base {
public:
    static constexpr int32_t kFlags = 0;
    static constexpr bool kUsesEvent = false;
    static constexpr int32_t kNeeds = -1;
    static constexpr bool kHoldsVectors = false;
    static constexpr bool kDataHoldsVectors = false;

    vyk::PAttr* Clone(void* memory) const override
    {
        return memory ? ::new (memory) Self(static_cast<const Self&>(*this)) : nullptr;
    }
    int32_t ReserveSelf(int32_t& size) const override
    {
        return vyk::PAttr::Reserve(size, sizeof(Self), Self::kHoldsVectors);
    }
    int32_t ReserveData(int32_t& size) const override
    {
        if constexpr (requires { typename Self::Data; }) {
            using Data = typename Self::Data;
            const int32_t alignment = Self::kDataHoldsVectors ? vyk::PAttr::VectorAlignment() : int32_t(alignof(Data));
            return vyk::PAttr::ReserveAligned(size, int32_t(sizeof(Data)), alignment);
        } else {
            return size;
        }
    }
    vyk::String GetName() const override { return vyk::String::FromText(Self::kName); }
    int32_t GetFlags() const override { return Self::kFlags; }
    bool UsesEvent() const override { return Self::kUsesEvent; }
    void AddRequirements(vyk::List<int32_t>& out) const override
    {
        if (Self::kNeeds >= 0)
            out.PushBack(Self::kNeeds);
    }
    void Prepare() override {}
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override { vyk::PAttrParam::Resize(out, 0); }
    void SetParams(const vyk::Array<vyk::PAttrParam>&) override {}
};

// One prototype of each class at its own index, each with its defaults and not enabled, allocated with the
// kind "Effect Type" for a database to own.
template <class... Attrs>
void CreatePrototypesInOrder(vyk::PAttr** out)
{
    ((out[Attrs::kIndex] = new (vyk::AllocKind::EffectType) Attrs()), ...);
}
