// The software vertex paths of model drawing on 100k vertices into a memory array, with four lights: the
// unlit path (position, normal, lighting and packed colour per vertex, in runs of one material) and the
// skinned path (the same with two joints per vertex, in the joints' vertex ranges). Beside each runs a
// straightforward GLM loop that computes the same positions, normals, lighting and packed colours from the
// same vertices; the setup checks that the two agree (positions within float rounding, colours within one
// step). Argument of the routine benchmarks: 0 the scalar set, 1 the set the device selects (SSE on x86-64).

#include "vykRender/pc/VertexProcessors.h"
#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using vyk::ColoredVertex;
using vyk::MaterialLight;
using vyk::Matrix;
using vyk::SkinVertex;
using vyk::UnlitVertex;
using vyk::VertexLights;
using vyk::VertexProcessors;

// The sizes divide evenly: 100000 / 500 = 200 runs, and 100000 / 50 = 2000 vertices per joint,
// which is four runs, so each joint's range meets all four materials. The joint count must keep
// dividing the vertex count, or the skinned loops would leave the last vertices unwritten.
constexpr int32_t kVertices = 100000;
constexpr int32_t kMaterials = 4;
constexpr int32_t kRunLength = 500;   // vertices of one material in a row
constexpr int32_t kJoints = 50;        // each owning kVertices / kJoints consecutive vertices
constexpr int32_t kJointVertices = kVertices / kJoints;

// The same transform as the engine's matrix for GLM's row-vector product (v * m takes columns).
glm::mat4 ToGlm(const Matrix& m)
{
    glm::mat4 g;
    // GLM's first index is the column. In v * g, x is the dot product of v with g[0], so that
    // column must collect m.m[0][0] to m.m[3][0]; m.m[3][0] lands in g[0][3], where the w of v
    // scales it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

// Random input shared by the routines and the GLM loop: vertices, their skinning data, lights,
// materials and matrices. The vectors run in parallel, skin[i] belonging to vertices[i].
struct Scene {
    Scene()
    {
        vyk::Random random;
        // Dropping 8 bits of a 32-bit value leaves 24, which a float holds exactly. Dividing by
        // 2^24 = 16777216 then gives a fraction from 0 to just under 1: 8388608 becomes 0.5, the
        // middle of the range.
        auto uniform = [&](float lo, float hi) {
            return lo + (hi - lo) * float(random.Next() >> 8) * (1.0f / 16777216.0f);
        };
        auto randomMatrix = [&](float spread) {
            Matrix m;
            m.SetEuler(vyk::Vec3{uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)});
            m.SetTranslation(vyk::Vec3{uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)});
            return m.Expanded();
        };
        vertices.resize(kVertices);
        skin.resize(kVertices);
        for (int32_t i = 0; i < kVertices; ++i) {
            float n[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            // The small addend prevents a division by zero should all three components come out as
            // 0.
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-6f;
            vertices[i] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), n[0] / length, n[1] / length, n[2] / length,
                           uniform(0, 1), uniform(0, 1)};
            // A joint's vertices lean towards one neighbour or the other, by any weight.
            const int32_t joint = i / kJointVertices;
            // The side changes every 7 vertices and wraps around the joints: for joint 0, vertex 0
            // gets (0 + 50 - 1) % 50 = 49 and vertex 7 gets 1. Adding kJoints before subtracting
            // keeps the remainder from going negative.
            const int32_t neighbour = (i / 7) % 2 ? (joint + 1) % kJoints : (joint + kJoints - 1) % kJoints;
            // The material follows the same runs as in the unlit path: vertex 1700 is in run 3 and
            // gets material 3.
            skin[i] = {uniform(0, 1), uint16_t(neighbour), (i / kRunLength) % kMaterials};
        }
        for (int32_t l = 0; l < VertexLights::kMaxLights; ++l) {
            float d[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
            for (int c = 0; c < 3; ++c) {
                lights.direction[l][c] = d[c] / length;
                lights.color[l][c] = uniform(0.2f, 0.8f);
            }
        }
        lights.count = VertexLights::kMaxLights;
        // The mask leaves the low 24 bits of alphaBits clear, because Light combines the three
        // colour bytes into them with an or.
        for (MaterialLight& m : materials)
            m = {{uniform(0.5f, 1), uniform(0.5f, 1), uniform(0.5f, 1)},
                 {uniform(0, 0.3f), uniform(0, 0.3f), uniform(0, 0.3f)},
                 random.Next() & 0xff000000u};
        // One view serves the model and the joints. The combined matrices place positions, while
        // the world matrices are kept separately for turning normals, since the light directions
        // are not taken into view space.
        const Matrix view = randomMatrix(100.0f);
        world = randomMatrix(10.0f);
        worldView.Multiply(view, world);
        worldView.Expand();
        for (int32_t j = 0; j < kJoints; ++j) {
            jointWorld[j] = randomMatrix(10.0f);
            jointView[j].Multiply(view, jointWorld[j]);
            jointView[j].Expand();
        }
    }

    std::vector<UnlitVertex> vertices;
    std::vector<SkinVertex> skin;
    VertexLights lights;
    MaterialLight materials[kMaterials];
    Matrix world, worldView;
    Matrix jointWorld[kJoints], jointView[kJoints];
};

