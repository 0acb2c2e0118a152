#pragma once

// Small render data for the lightmap geometry's tests: triangles with texture coordinates in one prim
// group drawn with a texture of a given size.

#include "tests/support/FakePixmap.h"
#include "vykRender/renderdata/RenderModelData.h"

#include <cstdint>
#include <initializer_list>

namespace lightmaptest {

using Slot = vyk::RenderModelElementIndex;

// Vertex i has texture coordinates uvs[i] and the position (u, v, i); the triangles are given by vertex
// number, three a triangle, and drawn with one material whose texture is textureSide texels square.
inline vyk::RefCountPtr<vyk::RenderModelData> MakeLightMapData(std::initializer_list<vyk::TexCoord> uvs,
                                                               std::initializer_list<uint16_t> triangles,
                                                               int32_t textureSide = 256)
{
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    auto* normals = new vyk::RME_Vectors;
    auto* texCoords = new vyk::RME_texcoords;
    float z = 0.0f;
    for (const vyk::TexCoord& uv : uvs) {
        positions->records.Add({uv.u, uv.v, z++});
        normals->records.Add({0.0f, 0.0f, 1.0f});
        texCoords->records.Add(uv);
    }
    auto* groups = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    for (uint16_t vertex : triangles)
        group.indices.Add(vertex);
    group.NTris = uint16_t(triangles.size() / 3);
    groups->records.Add(group);
    auto* materials = new vyk::RME_pixmaps;
    vyk::PixmapEntry entry;
    entry.frames.Add(vyk::RefCountPtr<vyk::Pixmap>(new vyktest::FakePixmap(textureSide, textureSide)));
    materials->records.Add(entry);
    data->SetElementMarked(Slot::position, positions);
    data->SetElementMarked(Slot::normals, normals);
    data->SetElementMarked(Slot::uvs0, texCoords);
    data->SetElementMarked(Slot::prims, groups);
    data->SetElementMarked(Slot::texture0, materials);
    return data;
}

inline const vyk::PrimGroup& FirstGroup(const vyk::RenderModelData& data)
{
    return data.GetEffectiveElementAs<vyk::RME_primgroups>(Slot::prims)->records[0];
}

} // namespace lightmaptest
