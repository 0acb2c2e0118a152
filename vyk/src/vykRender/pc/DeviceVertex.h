#pragma once

#include <cstddef>
#include <cstdint>

// The vertex records the PC model drawing keeps and writes, and the per-geometry tables that drive the
// software vertex paths. The layouts are what the device's vertex streams take, byte for byte; colours are
// 32-bit words with blue in bits 0-7, green 8-15, red 16-23 and alpha 24-31 (the element colours hold red
// in the low byte: ToDeviceColor exchanges the two).

namespace vyk {

// Format 2: lit on the CPU every frame from its normal.
struct UnlitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Format 3: a baked colour; also the layout of the 24-byte output stream.
struct ColoredVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Format 7: a baked colour and a second texture-coordinate pair (the lightmap's); also the 32-byte stream.
struct Colored2UVVertex {
    float x, y, z;
    uint32_t color;
    float u0, v0;
    float u1, v1;
};

// Format 8: start and end values, blended per frame by the instance's curves.
struct MorphVertex {
    float x0, y0, z0;
    float x1, y1, z1;
    uint32_t color0, color1;
    float u0, v0;
    float u1, v1;
};

static_assert(sizeof(UnlitVertex) == 32 && offsetof(UnlitVertex, u) == 24);
static_assert(sizeof(ColoredVertex) == 24 && offsetof(ColoredVertex, color) == 12);
static_assert(sizeof(Colored2UVVertex) == 32 && offsetof(Colored2UVVertex, u1) == 24);
static_assert(sizeof(MorphVertex) == 48 && offsetof(MorphVertex, color0) == 24 && offsetof(MorphVertex, u0) == 32);

// Vertex arrays are 16-byte aligned so that the SIMD routines can load them directly.
constexpr size_t kVertexArrayAlignment = 16;

// The device colour of opaque white.
constexpr uint32_t kDeviceWhite = 0xFFFFFFFFu;

// Samples of a morph curve; a curve index picks the pair starting at its integer part, wrapping at the end.
constexpr int32_t kCurveSamples = 16;

// Where a morphing vertex reads its three 16-sample curves: the fractional and integer parts of its
// position, texture-coordinate and colour curve indices.
struct MorphFrameRef {
    float positionFraction, uvFraction, colorFraction;
    uint8_t position, uv, color;
};

// The element colour (red in the low byte) as the device's vertex colour (blue in the low byte).
constexpr uint32_t ToDeviceColor(uint32_t elementColor)
{
    return (elementColor & 0xff00ff00u) | ((elementColor & 0xffu) << 16) | ((elementColor >> 16) & 0xffu);
}

// Consecutive vertices of one material, so the unlit and coloured paths light a run with one record.
struct VertexRun {
    int32_t vertexCount;
    int32_t material;
};

// A material's triangle list; owned by its geometry.
struct MaterialBatch {
    int32_t material;
    uint16_t* indices;
    int32_t indexCount;
};

// A joint's contiguous range of vertices and the key the skeleton instance answers its matrix for (the joint
// record's two 16-bit indices, the bone index in the high half).
struct SkinJoint {
    int32_t firstVertex;
    int32_t vertexCount;
    uint32_t jointKey;
};

// Per vertex of a skinned model: the weight of its second joint, that joint, and the vertex's material.
struct SkinVertex {
    float weight;
    uint16_t secondJoint;
    int32_t material;
};

} // namespace vyk
