#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class Allocator;
class AnimationInst;
class ChunkOutput;
class KeywordTable;
class ResourceInput;
class SourceMesh;
class Matrix;
class VMOIndexBuilder;
struct Vec3;
struct Vec4;

// The 62 element slots of a render model data. Layer- and set-indexed slots are the first slot plus the
// layer (0 to 3) or set. Slots 41, 50 to 53 and 57 to 61 hold no element.
struct RenderModelElementIndex {
    enum : int32_t {
        position = 0,     // RME_Vectors
        normals = 1,      // RME_Vectors
        prims = 2,        // RME_primgroups
        textures = 3,     // RME_uint16s: per-vertex texture-coordinate index
        diffuse = 4,      // RME_modelcolors: vertex colour set 0
        colors1 = 5,      // RME_modelcolors: vertex colour sets 1 to 3
        uvs0 = 8,         // RME_texcoords: texture coordinate sets 0 to 3
        mtlctrl = 12,     // RME_material_controls: the material entries
        mlyrcolr0 = 13,   // RME_matlyr_colors of material layers 0 to 3
        mlyrctrl0 = 17,   // RME_matlyr_controls of material layers 0 to 3
        texture0 = 21,    // RME_pixmaps: texture frames of material layers 0 to 3
        texforms0 = 25,   // RME_texforms: texture transforms of material layers 0 to 3
        vmoposbase = 29,  // RME_Vectors: copy of the positions
        vmopdir = 30,     // RME_Vectors
        vmoposindex = 31, // RME_floats: per-vertex curve parameter
        vmoposcurve = 32, // RME_floats: 16 curve samples
        vmocolbase = 33,  // RME_modelcolors: copy of the diffuse colours
        vmocdir = 34,     // RME_modelcolors
        vmocolindex = 35, // RME_floats
        vmocolcurve = 36, // RME_floats
        vmouvbase = 37,   // RME_texcoords: copy of texture coordinate set 0
        vmouvdir = 38,    // RME_texcoords
        vmouvindex = 39,  // RME_floats
        vmouvcurve = 40,  // RME_floats
        mdlattr = 42,     // RME_InputModelAttributes
        vtxweigh = 43,    // RME_floats: per-vertex weight of the second joint
        jointidx = 44,    // RME_uint16s: per-vertex index of the second joint
        skeleton = 45,    // RME_skeleton
        colorext = 46,    // RME_modelcolors: static vertex lighting
        lightmaps = 47,   // RME_pixmaps
        edgelist = 48,    // RME_edges
        triedges = 49,    // RME_triedges
        pixelshaders = 54,  // RME_DXPixelShaders
        renderstates = 55,  // RME_DXRenderStates
        texturestages = 56, // RME_DXTextureStages
    };
};

namespace Mask64 {
inline void SetBit(uint64_t& mask, int32_t bit, bool on)
{
    uint64_t b = uint64_t{1} << bit;
    mask = on ? mask | b : mask & ~b;
}
inline bool HasBit(uint64_t mask, int32_t bit)
{
    return (mask >> bit) & 1;
}
} // namespace Mask64

// Everything that is drawn of a model: one counted element per slot, shared by reference. A model's
// render data is shared by all its instances; an instance that changes something holds a data of its own
// whose parent is the model's, and holds own elements only for what it changed.
//
// The slots live in five tables (0-11, 12-20, 21-28, 29-40, 41-61), each made zero-filled at its range's
// first non-null store and freed as soon as no slot of its range is present. A slot's present bit is set
// exactly when its cell holds an element (SetElement alone leaves the masks to its caller). Slot numbers
// outside 0..61 store nothing, read null and leave the masks alone.
class RenderModelData : public TaggedRefCount<AllocKind::RModel> {
public:
    static constexpr int32_t kSlotCount = 62;
    static constexpr int32_t kLayerCount = 4;

    RenderModelData() = default;
    // A flattened copy: its parent is the source's parent, and the source's own elements and, where it has
    // none, its parent's become this data's own, all of them dirty and none an override. Elements are
    // shared, not copied.
    RenderModelData(const RenderModelData& source);
    RenderModelData& operator=(const RenderModelData&) = delete;
    ~RenderModelData() override;

    // A new copy with no holders yet.
    virtual RenderModelData* Clone() const;

    RenderModelData* GetParent() const { return m_parent.Get(); }
    void SetParent(RenderModelData* parent) { m_parent = parent; }

    // Bit i: slot i holds an element of this data's own.
    uint64_t PresentMask() const { return m_presentMask; }
    // Bit i: slot i was set as a per-instance override.
    uint64_t OverrideMask() const { return m_overrideMask; }
    // Bit i: slot i's element was replaced or changed since the device layer last applied this data.
    uint64_t DirtyMask() const { return m_dirtyMask; }
    // The device layer clears the whole mask once it has applied the data.
    void ClearDirtyMask() { m_dirtyMask = 0; }

    // A checksum of the geometry kept for the lightmap database; 0 when unknown.
    uint32_t GeometrySignature() const { return m_geometrySignature; }
    void SetGeometrySignature(uint32_t signature) { m_geometrySignature = signature; }

