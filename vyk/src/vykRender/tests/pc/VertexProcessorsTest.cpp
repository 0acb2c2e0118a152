/*
 * Checks the vertex processor sets, which are tables of functions that transform, light and skin
 * vertices. The first tests run each available set on small inputs with results worked out by
 * hand, so a wrong set is named by its trace. One test then checks how a set is selected from the
 * processor flags. The rest feed the same random vertices to the scalar and SSE sets in uneven
 * runs and compare the two outputs, with a small tolerance for positions and lit colours. Matrices
 * go through Expanded() before a set sees them.
 */
#include "vykRender/pc/VertexProcessors.h"

#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using vyk::ColoredVertex;
using vyk::Colored2UVVertex;
using vyk::MaterialLight;
using vyk::Matrix;
using vyk::SkinVertex;
using vyk::UnlitVertex;
using vyk::VertexLights;
using vyk::VertexProcessors;

namespace {

// Pairs a set with the name that SCOPED_TRACE prints. The pointer does not own the set.
struct NamedSet {
    const char* name;
    const VertexProcessors* set;
};

// Every set this build has: each must pass the hand-computed cases.
std::vector<NamedSet> AvailableSets()
{
    // The scalar set is in the list in every build. The SSE set joins it when its getter returns a
    // non-null pointer, so callers can use each entry without a null check.
    std::vector<NamedSet> sets{{"scalar", &vyk::ScalarVertexProcessors()}};
    if (const VertexProcessors* sse = vyk::SseVertexProcessors())
        sets.push_back({"sse", sse});
    return sets;
}

// A translation in the form the sets are given; (1, 2, 3) through ExpandedTranslation(10, 20, 30)
// becomes (11, 22, 33).
Matrix ExpandedTranslation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslation(vyk::Vec3{x, y, z});
    return m.Expanded();
}

// Used as a normal matrix: a scale of 2 turns the normal (0, 0, 1) into (0, 0, 2), which shows
// whether a set renormalises.
Matrix Scale(float s)
{
    Matrix m;
    m.SetDiagonal(s, s, s);
    return m.Expanded();
}

// Appends a light by writing to the slot at the old count. It needs a count that starts at zero,
// and it has no bound check, so callers must stay within VertexLights::kMaxLights.
void AddLight(VertexLights& lights, float dx, float dy, float dz, float r, float g, float b)
{
    const int32_t l = lights.count++;
    lights.direction[l][0] = dx;
    lights.direction[l][1] = dy;
    lights.direction[l][2] = dz;
    lights.color[l][0] = r;
    lights.color[l][1] = g;
    lights.color[l][2] = b;
}

// Together with a z of -0.5 this makes a direction of unit length, since 0.75 + 0.25 = 1. It must
// stay above kLitCases, whose initialisers read it: objects in one source file that are
// initialised at run time are set up in the order of their definitions.
const float kSin60 = std::sqrt(3.0f) / 2.0f;

// One row of the lighting table. The material's braces hold the diffuse colour, the base colour
// added after the light sum, and the alpha, already in the top byte. The expected colour is alpha,
// red, green, blue from the top byte down, with each channel cut to a whole number: 0.75 * 255 =
// 191.25 gives 0xbf.
struct VertexLitCase {
    const char* name;
    VertexLights lights;
    MaterialLight material;
    float normalScale; // the normal matrix is this uniform scale
    uint32_t expected;
};

// Each entry is a direction and then a colour: dx, dy, dz, r, g, b. An entry's place in the list
// is its light index.
VertexLights Lights(std::initializer_list<std::array<float, 6>> list)
{
    VertexLights lights;
    for (const auto& l : list)
        AddLight(lights, l[0], l[1], l[2], l[3], l[4], l[5]);
    return lights;
}

