// The SSE set: four vertices at a time, each quad turned into lanes (x of all four, y of all four, ...) so
// that the matrices and lights are applied once per quad, then turned back into the stream's layout. Every
// lane does the scalar set's operations in the scalar set's order, so both give the same bits; the
// remainder of a call below four vertices goes through the scalar set.

#if defined(__x86_64__)

#include "vykRender/pc/VertexProcessors.h"

#include "vykSys/math/Matrix.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vyk {

namespace {

// How far ahead the input is fetched: eight vertices, two quads of the 32-byte layouts.
constexpr int32_t kPrefetchBytes = 256;

inline void Prefetch(const void* from)
{
    _mm_prefetch(static_cast<const char*>(from) + kPrefetchBytes, _MM_HINT_T0);
}

// A matrix with every entry broadcast to the four lanes.
struct LaneMatrix {
    __m128 e[4][3];

    explicit LaneMatrix(const Matrix& m)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                e[r][c] = _mm_set1_ps(m.m[r][c]);
    }
};

struct Lanes3 {
    __m128 x, y, z;
};

inline Lanes3 TransformLanes(const LaneMatrix& m, __m128 x, __m128 y, __m128 z)
{
    Lanes3 out;
    __m128* o[3] = {&out.x, &out.y, &out.z};
    for (int c = 0; c < 3; ++c)
        *o[c] = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m.e[0][c]), _mm_mul_ps(y, m.e[1][c])), _mm_mul_ps(z, m.e[2][c])),
            m.e[3][c]);
    return out;
}

inline Lanes3 RotateLanes(const LaneMatrix& m, __m128 x, __m128 y, __m128 z)
{
    Lanes3 out;
    __m128* o[3] = {&out.x, &out.y, &out.z};
    for (int c = 0; c < 3; ++c)
        *o[c] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m.e[0][c]), _mm_mul_ps(y, m.e[1][c])), _mm_mul_ps(z, m.e[2][c]));
    return out;
}

// The lights broadcast, directions negated so that s = n' . (-d) is a plain dot product (negation is exact).
struct LaneLights {
    __m128 negDirection[VertexLights::kMaxLights][3];
    __m128 color[VertexLights::kMaxLights][3];

    explicit LaneLights(const VertexLights& lights)
    {
        for (int32_t l = 0; l < LightCount(lights); ++l)
            for (int c = 0; c < 3; ++c) {
                negDirection[l][c] = _mm_set1_ps(-lights.direction[l][c]);
                color[l][c] = _mm_set1_ps(lights.color[l][c]);
            }
    }
};

// One material's terms in lanes, or four materials' side by side.
struct LaneMaterial {
    __m128 diffuse[3];
    __m128 base[3];
    __m128i alphaBits;

    explicit LaneMaterial(const MaterialLight& m)
    {
        for (int c = 0; c < 3; ++c) {
            diffuse[c] = _mm_set1_ps(m.diffuse[c]);
            base[c] = _mm_set1_ps(m.base[c]);
        }
        alphaBits = _mm_set1_epi32(int32_t(m.alphaBits));
    }

    LaneMaterial(const MaterialLight& m0, const MaterialLight& m1, const MaterialLight& m2, const MaterialLight& m3)
    {
        for (int c = 0; c < 3; ++c) {
            diffuse[c] = _mm_setr_ps(m0.diffuse[c], m1.diffuse[c], m2.diffuse[c], m3.diffuse[c]);
            base[c] = _mm_setr_ps(m0.base[c], m1.base[c], m2.base[c], m3.base[c]);
        }
        alphaBits = _mm_setr_epi32(int32_t(m0.alphaBits), int32_t(m1.alphaBits), int32_t(m2.alphaBits),
                                   int32_t(m3.alphaBits));
    }
};

// truncate(clamp(v, 0, 255)); max puts NaN at 0, as the scalar test does.
inline __m128i ChannelBytes(__m128 scaled)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(clamped);
}

// The packed colours of four lit vertices, as float lanes ready to be written.
template <int32_t kLights>
inline __m128 LitColors(const Lanes3& n, const LaneLights& lights, const LaneMaterial& material)
{
    __m128 sum[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int32_t l = 0; l < kLights; ++l) {
        const __m128* d = lights.negDirection[l];
        __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, d[0]), _mm_mul_ps(n.y, d[1])), _mm_mul_ps(n.z, d[2]));
        s = _mm_max_ps(s, _mm_setzero_ps());
        for (int c = 0; c < 3; ++c)
            sum[c] = _mm_add_ps(sum[c], _mm_mul_ps(s, lights.color[l][c]));
    }
    const __m128 k255 = _mm_set1_ps(255.0f);
    __m128i rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = ChannelBytes(
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(sum[c], material.diffuse[c]), material.base[c]), k255));
    const __m128i packed = _mm_or_si128(_mm_or_si128(material.alphaBits, _mm_slli_epi32(rgb[0], 16)),
                                        _mm_or_si128(_mm_slli_epi32(rgb[1], 8), rgb[2]));
    return _mm_castsi128_ps(packed);
}

