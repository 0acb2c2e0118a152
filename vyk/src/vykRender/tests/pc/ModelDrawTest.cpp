/*
 * Drives vyk::DrawGeometry against a recording device and checks the vertices, batch state keys,
 * sort depths and log messages it leaves behind. A test builds a small model with
 * RenderDataBuilder, turns it into a DeviceGeometry with ConvertRenderModel, often changes the
 * converted fields by hand, then draws it through a render context. Conversion has to come before
 * those changes, because it fills the fields they overwrite. Recorded vertices and batches
 * accumulate on a device from draw to draw, so later expectations in a test count on from earlier
 * ones, while the table-driven tests make a new device for each case.
 */
#include "vykRender/pc/ModelDraw.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/DeviceLight.h"
#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/pc/TestRenderContext.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using rendertest::Context;
using rendertest::KeyedPixmap;
using rendertest::MaterialSetup;
using rendertest::RenderDataBuilder;
using vyk::Camera;
using vyk::ColoredVertex;
using vyk::DeviceGeometry;
using vyk::Matrix;
using vyk::RecordedBatch;
using vyk::RefCountPtr;
using vyk::RenderContextImpl;
using vyk::RenderModelData;
using vyk::Vec3;
using vyk::Vec4;
using Slot = vyk::RenderModelElementIndex;

namespace {

// A directed light with fixed values. The direction is the way the light travels: a surface is lit
// when direction and normal point against each other, so (0, 0, -1) lights a +z normal fully and
// (0, 0, 1) not at all.
class DirectedTestLight : public vyk::DeviceLight {
public:
    DirectedTestLight(const Vec3& direction, const Vec4& color, const Vec4& ambient = Vec4{0.0f, 0.0f, 0.0f, 0.0f})
        : m_direction(direction), m_color(color), m_ambient(ambient)
    {
    }
    int32_t GetType() const override { return kDirected; }
    void GetColor(Vec4* out) const override { *out = m_color; }
    void GetAmbient(Vec4* out) const override { *out = m_ambient; }
    void GetDirection(Vec3* out) const override { *out = m_direction; }

private:
    Vec3 m_direction;
    Vec4 m_color;
    Vec4 m_ambient;
};

// A skeleton instance whose joints the test places, by joint key; it counts how the world matrix was set.
class PosedSkeleton : public rendertest::FakeAnimationInst {
public:
    void SetWorldMatrix(const Matrix* world) override
    {
        // A null matrix is counted as a call but not as one with a matrix, which lets a test tell
        // "reset to no world transform" from "given the instance's transform".
        ++worldCalls;
        if (world)
            ++worldCallsWithMatrix;
    }
    void GetBoneMatrix(uint32_t key, Matrix* out) override
    {
        // A joint the test did not place gets the identity, so it leaves its vertices where the
        // model has them.
        auto found = bones.find(key);
        if (found != bones.end())
            *out = found->second;
        else
            out->SetIdentity();
    }

    // Keyed by the joint's two key numbers packed into one value, the first in the high 16 bits,
    // as SkinnedVerticesBlendTheirTwoJointsAndAreLitByTheFirst builds them.
    std::map<uint32_t, Matrix> bones;
    int32_t worldCalls = 0;
    int32_t worldCallsWithMatrix = 0;
};

constexpr int32_t kTextureKey = 5;
// The sine of 60 degrees. With a z of -0.5 it makes a unit vector (0.75 + 0.25 = 1) whose cosine
// against a +z normal is exactly one half.
constexpr float kHalfRoot3 = 0.8660254f;

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslation(Vec3{x, y, z});
    return m;
}

// The pixmap is always keyed kTextureKey, so a test that needs two distinguishable materials has
// to replace the pixmap on one of them.
MaterialSetup LitMaterial(const Vec4& diffuse, const Vec4& ambient, const Vec4& emissive)
{
    MaterialSetup material;
    material.pixmap = new KeyedPixmap(kTextureKey);
    material.controlFlags = vyk::MatLyrControls::kColorInForce;
    material.diffuse = diffuse;
    material.ambient = ambient;
    material.emissive = emissive;
    return material;
}

// One triangle facing +z, at (1, 2, 3), (0, 0, 0), (0, 1, 0), with uvs (0, 0), (1, 0), (0, 1).
RenderDataBuilder Triangle(const MaterialSetup& material)
{
    // Vertex 0 has three different coordinates, so a swapped or negated axis shows up; vertex 1 is
    // the origin, so its drawn position is the translation alone, and its u of 1 shows offsets
    // being added rather than put in place of the uv.
    RenderDataBuilder builder;
    builder.Positions({{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}})
        .Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
        .Records<vyk::RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}})
        .Material(material)
        .Triangles(0, {0, 1, 2});
    return builder;
}

