#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykRender/renderdata/SourceRecords.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ModelChunkReader;
class RenderModelData;
class ResourceInput;

using TexCoordGroup = Array<TexCoord>;
using ModelColorGroup = Array<ModelColor>;

// A model's mesh in the form it is authored in: vertices, texture coordinate and colour sets, primitive
// groups and layered materials. Files fill the first five lists; the platform blocks and VMO directions
// come only from meshes built in memory. It lives while it is turned into render data.
class SourceMesh {
public:
    static constexpr uint32_t kVertexRecordSize = 32;

    // Reads a "rendmodl" payload: version 0 all inline, version 1 sub-chunks, any other version nothing. A
    // list whose count its chunk cannot hold is left empty, with a message naming sourceName.
    void Read(ResourceInput& input, uint32_t version, const char* sourceName = nullptr);
    // Reads the mesh of a "rendmodl" payload into a new render data; null for a mesh without vertices.
    static RenderModelData* ReadRenderData(ResourceInput& input, uint32_t version, const char* sourceName);
    // Writes the payload of version 1: "matlarr", "vertarr", "uvcoords", "vcolarr", "primarr".
    void Write(ChunkOutput& output) const;

    // The list readers, shared by both versions: each replaces its list (false and the list empty for a
    // refused count).
    static bool ReadMaterials(ModelChunkReader& reader, Array<PlatformMaterial>& out);
    static bool ReadVertices(ModelChunkReader& reader, Array<SourceVertex>& out);
    static bool ReadTexCoordGroups(ModelChunkReader& reader, Array<TexCoordGroup>& out);
    static bool ReadColorGroups(ModelChunkReader& reader, Array<ModelColorGroup>& out);
    static bool ReadPrimGroups(ModelChunkReader& reader, Array<PrimGroup>& out);

    Array<SourceVertex> vertices{AllocKind::RModel};
    Array<TexCoordGroup> texCoordGroups{AllocKind::RModel};
    Array<ModelColorGroup> modelColorGroups{AllocKind::RModel};
    Array<PrimGroup> primGroups{AllocKind::RModel};
    Array<PlatformMaterial> materials{AllocKind::RModel};
    Array<RefCountPtr<PlatformDataBlock>> platformBlocks{AllocKind::RModel};
    Array<Vec3> vmoPositionDirs{AllocKind::RModel};     // one per vertex
    Array<ModelColor> vmoColorDirs{AllocKind::RModel};  // one per colour of the first colour set
    Array<TexCoord> vmoTexCoordDirs{AllocKind::RModel}; // one per entry of the first texture coordinate set
};

} // namespace vyk
