/*
 * Keeps a model's elements in five tables of counted cells, made on demand, and answers geometry
 * queries on them. Stores go through SetElement, which touches only the cell; its callers here
 * then set the present, dirty and override bits, and must keep the present bit in step with the
 * cell. Reads test the present bit first, and effective reads fall back one level to the parent.
 * The triangle and position queries use effective elements, so an instance without geometry of its
 * own works on its parent's.
 */
#include "vykRender/renderdata/RenderModelData.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

struct TableRange {
    int32_t first;
    int32_t count;
};

// The slot ranges of the five tables; together they cover slots 0 to 61.
constexpr TableRange kTableRanges[] = {{0, 12}, {12, 9}, {21, 8}, {29, 12}, {41, 21}};

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < RenderModelData::kSlotCount;
}

// The slot must have passed IsSlot, since the scan has no end test of its own. Slot 20 is past
// table 0 (20 >= 12) and stops at table 1 (20 < 12 + 9).
int32_t TableOf(int32_t slot)
{
    int32_t table = 0;
    while (slot >= kTableRanges[table].first + kTableRanges[table].count)
        ++table;
    return table;
}

// Table 1 gives ((1 << 9) - 1) << 12 = 0x1FF000, bits 12 to 20. The one is 64 bits wide because
// the last range reaches bit 61.
uint64_t RangeMask(int32_t table)
{
    const TableRange& range = kTableRanges[table];
    return ((uint64_t{1} << range.count) - 1) << range.first;
}

bool IsHidden(const uint32_t* vertexBits, uint16_t a, uint16_t b, uint16_t c)
{
    // The three corners need no bit common to all: bit sets 3, 5 and 6 hide a triangle, as the
    // pairs share 1, 4 and 2.
    if (!vertexBits)
        return false;
    uint32_t ba = vertexBits[a], bb = vertexBits[b], bc = vertexBits[c];
    return ba && bb && bc && (ba & bb) && (bb & bc) && (ba & bc);
}

} // namespace

RenderModelData::RenderModelData(const RenderModelData& source)
    : TaggedRefCount(source), m_parent(source.m_parent), m_geometrySignature(source.m_geometrySignature)
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        RenderModelElement* element = source.GetEffectiveElement(slot);
        // The new tables start out null, so changed is true exactly for non-null elements, and a
        // range without elements gets no table.
        bool changed = SetElement(slot, element);
        Mask64::SetBit(m_presentMask, slot, element != nullptr);
        Mask64::SetBit(m_dirtyMask, slot, changed);
    }
}

RenderModelData::~RenderModelData()
{
    // The tables are raw arrays that nothing else frees; ClearElement releases each one once its
    // range has no present bit left.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        ClearElement(slot);
}

RenderModelData* RenderModelData::Clone() const
{
    return new RenderModelData(*this);
}

RenderModelElement* RenderModelData::GetElement(int32_t slot) const
{
    // An element stored by SetElement alone stays invisible here until its present bit is set.
    if (!IsSlot(slot) || !Mask64::HasBit(m_presentMask, slot))
        return nullptr;
    int32_t table = TableOf(slot);
    const Cell* cells = m_tables[table];
    return cells ? cells[slot - kTableRanges[table].first].Get() : nullptr;
}

RenderModelElement* RenderModelData::GetEffectiveElement(int32_t slot) const
{
    if (!IsSlot(slot))
        return nullptr;
    if (Mask64::HasBit(m_presentMask, slot))
        return GetElement(slot);
    return m_parent ? m_parent->GetElement(slot) : nullptr;
}

bool RenderModelData::HasTable(int32_t slot) const
{
    return IsSlot(slot) && m_tables[TableOf(slot)] != nullptr;
}

bool RenderModelData::SetElement(int32_t slot, RenderModelElement* element)
{
    if (!IsSlot(slot))
        return false;
    int32_t table = TableOf(slot);
    Cell*& cells = m_tables[table];
    if (!cells) {
        // Null in a missing table is already the state asked for, so ClearElement can run over
        // empty ranges without allocating.
        if (!element)
            return false;
        cells = new (AllocKind::RModel) Cell[kTableRanges[table].count];
    }
    Cell& cell = cells[slot - kTableRanges[table].first];
    if (cell.Get() == element)
        return false;
    // Releasing the old element may destroy what holds the new one: hold it for the store.
    Cell held(element);
    cell = element;
    return true;
}

bool RenderModelData::SetElementMarked(int32_t slot, RenderModelElement* element)
{
    if (!IsSlot(slot))
        return false;
    bool changed = SetElement(slot, element);
    Mask64::SetBit(m_presentMask, slot, element != nullptr);
    // Assigned rather than or-ed in, so the bit reflects the latest marked store alone.
    Mask64::SetBit(m_dirtyMask, slot, changed);
    Mask64::SetBit(m_overrideMask, slot, false);
    return changed;
}