// Has no baked colours, so its vertex colours are worked out from lights and material at draw
// time. With ambient and emissive black and no light on the device it comes out black, which is
// fine for tests that look only at positions, uvs or batches.
RefCountPtr<RenderModelData> UnlitTriangle(const Vec4& diffuse = vyk::ColorWhite)
{
    return Triangle(LitMaterial(diffuse, vyk::ColorBlack, vyk::ColorBlack)).Data();
}

// The same triangle with baked colours (element order: red in the low byte).
RefCountPtr<RenderModelData> PrelitTriangle(const MaterialSetup& material, bool secondUVs = false)
{
    RenderDataBuilder builder = Triangle(material);
    // Four different bytes, so any exchange of channels can be seen in the result.
    builder.Colors(Slot::diffuse, {0x11223344u, 0x11223344u, 0x11223344u});
    // The second set is the same at all vertices and far from the first set's values, so a mix-up
    // of the two sets cannot pass unnoticed.
    if (secondUVs)
        builder.Records<vyk::RME_texcoords>(Slot::uvs0 + 1, {{7, 8}, {7, 8}, {7, 8}});
    return builder.Data();
}

// The test framework makes a new fixture for each test, so the device starts with no lights, view,
// vertices or batches from another test. Within one test they pile up.
class ModelDrawTest : public ::testing::Test {
protected:
    void Draw(const DeviceGeometry& geometry, vyk::RenderContext& context)
    {
        vyk::DrawGeometry(device, geometry, context);
    }

    vyk::RecordingRenderDevice device;
};

// One row of the lighting table. The expected colour has alpha in the top byte, then red, green
// and blue, and holds for all three vertices because their normals are equal.
struct LitCase {
    const char* name;
    Vec4 diffuse;
    Vec4 ambient;
    Vec4 emissive;
    std::vector<DirectedTestLight> lights;
    // Uniform scale of the instance's world matrix; it lengthens the normals as well as moving the
    // vertices.
    float worldScale;
    uint32_t expected;
};

// A channel is emissive, plus the light's ambient times the material's, plus diffuse times light
// colour times the cosine, with negative cosines counted as zero. The sum is limited to 1,
// multiplied by 255 and truncated.
TEST_F(ModelDrawTest, UnlitVerticesAreLitPerVertexFromTheLightsAndTheMaterial)
{
    const Vec4 black = vyk::ColorBlack;
    const Vec4 white = vyk::ColorWhite;
    const Vec3 at60{0.0f, -kHalfRoot3, -0.5f};
    const Vec3 behind{0.0f, 0.0f, 1.0f};
    // Worked values: 0.5 * 255 = 127.5 gives 0x7F. The second light adds 0.25 * 0.5, so 0.625 *
    // 255 = 159.4 gives 0x9F. In the limit case red is 0.5 + 1 and stops at 0xFF, while blue is
    // 0.25 * 255 = 63.75, or 0x3F. The ambient case gives 0.5 * 1 = 0x7F and 0.5 * 0.5 = 0x3F. At
    // world scale 2 the normal has length 2, so the cosine term doubles from 0.5 to 1 and the
    // result is full white.
    const LitCase cases[] = {
        {"no light and black ambient: the emissive colour", black, black, {0.2f, 0.4f, 0.6f, 1}, {}, 1.0f, 0xFF336699},
        {"a white light at 60 degrees: half of 255, truncated", white, black, black, {{at60, white}}, 1.0f,
         0xFF7F7F7F},
        {"two lights add", white, black, black, {{at60, white}, {at60, {0.25f, 0.25f, 0.25f, 1}}}, 1.0f, 0xFF9F9F9F},
        {"channels are limited to 255", white, black, {0.5f, 0, 0, 1}, {{{0, 0, -1}, {1, 0.5f, 0.25f, 1}}}, 1.0f,
         0xFFFF7F3F},
        {"a light from behind adds nothing", white, black, {0.2f, 0, 0, 1}, {{behind, white}}, 1.0f, 0xFF330000},
        {"scene ambient times the material's ambient", white, {1, 0.5f, 0, 1}, black,
         {{behind, white, {0.5f, 0.5f, 0.5f, 1}}}, 1.0f, 0xFF7F3F00},
        {"normals scaled by the world matrix are not renormalised", white, black, black, {{at60, white}}, 2.0f,
         0xFFFFFFFF},
        {"alpha from the material", {0, 0, 0, 0.5f}, black, black, {}, 1.0f, 0x7F000000},
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.name);
        vyk::RecordingRenderDevice fresh;
        // The table is const and the device takes the lights by non-const pointer, so they are
        // copied first. The vector must not grow after this, or the device would hold stale
        // addresses when it draws.
        std::vector<DirectedTestLight> lights = c.lights;
        for (DirectedTestLight& light : lights)
            fresh.AddLight(&light);
        DeviceGeometry geometry;
        // The model is a temporary released at the end of this statement, so the geometry itself
        // has to keep whatever the draw needs.
        vyk::ConvertRenderModel(geometry, *Triangle(LitMaterial(c.diffuse, c.ambient, c.emissive)).Data());
        Matrix world;
        world.SetDiagonal(c.worldScale, c.worldScale, c.worldScale);
        auto context = Context(world);
        vyk::DrawGeometry(fresh, geometry, *context);
        // Fatal on purpose: the loop below indexes three vertices and must not run if fewer were
        // recorded.
        ASSERT_EQ(fresh.TexturedVertexCount(), 3);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(fresh.TexturedVertices()[i].color, c.expected) << std::hex << fresh.TexturedVertices()[i].color;
    }
}

