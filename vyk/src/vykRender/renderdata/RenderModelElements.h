#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The element kinds a render model data holds in its slots, and the records they are arrays of. Elements
// are shared by reference between render data objects and treated as immutable once shared, except by the
// per-instance override operations, which write into the effective element on purpose.

namespace vyk {

class ChunkOutput;
class ResourceInput;

// A texture coordinate.
struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

// A vertex colour, one byte per channel, in this order.
struct ModelColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

// Two (u, v) pairs: the smallest and the largest texture coordinate of a set of faces.
struct TexExtents {
    float minU = 0.0f;
    float minV = 0.0f;
    float maxU = 0.0f;
    float maxV = 0.0f;
};

// What the lightmap builder needs to rebuild a primitive group's lightmap coordinates.
struct RebuildData {
    // Stored, the sub-group count keeps its upper 16 bits for a flag: set, the lightmap dimensions follow
    // the extents.
    static constexpr uint32_t kSubGroupMask = 0xFFFF;
    static constexpr uint32_t kHasLightmapDimensions = 0x10000;

    uint32_t numSubGroups = 0;
    Array<uint32_t> subGroupFaces{AllocKind::RModel};
    Array<TexCoord> offsets{AllocKind::RModel};
    Array<TexExtents> subGroupTexExtents{AllocKind::RModel};
    TexExtents extents;
    uint16_t lightmapWidth = 0;
    uint16_t lightmapHeight = 0;
};

// One group of primitives drawn with one material entry: NTris list triangles, then NStrips triangle strips.
// Both parts index from the start of indices: the list's 3 x NTris indices come first, and strip 0 also
// starts at index 0, each further strip right after the one before it.
struct PrimGroup {
    uint32_t MaterialIdx = 0;
    uint16_t NTris = 0;
    uint16_t NStrips = 0;
    Array<uint16_t> stripLengths{AllocKind::RModel}; // index count of each strip
    Array<uint16_t> indices{AllocKind::RModel};      // vertex numbers
    Array<uint8_t> adcFlags{AllocKind::RModel};      // carried through unchanged
    RebuildData rebuildData;
};

// A material entry. Entries need not have unique ids: the override operations select every entry whose
// materialID equals their key (key 0: every entry).
struct MaterialControl {
    int32_t materialID = -1;
    int32_t flags = 0;      // material flag bits, read by the device layer
    int32_t layerCount = 1; // how many material layers the material uses
};

// The colours of one material layer of one entry, by colour kind: 2, 1 and 8, in this order.
struct MatLyrColor {
    static constexpr int32_t kColorCount = 3;
    // The index of a colour kind in colors, or -1 for a kind that has no colour.
    static int32_t IndexOfKind(int32_t kind);

    Vec4 colors[kColorCount] = {ColorBlack, ColorBlack, ColorBlack};
};

// The controls of one material layer of one entry.
struct MatLyrControls {
    // Set: the layer's MatLyrColor entry is in force. Every operation that changes a colour sets it.
    static constexpr int32_t kColorInForce = 0x4000000;
    // Set: the layer is see-through and is drawn blended.
    static constexpr int32_t kTranslucent = 0x8000000;
    // The low bits of flags: the layer's control mode.
    static constexpr int32_t kModeMask = 0x3F;
    static constexpr int32_t kSelfLitMode = 6;

    int32_t flags = 0;
    float value = 0.0f;
    int16_t param1 = 0;
    int16_t param2 = 0;
};

// Whether a material layer gives off light of its own: its control mode (the low six bits of the control
// word) is 6, or its kind-8 colour has some red, green or blue.
bool MaterialIsSelfLit(const MatLyrColor& color, const MatLyrControls& controls);

// An animated texture of one material layer: its frames and the frame shown. Without frames currentFrame
// is -1 and there is no current pixmap. Copies share the pixmaps.
struct PixmapEntry {
    Array<RefCountPtr<Pixmap>> frames{AllocKind::RModel};
    RefCountPtr<Pixmap> currentPixmap;
    int32_t currentFrame = -1;
};

// A joint's rotation limit about one axis.
struct BoneRotationLimit {
    int32_t minEnabled = 0;
    int32_t maxEnabled = 0;
    float min = 0.0f;
    float max = 0.0f;
};

// One joint of a model's skeleton. The rotation limits live only in memory: stored joints read back with
// limits of 0. Stored, a joint is a 104-byte record whose name is an int32 position in the file's symbol
// list.
struct BoneData {
    static constexpr uint32_t kRecordSize = 104;

