/*
 * Converts small models with ConvertRenderModel and checks the tables that drawing reads from the
 * resulting DeviceGeometry. Most models are put together with RenderDataBuilder and then altered
 * for the case at hand; the last test loads a whole creature. A rigid model should end up with
 * vertex runs, a skinned one with joints and skin vertices instead. Faulty input should still give
 * tables whose indices stay in range, along with a single log message, and ExpectSafeToDraw holds
 * the range checks for that.
 */
#include "vykRender/pc/DeviceGeometry.h"

#include "tests/support/LogCapture.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using rendertest::Joint;
using rendertest::KeyedPixmap;
using rendertest::RenderDataBuilder;
using vyk::DeviceGeometry;
using vyk::RefCountPtr;
using vyk::RenderModelData;
namespace Keyword = vyk::ModelKeyword;
using Slot = vyk::RenderModelElementIndex;

namespace {

// Attribute names are symbols: the model file tests' symbol manager and pixmaps.
class DeviceGeometryTest : public modeltest::ModelFileTest {};

// Four vertices, two textured materials, one group each.
RenderDataBuilder TwoMaterialModel()
{
    RenderDataBuilder model;
    // The first argument of Triangles is the material entry, counted from 0. The two triangles
    // share vertices 1 and 2, so the later one claims them: vertex 0 has material 0, and vertices
    // 1 to 3 have material 1.
    model.Positions(4)
        .Material({new KeyedPixmap(1)})
        .Material({new KeyedPixmap(2)})
        .Triangles(0, {0, 1, 2})
        .Triangles(1, {1, 2, 3});
    return model;
}

// What the vertex paths read without checks: every index, material and range inside its table.
void ExpectSafeToDraw(const DeviceGeometry& g, const char* name)
{
    const int32_t vertices = g.vertexData.vertexCount;
    const int32_t materials = g.vertexData.MaterialCount();
    for (const vyk::MaterialBatch& batch : g.batches) {
        EXPECT_TRUE(batch.material >= 0 && batch.material < materials) << name;
        // A batch is a plain triangle list, so its index count has to be a multiple of three.
        EXPECT_EQ(batch.indexCount % 3, 0) << name;
        for (int32_t i = 0; i < batch.indexCount; ++i)
            EXPECT_LT(batch.indices[i], vertices) << name;
    }
    // Runs carry a count and a material and follow one another from vertex 0, so the counts must
    // add up to the vertex count; 1 + 3 + 1 = 5 in the later batch test below.
    int32_t covered = 0;
    for (const vyk::VertexRun& run : g.vertexRuns) {
        EXPECT_GT(run.vertexCount, 0) << name;
        EXPECT_TRUE(run.material >= 0 && run.material < materials) << name;
        covered += run.vertexCount;
    }
    // A model without batches gets no runs either, so there is nothing to add up.
    if (!g.skinned && g.BatchCount() > 0) {
        EXPECT_EQ(covered, vertices) << name;
    }
    // Unlike a run, a joint may own no vertices, as clipping can leave its range empty. The range
    // must still end inside the vertices.
    for (const vyk::SkinJoint& joint : g.joints) {
        EXPECT_GE(joint.firstVertex, 0) << name;
        EXPECT_GE(joint.vertexCount, 0) << name;
        EXPECT_LE(joint.firstVertex + joint.vertexCount, vertices) << name;
    }
    // Skin vertices run parallel to the vertices, one for one, since the material and second joint
    // are looked up by vertex number.
    if (g.skinned && g.BatchCount() > 0) {
        EXPECT_EQ(g.skinVertices.Count(), vertices) << name;
    }
    for (const vyk::SkinVertex& skin : g.skinVertices) {
        EXPECT_LT(skin.secondJoint, g.JointCount()) << name;
        EXPECT_TRUE(skin.material >= 0 && skin.material < materials) << name;
    }
}

TEST_F(DeviceGeometryTest, AttributesSetPriorityBiasFacadeAndSky)
{
    struct Case {
        const char* name;
        std::function<void(RenderDataBuilder&)> attributes;
        // Expected to be 1 when an attribute table exists and neither a priority nor a sky sphere
        // is set. Having no table at all gives 0, which is why the first two cases differ.
        int32_t depthFromView;
        // A positive priority p gives -(100000 + p), so 5 becomes -100005; a negative one gives
        // 100000 + p, so -5 becomes 99995. A sky sphere adds 100000 to the result: -100005 becomes
        // -5, and a sort bias of 2.5 becomes 100002.5. With a priority present the sort bias has
        // no part in the sum.
        float depthBias;
        // At most one facade flag is expected: with both ZFacade and DFacade set, kDFacade alone
        // remains.
        uint32_t flags;
    };
    const Case cases[] = {
        {"no attribute table", [](RenderDataBuilder&) {}, 0, 0.0f, 0},
        {"empty priority", [](RenderDataBuilder& m) { m.Attribute(Keyword::NoFog, false); }, 1, 0.0f, 0},
        {"priority 5", [](RenderDataBuilder& m) { m.Attribute(Keyword::RenderPriority, 5.0f); }, 0, -100005.0f, 0},
        {"priority -5", [](RenderDataBuilder& m) { m.Attribute(Keyword::RenderPriority, -5.0f); }, 0, 99995.0f, 0},
        {"priority 5 on a sky sphere",
         [](RenderDataBuilder& m) { m.Attribute(Keyword::RenderPriority, 5.0f).Attribute(Keyword::SkySphere, true); },
         0, -5.0f, DeviceGeometry::kSkySphere},
        {"sort bias", [](RenderDataBuilder& m) { m.Attribute(Keyword::SortBias, 2.5f); }, 1, 2.5f, 0},
        {"sort bias on a sky sphere",
         [](RenderDataBuilder& m) { m.Attribute(Keyword::SortBias, 2.5f).Attribute(Keyword::SkySphere, true); },
         0, 100002.5f, DeviceGeometry::kSkySphere},
        {"sort bias ignored under a priority",
         [](RenderDataBuilder& m) { m.Attribute(Keyword::SortBias, 2.5f).Attribute(Keyword::RenderPriority, 1.0f); },
         0, -100001.0f, 0},
        {"DFacade wins", [](RenderDataBuilder& m) { m.Attribute(Keyword::ZFacade, true).Attribute(Keyword::DFacade, true); },
         1, 0.0f, DeviceGeometry::kDFacade},
        {"ZFacade", [](RenderDataBuilder& m) { m.Attribute(Keyword::ZFacade, true); }, 1, 0.0f, DeviceGeometry::kZFacade},
        {"SpriteFacade", [](RenderDataBuilder& m) { m.Attribute(Keyword::SpriteFacade, true); }, 1, 0.0f,
         DeviceGeometry::kSpriteFacade},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because attributes add up on a builder.
        RenderDataBuilder model = TwoMaterialModel();
        c.attributes(model);
        DeviceGeometry geometry;
        ConvertRenderModel(geometry, *model.Data());
        EXPECT_EQ(geometry.depthFromView, c.depthFromView) << c.name;
        // Compared exactly; these values, 100002.5 included, are representable in a float.
        EXPECT_EQ(geometry.depthBias, c.depthBias) << c.name;
        EXPECT_EQ(geometry.geometryFlags, c.flags) << c.name;
    }
}

TEST_F(DeviceGeometryTest, ALaterBatchGivesItsMaterialToTheVertex)
{
    RenderDataBuilder model;
    model.Positions(5);
    for (int32_t key = 1; key <= 4; ++key)
        model.Material({new KeyedPixmap(key)});
    // Vertices 1 and 2 are in both triangles, which makes the order of the batches matter. Vertex
    // 4 is left out on purpose to show what an unused vertex gets.
    model.Triangles(1, {0, 1, 2}).Triangles(3, {1, 2, 3});
    DeviceGeometry geometry;
    ConvertRenderModel(geometry, *model.Data());
    ASSERT_EQ(geometry.BatchCount(), 2);
    EXPECT_EQ(geometry.batches[1].material, 3);
    EXPECT_EQ(geometry.batches[1].indexCount, 3);
    EXPECT_EQ(geometry.batches[1].indices[2], 3);
    // Vertex 0 is material 1's, 1 to 3 material 3's (the later batch), 4 is in no batch: material 0.
    ASSERT_EQ(geometry.VertexRunCount(), 3);
    // Pairs of vertex count and material, in vertex order.
    const int32_t runs[3][2] = {{1, 1}, {3, 3}, {1, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(geometry.vertexRuns[i].vertexCount, runs[i][0]) << i;
        EXPECT_EQ(geometry.vertexRuns[i].material, runs[i][1]) << i;
    }
    EXPECT_FALSE(geometry.skinned);
    EXPECT_EQ(geometry.JointCount(), 0);
    EXPECT_EQ(geometry.skinVertices.Count(), 0);
    // The geometry holds its own reference, so the render data stays alive when the builder goes
    // away.
    EXPECT_EQ(geometry.renderData->GetRefCount(), 2) << "the builder's and the geometry's";
}

TEST_F(DeviceGeometryTest, SkinnedModelsGetJointAndSkinTablesAndNoRuns)
{
    RenderDataBuilder model = TwoMaterialModel();
    // Joint takes the first vertex, the vertex count and the two halves of the key. Joint 0 owns
    // vertices 0 to 2 and joint 1 owns vertex 3; the weights and second joints below are listed
    // per vertex.
    model.Skeleton({Joint(0, 3, 0x12, 0x34), Joint(3, 1, 7, 8)})
        .Records<vyk::RME_floats>(Slot::vtxweigh, {0, 0.5f, 0, 0.25f})
        .Records<vyk::RME_uint16s>(Slot::jointidx, {0, 1, 0, 0});
    DeviceGeometry geometry;
    ConvertRenderModel(geometry, *model.Data());
    EXPECT_TRUE(geometry.skinned);
    EXPECT_EQ(geometry.VertexRunCount(), 0);
    ASSERT_EQ(geometry.JointCount(), 2);
    EXPECT_EQ(geometry.joints[0].firstVertex, 0);
    EXPECT_EQ(geometry.joints[0].vertexCount, 3);
    // The first half goes in the upper 16 bits: 0x12 << 16 | 0x34 = 0x00120034.
    EXPECT_EQ(geometry.joints[0].jointKey, 0x00120034u);
    EXPECT_EQ(geometry.joints[1].jointKey, 0x00070008u);
    ASSERT_EQ(geometry.skinVertices.Count(), 4);
    EXPECT_EQ(geometry.skinVertices[1].weight, 0.5f);
    EXPECT_EQ(geometry.skinVertices[1].secondJoint, 1);
    // With no runs, each skin vertex carries its material itself. The later batch wins here too,
    // so vertex 1 has material 1 although the first triangle also uses it.
    EXPECT_EQ(geometry.skinVertices[0].material, 0);
    EXPECT_EQ(geometry.skinVertices[1].material, 1);
    EXPECT_EQ(geometry.skinVertices[3].material, 1);
    EXPECT_EQ(geometry.vertexData.format, vyk::DeviceVertexData::kUnlitFormat);

    // A skeleton of one joint leaves nothing to blend between, so the model is treated as rigid:
    // no joint table, and two runs, vertex 0 alone and then vertices 1 to 3.
    RenderDataBuilder oneJoint = TwoMaterialModel();
    oneJoint.Skeleton({Joint(0, 4)});
    DeviceGeometry rigid;
    ConvertRenderModel(rigid, *oneJoint.Data());
    EXPECT_FALSE(rigid.skinned);
    EXPECT_EQ(rigid.JointCount(), 0);
    EXPECT_EQ(rigid.VertexRunCount(), 2);
}

TEST_F(DeviceGeometryTest, BoundsMergeTheVMOSphereAlongTheLineOfCentres)
{
    RenderDataBuilder plain = TwoMaterialModel();
    // Still four positions, because the triangles of TwoMaterialModel index up to vertex 3.
    plain.Positions({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}});
    DeviceGeometry alone;
    ConvertRenderModel(alone, *plain.Data());
    // The box's middle (1, 0.5, 0); the farthest positions are the first two, at sqrt(1.25).
    vyk::Vec3 centre;
    // From the centre to (0, 0, 0) is sqrt(1 + 0.25), while (1, 1, 0) is just 0.5 away. The sphere
    // sits on the box's middle and reaches out to the farthest position.
    float radius = 0.0f;
    EXPECT_TRUE(alone.GetBoundingSphere(&centre, &radius));
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.y, 0.5f);
    EXPECT_FLOAT_EQ(radius, std::sqrt(1.25f));