TEST_F(ModelDrawTest, UnlitPositionsGoThroughWorldAndViewAndUVsTakeTheMaterialOffsets)
{
    Camera camera(1.0f, 1.333f, 1.0f, 1000.0f);
    camera.SetTransform(Translation(0.0f, 0.0f, 5.0f));
    vyk::Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(&camera);
    device.SetView(&viewport);
    // The view-to-device matrix is applied after the view transform. It flips z only, so its
    // effect can be told apart from the camera's.
    Matrix adjustment;
    adjustment.PostScale(1.0f, 1.0f, -1.0f);
    device.SetViewToDevice(adjustment);

    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *UnlitTriangle());
    // Set after conversion, so the test also shows that offsets are read at draw time and not
    // baked into the converted uvs. For vertex 1, u becomes 1 + 0.25 = 1.25.
    geometry.vertexData.materials[0].uOffset = 0.25f;
    geometry.vertexData.materials[0].vOffset = -0.5f;
    auto context = Context(Translation(10.0f, 0.0f, -5.0f));
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), 3);
    const ColoredVertex& v = device.TexturedVertices()[0];
    // World (11, 2, -2); view (11, 2, -7); the adjustment flips z.
    EXPECT_FLOAT_EQ(v.x, 11.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 7.0f);
    EXPECT_FLOAT_EQ(v.u, 0.25f);
    EXPECT_FLOAT_EQ(v.v, -0.5f);
    EXPECT_FLOAT_EQ(device.TexturedVertices()[1].u, 1.25f);

    // A sky sphere is drawn small around the view position, whatever its instance's transform.
    geometry.geometryFlags |= DeviceGeometry::kSkySphere;
    // The second draw is appended, so its first vertex is number 3. That is model vertex (1, 2, 3)
    // times 0.005 with z flipped: neither the instance's (10, 0, -5) nor the camera's z of 5
    // appears in it.
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), 6);
    const ColoredVertex& sky = device.TexturedVertices()[3];
    EXPECT_FLOAT_EQ(sky.x, 0.005f);
    EXPECT_FLOAT_EQ(sky.y, 0.01f);
    EXPECT_FLOAT_EQ(sky.z, -0.015f);
    viewport.SetCamera(nullptr);
}

TEST_F(ModelDrawTest, AFacadeTurnsToTheCamera)
{
    // A camera turned about y: a facade's vertices keep their model offsets in view space, others turn.
    Camera camera(1.0f, 1.333f, 1.0f, 1000.0f);
    Matrix turned;
    // Any clear turn would do. At 0.7 radians vertex (1, 2, 3) gets a view x of cos 0.7 * 1 plus
    // or minus sin 0.7 * 3, about 2.70 or -1.17, both well over 0.5 away from its model x of 1.
    turned.RotateY(0.7f);
    camera.SetTransform(turned);
    vyk::Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
    viewport.SetCamera(&camera);
    device.SetView(&viewport);

    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *UnlitTriangle());
    auto context = Context();
    Draw(geometry, *context);
    // The flag is switched on between two draws of the same geometry and context, so it alone
    // accounts for the difference between vertices 0 and 3.
    geometry.geometryFlags |= DeviceGeometry::kDFacade;
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), 6);
    const ColoredVertex& plain = device.TexturedVertices()[0];
    const ColoredVertex& facade = device.TexturedVertices()[3];
    EXPECT_GT(std::fabs(plain.x - 1.0f), 0.5f);
    EXPECT_NEAR(facade.x, 1.0f, 1e-5f);
    EXPECT_NEAR(facade.y, 2.0f, 1e-5f);
    EXPECT_NEAR(facade.z, 3.0f, 1e-5f);
    viewport.SetCamera(nullptr);
}