// The normal is (0, 0, 1) in every case; a light shines along its direction, so (0, 0, -1) faces it.
const VertexLitCase kLitCases[] = {
    {"no light and a black ambient give the emissive colour", {}, {{1, 1, 1}, {0.5f, 0.25f, 1.0f}, 0x80000000u},
     1.0f, 0x807f3fffu},
    {"one white light at 60 degrees gives half of 255, truncated",
     Lights({{0.0f, -kSin60, -0.5f, 1, 1, 1}}), {{1, 1, 1}, {0, 0, 0}, 0xff000000u}, 1.0f, 0xff7f7f7fu},
    {"a light from behind adds nothing", Lights({{0.0f, 0.0f, 1.0f, 1, 1, 1}}), {{1, 1, 1}, {0.1f, 0.2f, 0.3f}, 0},
     1.0f, 0x0019334cu},
    {"the light sum is scaled by the diffuse colour before the base is added",
     Lights({{0.0f, 0.0f, -1.0f, 0.5f, 0.5f, 0.5f}}), {{1.0f, 0.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, 0},
     1.0f, 0x00bf7f3fu},
    {"four lights add up and each channel stops at 255",
     Lights({{0, 0, -1, 0.5f, 0.125f, 0}, {0, 0, -1, 0.5f, 0.125f, 0}, {0, 0, -1, 0.5f, 0.125f, 0},
             {0, -kSin60, -0.5f, 0.5f, 0.25f, 0}}),
     {{1, 1, 1}, {0, 0, 0}, 0x40000000u}, 1.0f, 0x40ff7f00u},
    {"a base past 1 stops at 255", {}, {{1, 1, 1}, {1.5f, 0.0f, 3.0f}, 0}, 1.0f, 0x00ff00ffu},
    {"a negative base stops at 0", Lights({{0, 0, -1, 0.2f, 0.2f, 0.2f}}), {{1, 1, 1}, {-1.0f, 0.0f, 0.0f}, 0},
     1.0f, 0x00003333u},
    {"the normal is not renormalised: a doubled normal doubles the light",
     Lights({{0.0f, -kSin60, -0.5f, 1, 1, 1}}), {{1, 1, 1}, {0, 0, 0}, 0}, 2.0f, 0x00ffffffu},
};

// The light on a channel is the sum of colour times the negated dot product of direction and
// normal, where that is positive, then times diffuse plus base. In the four-light case red is 3 *
// 0.5 + 0.5 * 0.5 = 1.75 and stops at 0xff, while green is 3 * 0.125 + 0.5 * 0.25 = 0.5 and gives
// 0x7f.
TEST(VertexProcessorsTest, LightVerticesLightsEachVertexFromItsNormal)
{
    for (const NamedSet& set : AvailableSets()) {
        for (const VertexLitCase& c : kLitCases) {
            SCOPED_TRACE(std::string(set.name) + ": " + c.name);
            // Five copies, so that a set working four vertices at a time also runs its remainder.
            std::vector<UnlitVertex> in(5, UnlitVertex{1, 2, 3, 0, 0, 1, 0.25f, 0.5f});
            // The sixth element is a guard: its colour must survive a call with a count of five.
            std::vector<ColoredVertex> out(6, ColoredVertex{});
            out[5].color = 0x12345678u;
            // The last two arguments are added to u and v: 0.25 + 0.5 = 0.75 and 0.5 - 1 = -0.5.
            // These values are exact in a float, so the checks below can use plain equality.
            set.set->lightVertices(out.data(), in.data(), 5, ExpandedTranslation(10, 20, 30), Scale(c.normalScale),
                                   c.lights, c.material, 0.5f, -1.0f);
            for (int32_t i = 0; i < 5; ++i) {
                EXPECT_EQ(out[i].color, c.expected) << std::hex << out[i].color << " vertex " << i;
                EXPECT_EQ(out[i].x, 11.0f);
                EXPECT_EQ(out[i].y, 22.0f);
                EXPECT_EQ(out[i].z, 33.0f);
                EXPECT_EQ(out[i].u, 0.75f);
                EXPECT_EQ(out[i].v, -0.5f);
            }
            EXPECT_EQ(out[5].color, 0x12345678u) << "written past the count";
        }
    }
}

// The rows swap x and y with a sign change and double z, so a transposed read cannot pass: the
// rotated part of x is -2 here and would be 2.
TEST(VertexProcessorsTest, PositionsAreRowVectorsByTheWholeMatrix)
{
    Matrix m;
    // Four rows of four: the images of the x, y and z axes, then the translation (5, 6, 7).
    const float values[16] = {0, 1, 0, 7, -1, 0, 0, 7, 0, 0, 2, 7, 5, 6, 7, 1};
    m.SetFromArray(values);
    m = m.Expanded();
    for (const NamedSet& set : AvailableSets()) {
        SCOPED_TRACE(set.name);
        const ColoredVertex in[1] = {{1, 2, 3, 0, 0, 0}};
        ColoredVertex out[1];
        set.set->TransformColoredVertices(out, in, m, 1, 0, 0);
        // (1, 2, 3) x rows: x (0, 1, 0) + y (-1, 0, 0) + z (0, 0, 2) + (5, 6, 7); column 3 is not read.
        EXPECT_EQ(out[0].x, 3.0f);
        EXPECT_EQ(out[0].y, 7.0f);
        EXPECT_EQ(out[0].z, 13.0f);
    }
}

// The coloured and white variants share positions and texture coordinates and differ in colour
// alone, so one loop checks both.
TEST(VertexProcessorsTest, BakedColoursAreCopiedOrWhite)
{
    const Matrix m = ExpandedTranslation(1, 0, -1);
    for (const NamedSet& set : AvailableSets()) {
        SCOPED_TRACE(set.name);
        std::vector<ColoredVertex> in;
        std::vector<Colored2UVVertex> in2;
        // Seven vertices make one group of four and a remainder of three for a set that works in
        // fours. Coordinates in eighths keep the sums exact, and the index in the colour's low
        // byte exposes vertices written in the wrong order.
        for (int32_t i = 0; i < 7; ++i) {
            const float f = float(i);
            in.push_back({f, 2 * f, 3 * f, 0x01020300u + uint32_t(i), f / 8, 1 - f / 8});
            in2.push_back({f, 2 * f, 3 * f, 0x01020300u + uint32_t(i), f / 8, 1 - f / 8, f, -f});
        }
        std::vector<ColoredVertex> colored(7), white(7);
        std::vector<Colored2UVVertex> colored2(7), white2(7);
        set.set->TransformColoredVertices(colored.data(), in.data(), m, 7, 0.25f, 0.5f);
        // Reads the same coloured input as the call above, so a set that copies the colour instead
        // of writing white fails.
        set.set->TransformWhiteVertices(white.data(), in.data(), m, 7, 0.25f, 0.5f);
        set.set->TransformColoredVertices2UV(colored2.data(), in2.data(), m, 7, 0.25f, 0.5f);
        set.set->TransformWhiteVertices2UV(white2.data(), in2.data(), m, 7, 0.25f, 0.5f);
        for (int32_t i = 0; i < 7; ++i) {
            const float f = float(i);
            SCOPED_TRACE(i);
            for (const ColoredVertex* v : {&colored[i], &white[i]}) {
                EXPECT_EQ(v->x, f + 1);
                EXPECT_EQ(v->y, 2 * f);
                EXPECT_EQ(v->z, 3 * f - 1);
                EXPECT_EQ(v->u, f / 8 + 0.25f);
                EXPECT_EQ(v->v, 1 - f / 8 + 0.5f);
            }
            for (const Colored2UVVertex* v : {&colored2[i], &white2[i]}) {
                EXPECT_EQ(v->x, f + 1);
                EXPECT_EQ(v->y, 2 * f);
                EXPECT_EQ(v->z, 3 * f - 1);
                EXPECT_EQ(v->u0, f / 8 + 0.25f);
                EXPECT_EQ(v->v0, 1 - f / 8 + 0.5f);
                // The second pair is the lightmap's: no offsets.
                EXPECT_EQ(v->u1, f);
                EXPECT_EQ(v->v1, -f);
            }
            EXPECT_EQ(colored[i].color, 0x01020300u + uint32_t(i));
            EXPECT_EQ(colored2[i].color, 0x01020300u + uint32_t(i));
            EXPECT_EQ(white[i].color, 0xffffffffu);
            EXPECT_EQ(white2[i].color, 0xffffffffu);
        }
    }
}

// With weight w the position is (1 - w) times the primary joint's result plus w times the second
// joint's. For (1, 2, 3) the joints give (11, 2, 3) and (1, 22, 3), so a weight of 0.5 gives (6,
// 12, 3). The normal goes through the normal matrix alone, which is why weights 0 and 1 expect the
// same colour.
TEST(VertexProcessorsTest, SkinningBlendsTheTwoJointsByTheSecondWeight)
{
    // Joint 0 moves by (10, 0, 0), joint 1 by (0, 20, 0); the range's primary joint is 0 and its normal
    // matrix turns z onto x, where the one light (along -x) meets it head on.
    Matrix joints[2] = {ExpandedTranslation(10, 0, 0), ExpandedTranslation(0, 20, 0)};
    Matrix normalMatrix;
    // The normal (0, 0, 1) as a row vector picks out the third row, (1, 0, 0).
    normalMatrix.SetRows(vyk::Vec3{0, 0, -1}, vyk::Vec3{0, 1, 0}, vyk::Vec3{1, 0, 0});
    normalMatrix = normalMatrix.Expanded();
    VertexLights lights = Lights({{-1, 0, 0, 1, 1, 1}});
    // The second material halves the full light, 0.5 * 255 = 127.5, cut to 0x7f, and has its own
    // alpha, so taking the wrong material changes every byte of the colour.
    const MaterialLight materials[2] = {{{1, 1, 1}, {0, 0, 0}, 0xff000000u},
                                       {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0x10000000u}};
    struct SkinCase {
        float weight;
        int32_t material;
        float x, y, z;
        uint32_t color;
    };
    const SkinCase cases[] = {
        {0.0f, 0, 11, 2, 3, 0xffffffffu},
        {0.5f, 1, 6, 12, 3, 0x107f7f7fu},
        {1.0f, 0, 1, 22, 3, 0xffffffffu},
    };
    std::vector<UnlitVertex> in;
    std::vector<SkinVertex> skin;
    for (const SkinCase& c : cases) {
        // The weight doubles as u, which gives each vertex its own texture coordinate to check.
        in.push_back({1, 2, 3, 0, 0, 1, c.weight, 0.75f});
        // The fields are the second joint's weight, its index into the joint array, and the
        // material index. The primary joint is not stored per vertex; it is passed once for the
        // whole call.
        skin.push_back({c.weight, 1, c.material});
    }
    for (const NamedSet& set : AvailableSets()) {
        SCOPED_TRACE(set.name);
        std::vector<ColoredVertex> out(in.size());
        set.set->SkinVertices(out.data(), joints[0], joints, in.data(), skin.data(), int32_t(in.size()), normalMatrix,
                              lights, materials);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].weight);
            // Blending may round, so positions are compared to within a few units in the last
            // place.
            EXPECT_FLOAT_EQ(out[i].x, cases[i].x);
            EXPECT_FLOAT_EQ(out[i].y, cases[i].y);
            EXPECT_FLOAT_EQ(out[i].z, cases[i].z);
            EXPECT_EQ(out[i].color, cases[i].color) << std::hex << out[i].color;
            // Skinned uvs carry no offsets.
            EXPECT_EQ(out[i].u, cases[i].weight);
            EXPECT_EQ(out[i].v, 0.75f);
        }
    }
}

