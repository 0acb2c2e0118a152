#include "vykRender/model/SourceMesh.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykRender/renderdata/ModelRecordWriter.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/PixmapLookup.h"

namespace vyk {

namespace {

// Versions of the "rendmodl" payload: every list inline, or each list in a chunk of its own.
constexpr uint32_t kInlineVersion = 0;
constexpr uint32_t kChunkedVersion = 1;
constexpr uint32_t kListChunkVersion = 0;
// Primitive groups of a source mesh end after their indices.
constexpr int32_t kPrimRecordVersion = 0;

// The fewest bytes each stored record takes: a count or two and the fixed fields.
constexpr uint32_t kMinPlatformBytes = 8;
constexpr uint32_t kMinMaterialBytes = 12;
constexpr uint32_t kMinLayerBytes = 20;
constexpr uint32_t kMinGroupBytes = 4;

static_assert(sizeof(LayerColorEntry) == 12, "a layer colour entry is stored as its 12-byte image");

bool ReadLayer(ModelChunkReader& reader, MaterialLayer& layer)
{
    ResourceInput& in = reader.Input();
    layer.layerFlags = in.ReadUInt32();
    layer.layerValue = in.ReadFloat();
    const SymbolTable& names = *in.GetSymbolTable();
    bool texturesRead = reader.ReadRecords(layer.textures, sizeof(int32_t), [&](Texture& texture) {
        texture.pixmap = PixmapLookup::FindOrDefault(names.SymbolAt(in.ReadInt32()));
        return true;
    });
    if (!texturesRead)
        return false;
    layer.layerParam1 = in.ReadUInt16();
    layer.layerParam2 = in.ReadInt16();
    return reader.ReadCountedImages(layer.colorEntries);
}

bool ReadMaterial(ModelChunkReader& reader, MaterialData& material)
{
    material.materialID = reader.Input().ReadUInt32();
    material.flags = reader.Input().ReadUInt32();
    return reader.ReadRecords(material.layers, kMinLayerBytes,
                              [&](MaterialLayer& layer) { return ReadLayer(reader, layer); });
}

bool ReadPlatformMaterial(ModelChunkReader& reader, PlatformMaterial& platform)
{
    platform.Platform = reader.Input().ReadInt32();
    return reader.ReadRecords(platform.materials, kMinMaterialBytes,
                              [&](MaterialData& material) { return ReadMaterial(reader, material); });
}

// A count of groups, then each group's count and records.
template <typename T>
bool ReadGroups(ModelChunkReader& reader, Array<Array<T>>& out)
{
    return reader.ReadRecords(out, kMinGroupBytes, [&](Array<T>& group) { return reader.ReadCountedImages(group); });
}

// The mesh's lists in the order they are stored: the sub-chunk each has in version 1, how it is read and
// how it is written.
struct MeshList {
    const char* chunkId;
    bool (*read)(ModelChunkReader& reader, SourceMesh& mesh);
    void (*write)(ChunkOutput& output, const SourceMesh& mesh);
};

// The entry of the list held in member, read and written by the functions of its records.
template <auto member, auto readList, auto writeList>
constexpr MeshList ListOf(const char* chunkId)
{
    return {chunkId, [](ModelChunkReader& reader, SourceMesh& mesh) { return readList(reader, mesh.*member); },
            [](ChunkOutput& output, const SourceMesh& mesh) { writeList(output, mesh.*member); }};
}

void WritePrimGroups(ChunkOutput& output, const Array<PrimGroup>& groups)
{
    ModelRecords::WritePrimGroupList(output, groups, kPrimRecordVersion);
}

constexpr MeshList kMeshLists[] = {
    ListOf<&SourceMesh::materials, &SourceMesh::ReadMaterials, &ModelRecords::WritePlatformMaterials>("matlarr"),
    ListOf<&SourceMesh::vertices, &SourceMesh::ReadVertices, &ModelRecords::WriteVertexList>("vertarr"),
    ListOf<&SourceMesh::texCoordGroups, &SourceMesh::ReadTexCoordGroups, &ModelRecords::WriteTexCoordGroups>(
        "uvcoords"),
    ListOf<&SourceMesh::modelColorGroups, &SourceMesh::ReadColorGroups, &ModelRecords::WriteColorGroups>("vcolarr"),
    ListOf<&SourceMesh::primGroups, &SourceMesh::ReadPrimGroups, &WritePrimGroups>("primarr"),
};

void ReadInline(ModelChunkReader& reader, SourceMesh& mesh)
{
    // Each list starts where the one before it ended: after a refused count the rest cannot be found.
    reader.SetChunk("rendmodl");
    for (const MeshList& list : kMeshLists) {
        if (!list.read(reader, mesh))
            return;
    }
}

void ReadChunked(ModelChunkReader& reader, SourceMesh& mesh)
{
    reader.ForEachSubChunk([&](const ChunkHeader& header) {
        for (const MeshList& list : kMeshLists) {
            if (header.IdEquals(list.chunkId)) {
                list.read(reader, mesh);
                return;
            }
        }
    });
}

} // namespace

void SourceMesh::Read(ResourceInput& input, uint32_t version, const char* sourceName)
{
    ModelChunkReader reader(input, "SourceMesh::Read", sourceName);
    if (version == kInlineVersion)
        ReadInline(reader, *this);
    else if (version == kChunkedVersion)
        ReadChunked(reader, *this);
}

bool SourceMesh::ReadMaterials(ModelChunkReader& reader, Array<PlatformMaterial>& out)
{
    return reader.ReadRecords(out, kMinPlatformBytes,
                              [&](PlatformMaterial& platform) { return ReadPlatformMaterial(reader, platform); });
}

bool SourceMesh::ReadVertices(ModelChunkReader& reader, Array<SourceVertex>& out)
{
    out.Clear();
    return reader.ReadCountedImages(out);
}

bool SourceMesh::ReadTexCoordGroups(ModelChunkReader& reader, Array<TexCoordGroup>& out)
{
    return ReadGroups(reader, out);
}

bool SourceMesh::ReadColorGroups(ModelChunkReader& reader, Array<ModelColorGroup>& out)
{
    return ReadGroups(reader, out);
}

bool SourceMesh::ReadPrimGroups(ModelChunkReader& reader, Array<PrimGroup>& out)
{
    return reader.ReadPrimGroups(out, kPrimRecordVersion);
}

RenderModelData* SourceMesh::ReadRenderData(ResourceInput& input, uint32_t version, const char* sourceName)
{
    SourceMesh mesh;
    mesh.Read(input, version, sourceName);
    if (mesh.vertices.IsEmpty())
        return nullptr;
    auto* data = new RenderModelData;
    data->BuildFromSourceMesh(mesh);
    return data;
}

void SourceMesh::Write(ChunkOutput& output) const
{
    for (const MeshList& list : kMeshLists) {
        output.BeginChunk(list.chunkId, kListChunkVersion);
        list.write(output, *this);
        output.EndChunk();
    }
}

} // namespace vyk