// The input 0x11223344 has red 0x44, green 0x33, blue 0x22 and alpha 0x11; the device order puts
// red above green and blue, giving 0x11443322. A self-lit material ignores the baked value, alpha
// included, and yields 0xFFFFFFFF.
TEST_F(ModelDrawTest, BakedColoursAreCopiedOrDrawnWhiteForSelfLitMaterials)
{
    struct Case {
        const char* name;
        bool selfLit;
        bool secondUVs;
        uint32_t expected;
    };
    const Case cases[] = {
        {"baked colour, red and blue exchanged", false, false, 0x11443322u},
        {"self-lit material", true, false, 0xFFFFFFFFu},
        {"two uv sets: the 32-byte stream", false, true, 0x11443322u},
        {"two uv sets, self-lit", true, true, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyk::RecordingRenderDevice fresh;
        MaterialSetup material;
        material.pixmap = new KeyedPixmap(kTextureKey);
        // A non-black emissive colour is what makes conversion mark the material self-lit; the
        // assertion below checks that before the drawn colours are judged.
        material.emissive = c.selfLit ? Vec4{0.5f, 0, 0, 1} : vyk::ColorBlack;
        DeviceGeometry geometry;
        vyk::ConvertRenderModel(geometry, *PrelitTriangle(material, c.secondUVs));
        ASSERT_EQ(geometry.vertexData.materials[0].selfLit, c.selfLit);
        geometry.vertexData.materials[0].uOffset = 0.5f;
        auto context = Context(Translation(1.0f, 0.0f, 0.0f));
        vyk::DrawGeometry(fresh, geometry, *context);
        ASSERT_EQ(fresh.Batches().Count(), 1);
        const RecordedBatch& batch = fresh.Batches()[0];
        if (c.secondUVs) {
            // Models with two uv sets go to a separate stream, so the one-layer stream must stay
            // empty. The material's offset moves only the first set (1 + 0.5), and the batch key
            // gains bit 0x100000.
            ASSERT_EQ(fresh.TwoLayerVertexCount(), 3);
            EXPECT_EQ(fresh.TexturedVertexCount(), 0);
            const vyk::Colored2UVVertex& v = fresh.TwoLayerVertices()[1];
            EXPECT_EQ(v.color, c.expected);
            EXPECT_FLOAT_EQ(v.x, 1.0f);
            EXPECT_FLOAT_EQ(v.u0, 1.5f);
            EXPECT_FLOAT_EQ(v.u1, 7.0f);
            EXPECT_FLOAT_EQ(v.v1, 8.0f);
            EXPECT_EQ(batch.state, geometry.vertexData.materials[0].stateKey | 0x100000u);
            EXPECT_FALSE(batch.textured);
        } else {
            ASSERT_EQ(fresh.TexturedVertexCount(), 3);
            const ColoredVertex& v = fresh.TexturedVertices()[1];
            EXPECT_EQ(v.color, c.expected);
            EXPECT_FLOAT_EQ(v.x, 1.0f);
            EXPECT_FLOAT_EQ(v.u, 1.5f);
            EXPECT_EQ(batch.state, geometry.vertexData.materials[0].stateKey);
            EXPECT_TRUE(batch.textured);
        }
    }
}

// Sorting shows as bit 0x800 in the key together with a depth. The lightmap key 3 shifted left by
// 21 is 0x600000. An orthographic view adds 0x10000 to the sort bit, and the sky sphere adds
// 0x40000 on top of both.
TEST_F(ModelDrawTest, BatchKeysAndDepthsFollowTheMaterialTheGeometryAndTheView)
{
    struct Case {
        const char* name;
        bool prelit;
        uint32_t extraState;
        uint32_t lightmapKey;
        float alpha;
        float depthBias;
        // Nonzero adds the view depth to the bias; zero leaves the bias as the whole sort depth,
        // as in the priority and sky cases.
        int32_t depthFromView;
        bool sky;
        bool orthographic;
        uint32_t expectedKey;
        float expectedDepth;
    };
    // The instance is 10 in front of the camera.
    const Case cases[] = {
        {"opaque: the material's key, no depth", false, 0, 0, 1.0f, 0.0f, 1, false, false, 0x5, 0.0f},
        {"the lightmap key above bit 21", false, 0, 3, 1.0f, 0.0f, 1, false, false, 0x600005, 0.0f},
        {"translucent unlit data sorts at its view depth", false, 0, 0, 0.5f, 0.0f, 1, false, false, 0x805, 10.0f},
        {"translucent pre-lit data is not sorted", true, 0, 0, 0.5f, 0.0f, 1, false, false, 0x5, 0.0f},
        {"pre-lit data whose key blends sorts", true, 0x800, 0, 1.0f, 0.0f, 1, false, false, 0x805, 10.0f},
        {"additive keys sort too", true, 0x1000, 0, 1.0f, 0.0f, 1, false, false, 0x1005, 10.0f},
        {"the view depth plus the bias", false, 0, 0, 0.5f, 2.5f, 1, false, false, 0x805, 12.5f},
        {"a priority bias sorts at the bias alone", false, 0, 0, 1.0f, -100005.0f, 0, false, false, 0x805,
         -100005.0f},
        {"the sky sphere: early, no depth writes, at its bias", false, 0, 0, 1.0f, 100000.0f, 0, true, false,
         0x50805, 100000.0f},
        {"orthographic views write no depth and sort at their view depth", false, 0, 0, 1.0f, 0.0f, 1, false, true,
         0x10805, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyk::RecordingRenderDevice fresh;
        // A first argument of 0 makes the camera orthographic; the other tests pass 1 for a
        // perspective view.
        Camera camera(c.orthographic ? 0.0f : 1.0f, 1.333f, 1.0f, 1000.0f);
        camera.SetTransform(Translation(0.0f, 0.0f, 5.0f));
        vyk::Viewport viewport(0.0f, 0.0f, 1.0f, 1.0f);
        viewport.SetCamera(&camera);
        fresh.SetView(&viewport);

        MaterialSetup material = LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack);
        DeviceGeometry geometry;
        vyk::ConvertRenderModel(geometry, c.prelit ? *PrelitTriangle(material) : *Triangle(material).Data());
        vyk::DeviceMaterial& m = geometry.vertexData.materials[0];
        // Overwrites the key that conversion worked out, so key, lightmap and alpha can be varied
        // independently. That is how the table can hold a translucent alpha next to a key that
        // does not blend.
        m.stateKey = kTextureKey | c.extraState;
        m.lightmapKey = c.lightmapKey;
        m.alpha = c.alpha;
        geometry.depthBias = c.depthBias;
        geometry.depthFromView = c.depthFromView;
        if (c.sky)
            geometry.geometryFlags |= DeviceGeometry::kSkySphere;
        // The sideways offset (3, 4) must not count: the depth is 5 - (-5) = 10 along the view
        // axis, not the distance of about 11.2. It is also taken at the instance's origin, since
        // vertex 0 lies only 7 away.
        auto context = Context(Translation(3.0f, 4.0f, -5.0f));
        vyk::DrawGeometry(fresh, geometry, *context);
        ASSERT_EQ(fresh.Batches().Count(), 1);
        EXPECT_EQ(fresh.Batches()[0].state, c.expectedKey) << std::hex << fresh.Batches()[0].state;
        EXPECT_FLOAT_EQ(fresh.Batches()[0].depth, c.expectedDepth);
        viewport.SetCamera(nullptr);
    }
}

// The first model takes vertices 0 to 2, so the second starts at 3: its group {1, 2, 3} becomes
// {4, 5, 6} and {0, 1, 2} becomes {3, 4, 5}. Within a model the last group is queued first, so
// batch 1 holds material 1 and batch 2 material 0.
TEST_F(ModelDrawTest, BatchesAreQueuedLastToFirstWithIndicesRebasedOnTheFirstVertex)
{
    DeviceGeometry first;
    vyk::ConvertRenderModel(first, *UnlitTriangle());
    MaterialSetup a = LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack);
    MaterialSetup b = a;
    // Changes the copy only; a different texture key makes the two batches recognisable by the low
    // bits of their state.
    b.pixmap = new KeyedPixmap(7);
    RefCountPtr<RenderModelData> data = RenderDataBuilder()
                                            .Positions(4)
                                            .Material(a)
                                            .Material(b)
                                            .Triangles(0, {0, 1, 2})
                                            .Triangles(1, {1, 2, 3})
                                            .Data();
    DeviceGeometry second;
    vyk::ConvertRenderModel(second, *data);
    auto context = Context();
    Draw(first, *context);
    Draw(second, *context);
    EXPECT_EQ(device.TexturedVertexCount(), 7);
    ASSERT_EQ(device.Batches().Count(), 3);
    const RecordedBatch& last = device.Batches()[1];
    const RecordedBatch& firstGroup = device.Batches()[2];
    EXPECT_EQ(last.state, second.vertexData.materials[1].stateKey);
    EXPECT_EQ(last.state & 0x7FFu, 7u);
    EXPECT_EQ(std::vector<uint16_t>(last.indices.begin(), last.indices.end()), (std::vector<uint16_t>{4, 5, 6}));
    EXPECT_EQ(firstGroup.state, second.vertexData.materials[0].stateKey);
    EXPECT_EQ(std::vector<uint16_t>(firstGroup.indices.begin(), firstGroup.indices.end()),
              (std::vector<uint16_t>{3, 4, 5}));
}