    RenderDataBuilder morphing = TwoMaterialModel();
    // The vmopdir records count as positions of their own, not as offsets from the first set.
    // Their box runs from 5 to 7 in x and from -1 to 1 in z, so its middle is (6, 0, 0), and (7,
    // 0, -1) lies sqrt 2 from it.
    morphing.Positions({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 0}})
        .Records<vyk::RME_Vectors>(Slot::vmopdir, {{5, 0, 0}, {7, 0, -1}, {6, 0, 1}, {6, 0, 0}});
    DeviceGeometry merged;
    ConvertRenderModel(merged, *morphing.Data());
    // (1, 0, 0) radius 1 and (6, 0, 0) radius sqrt 2: d = 5, lo = -1, hi = 5 + sqrt 2.
    const float hi = 5.0f + std::sqrt(2.0f);
    // lo and hi are measured along the line from the first centre. The radius is half the span,
    // (6.414 + 1) / 2 = 3.707, and the centre moves (6.414 - 1) / 2 = 2.707 from x = 1 to 3.707.
    // The merged sphere then reaches from x = 0 to 7.414, just enclosing both.
    EXPECT_FLOAT_EQ(merged.radius, (hi + 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(merged.centre.x, 1.0f + (hi - 1.0f) / 2.0f);
    EXPECT_EQ(merged.centre.y, 0.0f);
    vyk::Vec3 lo, top;
    // The box is the union of the two position boxes and not the box around the merged sphere, so
    // its largest x is 7 and not 7.414.
    EXPECT_TRUE(merged.GetBoundingBox(&lo, &top));
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(lo.z, -1.0f);
    EXPECT_EQ(top.x, 7.0f);
    EXPECT_EQ(top.z, 1.0f);
    EXPECT_TRUE(merged.morphed);
}

TEST_F(DeviceGeometryTest, ModelsWithoutPrimsOrMaterialsBuildNoTables)
{
    struct Case {
        const char* name;
        std::function<void(RenderDataBuilder&)> change;
    };
    const Case cases[] = {
        {"no prims", [](RenderDataBuilder& m) { m.Element(Slot::prims, nullptr); }},
        {"empty prims", [](RenderDataBuilder& m) { m.Element(Slot::prims, new vyk::RME_primgroups); }},
        {"no positions", [](RenderDataBuilder& m) { m.Element(Slot::position, nullptr); }},
        {"no material entries", [](RenderDataBuilder& m) { m.Element(Slot::mtlctrl, nullptr); }},
    };
    for (const Case& c : cases) {
        RenderDataBuilder model = TwoMaterialModel();
        // Two joints would make the model skinned, so an empty joint table shows that conversion
        // stopped before the skin tables as well.
        model.Skeleton({Joint(0, 2), Joint(2, 2)});
        c.change(model);
        // Made inside the loop, so messages are counted for one case at a time.
        LogCapture log;
        DeviceGeometry geometry;
        ConvertRenderModel(geometry, *model.Data(), "bare");
        EXPECT_EQ(geometry.BatchCount(), 0) << c.name;
        EXPECT_EQ(geometry.VertexRunCount(), 0) << c.name;
        EXPECT_EQ(geometry.JointCount(), 0) << c.name;
        EXPECT_EQ(geometry.skinVertices.Count(), 0) << c.name;
        // Lacking one of these parts is a valid model with nothing to draw, not a fault, so
        // nothing is logged.
        EXPECT_EQ(log.Count("ConvertRenderModel"), 0) << c.name;
    }
}

TEST_F(DeviceGeometryTest, BadIndicesAndCountsAreMendedWithOneMessageNamingTheModel)
{
    struct Case {
        const char* name;
        std::function<void(RenderDataBuilder&)> build;
        // The number of triangle groups that survive. A group with a bad material, index or
        // triangle count is dropped whole, not repaired.
        int32_t batches;
    };
    const Case cases[] = {
        {"rigid",
         [](RenderDataBuilder& m) {
             // Four groups go in and one batch comes out. The first names material 5 of two, the
             // second index 9 of four vertices, and the last claims more triangles than it has
             // indices; {1, 2, 3} is the sound one. The short colours and stray texture index cost
             // no batch.
             m.Positions(4)
                 .Material({new KeyedPixmap(1)})
                 .Material({new KeyedPixmap(2)})
                 .Colors(Slot::diffuse, {1, 2})                                      // short
                 .Records<vyk::RME_uint16s>(Slot::textures, {0, 1, 60000, 2})        // past the uvs
                 .Records<vyk::RME_texcoords>(Slot::uvs0, {{}, {}, {}})
                 .Triangles(5, {0, 1, 2})                                            // material past the entries
                 .Triangles(0, {0, 1, 9})                                            // index past the vertices
                 .Triangles(1, {1, 2, 3})
                 .Triangles(0, {0, 1, 2});
             // A group promising two triangles but holding three indices.
             m.Data()->GetElementAs<vyk::RME_primgroups>(Slot::prims)->records[3].NTris = 2;
         },
         1},
        {"skinned",
         [](RenderDataBuilder& m) {
             // The faults here are in the normals and skin tables, not in the triangles, so both
             // groups are kept. They share a material and still stay two batches.
             m.Positions(4)
                 .Material({new KeyedPixmap(1)})
                 .Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}})             // short
                 .Skeleton({Joint(0, 2), Joint(-3, 5), Joint(2, 100)})             // ranges outside the vertices
                 .Records<vyk::RME_floats>(Slot::vtxweigh, {0.5f})                  // short
                 .Records<vyk::RME_uint16s>(Slot::jointidx, {1, 3, 65535, 2})       // joints past the skeleton
                 .Triangles(0, {0, 1, 2})
                 .Triangles(0, {3, 2, 1});
         },
         2},
    };
    for (const Case& c : cases) {
        RenderDataBuilder model;
        c.build(model);
        LogCapture log;
        DeviceGeometry geometry;
        ConvertRenderModel(geometry, *model.Data(), "broken.chn");
        // Each model has several faults, yet they are gathered into one message.
        EXPECT_EQ(log.Count("ConvertRenderModel"), 1) << c.name << "\n" << log.All();
        EXPECT_TRUE(log.Has({"ConvertRenderModel", "'broken.chn'"})) << c.name;
        EXPECT_EQ(geometry.BatchCount(), c.batches) << c.name;
        ExpectSafeToDraw(geometry, c.name);
    }
}