    // The own element of a slot, or null.
    RenderModelElement* GetElement(int32_t slot) const;
    // The own element, else the parent's own element (never a grandparent's), else null.
    RenderModelElement* GetEffectiveElement(int32_t slot) const;
    // The same, null also when the element is not of kind E.
    template <typename E>
    E* GetElementAs(int32_t slot) const
    {
        return As<E>(GetElement(slot));
    }
    template <typename E>
    E* GetEffectiveElementAs(int32_t slot) const
    {
        return As<E>(GetEffectiveElement(slot));
    }
    // Whether the table that holds the slot exists.
    bool HasTable(int32_t slot) const;

    // Stores the element (or null) into the slot's cell, masks untouched; true when the cell's pointer changed.
    bool SetElement(int32_t slot, RenderModelElement* element);
    // Stores; present bit = element non-null, dirty bit = the pointer changed, override bit cleared.
    bool SetElementMarked(int32_t slot, RenderModelElement* element);
    // Stores; present and override bits = element non-null, dirty bit untouched.
    bool SetElementOverride(int32_t slot, RenderModelElement* element);
    // Stores null and clears the present and override bits (the dirty bit stays); frees the slot's table
    // when no slot of its range is present any more.
    void ClearElement(int32_t slot);
    // ClearElement for every slot whose bit is set, in ascending order.
    void RemoveElements(uint64_t mask);
    // Takes over every slot the other data holds: its overrides as overrides (dirty bits untouched), its
    // other elements as marked stores. Slots the other data lacks stay.
    void MergeFrom(const RenderModelData& other);

    // Geometry queries, on the effective elements.

    // The triangles of the primitive groups: the list triangles and the non-degenerate strip triangles.
    int32_t CountTriangles() const;
    // The positions transformed by the matrix into a new array from the allocator, which the caller frees
    // there; for the identity, the element's own array (nothing allocated). count gets the vertex count.
    // Null and count 0 without positions.
    const Vec3* TransformPositions(const Matrix& matrix, Allocator* allocator, int32_t* count) const;
    // Triangles are numbered from 0 in drawing order (groups in order; in a group the list, then the strips;
    // degenerate strip triangles unnumbered). Finds the first triangle numbered cursor or later that is not
    // hidden and gives its corners from positions, leaving the cursor on it; false when the cursor reaches
    // limit first or the triangles run out. A triangle is hidden when the bit sets of its three corners are
    // non-zero and every pair shares a bit (vertexBits may be null: nothing is hidden); one with a corner
    // outside the vertexCount positions counts as hidden too.
    bool NextTriangle(int32_t* cursor, int32_t limit, const uint32_t* vertexBits, const Vec3* positions,
                      int32_t vertexCount, Vec3 corners[3]) const;

    // The stored form: the payload of an "rmd" chunk, which the caller opens and closes.

    // Reads a payload of version 0, 1 or 2 into the data; false, with the data as it was, for another
    // version. Everything else is read as it comes: an element whose counts its chunk cannot hold is dropped
    // with a message naming sourceName (when given), unknown chunks are skipped, texture frames whose
    // pixmap is not loaded take the "$default" pixmap.
    bool ReadChunks(ResourceInput& input, const char* sourceName = nullptr);
    // Writes version 2 from the effective elements: one chunk per present element in a fixed order, empty
    // ones left out except the edge lists and the attribute table.
    void WriteChunks(ChunkOutput& output) const;

    // Building from a model's source form. Each store is a marked store of a new element that shares
    // nothing with its source.

    // Splits the mesh into elements: per-vertex attributes, texture coordinate and colour sets (four of
    // each), the primitive groups as authored, the first platform material's materials by layer (four),
    // the platform blocks and the VMO directions that match their sets.
    void BuildFromSourceMesh(const SourceMesh& mesh);
    // A copy of the joints in the skeleton slot; nothing for no joints.
    void BuildSkeletonElement(const Array<BoneData>& joints);
    // The attribute slot, sharing the table (also when it is empty).
    void BuildAttributeElement(const KeywordTable& attributes);
    // Sets MatLyrControls::kTranslucent in layer 0's control of every material a primitive group draws with that shows
    // something see-through: an untextured or colour-forced layer with an ambient or diffuse alpha below 1,
    // an emissive alpha below 1, or a first texture that uses alpha. The bit is only ever set, in place.
    void MarkTranslucentLayers();
    // What finishes a model's render data once its file is read: the skeleton and attribute elements, then
    // the translucency marks.
    void FinishModel(const Array<BoneData>& joints, const KeywordTable& attributes);

    // Per-instance overrides. Material entries are the records of the effective material element; key 0
    // selects every entry, any other key every entry whose materialID equals it; layers are 0 to 3. Without
    // entries, with nothing selected or with a bad layer the operation fails. A failing operation returns
    // false (the frame queries 0 and -1) and keeps what it changed before the failing entry.