    // int32 count, then the records; the array is resized to the count (new joints empty). A count the
    // chunk cannot hold empties the array, with a message naming sourceName (when given); false then.
    static bool ReadArray(ResourceInput& input, Array<BoneData>& joints, const char* sourceName = nullptr);
    // The same form; the text dump opens it with "# Array<BoneData>".
    static void WriteArray(ChunkOutput& output, const Array<BoneData>& joints);

    String name;
    uint32_t stateMask = 0;
    uint32_t stateVal = 0;
    int32_t boneIdx = 0;
    int32_t currentMatrixIndex = 0;
    int32_t parentMatrixIndex = 0;
    int32_t firstCollidePrimIndex = 0;
    int32_t numCollidePrim = 0;
    int32_t firstVertIndex = 0;
    int32_t numVerts = 0;
    uint16_t chanMask = 0;
    uint16_t rotOrder = 0;
    Vec3 Pivot_Vec;
    Vec3 RO_Vec;
    Vec3 JO_Vec;
    Vec3 Rot_Vec;
    Vec3 Scl_Vec;
    BoneRotationLimit rotationLimits[3]; // about x, y and z
};

// A block of device state for one platform, tagged with its kind ("xbxpsdr" pixel shader, "xbxrste" render
// states, "xbxtstg" texture stages). The block owns its buffer: a copy duplicates it.
class PlatformDataBlock : public RefCount {
public:
    static constexpr size_t kTagSize = 8;

    PlatformDataBlock() = default;
    // The tag is cut to 8 bytes; the buffer holds a copy of size bytes of data, zeros when data is null.
    PlatformDataBlock(const char* tag, uint32_t size, const void* data);
    PlatformDataBlock(const PlatformDataBlock& other);
    PlatformDataBlock(PlatformDataBlock&& other) noexcept;
    PlatformDataBlock& operator=(const PlatformDataBlock& other);
    PlatformDataBlock& operator=(PlatformDataBlock&& other) noexcept;
    ~PlatformDataBlock() override;

    // The 8 tag bytes, NUL-padded; not terminated when the tag fills all 8.
    const char* Tag() const { return m_tag; }
    uint32_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_buffer; }
    uint8_t* Data() { return m_buffer; }

private:
    void Assign(const char* tag, uint32_t size, const void* data);
    void Swap(PlatformDataBlock& other) noexcept;

    char m_tag[kTagSize] = {};
    uint32_t m_size = 0;
    uint8_t* m_buffer = nullptr;
};

// What an element holds, so that a slot's element can be read back as its kind safely.
enum class RenderModelElementKind : uint8_t {
    Vectors,
    Floats,
    Uint16s,
    Edges,
    Triedges,
    Texcoords,
    Modelcolors,
    Primgroups,
    MaterialControls,
    MatlyrColors,
    MatlyrControls,
    Pixmaps,
    Texforms,
    Skeleton,
    DXPixelShaders,
    DXRenderStates,
    DXTextureStages,
    InputModelAttributes,
};

// The base of every element: counted, allocated with the render model kind.
class RenderModelElement : public TaggedRefCount<AllocKind::RModel> {
public:
    RenderModelElementKind Kind() const { return m_kind; }

protected:
    explicit RenderModelElement(RenderModelElementKind kind) : m_kind(kind) {}

private:
    RenderModelElementKind m_kind;
};

// An element that is one array of records. Per-vertex elements hold one record per vertex; material-indexed
// elements (material entries, layer colours, controls, texture frames and transforms) hold one record per
// material entry, record i belonging to entry i.
template <typename Record, RenderModelElementKind K>
class RenderModelRecords : public RenderModelElement {
public:
    static constexpr RenderModelElementKind kKind = K;
    using RecordType = Record;

    RenderModelRecords() : RenderModelElement(K) {}

    // A new element holding copies of the other's records (storage of the render model kind).
    static RenderModelRecords* CopyOf(const RenderModelRecords& other)
    {
        auto* copy = new RenderModelRecords;
        copy->records.Reserve(other.records.Count());
        for (const Record& record : other.records)
            copy->records.Add(record);
        return copy;
    }

