#pragma once

// Small render data for the lightmap geometry's tests: triangles with texture coordinates in one prim
// group drawn with a texture of a given size.

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/Pixmap.h"

#include <cstdint>
#include <initializer_list>

namespace lightmaptest {

using Slot = vyk::RenderModelElementIndex;

// A texture that only has a size.
class SizedPixmap : public vyk::Pixmap {
public:
    SizedPixmap(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    bool UsesAlpha() const override { return false; }
    bool IsTranslucent() const override { return false; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetMemorySize() const override { return m_width * m_height * 4; }
    int32_t GetBitsPerPixel() const override { return 32; }

private:
    int32_t m_width;
    int32_t m_height;
};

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
    entry.frames.Add(vyk::RefCountPtr<vyk::Pixmap>(new SizedPixmap(textureSide, textureSide)));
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
