/*
 * Transforms, lights and skins vertices on the CPU through a table of interchangeable functions.
 * SelectVertexProcessors chooses the table and records it in g_active, and ActiveVertexProcessors
 * hands it to callers, answering with the scalar set until a choice is made. The scalar functions
 * work vertex by vertex and share the same position, normal and colour helpers, so lit and skinned
 * vertices get their colours by the same arithmetic.
 */
#include "vykRender/model/VertexProcessors.h"

#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// The operations below are written in the order the SSE set performs them, so that both give the same
// bits wherever the hardware rounds alike.

inline void TransformPosition(const Matrix& m, float x, float y, float z, float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

// Leaves out the translation row, since a normal is a direction. The result is not renormalised,
// so any scale in the matrix also scales the light.
inline void RotateNormal(const Matrix& m, float x, float y, float z, float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c];
}

// 0..255 from a channel already scaled by 255: negative and NaN give 0, anything at or past 255 gives 255,
// the rest truncates. Clamping before the conversion keeps out-of-range floats away from the integer cast.
inline uint32_t ChannelByte(float scaled)
{
    if (!(scaled > 0.0f))
        return 0;
    if (scaled > 255.0f)
        scaled = 255.0f;
    return uint32_t(int32_t(scaled));
}

// Sums the lights per channel, then applies the material and packs the result below alphaBits. A
// light sum of 0.5 with diffuse 1 and base 0.25 gives 0.75 * 255 = 191.25, stored as 191. Because
// the parts are joined with OR, alphaBits must have its low 24 bits clear.
uint32_t LitColor(const float normal[3], const VertexLights& lights, const MaterialLight& material)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t l = 0; l < lights.count; ++l) {
        const float* d = lights.direction[l];
        // The direction is negated because it points the way the light travels: a normal of (0, 1,
        // 0) under a light going (0, -1, 0) gives 1. Surfaces facing away give zero or less and
        // add nothing.
        const float s = normal[0] * -d[0] + normal[1] * -d[1] + normal[2] * -d[2];
        if (s > 0.0f) {
            for (int c = 0; c < 3; ++c)
                sum[c] += s * lights.color[l][c];
        }
    }
    uint32_t rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = ChannelByte((sum[c] * material.diffuse[c] + material.base[c]) * 255.0f);
    return material.alphaBits | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

void LightVertices(ColoredVertex* out, const UnlitVertex* in, int32_t count, const Matrix& m,
                   const Matrix& normalMatrix, const VertexLights& lights, const MaterialLight& material,
                   float uOffset, float vOffset)
{
    for (int32_t i = 0; i < count; ++i) {
        const UnlitVertex& v = in[i];
        float position[3];
        float normal[3];
        TransformPosition(m, v.x, v.y, v.z, position);
        RotateNormal(normalMatrix, v.nx, v.ny, v.nz, normal);
        out[i] = ColoredVertex{position[0], position[1], position[2], LitColor(normal, lights, material),
                               v.u + uOffset, v.v + vOffset};
    }
}

// Blends each position between the primary matrix and the vertex's second joint: with x at 10 and
// 14 and a weight of 0.25, the result is 11. The normal follows the primary matrix alone. The
// indices secondJoint and material are used unchecked, so the caller's arrays must cover them.
void SkinVertices(ColoredVertex* out, const Matrix& primary, const Matrix* jointMatrices, const UnlitVertex* in,
                  const SkinVertex* skin, int32_t count, const Matrix& primaryNormal, const VertexLights& lights,
                  const MaterialLight* materialLights)
{
    for (int32_t i = 0; i < count; ++i) {
        const UnlitVertex& v = in[i];
        const SkinVertex& s = skin[i];
        float p1[3];
        float p2[3];
        float normal[3];
        TransformPosition(primary, v.x, v.y, v.z, p1);
        TransformPosition(jointMatrices[s.secondJoint], v.x, v.y, v.z, p2);
        RotateNormal(primaryNormal, v.nx, v.ny, v.nz, normal);
        out[i] = ColoredVertex{p1[0] + s.weight * (p2[0] - p1[0]), p1[1] + s.weight * (p2[1] - p1[1]),
                               p1[2] + s.weight * (p2[2] - p1[2]), LitColor(normal, lights, materialLights[s.material]),
                               v.u, v.v};
    }
}

constexpr uint32_t kWhite = 0xffffffffu;

// The colour choice is a template argument, so it is settled at compile time rather than tested
// for each vertex.
template <bool kWhiteColor>
void TransformColored(ColoredVertex* out, const ColoredVertex* in, const Matrix& m, int32_t count, float uOffset,
                      float vOffset)
{
    for (int32_t i = 0; i < count; ++i) {
        const ColoredVertex& v = in[i];
        float position[3];
        TransformPosition(m, v.x, v.y, v.z, position);
        out[i] = ColoredVertex{position[0], position[1], position[2], kWhiteColor ? kWhite : v.color,
                               v.u + uOffset, v.v + vOffset};
    }
}

// The offset moves only the first texture coordinate pair; the second is copied unchanged.
template <bool kWhiteColor>
void TransformColored2UV(Colored2UVVertex* out, const Colored2UVVertex* in, const Matrix& m, int32_t count,
                         float uOffset, float vOffset)
{
    for (int32_t i = 0; i < count; ++i) {
        const Colored2UVVertex& v = in[i];
        float position[3];
        TransformPosition(m, v.x, v.y, v.z, position);
        out[i] = Colored2UVVertex{position[0], position[1], position[2], kWhiteColor ? kWhite : v.color,
                                  v.u0 + uOffset, v.v0 + vOffset, v.u1, v.v1};
    }
}

// The initialisers are positional, so their order must follow the fields of VertexProcessors, with
// the colour-keeping variant before the white one in each pair.
constexpr VertexProcessors kScalarSet = {LightVertices,
                                         SkinVertices,
                                         TransformColored<false>,
                                         TransformColored<true>,
                                         TransformColored2UV<false>,
                                         TransformColored2UV<true>};

// Written once when the device starts; until then (tests without a device) the scalar set answers.
const VertexProcessors* g_active = nullptr;

} // namespace

const VertexProcessors& ScalarVertexProcessors()
{
    return kScalarSet;
}

// Null stands for having no SSE set, and SelectVertexProcessors then settles on the scalar one
// whatever the probe found.
const VertexProcessors* SseVertexProcessors()
{
    return nullptr;
}

// The probe's answer rather than the build's: the setup's "Disable ISSE/3DNow" skips the probe, which
// leaves the scalar set in use.
const VertexProcessors& SelectVertexProcessors()
{
    const VertexProcessors* sse = SseVertexProcessors();
    g_active = sse && CpuHasISSE ? sse : &kScalarSet;
    return *g_active;
}

const VertexProcessors& ActiveVertexProcessors()
{
    return g_active ? *g_active : kScalarSet;
}

} // namespace vyk
