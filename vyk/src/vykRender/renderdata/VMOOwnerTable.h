#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurveSet.h"
#include "vykRender/renderdata/VMOKindOps.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

// The objects whose vertex/material overrides a manager animates, each with its curves. An owner is held
// exactly while it has at least one curve, and owners are kept in the order their first curve came, so that
// updates and searches run in the same order on every run. Few owners animate at once, so a search of the
// array costs less than keeping a tree in that order. Kinds are VMOKind's, All standing for the three.
template <class Owner>
class VMOOwnerTable {
public:
    struct Entry {
        Owner* owner;
        VMOCurveSet curves;
    };

    VMOOwnerTable() : m_entries(AllocKind::VykScene) {}

    // The owner's curves, or null when it has none.
    const VMOCurveSet* Find(const Owner* owner) const
    {
        const int32_t entry = IndexOf(owner);
        return entry < 0 ? nullptr : &m_entries[entry].curves;
    }
    // The owner's curve of kind (0 to 2), or null.
    VMOCurve* Get(const Owner* owner, int32_t kind) const
    {
        const VMOCurveSet* curves = Find(owner);
        return curves ? curves->Get(kind) : nullptr;
    }
    // Gives the owner a stopped curve of kind (0 to 2) unless it has one; true when the owner came in with it.
    bool Add(Owner* owner, int32_t kind)
    {
        int32_t entry = IndexOf(owner);
        const bool added = entry < 0;
        if (added) {
            m_entries.Add(Entry{owner, VMOCurveSet()});
            entry = m_entries.Count() - 1;
        }
        m_entries[entry].curves.Add(kind);
        return added;
    }
    // Frees the owner's curves of kind; true when the owner left with its last.
    bool Remove(const Owner* owner, int32_t kind)
    {
        const int32_t entry = IndexOf(owner);
        if (entry < 0)
            return false;
        const VMOKindRange kinds = VMOKindsOf(kind);
        for (int32_t k = kinds.first; k < kinds.end; ++k)
            m_entries[entry].curves.Remove(k);
        if (!m_entries[entry].curves.IsEmpty())
            return false;
        m_entries.RemoveAt(entry);
        return true;
    }
    // Sets the loops of the owner's curves of kind to count, a count below 1 meaning for ever (-1). Answers
    // the curve of the last kind of kind (the texture coordinates' for All), null when absent.
    VMOCurve* SetLoops(const Owner* owner, int32_t kind, int32_t count)
    {
        const VMOCurveSet* curves = Find(owner);
        if (!curves)
            return nullptr;
        const VMOKindRange kinds = VMOKindsOf(kind);
        VMOCurve* curve = nullptr;
        for (int32_t k = kinds.first; k < kinds.end; ++k) {
            curve = curves->Get(k);
            if (curve)
                curve->loops = count < 1 ? -1 : count;
        }
        return curve;
    }

    // By position, for updates: an owner handed its data may call back into the manager and change the table.
    int32_t Count() const { return m_entries.Count(); }
    const Entry& operator[](int32_t index) const { return m_entries[index]; }
    const Entry* begin() const { return m_entries.begin(); }
    const Entry* end() const { return m_entries.end(); }

private:
    int32_t IndexOf(const Owner* owner) const
    {
        for (int32_t i = 0; i < m_entries.Count(); ++i) {
            if (m_entries[i].owner == owner)
                return i;
        }
        return -1;
    }

    Array<Entry> m_entries;
};

// New data with an index element for each kind of kind that the curves animate, built over the positions of
// data (see MakeVMOIndices). Null when data has no positions or no such kind is animated.
inline RefCountPtr<RenderModelData> MakeVMOIndices(const RenderModelData* data, int32_t kind,
                                                   const VMOIndexBuilder& builder, const VMOCurveSet& curves)
{
    const RME_Vectors* positions =
        data ? data->GetEffectiveElementAs<RME_Vectors>(RenderModelElementIndex::position) : nullptr;
    if (!positions)
        return nullptr;
    return MakeVMOIndices(*positions, kind, builder, [&](int32_t k) { return curves.Get(k) != nullptr; });
}

// New data with data's geometry blended through the kinds the curves animate.
inline RefCountPtr<RenderModelData> BlendVMO(const RenderModelData& data, const VMOCurveSet& curves)
{
    RefCountPtr<RenderModelData> blended = new RenderModelData;
    RenderModelData::ApplyVMO(data, *blended, curves.Get(VMOKind::Positions) != nullptr,
                              curves.Get(VMOKind::Colors) != nullptr, curves.Get(VMOKind::TexCoords) != nullptr);
    return blended;
}

} // namespace vyk