    // Gives the data private copies of the layer's colour and control elements, made afresh from the parent's
    // (a second call discards the changes since the first). Fails, changing nothing, when the parent lacks
    // either element.
    bool OverrideMaterialLayer(int32_t key, int32_t layer);
    // Writes the colour of a kind (2, 1 or 8; other kinds write none) into the selected entries of the
    // effective colour element and puts each entry's colour in force. Without an own copy the write lands in
    // the parent's element and shows in every instance of the model. An entry past the layer's records, or
    // a layer with colours but no controls, fails the operation.
    bool SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer);
    // SetMaterialLayerColor with (0, 0, 0, 1) for kinds 1, 2 and 8; always true.
    bool ResetMaterialLayerColors(int32_t key, int32_t layer);
    // Sets or clears the colour-in-force bit of the selected entries of the effective control element.
    bool SetMaterialLayerControl(bool on, int32_t key, int32_t layer);
    // Copies the parent's colour and control records of the selected entries into the effective elements.
    // Fails without a parent or without the parent's layer elements; true when nothing is selected.
    bool RestoreMaterialLayer(int32_t key, int32_t layer);
    // Drops every own layer colour and control element, so that the parent's show again; fails without a parent.
    bool DropMaterialLayerOverrides();
    // The frame count of the first selected entry of the effective texture element; 0 when there is none.
    int32_t GetTextureFrameCount(int32_t key, int32_t layer) const;
    // The current frame of the first selected entry of the data's own texture element; -1 when there is none.
    int32_t GetTextureFrame(int32_t key, int32_t layer) const;
    // Shows a frame of the selected entries (a frame out of range shows frame 0), first giving the data its
    // own copy of the texture element (the frame lists are copied, the pixmaps shared).
    bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer);
    // Stores the matrix as the selected entries' texture transform in the data's own transform element, made
    // with one identity per material entry when missing; the parent's transforms are never read.
    bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer);
    // For every material entry for which the skeleton instance has a texture offset (asked with the low 16
    // bits of its materialID in both halves of the key), sets layer 0's transform of the entries of that id
    // to the translation. Fails without an instance, without its source or without material entries.
    bool ApplyTextureOffsets(AnimationInst* skeletonInstance);

    // Vertex/material overrides. For each kind (positions, colours, texture coordinate set 0) the data holds
    // a base copy of the unblended values, an authored direction per entry, a per-vertex index into the
    // kind's curve and the curve's samples (16 when made here); applying blends every entry from its base
    // toward its direction by the curve's weight at the entry's index.

    // Store into target, as marked stores, the kind's elements that the source lacks among its effective
    // ones: the base as a copy of the source's result slot (position, diffuse or uvs0; none without one),
    // 16 zero samples, and one index per source vertex (the count of the effective positions, for every
    // kind), each the builder's value at the origin. True when anything was stored.
    static bool PrepareVMOPositions(const RenderModelData& source, RenderModelData& target,
                                    const VMOIndexBuilder& builder);
    static bool PrepareVMOColors(const RenderModelData& source, RenderModelData& target,
                                 const VMOIndexBuilder& builder);
    static bool PrepareVMOTexCoords(const RenderModelData& source, RenderModelData& target,
                                    const VMOIndexBuilder& builder);
    // For each kind whose flag is set, stores into target's result slot a new element of one entry per base
    // entry, blended from the source's effective elements (a kind without a base stores nothing). Index H
    // weighs sample trunc(H) by 1 - fraction and the next sample, the last wrapping to the first, by the
    // fraction; an index outside the curve or not a number is clamped into it first, and without samples
    // every entry keeps its base. Entries past the end of a direction or index element shorter than the
    // base keep their base too; that is reported once per source data.
    static void ApplyVMO(const RenderModelData& source, RenderModelData& target, bool positions, bool colors,
                         bool texCoords);
    // Whether the data (may be null) has an effective direction element: of any kind, or of the one kind.
    static bool HasVMO(const RenderModelData* data);
    static bool HasVMOPositions(const RenderModelData* data);
    static bool HasVMOColors(const RenderModelData* data);
    static bool HasVMOTexCoords(const RenderModelData* data);

private:
    using Cell = RefCountPtr<RenderModelElement>;
    static constexpr int32_t kTableCount = 5;

    template <typename E>
    static E* As(RenderModelElement* element)
    {
        return element && element->Kind() == E::kKind ? static_cast<E*>(element) : nullptr;
    }

    void ReleaseTable(int32_t table);
    RME_material_controls* MaterialEntries() const;
    // The material entries for an operation on a layer; null for a bad layer, which is reported.
    RME_material_controls* LayerEntries(const char* method, int32_t layer) const;

    RefCountPtr<RenderModelData> m_parent;
    uint64_t m_presentMask = 0;
    uint64_t m_overrideMask = 0;
    uint64_t m_dirtyMask = 0;
    // Arrays of pointer-sized counted cells, one per slot of the table's range, or null.
    Cell* m_tables[kTableCount] = {};
    uint32_t m_geometrySignature = 0;
    // Set once ApplyVMO has reported short override elements in this data, so that a frame loop does not
    // repeat the message.
    mutable bool m_reportedShortVMO = false;
};

} // namespace vyk