// A quad of the 32-byte unlit layout in lanes: each vertex is the rows (x y z nx) and (ny nz u v).
struct UnlitQuad {
    __m128 x, y, z, nx, ny, nz;
    __m128 uv01, uv23; // (u0 v0 u1 v1), (u2 v2 u3 v3)

    explicit UnlitQuad(const UnlitVertex* in)
    {
        const float* f = &in->x;
        __m128 a0 = _mm_loadu_ps(f), a1 = _mm_loadu_ps(f + 8), a2 = _mm_loadu_ps(f + 16), a3 = _mm_loadu_ps(f + 24);
        const __m128 b0 = _mm_loadu_ps(f + 4), b1 = _mm_loadu_ps(f + 12), b2 = _mm_loadu_ps(f + 20),
                     b3 = _mm_loadu_ps(f + 28);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        x = a0;
        y = a1;
        z = a2;
        nx = a3;
        const __m128 yz01 = _mm_unpacklo_ps(b0, b1); // ny0 ny1 nz0 nz1
        const __m128 yz23 = _mm_unpacklo_ps(b2, b3);
        ny = _mm_movelh_ps(yz01, yz23);
        nz = _mm_movehl_ps(yz23, yz01);
        uv01 = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 2, 3, 2));
        uv23 = _mm_shuffle_ps(b2, b3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

// Writes four 24-byte vertices from lanes of x, y, z and colour and the uv pairs of two vertices each.
inline void StoreColoredQuad(ColoredVertex* out, __m128 x, __m128 y, __m128 z, __m128 color, __m128 uv01, __m128 uv23)
{
    _MM_TRANSPOSE4_PS(x, y, z, color); // now the (x y z colour) of vertices 0 to 3
    float* f = &out->x;
    _mm_storeu_ps(f, x);
    _mm_storeu_ps(f + 4, _mm_movelh_ps(uv01, y));
    _mm_storeu_ps(f + 8, _mm_shuffle_ps(y, uv01, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm_storeu_ps(f + 12, z);
    _mm_storeu_ps(f + 16, _mm_movelh_ps(uv23, color));
    _mm_storeu_ps(f + 20, _mm_shuffle_ps(color, uv23, _MM_SHUFFLE(3, 2, 3, 2)));
}

// The routines of the SSE set, named apart from the scalar set's.
namespace sse {

template <int32_t kLights>
void LightQuads(ColoredVertex* out, const UnlitVertex* in, int32_t quads, const LaneMatrix& m,
                const LaneMatrix& normalMatrix, const LaneLights& lights, const LaneMaterial& material, __m128 uvOffset)
{
    for (int32_t q = 0; q < quads; ++q, in += 4, out += 4) {
        Prefetch(in);
        const UnlitQuad v(in);
        const Lanes3 p = TransformLanes(m, v.x, v.y, v.z);
        const Lanes3 n = RotateLanes(normalMatrix, v.nx, v.ny, v.nz);
        const __m128 color = LitColors<kLights>(n, lights, material);
        StoreColoredQuad(out, p.x, p.y, p.z, color, _mm_add_ps(v.uv01, uvOffset), _mm_add_ps(v.uv23, uvOffset));
    }
}

void LightVertices(ColoredVertex* out, const UnlitVertex* in, int32_t count, const Matrix& m,
                   const Matrix& normalMatrix, const VertexLights& lights, const MaterialLight& material,
                   float uOffset, float vOffset)
{
    const int32_t quads = count / 4;
    if (quads > 0) {
        const LaneMatrix lm(m);
        const LaneMatrix ln(normalMatrix);
        const LaneLights ll(lights);
        const LaneMaterial lmat(material);
        const __m128 uvOffset = _mm_setr_ps(uOffset, vOffset, uOffset, vOffset);
        switch (LightCount(lights)) {
        case 0: LightQuads<0>(out, in, quads, lm, ln, ll, lmat, uvOffset); break;
        case 1: LightQuads<1>(out, in, quads, lm, ln, ll, lmat, uvOffset); break;
        case 2: LightQuads<2>(out, in, quads, lm, ln, ll, lmat, uvOffset); break;
        case 3: LightQuads<3>(out, in, quads, lm, ln, ll, lmat, uvOffset); break;
        default: LightQuads<4>(out, in, quads, lm, ln, ll, lmat, uvOffset); break;
        }
    }
    const int32_t done = quads * 4;
    ScalarVertexProcessors().lightVertices(out + done, in + done, count - done, m, normalMatrix, lights, material,
                                           uOffset, vOffset);
}

// (x y z) of a vertex by a matrix's rows, in lanes 0 to 2: the second joint differs per vertex, so its
// matrix is applied to one vertex at a time.
inline __m128 TransformOne(const Matrix& m, __m128 xyz)
{
    const __m128 x = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_load_ps(m.m[0])), _mm_mul_ps(y, _mm_load_ps(m.m[1]))),
                                 _mm_mul_ps(z, _mm_load_ps(m.m[2]))),
                      _mm_load_ps(m.m[3]));
}

