/*
 * Helpers for tests that write chunks to memory, read them back and compare the resulting render
 * data. A Payload runs a writing function once, keeps the bytes and the symbol table, and hands
 * out readers over them. ElementDifference then walks the slots of two RenderModelData objects and
 * goes down through elements, lists and records, choosing a Same overload by record type. Byte
 * comparison serves plain records; those that own arrays or pixmaps are compared by content.
 */
#include "vykRender/tests/renderdata/ChunkFixtures.h"

#include "vykFile/chunk/ChunkOutput.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace modeltest {

Payload::Payload(const std::function<void(vyk::ChunkOutput&)>& write, vyk::ChunkOutput::Mode mode)
{
    vyk::MemChunkOutput memory(mode, 256, vyk::AllocKind::Misc);
    vyk::ResourceOutput output(&memory, &symbols);
    write(output);
    // Closes what the writing function left open; this has to happen before the bytes are taken.
    output.CloseAll();
    vyk::DataBuffer written = memory.Written();
    // The output buffer is a local and dies with this constructor, so the bytes are copied into
    // the payload.
    m_bytes.assign(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// Each call makes a new reader at the start of the bytes and destroys the one before, so a
// reference from an earlier call must not be used again. The reader shares the writer's symbol
// table, so both work with the same symbols.
vyk::MemResourceInput& Payload::Input()
{
    m_input = std::make_unique<vyk::MemResourceInput>(m_bytes.data(), static_cast<int32_t>(m_bytes.size()));
    m_input->SetSymbolTableShared(&symbols);
    return *m_input;
}

namespace {

using namespace vyk;

// Records without pointers are the same when their bytes are.
template <typename T>
    requires std::is_trivially_copyable_v<T>
bool Same(const T& a, const T& b)
{
    // Stricter than comparing values: 0.0 and -0.0 differ, and padding bytes count, while a NaN
    // equals a NaN with the same bits.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// These declarations must stand before SameList. The records belong to another namespace, so the
// template finds only the overloads of this one that are declared above it.
bool Same(const PrimGroup& a, const PrimGroup& b);
bool Same(const BoneData& a, const BoneData& b);
bool Same(const RefCountPtr<Pixmap>& a, const RefCountPtr<Pixmap>& b);
bool Same(const PixmapEntry& a, const PixmapEntry& b);
bool Same(const PlatformDataBlock& a, const PlatformDataBlock& b);

// Lists are the same when they have equal lengths and equal records in the same order; two empty
// lists are the same.
template <typename T>
bool SameList(const Array<T>& a, const Array<T>& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        if (!Same(a[i], b[i]))
            return false;
    }
    return true;
}

bool Same(const PrimGroup& a, const PrimGroup& b)
{
    // Goes field by field because the group owns arrays: their contents may agree while their
    // storage lies at different addresses.
    const RebuildData& ra = a.rebuildData;
    const RebuildData& rb = b.rebuildData;
    return a.MaterialIdx == b.MaterialIdx && a.NTris == b.NTris && a.NStrips == b.NStrips &&
           SameList(a.stripLengths, b.stripLengths) && SameList(a.indices, b.indices) &&
           SameList(a.adcFlags, b.adcFlags) && ra.numSubGroups == rb.numSubGroups &&
           SameList(ra.subGroupFaces, rb.subGroupFaces) && SameList(ra.offsets, rb.offsets) &&
           SameList(ra.subGroupTexExtents, rb.subGroupTexExtents) && Same(ra.extents, rb.extents) &&
           ra.lightmapWidth == rb.lightmapWidth && ra.lightmapHeight == rb.lightmapHeight;
}

bool Same(const BoneData& a, const BoneData& b)
{
    return a.name == b.name && a.stateMask == b.stateMask && a.stateVal == b.stateVal && a.boneIdx == b.boneIdx &&
           a.currentMatrixIndex == b.currentMatrixIndex && a.parentMatrixIndex == b.parentMatrixIndex &&
           a.firstCollidePrimIndex == b.firstCollidePrimIndex && a.numCollidePrim == b.numCollidePrim &&
           a.firstVertIndex == b.firstVertIndex && a.numVerts == b.numVerts && a.chanMask == b.chanMask &&
           a.rotOrder == b.rotOrder && Same(a.Pivot_Vec, b.Pivot_Vec) && Same(a.RO_Vec, b.RO_Vec) &&
           Same(a.JO_Vec, b.JO_Vec) && Same(a.Rot_Vec, b.Rot_Vec) && Same(a.Scl_Vec, b.Scl_Vec);
}

// A null pixmap gets a fixed text, so two nulls compare as equal and a null differs from a named
// pixmap.
std::string NameOf(const RefCountPtr<Pixmap>& pixmap)
{
    return pixmap ? pixmap->GetName().CText() : "<none>";
}

// Two loads may make separate pixmap objects, so only names are compared. Different pixels under
// one name go unnoticed.
bool Same(const RefCountPtr<Pixmap>& a, const RefCountPtr<Pixmap>& b) { return NameOf(a) == NameOf(b); }

bool Same(const PixmapEntry& a, const PixmapEntry& b)
{
    return SameList(a.frames, b.frames) && Same(a.currentPixmap, b.currentPixmap) && a.currentFrame == b.currentFrame;
}

bool Same(const PlatformDataBlock& a, const PlatformDataBlock& b)
{
    // The size test keeps memcmp from being called for an empty block, since it must not be given
    // a null pointer even for zero bytes.
    return std::memcmp(a.Tag(), b.Tag(), PlatformDataBlock::kTagSize) == 0 && a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// Compares the names, types and counts of the fields in order, but not the values stored in them.
bool SameTables(const KeywordTable& a, const KeywordTable& b)
{
    if (a.GetFieldCount() != b.GetFieldCount())
        return false;
    for (int32_t i = 0; i < a.GetFieldCount(); ++i) {
        const KeywordField& fa = *a.GetField(i);
        const KeywordField& fb = *b.GetField(i);
        if (fa.Name() != fb.Name() || fa.Type() != fb.Type() || fa.Count() != fb.Count())
            return false;
    }
    return true;
}

// The casts check nothing at run time, so the caller must already know that both elements are of
// type E.
template <typename E>
bool SameRecords(const RenderModelElement& a, const RenderModelElement& b)
{
    return SameList(static_cast<const E&>(a).records, static_cast<const E&>(b).records);
}

bool SameElements(const RenderModelElement& a, const RenderModelElement& b)
{
    // Has to come first: the switch looks at the kind of one element only and casts both to it.
    if (a.Kind() != b.Kind())
        return false;
    using K = RenderModelElementKind;
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // new kind. Until it is added here, such elements count as different.
    switch (a.Kind()) {
    case K::Vectors: return SameRecords<RME_Vectors>(a, b);
    case K::Floats: return SameRecords<RME_floats>(a, b);
    case K::Uint16s: return SameRecords<RME_uint16s>(a, b);
    case K::Edges: return SameRecords<RME_edges>(a, b);
    case K::Triedges: return SameRecords<RME_triedges>(a, b);
    case K::Texcoords: return SameRecords<RME_texcoords>(a, b);
    case K::Modelcolors: return SameRecords<RME_modelcolors>(a, b);
    case K::Primgroups: return SameRecords<RME_primgroups>(a, b);
    case K::MaterialControls: return SameRecords<RME_material_controls>(a, b);
    case K::MatlyrColors: return SameRecords<RME_matlyr_colors>(a, b);
    case K::MatlyrControls: return SameRecords<RME_matlyr_controls>(a, b);
    case K::Pixmaps: return SameRecords<RME_pixmaps>(a, b);
    case K::Texforms: return SameRecords<RME_texforms>(a, b);
    case K::Skeleton: return SameRecords<RME_skeleton>(a, b);
    case K::DXPixelShaders: return SameRecords<RME_DXPixelShaders>(a, b);
    case K::DXRenderStates: return SameRecords<RME_DXRenderStates>(a, b);
    case K::DXTextureStages: return SameRecords<RME_DXTextureStages>(a, b);
    case K::InputModelAttributes:
        return SameTables(static_cast<const RME_InputModelAttributes&>(a).table,
                          static_cast<const RME_InputModelAttributes&>(b).table);
    }
    return false;
}

} // namespace

// An empty result means no difference. Otherwise each slot that differs adds a piece such as "slot
// 3 differs; ", so one failure message names them all.
std::string ElementDifference(const vyk::RenderModelData& a, const vyk::RenderModelData& b)
{
    std::string difference;
    for (int32_t slot = 0; slot < vyk::RenderModelData::kSlotCount; ++slot) {
        const vyk::RenderModelElement* ea = a.GetEffectiveElement(slot);
        const vyk::RenderModelElement* eb = b.GetEffectiveElement(slot);
        if (!ea && !eb)
            continue;
        // The null tests stand before the dereference. At most one side is null here, so the text
        // can name the side that lacks the element.
        if (!ea || !eb || !SameElements(*ea, *eb))
            difference += "slot " + std::to_string(slot) + (!ea ? " missing in the first" : !eb ? " missing in the second" : " differs") + "; ";
    }
    return difference;
}

// Whatever the body writes lands inside the chunk, so a call of Chunk within the body nests one
// chunk in another.
void Chunk(vyk::ChunkOutput& out, const char* id, uint32_t version, const std::function<void()>& body)
{
    out.BeginChunk(id, version);
    body();
    out.EndChunk();
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    // Room for two digits, a space and the closing zero. The loop reads bytes as unsigned, since a
    // negative char would widen to ffffffxx and not fit.
    char piece[4];
    for (unsigned char c : bytes) {
        std::snprintf(piece, sizeof piece, "%02x ", c);
        text += piece;
    }
    return text;
}

} // namespace modeltest