// Changes the global processor flag, so the order matters: probe, select, save the flag, clear it,
// select again, restore.
TEST(VertexProcessorsTest, SelectTakesTheSseSetOnlyWhenTheProbeFoundSse)
{
    const VertexProcessors* sse = vyk::SseVertexProcessors();
    // Must come before the selection, which depends on the flag that the probe sets.
    ProbeCpuFeatures();
    const VertexProcessors& probed = vyk::SelectVertexProcessors();
    EXPECT_EQ(&probed, sse && CpuHasISSE ? sse : &vyk::ScalarVertexProcessors());
    // The setup's switch that turns the processor's extensions off leaves the probe's flags clear.
    const int32_t hadSse = CpuHasISSE;
    // The scalar set is expected here whether or not the build has an SSE set.
    CpuHasISSE = 0;
    EXPECT_EQ(&vyk::SelectVertexProcessors(), &vyk::ScalarVertexProcessors());
    // Later tests in the same process see this flag. The check above is an EXPECT, which does not
    // leave the function on failure, so the restore is still reached.
    CpuHasISSE = hadSse;
}

// Random data for comparing the sets.
class RandomScene {
public:
    // Drops the low 8 bits of a 32-bit draw, since a float holds the remaining 24 exactly, and
    // multiplies by 2 to the power of -24 for a fraction from 0 up to but not including 1. A draw
    // of 0x80000000 gives 0.5, so Uniform(-2, 2) returns 0.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(m_random.Next() >> 8) * (1.0f / 16777216.0f); }

