#include "vykRender/pc/VertexProcessors.h"

#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// The operations below are written in the order the SSE set performs them, so that both give the same
// bits wherever the hardware rounds alike. Matrices, lights and materials are copied into locals first:
// the output is floats too, and the compiler would otherwise reload every entry after every write.

struct Vector3 {
    float x, y, z;
};

// The three columns of a matrix that a position or normal needs.
struct Columns3 {
    float e[4][3];

    explicit Columns3(const Matrix& m)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                e[r][c] = m.m[r][c];
    }

    Vector3 Transform(float x, float y, float z) const
    {
        return {x * e[0][0] + y * e[1][0] + z * e[2][0] + e[3][0], x * e[0][1] + y * e[1][1] + z * e[2][1] + e[3][1],
                x * e[0][2] + y * e[1][2] + z * e[2][2] + e[3][2]};
    }

    Vector3 Rotate(float x, float y, float z) const
    {
        return {x * e[0][0] + y * e[1][0] + z * e[2][0], x * e[0][1] + y * e[1][1] + z * e[2][1],
                x * e[0][2] + y * e[1][2] + z * e[2][2]};
    }
};

struct Lights {
    int32_t count;
    Vector3 negDirection[VertexLights::kMaxLights];
    Vector3 color[VertexLights::kMaxLights];

    explicit Lights(const VertexLights& lights) : count(LightCount(lights))
    {
        for (int32_t l = 0; l < count; ++l) {
            negDirection[l] = {-lights.direction[l][0], -lights.direction[l][1], -lights.direction[l][2]};
            color[l] = {lights.color[l][0], lights.color[l][1], lights.color[l][2]};
        }
    }

    uint32_t Color(const Vector3& n, const MaterialLight& material) const
    {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        for (int32_t l = 0; l < count; ++l) {
            // s = -(n . d); a light behind the surface adds 0 (a NaN product too). One light in two faces
            // away from a random normal, which a branch would mispredict.
            const Vector3& d = negDirection[l];
            float s = n.x * d.x + n.y * d.y + n.z * d.z;
            s = s > 0.0f ? s : 0.0f;
            r += s * color[l].x;
            g += s * color[l].y;
            b += s * color[l].z;
        }
        return material.alphaBits | ColorChannelByte((r * material.diffuse[0] + material.base[0]) * 255.0f) << 16 |
               ColorChannelByte((g * material.diffuse[1] + material.base[1]) * 255.0f) << 8 |
               ColorChannelByte((b * material.diffuse[2] + material.base[2]) * 255.0f);
    }
};

// The routines of the scalar set, named apart from the SSE set's.
namespace scalar {

void LightVertices(ColoredVertex* out, const UnlitVertex* in, int32_t count, const Matrix& m,
                   const Matrix& normalMatrix, const VertexLights& lights, const MaterialLight& material,
                   float uOffset, float vOffset)
{
    const Columns3 position(m);
    const Columns3 normal(normalMatrix);
    const Lights lit(lights);
    const MaterialLight terms = material;
    for (int32_t i = 0; i < count; ++i) {
        const UnlitVertex v = in[i];
        const Vector3 p = position.Transform(v.x, v.y, v.z);
        const Vector3 n = normal.Rotate(v.nx, v.ny, v.nz);
        out[i] = ColoredVertex{p.x, p.y, p.z, lit.Color(n, terms), v.u + uOffset, v.v + vOffset};
    }
}

void SkinVertices(ColoredVertex* out, const Matrix& primary, const Matrix* jointMatrices, const UnlitVertex* in,
                  const SkinVertex* skin, int32_t count, const Matrix& primaryNormal, const VertexLights& lights,
                  const MaterialLight* materialLights)
{
    const Columns3 first(primary);
    const Columns3 normal(primaryNormal);
    const Lights lit(lights);
    for (int32_t i = 0; i < count; ++i) {
        const UnlitVertex v = in[i];
        const SkinVertex s = skin[i];
        const Vector3 p1 = first.Transform(v.x, v.y, v.z);
        const Vector3 p2 = Columns3(jointMatrices[s.secondJoint]).Transform(v.x, v.y, v.z);
        const Vector3 n = normal.Rotate(v.nx, v.ny, v.nz);
        out[i] = ColoredVertex{p1.x + s.weight * (p2.x - p1.x), p1.y + s.weight * (p2.y - p1.y),
                               p1.z + s.weight * (p2.z - p1.z), lit.Color(n, materialLights[s.material]), v.u, v.v};
    }
}

template <bool kWhiteColor>
void TransformColored(ColoredVertex* out, const ColoredVertex* in, const Matrix& m, int32_t count, float uOffset,
                      float vOffset)
{
    const Columns3 position(m);
    for (int32_t i = 0; i < count; ++i) {
        const ColoredVertex v = in[i];
        const Vector3 p = position.Transform(v.x, v.y, v.z);
        out[i] = ColoredVertex{p.x, p.y, p.z, kWhiteColor ? kDeviceWhite : v.color, v.u + uOffset, v.v + vOffset};
    }
}

template <bool kWhiteColor>
void TransformColored2UV(Colored2UVVertex* out, const Colored2UVVertex* in, const Matrix& m, int32_t count,
                         float uOffset, float vOffset)
{
    const Columns3 position(m);
    for (int32_t i = 0; i < count; ++i) {
        const Colored2UVVertex v = in[i];
        const Vector3 p = position.Transform(v.x, v.y, v.z);
        out[i] = Colored2UVVertex{p.x, p.y, p.z, kWhiteColor ? kDeviceWhite : v.color, v.u0 + uOffset, v.v0 + vOffset,
                                  v.u1, v.v1};
    }
}

} // namespace scalar

constexpr VertexProcessors kScalarSet = {scalar::LightVertices,
                                         scalar::SkinVertices,
                                         scalar::TransformColored<false>,
                                         scalar::TransformColored<true>,
                                         scalar::TransformColored2UV<false>,
                                         scalar::TransformColored2UV<true>};

} // namespace

const VertexProcessors& ScalarVertexProcessors()
{
    return kScalarSet;
}

#if !defined(__x86_64__)
const VertexProcessors* SseVertexProcessors()
{
    return nullptr;
}
#endif

// The probe's answer rather than the build's: the setup's "Disable ISSE/3DNow" skips the probe, which
// leaves the scalar set in use.
const VertexProcessors& SelectVertexProcessors()
{
    const VertexProcessors* sse = SseVertexProcessors();
    return sse && CpuHasISSE ? *sse : kScalarSet;
}

} // namespace vyk