// Built on first use and then shared, so that each benchmark works on the same data and the set-up
// falls outside the timed loops.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

const VertexProcessors& SetOf(int64_t argument)
{
    // Any argument other than 0 means the selected set. The features are probed first so that the
    // selection can rest on them.
    if (argument == 0)
        return vyk::ScalarVertexProcessors();
    ProbeCpuFeatures();
    return vyk::SelectVertexProcessors();
}

// One call per run of 500 vertices, since lightVertices takes a single material. The run starting
// at 1500 uses material 3. The last two values are the texture offsets that GlmUnlit adds to u and
// v; they must be changed in both places together.
void RoutineUnlit(const VertexProcessors& set, const Scene& s, ColoredVertex* out)
{
    for (int32_t first = 0; first < kVertices; first += kRunLength) {
        const int32_t count = std::min(kRunLength, kVertices - first);
        set.lightVertices(out + first, &s.vertices[first], count, s.worldView, s.world, s.lights,
                          s.materials[(first / kRunLength) % kMaterials], 0.25f, 0.5f);
    }
}

void RoutineSkinned(const VertexProcessors& set, const Scene& s, ColoredVertex* out)
{
    // Each call gets the joint's own matrix and also the whole matrix array, from which a vertex's
    // second joint is picked by index. The materials go in as an array too, because they vary
    // within the range.
    for (int32_t j = 0; j < kJoints; ++j) {
        const int32_t first = j * kJointVertices;
        set.SkinVertices(out + first, s.jointView[j], s.jointView, &s.vertices[first], &s.skin[first], kJointVertices,
                         s.jointWorld[j], s.lights, s.materials);
    }
}

// The straightforward loop: one vertex at a time with GLM's vectors and matrices.
struct GlmScene {
    // Converts the matrices and lights once, ahead of the timed loop, so that the GLM side is not
    // charged for it.
    explicit GlmScene(const Scene& s)
    {
        worldView = ToGlm(s.worldView);
        // Cutting down to 3x3 drops the translation, which must not act on a normal.
        world = glm::mat3(ToGlm(s.world));
        for (int32_t j = 0; j < kJoints; ++j) {
            jointView[j] = ToGlm(s.jointView[j]);
            jointWorld[j] = glm::mat3(ToGlm(s.jointWorld[j]));
        }
        for (int32_t l = 0; l < s.lights.count; ++l) {
            direction[l] = glm::vec3(s.lights.direction[l][0], s.lights.direction[l][1], s.lights.direction[l][2]);
            color[l] = glm::vec3(s.lights.color[l][0], s.lights.color[l][1], s.lights.color[l][2]);
        }
        lightCount = s.lights.count;
    }

    // Adds up the lights that the normal faces, scales the sum by the diffuse colour, adds the
    // base colour and packs the result as alpha, red, green, blue from the top byte down.
    uint32_t Light(const glm::vec3& normal, const MaterialLight& m) const
    {
        glm::vec3 sum(0.0f);
        for (int32_t l = 0; l < lightCount; ++l) {
            // The stored direction points the way the light travels, so a normal facing the light
            // has a negative dot product with it; the sign is turned, and lights from behind add
            // nothing.
            const float s = -glm::dot(normal, direction[l]);
            if (s > 0.0f)
                sum += s * color[l];
        }
        const glm::vec3 diffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2]);
        const glm::vec3 base(m.base[0], m.base[1], m.base[2]);
        // Clamping has to come before the conversion: a value above 255 would spill into the
        // neighbouring channel, and a negative float has no defined unsigned value. The conversion
        // cuts off the fraction, so 0.5 * 255 = 127.5 becomes 127.
        const glm::uvec3 c = glm::uvec3(glm::clamp((sum * diffuse + base) * 255.0f, 0.0f, 255.0f));
        return m.alphaBits | c.r << 16 | c.g << 8 | c.b;
    }

    glm::mat4 worldView;
    glm::mat3 world;
    glm::mat4 jointView[kJoints];
    glm::mat3 jointWorld[kJoints];
    glm::vec3 direction[VertexLights::kMaxLights];
    glm::vec3 color[VertexLights::kMaxLights];
    int32_t lightCount = 0;
};

// Over the same runs and joint ranges as the routines, so that both sides look up as little per vertex.
void GlmUnlit(const GlmScene& g, const Scene& s, ColoredVertex* out)
{
    for (int32_t first = 0; first < kVertices; first += kRunLength) {
        const MaterialLight& m = s.materials[(first / kRunLength) % kMaterials];
        const int32_t end = std::min(first + kRunLength, kVertices);
        for (int32_t i = first; i < end; ++i) {
            const UnlitVertex& v = s.vertices[i];
            // With w = 1 the matrix's translation takes effect.
            const glm::vec4 p = glm::vec4(v.x, v.y, v.z, 1.0f) * g.worldView;
            const glm::vec3 n = glm::vec3(v.nx, v.ny, v.nz) * g.world;
            out[i] = {p.x, p.y, p.z, g.Light(n, m), v.u + 0.25f, v.v + 0.5f};
        }
    }
}