    // The axes are arbitrary rather than a rotation, so the sets are also compared under skew and
    // uneven scale.
    Matrix RandomMatrix()
    {
        Matrix m;
        float values[16];
        for (float& v : values)
            v = Uniform(-2.0f, 2.0f);
        // Elements 12 to 14 are the translation row, given a wider range than the axes.
        for (int c = 0; c < 3; ++c)
            values[12 + c] = Uniform(-100.0f, 100.0f);
        m.SetFromArray(values);
        return m.Expanded();
    }

    VertexLights RandomLights(int32_t count)
    {
        VertexLights lights;
        for (int32_t l = 0; l < count; ++l) {
            float d[3] = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
            // The small term keeps the division defined if all three draws are zero; the direction
            // ends up a hair shorter than 1.
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
            AddLight(lights, d[0] / length, d[1] / length, d[2] / length, Uniform(0, 1), Uniform(0, 1), Uniform(0, 1));
        }
        return lights;
    }

    // Base channels of up to 0.6 plus several lights can pass 1, so the stop at 255 is used as
    // well. The mask keeps the random bits in the alpha byte.
    MaterialLight RandomMaterial()
    {
        MaterialLight m{{Uniform(0, 1), Uniform(0, 1), Uniform(0, 1)},
                        {Uniform(0, 0.6f), Uniform(0, 0.6f), Uniform(0, 0.6f)},
                        m_random.Next() & 0xff000000u};
        return m;
    }

