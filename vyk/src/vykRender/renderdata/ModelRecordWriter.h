#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
struct LayerColorEntry;
struct MaterialData;
struct MaterialLayer;
struct PlatformMaterial;
struct SourceVertex;
struct Texture;

// Records that only the console builds use; the writers below still write them, for tools that make
// their files.
struct PS2NTuple {
    int32_t kind = 0;
    Array<int16_t> values{AllocKind::RModel};     // the tuple: n values
    Array<int16_t> indices[3] = {Array<int16_t>(AllocKind::RModel), Array<int16_t>(AllocKind::RModel),
                                 Array<int16_t>(AllocKind::RModel)}; // count values each
    Array<uint8_t> flags{AllocKind::RModel};      // empty, or one byte per index
};

struct VertBoneMapEntry {
    uint16_t vertex = 0;
    int16_t bone0 = 0;
    int16_t bone1 = 0;
};

struct PS2BoneCollector {
    Array<VertBoneMapEntry> vertBoneMap{AllocKind::RModel};
    Array<int16_t> boneIdxs{AllocKind::RModel};
};

// The displacements of one morph target, one entry of each list per displaced vertex.
struct MorphTarget {
    int32_t morphID = 0;
    Array<Vec3> positions{AllocKind::RModel};
    Array<Vec3> normals{AllocKind::RModel};
    Array<ModelColor> colors{AllocKind::RModel};
    Array<TexCoord> texCoords{AllocKind::RModel};
};

// The record writers of model files, for both forms of a chunk output: in binary mode the bytes of each
// record (16-bit lists padded to 4 with 0xFF), in text mode each value after its label. Lists start with
// their int32 count under the label given.
namespace ModelRecords {

void WriteColorFloats(ChunkOutput& out, const Vec4& color);
void WriteColorBytes(ChunkOutput& out, const ModelColor& color);
void WriteColorList(ChunkOutput& out, const Array<ModelColor>& colors);
void WriteColorGroups(ChunkOutput& out, const Array<Array<ModelColor>>& groups);
void WriteLayerColorEntry(ChunkOutput& out, const LayerColorEntry& entry);
void WriteLayerColorEntries(ChunkOutput& out, const Array<LayerColorEntry>& entries);
// The pixmap's name as an int32 position in the file's symbol list, labelled with the name.
void WriteTextureRef(ChunkOutput& out, const Texture& texture);
void WriteMaterialLayer(ChunkOutput& out, const MaterialLayer& layer);
void WriteMaterialData(ChunkOutput& out, const MaterialData& material);
void WritePlatformMaterial(ChunkOutput& out, const PlatformMaterial& material);
void WritePlatformMaterials(ChunkOutput& out, const Array<PlatformMaterial>& materials);

void WriteFloatList(ChunkOutput& out, const Array<float>& values);
void WriteUInt32List(ChunkOutput& out, const Array<uint32_t>& values);
void WriteUInt16List(ChunkOutput& out, const Array<uint16_t>& values);
void WriteInt16List(ChunkOutput& out, const Array<int16_t>& values);

void WriteTexCoord(ChunkOutput& out, const TexCoord& coord);
void WriteTexCoordList(ChunkOutput& out, const Array<TexCoord>& coords);
// "# Array<TexCoordGroup>", the group count, then per group its count and its "UV" entries.
void WriteTexCoordGroups(ChunkOutput& out, const Array<Array<TexCoord>>& groups);
void WriteTexExtents(ChunkOutput& out, const TexExtents& extents);
void WriteTexExtentsList(ChunkOutput& out, const Array<TexExtents>& list);

void WriteVec3(ChunkOutput& out, const Vec3& vector);
// countLabel null: the vectors alone, without their count.
void WriteVec3List(ChunkOutput& out, const Array<Vec3>& vectors, const char* countLabel = "nVectors");
void WriteVertex(ChunkOutput& out, const SourceVertex& vertex, int32_t index);
void WriteVertexList(ChunkOutput& out, const Array<SourceVertex>& vertices);

void WriteRebuildData(ChunkOutput& out, const RebuildData& data);
// Record version 2 carries the rebuild data and the adc bytes; version 0 ends after the indices.
void WritePrimGroup(ChunkOutput& out, const PrimGroup& group, int32_t recordVersion, int32_t index);
void WritePrimGroupList(ChunkOutput& out, const Array<PrimGroup>& groups, int32_t recordVersion);

void WritePlatformDataBlock(ChunkOutput& out, const PlatformDataBlock& block);
void WritePlatformDataBlockList(ChunkOutput& out, const Array<PlatformDataBlock>& blocks);
void WritePlatformDataBlockRefs(ChunkOutput& out, const Array<RefCountPtr<PlatformDataBlock>>& blocks);

void WriteMaterialControls(ChunkOutput& out, const Array<MaterialControl>& controls);
void WriteMatLyrColors(ChunkOutput& out, const Array<MatLyrColor>& colors);
void WriteMatLyrControls(ChunkOutput& out, const Array<MatLyrControls>& controls);
// Each entry's frame count, then one name per frame: a frame that holds no pixmap is written as
// "$default", so that a reader finds one name per counted frame.
void WritePixmapEntries(ChunkOutput& out, const Array<PixmapEntry>& entries);

void WritePS2NTuple(ChunkOutput& out, const PS2NTuple& tuple);
void WriteNTupleGroups(ChunkOutput& out, const Array<Array<PS2NTuple>>& groups);
void WritePS2BoneCollector(ChunkOutput& out, const PS2BoneCollector& collector);
void WriteMorphTarget(ChunkOutput& out, const MorphTarget& target);

} // namespace ModelRecords

} // namespace vyk