// Three vertices at (1, 0, 0) facing +z on joint 0, blended towards joint 1 with weights 0, 0.5 and 1.
RefCountPtr<RenderModelData> SkinnedStrip(const MaterialSetup& material)
{
    // Joint takes a first vertex, a vertex count and the two key numbers. Joint 0 owns all three
    // vertices; joint 1 owns none and is reached only through the second-joint indices.
    return RenderDataBuilder()
        .Positions({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}})
        .Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
        .Records<vyk::RME_texcoords>(Slot::uvs0, {{0.25f, 0.75f}, {0, 0}, {0, 0}})
        .Material(material)
        .Triangles(0, {0, 1, 2})
        .Skeleton({rendertest::Joint(0, 3, 1, 2), rendertest::Joint(3, 0, 3, 4)})
        .Records<vyk::RME_floats>(Slot::vtxweigh, {0.0f, 0.5f, 1.0f})
        .Records<vyk::RME_uint16s>(Slot::jointidx, {1, 1, 1})
        .Data();
}

TEST_F(ModelDrawTest, SkinnedVerticesBlendTheirTwoJointsAndAreLitByTheFirst)
{
    // These match the key numbers given to the two joints in SkinnedStrip. If they differed, the
    // fake would return identity matrices and the blend would not show.
    const uint32_t firstKey = (1u << 16) | 2u;
    const uint32_t secondKey = (3u << 16) | 4u;
    auto* pose = new PosedSkeleton;
    // Joint 0 turns the normals away from +z; joint 1 only moves.
    Matrix turned;
    turned.RotateX(3.14159265f);
    pose->bones[firstKey] = turned;
    pose->bones[secondKey] = Translation(10.0f, 0.0f, 0.0f);
    rendertest::FakeSkeleton skeleton(2);
    auto context = Context(Translation(100.0f, 0.0f, 0.0f), pose, &skeleton);
    // Shines along +z, so only a normal turned to -z is lit. Using the unturned normal or joint
    // 1's matrix would give black instead of white.
    DirectedTestLight light(Vec3{0, 0, 1}, vyk::ColorWhite);
    device.AddLight(&light);

    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *SkinnedStrip(LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack)));
    ASSERT_TRUE(geometry.skinned);
    geometry.vertexData.materials[0].uOffset = 0.5f;
    geometry.vertexData.materials[0].alpha = 0.5f;
    Draw(geometry, *context);

    // The world matrix is set once, to null, so joint matrices come without the instance's
    // transform. That is why its 100 along x is missing from the expected positions.
    EXPECT_EQ(pose->worldCalls, 1);
    EXPECT_EQ(pose->worldCallsWithMatrix, 0);
    ASSERT_EQ(device.TexturedVertexCount(), 3);
    // Joint 0 leaves x at 1 and joint 1 moves it to 11, so weights 0, 0.5 and 1 towards joint 1
    // give 1, 6 and 11.
    const float expectedX[] = {1.0f, 6.0f, 11.0f};
    for (int32_t i = 0; i < 3; ++i) {
        const ColoredVertex& v = device.TexturedVertices()[i];
        EXPECT_NEAR(v.x, expectedX[i], 1e-5f) << i;
        EXPECT_NEAR(v.y, 0.0f, 1e-5f) << i;
        // Lit through joint 0's turned normal (the instance's transform plays no part); alpha 0.5.
        EXPECT_EQ(v.color, 0x7FFFFFFFu) << std::hex << v.color;
    }
    EXPECT_FLOAT_EQ(device.TexturedVertices()[0].u, 0.25f) << "skinned uvs take no offsets";
    EXPECT_FLOAT_EQ(device.TexturedVertices()[0].v, 0.75f);
    ASSERT_EQ(device.Batches().Count(), 1);
    EXPECT_EQ(device.Batches()[0].state, geometry.vertexData.materials[0].stateKey | 0x800u)
        << "translucent skinned batches sort";
}