    // The normal is left unnormalised, which is valid input because the sets do not renormalise
    // it.
    UnlitVertex RandomVertex()
    {
        return {Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50), Uniform(-1, 1), Uniform(-1, 1),
                Uniform(-1, 1), Uniform(-4, 4),   Uniform(-4, 4)};
    }

    uint32_t Next() { return m_random.Next(); }

private:
    vyk::Random m_random;
};

constexpr int32_t kRandomVertices = 10000;

// Runs of uneven lengths from uneven starts, so that the sets' remainders and unaligned starts are used.
template <class Call>
void InRuns(Call call)
{
    int32_t first = 0;
    // Lengths go 1, 4, 7 and so on to 37, then 3, 6 up to 39, then 5 up to 38, then 4 again. The
    // first runs start at 0, 1, 5 and 12. The minimum below cuts the last run at the end of the
    // data.
    for (int32_t length = 1; first < kRandomVertices; length = length % 37 + 3) {
        const int32_t count = std::min(length, kRandomVertices - first);
        call(first, count);
        first += count;
    }
}

// Takes pointers to x and reads three floats, so y and z must follow x in the vertex. The
// tolerance grows with the first value: 4e-6 up to a size of 1, and 4e-4 at 100. A failed ASSERT
// leaves this helper but not its caller.
void ExpectSamePosition(const float* a, const float* b, int32_t vertex)
{
    for (int c = 0; c < 3; ++c) {
        const float scale = std::max(1.0f, std::abs(a[c]));
        ASSERT_NEAR(a[c], b[c], scale * 4e-6f) << "vertex " << vertex << " component " << c;
    }
}