TEST_F(DeviceGeometryTest, BadSkinValuesTakeTheVertexsOwnJoint)
{
    // The same damaged skeleton and skin tables as in the skinned case above, this time checking
    // the exact values put in their place.
    RenderDataBuilder model;
    model.Positions(4)
        .Material({new KeyedPixmap(1)})
        .Skeleton({Joint(0, 2), Joint(-3, 5), Joint(2, 100)})
        .Records<vyk::RME_floats>(Slot::vtxweigh, {0.5f})
        .Records<vyk::RME_uint16s>(Slot::jointidx, {1, 3, 65535, 2})
        .Triangles(0, {0, 1, 2});
    LogCapture log;
    DeviceGeometry geometry;
    ConvertRenderModel(geometry, *model.Data(), "broken.chn");
    ASSERT_EQ(geometry.JointCount(), 3);
    // Joint 1's range -3..2 is clipped to 0..2, joint 2's 2..102 to 2..4.
    EXPECT_EQ(geometry.joints[1].firstVertex, 0);
    // After clipping, joints 0 and 1 both cover vertices 0 and 1. The expectations below count
    // vertex 1 as joint 0's, so the earlier joint keeps it.
    EXPECT_EQ(geometry.joints[1].vertexCount, 2);
    EXPECT_EQ(geometry.joints[2].firstVertex, 2);
    EXPECT_EQ(geometry.joints[2].vertexCount, 2);
    ASSERT_EQ(geometry.skinVertices.Count(), 4);
    EXPECT_EQ(geometry.skinVertices[0].secondJoint, 1) << "a good index is kept";
    // Its index 3 is past the three joints, 0 to 2, and so is replaced by the vertex's own joint.
    EXPECT_EQ(geometry.skinVertices[1].secondJoint, 0) << "vertex 1 is joint 0's";
    EXPECT_EQ(geometry.skinVertices[2].secondJoint, 2) << "vertex 2 is joint 2's";
    // Index 2 is valid here and also happens to be the vertex's own joint.
    EXPECT_EQ(geometry.skinVertices[3].secondJoint, 2);
    EXPECT_EQ(geometry.skinVertices[0].weight, 0.5f);
    // The weight table holds one entry, so vertices beyond it get weight 0.
    EXPECT_EQ(geometry.skinVertices[1].weight, 0.0f);
}

