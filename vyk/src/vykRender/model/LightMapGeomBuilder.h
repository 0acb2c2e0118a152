#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class RenderModelData;
struct LightMapGeomRecord;

// One build of a render data's lightmap geometry, made on the caller's stack. Each textured prim group's
// triangles are gathered into sub-groups whose texture-space triangles do not overlap, the sub-groups'
// padded boxes are packed into one rectangle, the triangles reordered by sub-group, every vertex shared
// by two sub-groups split, and a lightmap size and lightmap coordinates (element 9) computed. The work is
// done in place on the source's elements (the render data's parent with useParentData), and a
// successful build files its record with the lightmap geometry database.
class LightMapGeomBuilder {
public:
    // Build's answers.
    static constexpr int32_t kBuilt = 0;
    static constexpr int32_t kNoPrimGroups = 1;
    static constexpr int32_t kAlreadyBuilt = 2;
    static constexpr int32_t kNoTriangles = 3;
    static constexpr int32_t kTooManyPrimGroups = -2;
    static constexpr int32_t kCannotBuild = -3;
    static constexpr int32_t kLayoutFailed = -4;
    static constexpr int32_t kOutOfRange = -5;

    static constexpr int32_t kMaxPrimGroups = 64;
    // Texture coordinates and padded boxes stay within -kCoordinateLimit..kCoordinateLimit.
    static constexpr float kCoordinateLimit = 1024.0f;
    // Only lightmapped render data builds.
    static constexpr int32_t kLightmapMode = 2;

    // Takes the elements from the source and gives the render data its geometry checksum when it has
    // none yet. recordName is the model's lower-case name.
    LightMapGeomBuilder(int32_t index, const Symbol& name, const Symbol& recordName, int32_t mode,
                        RenderModelData* renderData, bool useParentData);
    virtual ~LightMapGeomBuilder();
    LightMapGeomBuilder(const LightMapGeomBuilder&) = delete;
    LightMapGeomBuilder& operator=(const LightMapGeomBuilder&) = delete;

    // kBuilt (also when the mode is not kLightmapMode, doing nothing) or one of the codes above. detach
    // first drops the render data's own prim groups, texture coordinates, positions, normals and vertex
    // indices, so that an earlier result is discarded.
    virtual int32_t Build(bool detach);
    // Texture coordinates that are all finite, and materials whose every entry a prim group draws with
    // has a texture list.
    bool CanBuild() const;
    // A new record of the built elements, the render data's checksum and the record name.
    LightMapGeomRecord* MakeRecord() const;

    int32_t Index() const { return m_index; }
    const Symbol& Name() const { return m_name; }
    const Symbol& RecordName() const { return m_recordName; }
    int32_t Mode() const { return m_mode; }
    RenderModelData* Data() const { return m_renderData; }

private:
    struct SubGroups;

    int32_t Layout();
    bool CheckTriangles(const PrimGroup& group) const;
    bool SplitSharedVertices(Array<SubGroups>& groups);
    bool ComputeLightmapCoordinates(const Array<SubGroups>& groups);

    bool m_useParentData;
    int32_t m_index;
    RenderModelData* m_renderData;
    RenderModelData* m_source;
    RefCountPtr<RME_primgroups> m_primGroups;
    RefCountPtr<RME_texcoords> m_texCoords;
    RefCountPtr<RME_Vectors> m_positions;
    RefCountPtr<RME_Vectors> m_normals;
    RefCountPtr<RME_uint16s> m_vertexIndices;
    RefCountPtr<RME_pixmaps> m_materials;
    RefCountPtr<RME_texcoords> m_lightmapCoords;
    Symbol m_name;
    Symbol m_recordName;
    int32_t m_mode;
};

// Whether two texture-space triangles overlap: boxes that only touch do not; points that meet within a
// ten-thousandth of the smallest box side are the same point; edges that cross, points strictly inside
// the other triangle or touching one of its edges overlap.
bool TexTrianglesOverlap(const TexCoord t[3], const TexCoord s[3]);

} // namespace vyk