// The context has neither pose nor skeleton, so there are no joint matrices. Batches are checked
// as well as vertices because a batch queued alone would point at unrelated stream contents.
TEST_F(ModelDrawTest, SkinnedModelWithoutASkeletonInstanceDrawsNothing)
{
    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *SkinnedStrip(LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack)));
    auto context = Context();
    Draw(geometry, *context);
    EXPECT_EQ(device.TexturedVertexCount(), 0);
    EXPECT_EQ(device.Batches().Count(), 0) << "no batch may index vertices nobody wrote";
}

TEST_F(ModelDrawTest, SkinningTablesAreSizedToTheModel)
{
    // More joints and materials than fixed tables of 256 and 32 would hold. Vertex i sits on joint i (at x = i)
    // and blends a quarter towards joint 299 - i; its material is i % 40, whose emissive red is that number.
    constexpr int32_t kJoints = 300;
    constexpr int32_t kMaterials = 40;
    RenderDataBuilder builder;
    auto* positions = new vyk::RME_Vectors;
    auto* skeleton = new vyk::RME_skeleton;
    auto* weights = new vyk::RME_floats;
    auto* secondJoints = new vyk::RME_uint16s;
    auto* pose = new PosedSkeleton;
    for (int32_t i = 0; i < kJoints; ++i) {
        positions->records.Add(Vec3{0, 0, 0});
        // Each joint owns exactly one vertex and has key i, which is the key its matrix is stored
        // under in the pose.
        skeleton->records.Add(rendertest::Joint(i, 1, 0, i));
        weights->records.Add(0.25f);
        secondJoints->records.Add(uint16_t(kJoints - 1 - i));
        pose->bones[uint32_t(i)] = Translation(float(i), 0.0f, 0.0f);
    }
    builder.Element(Slot::position, positions)
        .Element(Slot::skeleton, skeleton)
        .Element(Slot::vtxweigh, weights)
        .Element(Slot::jointidx, secondJoints);
    auto* groups = new vyk::RME_primgroups;
    for (int32_t m = 0; m < kMaterials; ++m) {
        // Diffuse and ambient are black, so only the emissive red shows. The extra 0.5 keeps
        // truncation from landing one too low: (7 + 0.5) / 255 * 255 is 7.5 and gives 7.
        builder.Material(LitMaterial(vyk::ColorBlack, vyk::ColorBlack, Vec4{(float(m) + 0.5f) / 255.0f, 0, 0, 1}));
        vyk::PrimGroup group;
        group.MaterialIdx = uint32_t(m);
        for (int32_t i = m; i < kJoints; i += kMaterials) {
            // One triangle that names the same vertex three times. It has no area, but it assigns
            // vertex i to this group's material, which is all the test needs.
            for (int32_t k = 0; k < 3; ++k)
                group.indices.Add(uint16_t(i));
            ++group.NTris;
        }
        groups->records.Add(std::move(group));
    }
    builder.Element(Slot::prims, groups);
    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *builder.Data());
    ASSERT_EQ(geometry.JointCount(), kJoints);
    ASSERT_EQ(geometry.vertexData.MaterialCount(), kMaterials);
    rendertest::FakeSkeleton bones(kJoints);
    auto context = Context(Matrix(), pose, &bones);
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), kJoints);
    for (int32_t i = 0; i < kJoints; ++i) {
        const ColoredVertex& v = device.TexturedVertices()[i];
        // 0.75 * i + 0.25 * (299 - i) is 0.5 * i + 74.75, so vertex 45 lies at 97.25 and carries
        // material 5. A table that was too short or wrapped would break either the position or the
        // red channel for the high indices.
        EXPECT_NEAR(v.x, 0.5f * float(i) + 74.75f, 1e-3f) << i;
        EXPECT_EQ((v.color >> 16) & 0xFFu, uint32_t(i % kMaterials)) << i;
    }
    EXPECT_EQ(device.Batches().Count(), kMaterials);
}