TEST_F(DeviceGeometryTest, BoxCreatureConvertsSkinnedWithATranslucentHead)
{
    RefCountPtr<vyk::EditModel> model = modeltest::LoadBoxCreature(Pixmaps());
    // Fatal checks, as both pointers are dereferenced below.
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_NE(model->renderData.Get(), nullptr);
    LogCapture log;
    DeviceGeometry geometry;
    ConvertRenderModel(geometry, *model->renderData, "boxcreature");
    // A well formed model must convert without a message.
    EXPECT_EQ(log.Count("ConvertRenderModel"), 0) << log.All();
    EXPECT_TRUE(geometry.skinned);
    EXPECT_EQ(geometry.JointCount(), 3);
    EXPECT_EQ(geometry.vertexData.format, vyk::DeviceVertexData::kUnlitFormat);
    // The figures fit two boxes with four vertices to a face: 2 * 6 * 4 = 48 vertices and 2 * 6 *
    // 2 = 24 triangles.
    EXPECT_EQ(geometry.vertexData.vertexCount, 48);
    ASSERT_EQ(geometry.vertexData.MaterialCount(), 2);
    // Blending is a bit in each material's state key, so one model can mix opaque and translucent
    // parts.
    EXPECT_EQ(geometry.vertexData.materials[0].stateKey & vyk::RenderState::kAlphaBlend, 0u) << "body";
    EXPECT_NE(geometry.vertexData.materials[1].stateKey & vyk::RenderState::kAlphaBlend, 0u) << "head";
    // Summed over the batches, so the check does not depend on how the triangles are split among
    // them.
    int32_t triangles = 0;
    for (const vyk::MaterialBatch& batch : geometry.batches)
        triangles += batch.indexCount / 3;
    EXPECT_EQ(triangles, 24);
    EXPECT_GT(geometry.radius, 0.0f);
    ExpectSafeToDraw(geometry, "boxcreature");
    // The head's vertices are the head's material.
    const vyk::SkinJoint& head = geometry.joints[2];
    // Finds a head vertex through the joint's range, which works because skin vertices are
    // numbered like the vertices.
    EXPECT_EQ(geometry.skinVertices[head.firstVertex].material, 1);
}

} // namespace