    int32_t Count() const { return records.Count(); }

    Array<Record> records{AllocKind::RModel};
};

using RME_Vectors = RenderModelRecords<Vec3, RenderModelElementKind::Vectors>;
using RME_floats = RenderModelRecords<float, RenderModelElementKind::Floats>;
using RME_uint16s = RenderModelRecords<uint16_t, RenderModelElementKind::Uint16s>;
using RME_edges = RenderModelRecords<uint16_t, RenderModelElementKind::Edges>;
using RME_triedges = RenderModelRecords<int16_t, RenderModelElementKind::Triedges>;
using RME_texcoords = RenderModelRecords<TexCoord, RenderModelElementKind::Texcoords>;
using RME_modelcolors = RenderModelRecords<ModelColor, RenderModelElementKind::Modelcolors>;
using RME_primgroups = RenderModelRecords<PrimGroup, RenderModelElementKind::Primgroups>;

// How a strip's triangles are wound: kDrawn as the strips are drawn, (s0, s1, s2), (s1, s3, s2), (s2, s3,
// s4), ...; kReversed the other way round, (s0, s2, s1), (s1, s2, s3), ... (the shadow silhouettes' facing
// test expects that one).
enum class StripWinding { kDrawn, kReversed };

// Calls visit(a, b, c) with the vertex numbers of every triangle in drawing order: groups in order, in a
// group the list triangles, then the strips, which index from the start of the group's indices as the list
// does. Degenerate strip triangles are skipped; every strip triangle keeps the one winding asked for.
// Triangles whose indices lie past the group's index array are left out. Stops early, answering false,
// when visit answers false.
template <typename Visit>
bool ForEachPrimTriangle(const RME_primgroups& groups, StripWinding winding, Visit visit)
{
    const bool reversed = winding == StripWinding::kReversed;
    for (const PrimGroup& group : groups.records) {
        const Array<uint16_t>& indices = group.indices;
        int32_t available = indices.Count();
        for (int32_t t = 0; t < group.NTris && 3 * t + 2 < available; ++t) {
            if (!visit(indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]))
                return false;
        }
        int32_t strips = group.NStrips < group.stripLengths.Count() ? group.NStrips : group.stripLengths.Count();
        int32_t start = 0;
        for (int32_t k = 0; k < strips && start < available; ++k) {
            int32_t length = group.stripLengths[k];
            for (int32_t j = 0; j + 2 < length && start + j + 2 < available; ++j) {
                uint16_t a = indices[start + j];
                uint16_t b = indices[start + j + 1];
                uint16_t c = indices[start + j + 2];
                if (a == b || b == c || a == c)
                    continue;
                if (!((j & 1) != reversed ? visit(a, c, b) : visit(a, b, c)))
                    return false;
            }
            start += length;
        }
    }
    return true;
}
using RME_material_controls = RenderModelRecords<MaterialControl, RenderModelElementKind::MaterialControls>;
using RME_matlyr_colors = RenderModelRecords<MatLyrColor, RenderModelElementKind::MatlyrColors>;
using RME_matlyr_controls = RenderModelRecords<MatLyrControls, RenderModelElementKind::MatlyrControls>;
using RME_pixmaps = RenderModelRecords<PixmapEntry, RenderModelElementKind::Pixmaps>;
using RME_texforms = RenderModelRecords<Matrix, RenderModelElementKind::Texforms>;
using RME_skeleton = RenderModelRecords<BoneData, RenderModelElementKind::Skeleton>;
using RME_DXPixelShaders = RenderModelRecords<PlatformDataBlock, RenderModelElementKind::DXPixelShaders>;
using RME_DXRenderStates = RenderModelRecords<PlatformDataBlock, RenderModelElementKind::DXRenderStates>;
using RME_DXTextureStages = RenderModelRecords<PlatformDataBlock, RenderModelElementKind::DXTextureStages>;

// The model attribute keyword table of a model. The element shares the table with whoever gave it (the
// model's collision data reads the same attributes).
class RME_InputModelAttributes : public RenderModelElement {
public:
    static constexpr RenderModelElementKind kKind = RenderModelElementKind::InputModelAttributes;

    explicit RME_InputModelAttributes(const KeywordTable& attributes)
        : RenderModelElement(kKind), table(attributes)
    {
    }

    KeywordTable table;
};

} // namespace vyk