bool RenderModelData::SetElementOverride(int32_t slot, RenderModelElement* element)
{
    if (!IsSlot(slot))
        return false;
    bool changed = SetElement(slot, element);
    Mask64::SetBit(m_presentMask, slot, element != nullptr);
    // A null store clears both bits, so effective reads show the parent's element again; unlike
    // ClearElement, it leaves an emptied table allocated.
    Mask64::SetBit(m_overrideMask, slot, element != nullptr);
    return changed;
}

void RenderModelData::ClearElement(int32_t slot)
{
    if (!IsSlot(slot))
        return;
    SetElement(slot, nullptr);
    Mask64::SetBit(m_presentMask, slot, false);
    Mask64::SetBit(m_overrideMask, slot, false);
    int32_t table = TableOf(slot);
    // Tested after the present bit is cleared, so that removing the last element of a range frees
    // its table.
    if (m_tables[table] && (m_presentMask & RangeMask(table)) == 0)
        ReleaseTable(table);
}

void RenderModelData::RemoveElements(uint64_t mask)
{
    // Mask bits 62 and 63 name no slot and are never looked at.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (Mask64::HasBit(mask, slot))
            ClearElement(slot);
    }
}

void RenderModelData::MergeFrom(const RenderModelData& other)
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        // Tests own elements only: what the other data merely inherits from its parent is not
        // merged.
        if (!Mask64::HasBit(other.m_presentMask, slot))
            continue;
        RenderModelElement* element = other.GetElement(slot);
        if (Mask64::HasBit(other.m_overrideMask, slot))
            SetElementOverride(slot, element);
        else
            SetElementMarked(slot, element);
    }
}

void RenderModelData::ReleaseTable(int32_t table)
{
    Cell* cells = m_tables[table];
    // Detached before the delete, because releasing the cells may destroy elements and the table
    // must not be reachable meanwhile.
    m_tables[table] = nullptr;
    delete[] cells;
}

RME_material_controls* RenderModelData::MaterialEntries() const
{
    return GetEffectiveElementAs<RME_material_controls>(RenderModelElementIndex::mtlctrl);
}

int32_t RenderModelData::CountTriangles() const
{
    const RME_primgroups* groups = GetEffectiveElementAs<RME_primgroups>(RenderModelElementIndex::prims);
    int32_t count = 0;
    if (groups) {
        // The winding does not affect the count. A strip of indices 4, 5, 6, 6, 7 adds 1, as both
        // triangles that repeat 6 are skipped.
        ForEachPrimTriangle(*groups, StripWinding::kDrawn, [&count](uint16_t, uint16_t, uint16_t) {
            ++count;
            return true;
        });
    }
    return count;
}

const Vec3* RenderModelData::TransformPositions(const Matrix& matrix, Allocator* allocator, int32_t* count) const
{
    *count = 0;
    const RME_Vectors* positions = GetEffectiveElementAs<RME_Vectors>(RenderModelElementIndex::position);
    if (!positions)
        return nullptr;
    int32_t n = positions->Count();
    // Here the result belongs to the element: the caller must not free it, and may use it only
    // while the element keeps its array.
    if (matrix.kind == Matrix::kIdentity || n == 0) {
        *count = n;
        return positions->records.begin();
    }
    auto* out = static_cast<Vec3*>(allocator->Alloc(sizeof(Vec3) * static_cast<size_t>(n),
                                                    MakeAllocTag(AllocKind::RModel)));
    if (!out) {
        DebugPrint("RenderModelData::TransformPositions: no room for %d positions in '%s'\n", n, allocator->Name());
        return nullptr;
    }
    matrix.TransformPoints(positions->records.begin(), out, n);
    *count = n;
    return out;
}

// Every call walks the triangles from number 0 again. With cursor 2, triangle 2 hidden and 3
// visible, it passes 0 and 1, moves the cursor to 3 and stops there; the caller must advance the
// cursor itself to get a later triangle.
bool RenderModelData::NextTriangle(int32_t* cursor, int32_t limit, const uint32_t* vertexBits,
                                   const Vec3* positions, int32_t vertexCount, Vec3 corners[3]) const
{
    const RME_primgroups* groups = GetEffectiveElementAs<RME_primgroups>(RenderModelElementIndex::prims);
    if (!groups)
        return false;
    int32_t number = 0;
    bool found = false;
    ForEachPrimTriangle(*groups, StripWinding::kDrawn, [&](uint16_t a, uint16_t b, uint16_t c) {
        if (number++ < *cursor)
            return true;
        if (*cursor >= limit)
            return false;
        // The range tests come before IsHidden, which indexes vertexBits with the same vertex
        // numbers.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount || IsHidden(vertexBits, a, b, c)) {
            ++*cursor;
            return true;
        }
        corners[0] = positions[a];
        corners[1] = positions[b];
        corners[2] = positions[c];
        found = true;
        return false;
    });
    return found;
}

} // namespace vyk
