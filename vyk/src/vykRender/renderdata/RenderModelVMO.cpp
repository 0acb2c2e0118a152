// Vertex/material overrides of RenderModelData: preparing a kind's elements and blending them into the
// drawn positions, colours and texture coordinates.

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOBlend.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec3.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// The slots of one kind of override.
struct VMOSlots {
    const char* name;
    int32_t result; // what the blend replaces and the base is copied from
    int32_t base;
    int32_t direction;
    int32_t index;
    int32_t curve;
};

constexpr VMOSlots kPositionSlots = {"position", Slot::position, Slot::vmoposbase, Slot::vmopdir,
                                     Slot::vmoposindex, Slot::vmoposcurve};
constexpr VMOSlots kColorSlots = {"colour", Slot::diffuse, Slot::vmocolbase, Slot::vmocdir, Slot::vmocolindex,
                                  Slot::vmocolcurve};
constexpr VMOSlots kTexCoordSlots = {"texture coordinate", Slot::uvs0, Slot::vmouvbase, Slot::vmouvdir,
                                     Slot::vmouvindex, Slot::vmouvcurve};

template <typename E>
bool PrepareKind(const RenderModelData& source, RenderModelData& target, const VMOIndexBuilder& builder,
                 const VMOSlots& slots)
{
    bool stored = false;
    if (!source.GetEffectiveElement(slots.base)) {
        if (const E* result = source.GetEffectiveElementAs<E>(slots.result)) {
            target.SetElementMarked(slots.base, E::CopyOf(*result));
            stored = true;
        }
    }
    if (!source.GetEffectiveElement(slots.curve)) {
        auto* curve = new RME_floats;
        curve->records = Array<float>(VMOCurve::kSampleCount, 0.0f, AllocKind::RModel);
        target.SetElementMarked(slots.curve, curve);
        stored = true;
    }
    if (!source.GetEffectiveElement(slots.index)) {
        // Every kind is indexed per vertex, whatever the count of its own base.
        const RME_Vectors* positions = source.GetEffectiveElementAs<RME_Vectors>(Slot::position);
        auto* index = new RME_floats;
        index->records = Array<float>(positions ? positions->Count() : 0, builder.Build(Vec3{}), AllocKind::RModel);
        target.SetElementMarked(slots.index, index);
        stored = true;
    }
    return stored;
}

// Reads a curve's weight at a vertex's index.
class CurveSampler {
public:
    explicit CurveSampler(const RME_floats* curve)
        : m_samples(curve ? curve->records.begin() : nullptr), m_count(curve ? curve->Count() : 0),
          m_last(m_count > 0 ? std::nextafter(static_cast<float>(m_count), 0.0f) : 0.0f)
    {
    }

    int32_t Count() const { return m_count; }

    // Only for a curve with samples. The index is clamped into [0, count) before it is read, NaN to 0:
    // indices come from files and scripts, and no sample outside the curve may be read.
    float Weight(float index) const
    {
        float h = index >= 0.0f ? index : 0.0f;
        h = h < m_last ? h : m_last;
        int32_t k = static_cast<int32_t>(h);
        int32_t next = k + 1 < m_count ? k + 1 : 0;
        float f = h - static_cast<float>(k);
        return (1.0f - f) * m_samples[k] + f * m_samples[next];
    }

private:
    const float* m_samples;
    int32_t m_count;
    float m_last; // the largest index below the count
};

// Blends one kind into target; true when its direction or index element is shorter than its base.
template <typename E, typename Blend>
bool ApplyKind(const RenderModelData& source, RenderModelData& target, const VMOSlots& slots, Blend blend)
{
    const E* base = source.GetEffectiveElementAs<E>(slots.base);
    if (!base)
        return false;
    const E* direction = source.GetEffectiveElementAs<E>(slots.direction);
    const RME_floats* index = source.GetEffectiveElementAs<RME_floats>(slots.index);
    CurveSampler curve(source.GetEffectiveElementAs<RME_floats>(slots.curve));

    int32_t count = base->Count();
    int32_t described = std::min({count, direction ? direction->Count() : 0, index ? index->Count() : 0});
    int32_t blended = curve.Count() > 0 ? described : 0;

    // Each entry is made once, read through plain pointers that the compiler keeps in registers.
    auto* result = new E;
    const auto* baseRecords = base->records.begin();
    const auto* directionRecords = blended > 0 ? direction->records.begin() : nullptr;
    const float* indices = blended > 0 ? index->records.begin() : nullptr;
    result->records.Reserve(count);
    result->records.AddEach(blended, [&](int32_t i) {
        return blend(baseRecords[i], directionRecords[i], curve.Weight(indices[i]));
    });
    result->records.AddEach(count - blended, [&](int32_t i) { return baseRecords[blended + i]; });
    target.SetElementMarked(slots.result, result);
    return described < count;
}

} // namespace

bool RenderModelData::PrepareVMOPositions(const RenderModelData& source, RenderModelData& target,
                                          const VMOIndexBuilder& builder)
{
    return PrepareKind<RME_Vectors>(source, target, builder, kPositionSlots);
}

bool RenderModelData::PrepareVMOColors(const RenderModelData& source, RenderModelData& target,
                                       const VMOIndexBuilder& builder)
{
    return PrepareKind<RME_modelcolors>(source, target, builder, kColorSlots);
}

bool RenderModelData::PrepareVMOTexCoords(const RenderModelData& source, RenderModelData& target,
                                          const VMOIndexBuilder& builder)
{
    return PrepareKind<RME_texcoords>(source, target, builder, kTexCoordSlots);
}

void RenderModelData::ApplyVMO(const RenderModelData& source, RenderModelData& target, bool positions,
                               bool colors, bool texCoords)
{
    const char* shortKind = nullptr;
    if (positions && ApplyKind<RME_Vectors>(source, target, kPositionSlots, VMOBlend::Position))
        shortKind = kPositionSlots.name;
    if (colors && ApplyKind<RME_modelcolors>(source, target, kColorSlots, VMOBlend::Color))
        shortKind = kColorSlots.name;
    if (texCoords && ApplyKind<RME_texcoords>(source, target, kTexCoordSlots, VMOBlend::TexCoords))
        shortKind = kTexCoordSlots.name;
    if (shortKind && !source.m_reportedShortVMO) {
        source.m_reportedShortVMO = true;
        DebugPrint("RenderModelData::ApplyVMO: the %s overrides have fewer direction or index entries than "
                   "base entries; the entries past them keep their base values\n",
                   shortKind);
    }
}

bool RenderModelData::HasVMO(const RenderModelData* data)
{
    return HasVMOPositions(data) || HasVMOColors(data) || HasVMOTexCoords(data);
}

bool RenderModelData::HasVMOPositions(const RenderModelData* data)
{
    return data && data->GetEffectiveElement(Slot::vmopdir);
}

bool RenderModelData::HasVMOColors(const RenderModelData* data)
{
    return data && data->GetEffectiveElement(Slot::vmocdir);
}

bool RenderModelData::HasVMOTexCoords(const RenderModelData* data)
{
    return data && data->GetEffectiveElement(Slot::vmouvdir);
}

} // namespace vyk