template <int32_t kLights>
void SkinQuads(ColoredVertex* out, const LaneMatrix& primary, const Matrix* jointMatrices, const UnlitVertex* in,
               const SkinVertex* skin, int32_t quads, const LaneMatrix& primaryNormal, const LaneLights& lights,
               const MaterialLight* materialLights)
{
    // Neighbouring vertices nearly always share a material: its lanes are kept until one differs.
    int32_t laneMaterialIndex = skin[0].material;
    LaneMaterial laneMaterial(materialLights[laneMaterialIndex]);
    for (int32_t q = 0; q < quads; ++q, in += 4, out += 4, skin += 4) {
        Prefetch(in);
        Prefetch(skin);
        const float* f = &in->x;
        __m128 q0 = TransformOne(jointMatrices[skin[0].secondJoint], _mm_loadu_ps(f));
        __m128 q1 = TransformOne(jointMatrices[skin[1].secondJoint], _mm_loadu_ps(f + 8));
        __m128 q2 = TransformOne(jointMatrices[skin[2].secondJoint], _mm_loadu_ps(f + 16));
        __m128 q3 = TransformOne(jointMatrices[skin[3].secondJoint], _mm_loadu_ps(f + 24));
        _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
        const UnlitQuad v(in);
        const Lanes3 p = TransformLanes(primary, v.x, v.y, v.z);
        const __m128 w = _mm_setr_ps(skin[0].weight, skin[1].weight, skin[2].weight, skin[3].weight);
        const __m128 x = _mm_add_ps(p.x, _mm_mul_ps(w, _mm_sub_ps(q0, p.x)));
        const __m128 y = _mm_add_ps(p.y, _mm_mul_ps(w, _mm_sub_ps(q1, p.y)));
        const __m128 z = _mm_add_ps(p.z, _mm_mul_ps(w, _mm_sub_ps(q2, p.z)));
        const Lanes3 n = RotateLanes(primaryNormal, v.nx, v.ny, v.nz);
        const int32_t m0 = skin[0].material;
        __m128 color;
        if (skin[1].material == m0 && skin[2].material == m0 && skin[3].material == m0) {
            if (m0 != laneMaterialIndex) {
                laneMaterialIndex = m0;
                laneMaterial = LaneMaterial(materialLights[m0]);
            }
            color = LitColors<kLights>(n, lights, laneMaterial);
        } else {
            const LaneMaterial mixed(materialLights[m0], materialLights[skin[1].material],
                                     materialLights[skin[2].material], materialLights[skin[3].material]);
            color = LitColors<kLights>(n, lights, mixed);
        }
        StoreColoredQuad(out, x, y, z, color, v.uv01, v.uv23);
    }
}

void SkinVertices(ColoredVertex* out, const Matrix& primary, const Matrix* jointMatrices, const UnlitVertex* in,
                  const SkinVertex* skin, int32_t count, const Matrix& primaryNormal, const VertexLights& lights,
                  const MaterialLight* materialLights)
{
    const int32_t quads = count / 4;
    if (quads > 0) {
        const LaneMatrix lp(primary);
        const LaneMatrix ln(primaryNormal);
        const LaneLights ll(lights);
        switch (LightCount(lights)) {
        case 0: SkinQuads<0>(out, lp, jointMatrices, in, skin, quads, ln, ll, materialLights); break;
        case 1: SkinQuads<1>(out, lp, jointMatrices, in, skin, quads, ln, ll, materialLights); break;
        case 2: SkinQuads<2>(out, lp, jointMatrices, in, skin, quads, ln, ll, materialLights); break;
        case 3: SkinQuads<3>(out, lp, jointMatrices, in, skin, quads, ln, ll, materialLights); break;
        default: SkinQuads<4>(out, lp, jointMatrices, in, skin, quads, ln, ll, materialLights); break;
        }
    }
    const int32_t done = quads * 4;
    ScalarVertexProcessors().SkinVertices(out + done, primary, jointMatrices, in + done, skin + done, count - done,
                                          primaryNormal, lights, materialLights);
}