void ExpectColorWithinOneStep(uint32_t a, uint32_t b, int32_t vertex)
{
    ASSERT_EQ(a >> 24, b >> 24) << "alpha of vertex " << vertex;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t ca = int32_t((a >> shift) & 0xff);
        const int32_t cb = int32_t((b >> shift) & 0xff);
        ASSERT_LE(std::abs(ca - cb), 1) << std::hex << a << " against " << b << " vertex " << std::dec << vertex;
    }
}

// Both vectors must hold kRandomVertices elements. Texture coordinates are compared exactly, since
// an offset is at most one addition.
void ExpectSameOutput(const std::vector<ColoredVertex>& a, const std::vector<ColoredVertex>& b)
{
    for (int32_t i = 0; i < kRandomVertices; ++i) {
        ExpectSamePosition(&a[i].x, &b[i].x, i);
        ExpectColorWithinOneStep(a[i].color, b[i].color, i);
        ASSERT_EQ(a[i].u, b[i].u) << "vertex " << i;
        ASSERT_EQ(a[i].v, b[i].v) << "vertex " << i;
    }
}

// The SSE set against the scalar set on random data; skipped where the build has no SSE set.
class SseAgainstScalarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies use the pointer
        // without checking it.
        if (!sse)
            GTEST_SKIP() << "no SSE set in this build";
    }

    const VertexProcessors* sse = vyk::SseVertexProcessors();
    const VertexProcessors& scalar = vyk::ScalarVertexProcessors();
    // googletest builds a new fixture for each test, so no test continues another's random
    // sequence.
    RandomScene scene;
};

// The vertices stay the same for all light counts, while matrices, lights and material are drawn
// anew for each.
TEST_F(SseAgainstScalarTest, SseSetLightsAsTheScalarSetForZeroToFourLights)
{
    std::vector<UnlitVertex> in(kRandomVertices);
    for (UnlitVertex& v : in)
        v = scene.RandomVertex();
    for (int32_t lightCount = 0; lightCount <= VertexLights::kMaxLights; ++lightCount) {
        SCOPED_TRACE(lightCount);
        const Matrix m = scene.RandomMatrix();
        const Matrix normalMatrix = scene.RandomMatrix();
        const VertexLights lights = scene.RandomLights(lightCount);
        const MaterialLight material = scene.RandomMaterial();
        std::vector<ColoredVertex> a(kRandomVertices), b(kRandomVertices);
        // Both sets get the same start and count, so a difference comes from the sets and not from
        // how the data was split.
        InRuns([&](int32_t first, int32_t count) {
            scalar.lightVertices(&a[first], &in[first], count, m, normalMatrix, lights, material, 0.5f, 0.25f);
            sse->lightVertices(&b[first], &in[first], count, m, normalMatrix, lights, material, 0.5f, 0.25f);
        });
        ExpectSameOutput(a, b);
    }
}

TEST_F(SseAgainstScalarTest, SseSetSkinsAsTheScalarSet)
{
    constexpr int32_t kJoints = 9;
    constexpr int32_t kMaterials = 5;
    Matrix joints[kJoints];
    for (Matrix& j : joints)
        j = scene.RandomMatrix();
    MaterialLight materials[kMaterials];
    for (MaterialLight& m : materials)
        m = scene.RandomMaterial();
    std::vector<UnlitVertex> in(kRandomVertices);
    std::vector<SkinVertex> skin(kRandomVertices);
    for (int32_t i = 0; i < kRandomVertices; ++i) {
        in[i] = scene.RandomVertex();
        // Materials mostly run in blocks, as a model's do, with a stray one now and then.
        const int32_t material = (scene.Next() & 7) == 0 ? int32_t(scene.Next() % kMaterials) : (i / 50) % kMaterials;
        skin[i] = {scene.Uniform(0, 1), uint16_t(scene.Next() % kJoints), material};
    }
    for (int32_t lightCount = 0; lightCount <= VertexLights::kMaxLights; ++lightCount) {
        SCOPED_TRACE(lightCount);
        const VertexLights lights = scene.RandomLights(lightCount);
        std::vector<ColoredVertex> a(kRandomVertices), b(kRandomVertices);
        InRuns([&](int32_t first, int32_t count) {
            // Primary joint and normal matrix change from run to run: the run starting at vertex
            // 12 takes joints 3 and 4. The remainders keep both indices inside the array.
            const Matrix& primary = joints[first % kJoints];
            const Matrix& normal = joints[(first + 1) % kJoints];
            scalar.SkinVertices(&a[first], primary, joints, &in[first], &skin[first], count, normal, lights, materials);
            sse->SkinVertices(&b[first], primary, joints, &in[first], &skin[first], count, normal, lights, materials);
        });
        ExpectSameOutput(a, b);
    }
}

