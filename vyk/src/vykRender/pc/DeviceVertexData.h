#pragma once

#include "vykRender/pc/DeviceVertex.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec4.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class RenderModelData;

// One material entry as the device draws it: colours resolved from layer 0's colour and control records,
// the state key of its texture and draw options, and the alpha the draw sorts by. Layers 1 to 3 never reach
// the device; the second texture stage only carries the lightmap.
struct DeviceMaterial {
    // Only red, green and blue are written; alpha stays as it was.
    Vec4 diffuse;
    Vec4 emissive;
    Vec4 ambient;
    // Texture slot in the low 11 bits, then the draw bits of RenderState (blending, culling, wrap, depth
    // writes, fog); the draw adds its own bits per frame.
    uint32_t stateKey = 0;
    // The lightmap's texture key, 0 for none; the draw moves it into the key's upper bits.
    uint32_t lightmapKey = 0;
    // The smallest alpha of the entry's three colours.
    float alpha = 1.0f;
    // Added to the first texture coordinates.
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    // The material ignores baked vertex colours: its coloured vertices are drawn white.
    bool selfLit = false;

    // Colours, alpha and selfLit from entry index of layer 0's colours and controls (missing records read
    // as black colours and a zero control).
    void SetColours(const RenderModelData& data, int32_t index);
    // The state key from entry index's current layer-0 pixmap, material entry and layer-0 control, and the
    // model attributes "NoFog", "SkySphere" and "VertexAlpha"; clears lightmapKey and the uv offsets.
    void SetFlags(const RenderModelData& data, int32_t index);
};

// The device form of a model's vertices: one interleaved array in one of four layouts, and one material
// record per material entry. A model's record owns its arrays; a render context's record starts as a
// shallow copy that shares the model's vertex and morph arrays (owns flags false) and copies them before
// its first write, so an instance never changes what the model draws.
//
// Every vertex value is checked when it is built: texture-coordinate indices past their set, and colour,
// normal or uv elements shorter than the positions, give the defaults ((0, 0), white, zero normal), so that
// the array always holds vertexCount well-formed vertices. Holds pointers: larger on 64-bit, the vertex
// layouts are not.
class DeviceVertexData {
public:
    // Format bits; only the four layouts below occur.
    static constexpr uint32_t kHasColor = 1;     // a packed colour instead of a normal
    static constexpr uint32_t kNotMorph = 2;     // every layout but the morph one
    static constexpr uint32_t kHasSecondUV = 4;  // a second texture-coordinate pair
    static constexpr uint32_t kMorph = 8;        // start and end values
    static constexpr uint32_t kUnlitFormat = kNotMorph;                              // UnlitVertex
    static constexpr uint32_t kColoredFormat = kNotMorph | kHasColor;                // ColoredVertex
    static constexpr uint32_t kColored2UVFormat = kNotMorph | kHasColor | kHasSecondUV; // Colored2UVVertex
    static constexpr uint32_t kMorphFormat = kMorph;                                 // MorphVertex

    // The bytes of one vertex of a format (0 for none).
    static size_t StrideOf(uint32_t format);

    DeviceVertexData() = default;
    ~DeviceVertexData() { Release(); }
    DeviceVertexData(const DeviceVertexData&) = delete;
    DeviceVertexData& operator=(const DeviceVertexData&) = delete;

    // Builds everything from the data's effective elements (materials first). Without positions, or
    // without a layer-0 pixmap entry that has a frame, there is no vertex array: the model is never drawn.
    // Answers how many vertex values were bad (an element shorter than the positions, a texture-coordinate
    // index past its set) and took their defaults; missing elements are not bad.
    int32_t Build(const RenderModelData& data);
    // A render context's record: a private copy of the materials; format, count, vertices and morph frames
    // shared with other (not owned).
    void CopyShared(const DeviceVertexData& other);
    // Gives the record its own copy of shared vertices; nothing when they are owned already or absent.
    void MakeVerticesPrivate();
    // Fills morphFrames (made, and owned, on first use) from the curve-index elements 31, 39 and 35; a
    // missing element or vertex reads 0.
    void BuildMorphFrames(const RenderModelData& data);
    // Brings the record up to date with the elements named in the data's dirty mask, and in alsoDirty (the
    // curve indices also when the parent's mask names them). An unlit record given vertex colours becomes a
    // coloured one with an array of its own; the model's array is never written. Nothing without vertices.
    void ApplyChanges(const RenderModelData& data, uint64_t alsoDirty = 0);
    // Frees what the record owns and empties it; safe to call again.
    void Release();

    size_t Stride() const { return StrideOf(format); }
    int32_t MaterialCount() const { return materials.Count(); }

    // Typed views of vertices, null unless the format is theirs.
    UnlitVertex* UnlitVertices() const { return format == kUnlitFormat ? static_cast<UnlitVertex*>(vertices) : nullptr; }
    ColoredVertex* ColoredVertices() const
    {
        return format == kColoredFormat ? static_cast<ColoredVertex*>(vertices) : nullptr;
    }
    Colored2UVVertex* Colored2UVVertices() const
    {
        return format == kColored2UVFormat ? static_cast<Colored2UVVertex*>(vertices) : nullptr;
    }
    MorphVertex* MorphVertices() const { return format == kMorphFormat ? static_cast<MorphVertex*>(vertices) : nullptr; }

    // One record per material entry (slot 12); empty without entries.
    Array<DeviceMaterial> materials{AllocKind::RModel};
    // Format bits: 0 (no vertices), kUnlitFormat, kColoredFormat, kColored2UVFormat or kMorphFormat.
    uint32_t format = 0;
    // vertexCount records of the format's layout, 16-byte aligned from the engine heap; or null.
    void* vertices = nullptr;
    // The count of the position element.
    int32_t vertexCount = 0;
    bool ownsVertices = false;
    // One per vertex, never null with a morph-layout array; integer parts always below 16.
    MorphFrameRef* morphFrames = nullptr;
    bool ownsMorphFrames = false;

private:
    // The materials' colours, texture keys, uv offsets and lightmap keys.
    void RebuildColours(const RenderModelData& data);
    void RebuildTextureKeys(const RenderModelData& data);
    void RebuildUVOffsets(const RenderModelData& data);
    void RebuildLightmapKeys(const RenderModelData& data);
    // Rewrites the vertex colours from the colour source, making the array private (or coloured) first.
    void RebuildVertexColours(const RenderModelData& data);
    void FreeVertices();
    void FreeMorphFrames();
};

// A 16-byte aligned block of the engine heap for vertex arrays, and its free.
void* AllocVertexArray(size_t bytes);
void FreeVertexArray(void* block);

} // namespace vyk