void GlmSkinned(const GlmScene& g, const Scene& s, ColoredVertex* out)
{
    for (int32_t joint = 0; joint < kJoints; ++joint) {
        const glm::mat4& primary = g.jointView[joint];
        const glm::mat3& normal = g.jointWorld[joint];
        for (int32_t i = joint * kJointVertices; i < (joint + 1) * kJointVertices; ++i) {
            const UnlitVertex& v = s.vertices[i];
            const SkinVertex& k = s.skin[i];
            const glm::vec4 position(v.x, v.y, v.z, 1.0f);
            // The two transformed positions are blended, not the matrices. The weight belongs to
            // the second joint: at 0.25 the result is three quarters primary and one quarter
            // neighbour.
            const glm::vec4 p = glm::mix(position * primary, position * g.jointView[k.secondJoint], k.weight);
            // Normals follow the first joint alone, without blending, as the routine receives just
            // that joint's world matrix.
            const glm::vec3 n = glm::vec3(v.nx, v.ny, v.nz) * normal;
            out[i] = {p.x, p.y, p.z, g.Light(n, s.materials[k.material]), v.u, v.v};
        }
    }
}

// Positions within float rounding, colours within one step, uvs equal.
bool Agree(const std::vector<ColoredVertex>& a, const std::vector<ColoredVertex>& b)
{
    for (int32_t i = 0; i < kVertices; ++i) {
        // Reads x, y and z through one pointer, which relies on the three floats lying next to
        // each other in ColoredVertex.
        const float* pa = &a[i].x;
        const float* pb = &b[i].x;
        // The tolerance grows with the coordinate but never falls below 1e-4: at 120 a difference
        // of 0.012 passes, at 0.5 one of 0.0001.
        for (int c = 0; c < 3; ++c)
            if (std::abs(pa[c] - pb[c]) > 1e-4f * std::max(1.0f, std::abs(pa[c])))
                return false;
        // Alpha is copied from the material and the texture coordinates take the same arithmetic
        // on both sides, so these must match exactly.
        if ((a[i].color >> 24) != (b[i].color >> 24) || a[i].u != b[i].u || a[i].v != b[i].v)
            return false;
        // Compares the three colour bytes one by one, as signed values so that a difference of -1
        // does not wrap round. 127 against 128 passes, 127 against 129 does not.
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int32_t((a[i].color >> shift) & 0xff) - int32_t((b[i].color >> shift) & 0xff)) > 1)
                return false;
    }
    return true;
}

template <bool kSkinned>
void Routines(benchmark::State& state)
{
    const Scene& s = TheScene();
    const VertexProcessors& set = SetOf(state.range(0));
    const GlmScene g(s);
    std::vector<ColoredVertex> out(kVertices), reference(kVertices);
    // One untimed pass of each side fills the two arrays for the comparison; a mismatch reports an
    // error and returns before the timed loop.
    kSkinned ? GlmSkinned(g, s, reference.data()) : GlmUnlit(g, s, reference.data());
    kSkinned ? RoutineSkinned(set, s, out.data()) : RoutineUnlit(set, s, out.data());
    if (!Agree(out, reference)) {
        state.SkipWithError("the routines and the GLM loop disagree");
        return;
    }
    for (auto _ : state) {
        kSkinned ? RoutineSkinned(set, s, out.data()) : RoutineUnlit(set, s, out.data());
        // Together these two make the compiler treat the output as read, so that the writes of an
        // iteration are not removed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counting vertices as items makes the report show vertices per second, comparable between the
    // routines and GLM.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

template <bool kSkinned>
void Glm(benchmark::State& state)
{
    // No check is needed here, as Routines compares this same loop's output with the routines.
    const Scene& s = TheScene();
    const GlmScene g(s);
    std::vector<ColoredVertex> out(kVertices);
    for (auto _ : state) {
        kSkinned ? GlmSkinned(g, s, out.data()) : GlmUnlit(g, s, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void UnlitRoutines(benchmark::State& state)
{
    Routines<false>(state);
}
void UnlitGlm(benchmark::State& state)
{
    Glm<false>(state);
}
void SkinnedRoutines(benchmark::State& state)
{
    Routines<true>(state);
}
void SkinnedGlm(benchmark::State& state)
{
    Glm<true>(state);
}

// The selected set is listed first, then the scalar one; the GLM cases have no variants and so
// take no argument.
BENCHMARK(UnlitRoutines)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnlitGlm)->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinnedRoutines)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinnedGlm)->Unit(benchmark::kMicrosecond);

} // namespace