// The functions are called through pairs of pointers, scalar first, so the coloured and white
// variants share one loop for each vertex type.
TEST_F(SseAgainstScalarTest, SseSetTransformsBakedColoursAsTheScalarSet)
{
    const Matrix m = scene.RandomMatrix();
    std::vector<ColoredVertex> in(kRandomVertices);
    std::vector<Colored2UVVertex> in2(kRandomVertices);
    for (int32_t i = 0; i < kRandomVertices; ++i) {
        const UnlitVertex v = scene.RandomVertex();
        in[i] = {v.x, v.y, v.z, scene.Next(), v.u, v.v};
        // The colour is a fresh draw, and the random normal's x and y serve as the second texture
        // coordinate pair.
        in2[i] = {v.x, v.y, v.z, scene.Next(), v.u, v.v, v.nx, v.ny};
    }
    using Colored = void (*)(ColoredVertex*, const ColoredVertex*, const Matrix&, int32_t, float, float);
    using Colored2 = void (*)(Colored2UVVertex*, const Colored2UVVertex*, const Matrix&, int32_t, float, float);
    const std::pair<Colored, Colored> pairs[] = {{scalar.TransformColoredVertices, sse->TransformColoredVertices},
                                                 {scalar.TransformWhiteVertices, sse->TransformWhiteVertices}};
    for (const std::pair<Colored, Colored>& sets : pairs) {
        std::vector<ColoredVertex> a(kRandomVertices), b(kRandomVertices);
        InRuns([&](int32_t first, int32_t count) {
            sets.first(&a[first], &in[first], m, count, -0.5f, 2.0f);
            sets.second(&b[first], &in[first], m, count, -0.5f, 2.0f);
        });
        ExpectSameOutput(a, b);
        // ExpectSameOutput lets a channel differ by one step, but these colours are copied or set
        // to white, so they must be identical.
        for (int32_t i = 0; i < kRandomVertices; ++i)
            ASSERT_EQ(a[i].color, b[i].color);
    }
    const std::pair<Colored2, Colored2> pairs2[] = {
        {scalar.TransformColoredVertices2UV, sse->TransformColoredVertices2UV},
        {scalar.TransformWhiteVertices2UV, sse->TransformWhiteVertices2UV}};
    for (const std::pair<Colored2, Colored2>& sets : pairs2) {
        std::vector<Colored2UVVertex> a(kRandomVertices), b(kRandomVertices);
        InRuns([&](int32_t first, int32_t count) {
            sets.first(&a[first], &in2[first], m, count, -0.5f, 2.0f);
            sets.second(&b[first], &in2[first], m, count, -0.5f, 2.0f);
        });
        // ExpectSameOutput takes the vertex with one coordinate pair, so this type is compared
        // field by field. The second pair must match too, though the offsets do not apply to it.
        for (int32_t i = 0; i < kRandomVertices; ++i) {
            ExpectSamePosition(&a[i].x, &b[i].x, i);
            ASSERT_EQ(a[i].color, b[i].color);
            ASSERT_EQ(a[i].u0, b[i].u0);
            ASSERT_EQ(a[i].v0, b[i].v0);
            ASSERT_EQ(a[i].u1, b[i].u1);
            ASSERT_EQ(a[i].v1, b[i].v1);
        }
    }
}

} // namespace