TEST_F(ModelDrawTest, MorphedVerticesFollowTheInstanceCurvesWrappingAfterTheSixteenthSample)
{
    // Builds a curve of 16 samples that is zero except where given, so reading a wrong sample
    // pulls the result visibly towards the start value.
    auto curve = [](std::initializer_list<std::pair<int, float>> samples) {
        auto* element = new vyk::RME_floats;
        for (int32_t i = 0; i < 16; ++i)
            element->records.Add(0.0f);
        for (const auto& [index, value] : samples)
            element->records[index] = value;
        return element;
    };
    // The morph elements hold end values, not offsets. For vertex 1 the colour goes half way from
    // 0x10 to 0x30, giving 0x20. The uv index 0.5 lies between samples 0 and 1, so the uv is half
    // way from (1, 0) to (2, 1), and the material's v offset brings v to 0.625.
    RefCountPtr<RenderModelData> data =
        Triangle(LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack))
            .Colors(Slot::diffuse, {0x10101010u, 0x10101010u, 0x10101010u})
            .Records<vyk::RME_Vectors>(Slot::vmopdir, {{11, 2, 3}, {10, 0, 0}, {10, 1, 0}})
            .Colors(Slot::vmocdir, {0x30303030u, 0x30303030u, 0x30303030u})
            .Records<vyk::RME_texcoords>(Slot::vmouvdir, {{1, 1}, {2, 1}, {1, 2}})
            .Records<vyk::RME_floats>(Slot::vmoposindex, {15.25f, 15.25f, 15.25f})
            .Element(Slot::vmoposcurve, curve({{15, 0.2f}, {0, 0.6f}}))
            .Records<vyk::RME_floats>(Slot::vmocolindex, {2.0f, 2.0f, 2.0f})
            .Element(Slot::vmocolcurve, curve({{2, 0.5f}}))
            .Records<vyk::RME_floats>(Slot::vmouvindex, {0.5f, 0.5f, 0.5f})
            .Element(Slot::vmouvcurve, curve({{1, 1.0f}}))
            .Data();
    DeviceGeometry geometry;
    vyk::ConvertRenderModel(geometry, *data);
    ASSERT_TRUE(geometry.morphed);
    geometry.vertexData.materials[0].vOffset = 0.125f;
    auto context = Context(Translation(0.0f, 0.0f, 1.0f));
    context->Bind(&geometry);
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), 3);
    // Position curve between sample 15 (0.2) and sample 0 (0.6) at 0.25: 0.3 of the way to the end.
    const ColoredVertex& v = device.TexturedVertices()[1];
    // 0.2 + 0.25 * 0.4 = 0.3 of the way from x = 0 to x = 10. The z of 1 comes from the instance's
    // transform alone.
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.color, 0x20202020u);
    EXPECT_FLOAT_EQ(v.u, 1.5f);
    EXPECT_FLOAT_EQ(v.v, 0.625f);

    // The instance's own curve wins over the model's.
    RefCountPtr<RenderModelData> own = new RenderModelData;
    // Now 0.4 + 0.25 * 0.4 = 0.5, so vertex 1 of the second draw, number 4 in the stream, lies at
    // x = 5.
    own->SetElementMarked(Slot::vmoposcurve, curve({{15, 0.4f}, {0, 0.8f}}));
    context->SetRenderData(own.Get());
    Draw(geometry, *context);
    ASSERT_EQ(device.TexturedVertexCount(), 6);
    EXPECT_FLOAT_EQ(device.TexturedVertices()[4].x, 5.0f);

    // Morphed geometry whose vertices are not in the morph layout: a note, and nothing drawn.
    LogCapture log;
    DeviceGeometry unlit;
    vyk::ConvertRenderModel(unlit, *UnlitTriangle());
    // Set by hand to make the flag disagree with the converted vertices. The counts below stay at
    // what the two earlier draws left.
    unlit.morphed = true;
    auto plain = Context();
    Draw(unlit, *plain);
    EXPECT_EQ(device.TexturedVertexCount(), 6);
    EXPECT_EQ(device.Batches().Count(), 2);
    EXPECT_EQ(log.Count("not in the morph layout"), 1);
}

