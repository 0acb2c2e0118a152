#pragma once

#include "vykRender/pc/DeviceVertex.h"

#include <cstdint>

namespace vyk {

class Matrix;

// The device's directed lights as the vertex routines read them: unit directions, RGB colours.
struct VertexLights {
    static constexpr int32_t kMaxLights = 4;
    int32_t count = 0;
    float direction[kMaxLights][3] = {};
    float color[kMaxLights][3] = {};
};

// The lights a routine uses: count limited to 0..kMaxLights.
constexpr int32_t LightCount(const VertexLights& lights)
{
    return lights.count < 0 ? 0 : lights.count > VertexLights::kMaxLights ? VertexLights::kMaxLights : lights.count;
}

// A material's lighting terms, set up once per draw: the diffuse colour the light sum is scaled by, the
// base (scene ambient times the material's ambient, plus its emissive) and the alpha as the top byte of
// the written colour (truncate(alpha x 255) << 24).
struct MaterialLight {
    float diffuse[3];
    float base[3];
    uint32_t alphaBits;
};

// A colour channel already scaled by 255: truncated, limited to 0..255 (NaN gives 0). Limited before the
// conversion, which is undefined for floats out of range; selections rather than branches, since lit
// colours go either way at random.
inline uint32_t ColorChannelByte(float scaled)
{
    scaled = scaled > 0.0f ? scaled : 0.0f;
    scaled = scaled < 255.0f ? scaled : 255.0f;
    return uint32_t(int32_t(scaled));
}

// The per-vertex routines of the software vertex paths. Every matrix is expanded (all sixteen entries
// meaningful) and applied to row vectors; only the x, y and z of a transformed position are kept. Lit
// channels are truncate((light sum x diffuse + base) x 255) limited to 0..255, the light sum adding
// s x colour for each light where s = -(n' . direction) > 0, n' the normal by the normal matrix's upper 3x3
// (not renormalised). Input arrays are 16-byte aligned; output need not be. Every set computes what the
// scalar set computes, within float rounding, for 0 to 4 lights.
struct VertexProcessors {
    // Unlit runs: position by m, lit with one material, uv plus the offsets.
    void (*lightVertices)(ColoredVertex* out, const UnlitVertex* in, int32_t count, const Matrix& m,
                          const Matrix& normalMatrix, const VertexLights& lights, const MaterialLight& material,
                          float uOffset, float vOffset);
    // One joint's vertex range of a skinned model (in and skin point at the range's first vertex): position
    // p1 + w(p2 - p1), p1 by the primary matrix and p2 by jointMatrices[second joint]; normal by the primary
    // normal matrix; lit with materialLights[vertex material] (alpha bits as stored); uv unchanged.
    void (*SkinVertices)(ColoredVertex* out, const Matrix& primary, const Matrix* jointMatrices,
                         const UnlitVertex* in, const SkinVertex* skin, int32_t count, const Matrix& primaryNormal,
                         const VertexLights& lights, const MaterialLight* materialLights);
    // Baked colours: position by m, colour copied (or white), uv0 plus the offsets, uv1 copied.
    void (*TransformColoredVertices)(ColoredVertex* out, const ColoredVertex* in, const Matrix& m, int32_t count,
                                     float uOffset, float vOffset);
    void (*TransformWhiteVertices)(ColoredVertex* out, const ColoredVertex* in, const Matrix& m, int32_t count,
                                   float uOffset, float vOffset);
    void (*TransformColoredVertices2UV)(Colored2UVVertex* out, const Colored2UVVertex* in, const Matrix& m,
                                        int32_t count, float uOffset, float vOffset);
    void (*TransformWhiteVertices2UV)(Colored2UVVertex* out, const Colored2UVVertex* in, const Matrix& m,
                                      int32_t count, float uOffset, float vOffset);
};

// The portable set, and the SSE set where the build has it (null elsewhere).
const VertexProcessors& ScalarVertexProcessors();
const VertexProcessors* SseVertexProcessors();

// The fastest set the processor runs, as the processor probe found it; the render device chooses it when
// it starts, and the model drawing runs the device's choice.
const VertexProcessors& SelectVertexProcessors();

} // namespace vyk