// Baked colours: a quad of 24-byte vertices is six rows, (x0 y0 z0 c0) (u0 v0 x1 y1) (z1 c1 u1 v1) and the
// same for vertices 2 and 3.
template <bool kWhiteColor>
void TransformColored(ColoredVertex* out, const ColoredVertex* in, const Matrix& m, int32_t count, float uOffset,
                      float vOffset)
{
    const int32_t quads = count / 4;
    const LaneMatrix lm(m);
    const __m128 uvOffset = _mm_setr_ps(uOffset, vOffset, uOffset, vOffset);
    const __m128 white = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int32_t q = 0; q < quads; ++q) {
        const float* f = &in[4 * q].x;
        Prefetch(f);
        const __m128 r0 = _mm_loadu_ps(f), r1 = _mm_loadu_ps(f + 4), r2 = _mm_loadu_ps(f + 8);
        const __m128 r3 = _mm_loadu_ps(f + 12), r4 = _mm_loadu_ps(f + 16), r5 = _mm_loadu_ps(f + 20);
        __m128 x = r0;
        __m128 y = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 3, 2)); // x1 y1 z1 c1
        __m128 z = r3;
        __m128 color = _mm_shuffle_ps(r4, r5, _MM_SHUFFLE(1, 0, 3, 2)); // x3 y3 z3 c3
        _MM_TRANSPOSE4_PS(x, y, z, color);
        const Lanes3 p = TransformLanes(lm, x, y, z);
        const __m128 uv01 = _mm_add_ps(_mm_shuffle_ps(r1, r2, _MM_SHUFFLE(3, 2, 1, 0)), uvOffset);
        const __m128 uv23 = _mm_add_ps(_mm_shuffle_ps(r4, r5, _MM_SHUFFLE(3, 2, 1, 0)), uvOffset);
        StoreColoredQuad(out + 4 * q, p.x, p.y, p.z, kWhiteColor ? white : color, uv01, uv23);
    }
    const int32_t done = quads * 4;
    const VertexProcessors& scalar = ScalarVertexProcessors();
    (kWhiteColor ? scalar.TransformWhiteVertices : scalar.TransformColoredVertices)(out + done, in + done, m,
                                                                                    count - done, uOffset, vOffset);
}

// Two-uv vertices: a vertex is the rows (x y z c) and (u0 v0 u1 v1); only the first pair takes the offsets.
template <bool kWhiteColor>
void TransformColored2UV(Colored2UVVertex* out, const Colored2UVVertex* in, const Matrix& m, int32_t count,
                         float uOffset, float vOffset)
{
    const int32_t quads = count / 4;
    const LaneMatrix lm(m);
    // -0 leaves every value as it is, -0 included.
    const __m128 uvOffset = _mm_setr_ps(uOffset, vOffset, -0.0f, -0.0f);
    const __m128 white = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int32_t q = 0; q < quads; ++q) {
        const float* f = &in[4 * q].x;
        Prefetch(f);
        __m128 x = _mm_loadu_ps(f), y = _mm_loadu_ps(f + 8), z = _mm_loadu_ps(f + 16), color = _mm_loadu_ps(f + 24);
        _MM_TRANSPOSE4_PS(x, y, z, color);
        const Lanes3 p = TransformLanes(lm, x, y, z);
        __m128 a0 = p.x, a1 = p.y, a2 = p.z, a3 = kWhiteColor ? white : color;
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        float* o = &out[4 * q].x;
        _mm_storeu_ps(o, a0);
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(f + 4), uvOffset));
        _mm_storeu_ps(o + 8, a1);
        _mm_storeu_ps(o + 12, _mm_add_ps(_mm_loadu_ps(f + 12), uvOffset));
        _mm_storeu_ps(o + 16, a2);
        _mm_storeu_ps(o + 20, _mm_add_ps(_mm_loadu_ps(f + 20), uvOffset));
        _mm_storeu_ps(o + 24, a3);
        _mm_storeu_ps(o + 28, _mm_add_ps(_mm_loadu_ps(f + 28), uvOffset));
    }
    const int32_t done = quads * 4;
    const VertexProcessors& scalar = ScalarVertexProcessors();
    (kWhiteColor ? scalar.TransformWhiteVertices2UV : scalar.TransformColoredVertices2UV)(out + done, in + done, m,
                                                                                          count - done, uOffset,
                                                                                          vOffset);
}

} // namespace sse

constexpr VertexProcessors kSseSet = {sse::LightVertices,
                                      sse::SkinVertices,
                                      sse::TransformColored<false>,
                                      sse::TransformColored<true>,
                                      sse::TransformColored2UV<false>,
                                      sse::TransformColored2UV<true>};

} // namespace

const VertexProcessors* SseVertexProcessors()
{
    return &kSseSet;
}

} // namespace vyk

#endif