TEST_F(ModelDrawTest, ModelsThatDoNotFitTheStreamAreSkippedWithOneMessageAFrame)
{
    LogCapture log;
    DeviceGeometry triangle;
    vyk::ConvertRenderModel(triangle, *UnlitTriangle());
    auto context = Context();

    // The device refuses what it has no room for.
    device.SetStreamCapacity(5);
    for (int32_t i = 0; i < 3; ++i)
        Draw(triangle, *context);
    EXPECT_EQ(device.TexturedVertexCount(), 3);
    EXPECT_EQ(device.Batches().Count(), 1);
    EXPECT_EQ(log.Count("vertex stream is full"), 1);

    // A stream larger than 16-bit indices reach: what would pass vertex 65535 is not drawn.
    device.SetStreamCapacity(100000);
    RefCountPtr<RenderModelData> big = RenderDataBuilder()
                                           .Positions(40000)
                                           .Material(LitMaterial(vyk::ColorWhite, vyk::ColorBlack, vyk::ColorBlack))
                                           .Triangles(0, {0, 1, 39999})
                                           .Data();
    DeviceGeometry large;
    vyk::ConvertRenderModel(large, *big);
    // A second model would end at vertex 80000, within the stream's capacity but past the index
    // range. Two of three draws are dropped in each frame with one message between them, so two
    // frames log two. EndFrame clears the stream and lets the message appear again.
    for (int32_t frame = 0; frame < 2; ++frame) {
        for (int32_t i = 0; i < 3; ++i)
            Draw(large, *context);
        EXPECT_EQ(device.TexturedVertexCount(), 40000);
        ASSERT_EQ(device.Batches().Count(), 1);
        EXPECT_EQ(device.Batches()[0].indices[2], 39999);
        device.EndFrame();
    }
    EXPECT_EQ(log.Count("pass the 16-bit indices"), 2) << log.All();
}

TEST_F(ModelDrawTest, WhatIsDrawnDependsOnTheContextsBindingAndTheDevice)
{
    // Two geometries with equal contents, so only which one the context is bound to can decide
    // whether something is drawn.
    DeviceGeometry drawn, other;
    vyk::ConvertRenderModel(drawn, *UnlitTriangle());
    vyk::ConvertRenderModel(other, *UnlitTriangle());

    // Bound elsewhere without vertices of its own: this model's vertices.
    auto borrowed = Context();
    borrowed->Bind(&other);
    Draw(drawn, *borrowed);
    EXPECT_EQ(device.TexturedVertexCount(), 3);

    // Bound elsewhere with its own vertices: nothing.
    auto owning = Context();
    owning->Bind(&other);
    RefCountPtr<RenderModelData> colours = new RenderModelData;
    auto* element = new vyk::RME_modelcolors;
    for (int32_t i = 0; i < 3; ++i)
        element->records.Add(rendertest::Color(0xFF0000FFu));
    colours->SetElementMarked(Slot::diffuse, element);
    owning->SetRenderData(colours.Get());
    // Confirms that supplying colours after binding gave the context vertices of its own; without
    // them the next draw would follow the borrowed case above.
    ASSERT_NE(owning->OwnVertexData(), nullptr);
    Draw(drawn, *owning);
    EXPECT_EQ(device.TexturedVertexCount(), 3);
    // Its own geometry draws with its own (now coloured) vertices.
    Draw(other, *owning);
    ASSERT_EQ(device.TexturedVertexCount(), 6);
    // The element colour 0xFF0000FF has red in its low byte, so red with full alpha becomes
    // 0xFFFF0000 in device order.
    EXPECT_EQ(device.TexturedVertices()[3].color, 0xFFFF0000u);

    // The borrowed context drew this same geometry at the start of the test, so the unchanged
    // count is due to the shut-down device and not to the binding.
    device.Shutdown();
    Draw(drawn, *borrowed);
    EXPECT_EQ(device.TexturedVertexCount(), 6) << "nothing before the device is initialised";
}

} // namespace
