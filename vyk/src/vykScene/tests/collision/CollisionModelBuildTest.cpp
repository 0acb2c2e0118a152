/*
 * Builds collision models from small hand-made meshes and sphere lists and checks the result: edge
 * classes, packed triangle words, box tree, vertex store, category bits, chains of models per
 * joint, and refusals with their log messages. A test fills a Mesh, calls Build or
 * CreateFromSpheres, and reads the model back either raw through TriangleWords or unpacked through
 * Triangles and Classes. Box corners live in the same vertex store as the mesh's vertices, so an
 * expected vertex count is the welded vertices plus two for each node.
 */
#include "vykScene/collision/CollisionModel.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/tests/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using collisiontest::Classes;
using collisiontest::Grid;
using collisiontest::Mesh;
using collisiontest::Triangles;
using vyk::CollisionModel;
using vyk::CollisionPrimWord;
using vyk::Vec3;

using Model = std::unique_ptr<CollisionModel>;
using CollisionModelBuildTest = SymbolFixture;

constexpr int32_t kRidge = vyk::kEdgeClassRidge;
constexpr int32_t kOpen = vyk::kEdgeClassOpen;
constexpr int32_t kInner = vyk::kEdgeClassInner;

TEST_F(CollisionModelBuildTest, EdgeClassesFollowTheNeighboursAcrossEachEdge)
{
    // Both triangles use the edge between vertices 0 and 2, running along it in opposite
    // directions. Their other edges have no neighbour, and one such edge is enough to make a
    // triangle open.
    Mesh pair;
    pair.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    pair.Triangle(0, 1, 2);
    pair.Triangle(0, 2, 3);

    // The edge between vertices 0 and 1 belongs to all three triangles, while the other six edges
    // have one triangle each. Those six would make the triangles open, as in the pair above, so
    // the crowded edge has to override them.
    Mesh fin;
    fin.vertices = {{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {5, -10, 0}, {5, 0, 10}};
    fin.Triangle(0, 1, 2);
    fin.Triangle(1, 0, 3);
    fin.Triangle(0, 1, 4);

    struct Case {
        const char* name;
        Mesh mesh;
        std::vector<int32_t> classes;
    };
    const Case cases[] = {
        {"two triangles sharing an edge", pair, {kOpen, kOpen}},
        {"a tetrahedron wound outward", collisiontest::Tetrahedron(true), {kRidge, kRidge, kRidge, kRidge}},
        {"a tetrahedron wound inward", collisiontest::Tetrahedron(false), {kInner, kInner, kInner, kInner}},
    };
    for (const Case& c : cases) {
        Model model(c.mesh.Build());
        ASSERT_TRUE(model) << c.name;
        EXPECT_EQ(Classes(*model), c.classes) << c.name;
    }
    // Three triangles on one edge: none has an open edge that counts, whatever its other edges.
    Model crowded(fin.Build());
    for (int32_t edgeClass : Classes(*crowded))
        EXPECT_NE(edgeClass, kOpen);
}

TEST_F(CollisionModelBuildTest, AFlatGridIsInnerInsideAndOpenAlongItsBorder)
{
    Model model(Grid(3).Build());
    ASSERT_TRUE(model);
    const vyk::CollisionVertexStore& store = *model->VertexStore();
    const std::vector<CollisionPrimWord> triangles = Triangles(*model);
    ASSERT_EQ(triangles.size(), 18u) << "every triangle is in some leaf";
    int32_t inner = 0;
    for (const CollisionPrimWord& triangle : triangles) {
        bool onBorder = false;
        // An edge lies on the border when both its ends share an x of 0 or 30, or a y of 0 or 30.
        // One end would not do, since an inner edge can touch the border with a single vertex.
        // Comparing exactly works because the coordinates are whole numbers.
        for (int32_t e = 0; e < 3; ++e) {
            const Vec3 a = store.Vertex(triangle.vertex[e]);
            const Vec3 b = store.Vertex(triangle.vertex[(e + 1) % 3]);
            onBorder = onBorder || (a.x == b.x && (a.x == 0 || a.x == 30)) || (a.y == b.y && (a.y == 0 || a.y == 30));
        }
        EXPECT_EQ(triangle.edgeClass, onBorder ? kOpen : kInner);
        inner += triangle.edgeClass == kInner;
    }
    // The 12 border edges fall on 10 triangles, since two corner triangles have two each, which
    // leaves 18 - 10 = 8.
    EXPECT_EQ(inner, 8);
}

// A compact triangle is one word with nine bits per vertex index and two for the attribute; a wide
// one is two words with sixteen bits per index and thirteen for the attribute. The top bit tells
// them apart, so it must be looked at before stepping to the next triangle.
TEST_F(CollisionModelBuildTest, TrianglesPackCompactOnlyWithSmallIndicesAndAttributes)
{
    // Index 512 is the first that nine bits cannot hold. The positions all differ, so welding does
    // not renumber them.
    Mesh mesh;
    for (int32_t i = 0; i <= 512; ++i)
        mesh.vertices.push_back({float(i) * 2, float(i % 7) * 3, float(i % 5)});
    // By the formula vertices 0, 1 and 2 would be (0, 0, 0), (2, 3, 1) and (4, 6, 2), which lie on
    // one line, and the build drops a triangle without area.
    mesh.vertices[1] = {0, 10, 0};
    mesh.vertices[2] = {10, 0, 0};
    mesh.vertices[512] = {10, 10, 5};
    // The attributes sit on either side of the compact limit: in two bits the value 3 means none,
    // so 2 is the largest that fits and a real 3 must go wide.
    mesh.Triangle(0, 1, 2, -1);
    mesh.Triangle(0, 1, 2, 2);
    mesh.Triangle(0, 1, 2, 3);
    mesh.Triangle(0, 1, 512, -1);
    Model model(mesh.Build());
    ASSERT_TRUE(model);
    const uint32_t* words = model->TriangleWords();
    ASSERT_EQ(model->TriangleBytes(), 4u + 4u + 8u + 8u);
    EXPECT_EQ(words[0] >> 27 & 3, 3u) << "no attribute, compact";
    EXPECT_EQ(words[0] & 0x80000000u, 0u);
    EXPECT_EQ(words[0] >> 18 & 0x1FF, 0u);
    EXPECT_EQ(words[0] >> 9 & 0x1FF, 1u);
    EXPECT_EQ(words[0] & 0x1FF, 2u);
    EXPECT_EQ(words[1] >> 27 & 3, 2u) << "attribute 2, compact";
    EXPECT_NE(words[2] & 0x80000000u, 0u) << "attribute 3 packs wide";
    EXPECT_EQ(words[2] >> 16 & 0x1FFF, 3u);
    // The second word of a wide triangle holds the third vertex in its high half and the second in
    // its low half; the first vertex is in the low half of the word before.
    EXPECT_EQ(words[3], 2u << 16 | 1u);
    EXPECT_NE(words[4] & 0x80000000u, 0u) << "vertex 512 packs wide";
    EXPECT_EQ(words[4] >> 16 & 0x1FFF, 0x1FFFu) << "no attribute, wide";
    EXPECT_EQ(words[4] & 0xFFFF, 0u);
    EXPECT_EQ(words[5], 512u << 16 | 1u);
    const std::vector<CollisionPrimWord> read = Triangles(*model);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2].attribute, 3);
    EXPECT_EQ(read[3].attribute, -1);
    EXPECT_EQ(read[3].vertex[2], 512);
}

// Splitting goes by each triangle's first vertex, and here all 17 share vertex 0 at the origin. On
// each axis they land on the same side, so the root keeps them all, one more than a leaf of the
// split grid in the next test holds.
TEST_F(CollisionModelBuildTest, TrianglesThatNoAxisSeparatesStayInOneForcedLeaf)
{
    Mesh mesh;
    mesh.vertices.push_back({0, 0, 0});
    for (int16_t i = 0; i < 17; ++i) {
        mesh.vertices.push_back({float(i) * 10 + 5, 100, 0});
        mesh.vertices.push_back({float(i) * 10, 100, 50});
        mesh.Triangle(0, int16_t(1 + 2 * i), int16_t(2 + 2 * i));
    }
    Model model(mesh.Build());
    ASSERT_EQ(model->Nodes().Count(), 1);
    EXPECT_EQ(model->Root()->leaf, 1);
    EXPECT_EQ(model->Root()->triangleCount, 17);
    EXPECT_EQ(model->Root()->words, model->TriangleWords());
}

// Nodes and corners are laid out in different orders. A node is stored after its children, so the
// root is the last one; the corner pairs are taken on the way down, so the root's pair comes
// first.
TEST_F(CollisionModelBuildTest, ASplitTreeStoresChildrenBeforeParentsAndCornersInPreOrder)
{
    Model model(Grid(4).Build());
    ASSERT_TRUE(model);
    const vyk::Array<vyk::CollisionBoxNode>& nodes = model->Nodes();
    ASSERT_EQ(nodes.Count(), 3) << "32 triangles split once, by the first vertex's y: x and y extents tie";
    EXPECT_EQ(model->Root(), nodes.At(2));
    EXPECT_EQ(model->Root()->left, nodes.At(0));
    EXPECT_EQ(model->Root()->right, nodes.At(1));
    EXPECT_EQ(nodes[0].triangleCount + nodes[1].triangleCount, 32);
    EXPECT_EQ(nodes[0].words, model->TriangleWords()) << "the left leaf's words come first";
    // 25 grid vertices, then the root's corners, the left leaf's, the right leaf's.
    EXPECT_EQ(model->VertexStore()->VertexCount(), 25 + 6);
    EXPECT_EQ(model->Root()->MinIndex(), 25);
    EXPECT_EQ(model->Root()->MaxIndex(), 26);
    EXPECT_EQ(nodes[0].MinIndex(), 27);
    EXPECT_EQ(nodes[1].MinIndex(), 29);
    const vyk::CollisionVertexStore& store = *model->VertexStore();
    EXPECT_EQ(store.Vertex(25), (Vec3{0, 0, 0})) << "the root's padding rounds away";
    EXPECT_EQ(store.Vertex(26), (Vec3{40, 40, 0}));
    EXPECT_EQ(store.Vertex(nodes[0].MaxIndex()), (Vec3{40, 20, 0})) << "the left leaf holds the squares below y = 20";
}

TEST_F(CollisionModelBuildTest, VerticesRoundWeldAndDropWhatHasNoArea)
{
    Mesh mesh;
    // 0.4 and -0.2 round to 0: the first two vertices weld; the third triangle's corners weld into a line.
    mesh.vertices = {{0.4f, 0, 0}, {-0.2f, 0, 0}, {10, 0, 0}, {0, 10, 0}, {5.2f, 0, 0}};
    mesh.Triangle(0, 2, 3);
    // Once vertices 0 and 1 weld, this is the first triangle with its winding reversed. Both stay
    // in the model: the same corners facing the other way are not a duplicate.
    mesh.Triangle(1, 3, 2);
    mesh.Triangle(0, 2, 4);
    Model model(mesh.Build());
    ASSERT_TRUE(model);
    const std::vector<CollisionPrimWord> triangles = Triangles(*model);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(model->TriangleCount(), 2);
    EXPECT_EQ(triangles[0].vertex[0], triangles[1].vertex[0]) << "the welded vertex";
    // Five source vertices less the welded one make 4, and the single node adds two corners. The
    // vertex at x = 5 still counts although its one triangle was dropped.
    EXPECT_EQ(model->VertexStore()->VertexCount(), 4 + 2);
    EXPECT_EQ(Classes(*model), (std::vector<int32_t>{kInner, kInner})) << "back to back, sharing every edge";
}

TEST_F(CollisionModelBuildTest, TheStoreIsQuantisedOnlyWhenEveryRoundedCoordinateFits)
{
    // Rounding is floor(x + 0.5): 32767.4 gives 32767, the largest 16-bit value, 32767.6 gives
    // 32768, which no longer fits, and -32768.4 gives -32768, the smallest. One coordinate out of
    // range puts the whole store in floats. The stored field is compared just for the quantised
    // cases.
    struct Case {
        float x;
        bool quantised;
        float stored;
    };
    for (const Case& c : {Case{32767.4f, true, 32767.0f}, Case{32767.6f, false, 32767.6f}, Case{-32768.4f, true, -32768.0f}}) {
        Mesh mesh;
        mesh.vertices = {{c.x, 0, 0}, {0, 10, 0}, {0, 0, 10}};
        mesh.Triangle(0, 1, 2);
        Model model(mesh.Build());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->VertexStore()->IsQuantised(), c.quantised) << c.x;
        EXPECT_EQ(model->VertexStore()->Size(), uint32_t(5 * (c.quantised ? 6 : 12))) << c.x;
        if (!c.quantised)
            EXPECT_EQ(model->VertexStore()->Vertex(0).x, std::floor(c.x + 0.5f)) << "floats hold the rounded value";
        else
            EXPECT_EQ(model->VertexStore()->Vertex(0).x, c.stored);
    }
}

// With neither triangles nor spheres the build still gives a root leaf and a vertex store, but the
// leaf's words are null, so a reader must go by triangleCount before touching them.
TEST_F(CollisionModelBuildTest, ModelsWithoutTrianglesHaveOneEmptyLeafAroundTheirSpheres)
{
    Model empty(CollisionModel::CreateFromSpheres(vyk::Array<CollisionModel::SphereDesc>()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->TriangleCount(), 0);
    EXPECT_EQ(empty->Spheres().Count(), 0);
    ASSERT_EQ(empty->Nodes().Count(), 1);
    EXPECT_EQ(empty->Root()->leaf, 1);
    EXPECT_EQ(empty->Root()->triangleCount, 0);
    EXPECT_EQ(empty->Root()->words, nullptr);
    ASSERT_TRUE(empty->VertexStore()->IsQuantised());
    ASSERT_EQ(empty->VertexStore()->VertexCount(), 2);
    EXPECT_EQ(empty->VertexStore()->Vertex(0), (Vec3{0, 0, 0}));
    EXPECT_EQ(empty->VertexStore()->Vertex(1), (Vec3{0, 0, 0}));
    EXPECT_EQ(empty->KindWord(), 0);
    EXPECT_FALSE(empty->IsPrimary());

    // The two spheres span 8 to 12 and -6 to -4 in x, -2 to 2 and 2 to 4 in y, and -2 to 2 and 0
    // to 2 in z, which gives the box from (-6, -2, -2) to (12, 4, 2).
    vyk::Array<CollisionModel::SphereDesc> spheres;
    spheres.Add({{10, 0, 0}, 2.0f, vyk::kCollisionSolid, 0});
    spheres.Add({{-5, 3, 1}, 1.0f, vyk::kCollisionDetector | vyk::kCollisionSignal, 7});
    Model balls(CollisionModel::CreateFromSpheres(spheres));
    ASSERT_EQ(balls->Nodes().Count(), 1);
    EXPECT_EQ(balls->Root()->triangleCount, 0);
    ASSERT_EQ(balls->VertexStore()->VertexCount(), 2);
    EXPECT_EQ(balls->VertexStore()->Vertex(0), (Vec3{-6, -2, -2}));
    EXPECT_EQ(balls->VertexStore()->Vertex(1), (Vec3{12, 4, 2}));
    ASSERT_EQ(balls->Spheres().Count(), 2);
    EXPECT_EQ(balls->Spheres()[1].kind, 6);
    EXPECT_EQ(balls->Spheres()[1].attribute, 7);
    EXPECT_EQ(balls->KindWord(), 7) << "the spheres' kinds; no triangles, so not the model kind";
    EXPECT_TRUE(balls->IsPrimary());
}

TEST_F(CollisionModelBuildTest, TheRootBoxGrowsOverTheSpheresAndByAHundredth)
{
    Mesh mesh;
    // A vertex beyond 16 bits keeps the store in floats, where the padding shows.
    mesh.vertices = {{40000, 0, 0}, {40000, 10, 0}, {40000, 0, 10}};
    mesh.Triangle(0, 1, 2);
    // The sphere reaches down to x = 39988 and so sets the low x of the box. In y and z it spans 3
    // to 7, inside the triangle's 0 to 10. The padding of 0.01 comes on top.
    mesh.AddSphere({39990, 5, 5}, 2, vyk::kCollisionSolid);
    Model model(mesh.Build());
    const vyk::CollisionVertexStore& store = *model->VertexStore();
    ASSERT_FALSE(store.IsQuantised());
    const Vec3 min = store.Vertex(model->Root()->MinIndex());
    const Vec3 max = store.Vertex(model->Root()->MaxIndex());
    EXPECT_FLOAT_EQ(min.x, 39988 - 0.01f);
    EXPECT_FLOAT_EQ(min.y, -0.01f);
    EXPECT_FLOAT_EQ(max.x, 40000 + 0.01f);
    EXPECT_FLOAT_EQ(max.z, 10.01f);
    EXPECT_EQ(model->KindWord(), 1);
}

TEST_F(CollisionModelBuildTest, AttributeKeywordsSetTheCategoryAndMaskInTheTablesOrder)
{
    namespace K = vyk::ModelKeyword;
    struct Case {
        std::vector<const vyk::StaticSymbol*> keywords;
        uint32_t category;
        uint32_t mask;
    };
    // NoDraw stands in many rows because it takes away 0x8000 and 0x40000, as the first two rows
    // show, and so leaves the bits that the other keyword changes. A keyword can replace bits as
    // well as add them: Water turns 0x10002C into 0x10004C and clears the mask.
    const Case cases[] = {
        {{}, 0x10002C | 0x8000 | 0x40000, 0x20},
        {{&K::NoDraw}, 0x10002C, 0x20},
        {{&K::NoCollide}, 0x100000 | 0x8000 | 0x40000, 0},
        {{&K::CameraCollideOnly, &K::NoCameraCollide, &K::NoDraw}, 0, 0},
        {{&K::TransparentToLineOfSight, &K::NoDraw}, 0x100034, 0x20},
        {{&K::Water, &K::NoDraw}, 0x10004C, 0},
        {{&K::ParticleBarrier, &K::PlanningBarrier, &K::NoDraw}, 0x10030C, 0x20},
        {{&K::ShadowcastOnly}, 0x4 | 0x40000, 0},
        {{&K::SignalObject, &K::NoDraw}, 0x50002C, 0x20},
        {{&K::Sand, &K::NoDraw}, 0x10100C, 0},
        {{&K::BoundingVolume, &K::NoDraw}, 0x2000, 0},
        {{&K::EnemyBarrier, &K::NoDraw}, 0x80000, 0x80000},
        {{&K::NoCollisionModel}, 0x40000, 0},
        {{&K::TransparentToLight}, 0x108028, 0x20},
        {{&K::TransparentToLight, &K::ShadowcastOnly}, 0, 0},
    };
    for (const Case& c : cases) {
        vyk::KeywordTable table;
        std::string names;
        for (const vyk::StaticSymbol* keyword : c.keywords) {
            table.SetBool(*keyword, true);
            names += std::string(keyword->Name()) + " ";
        }
        Mesh mesh;
        Model model(mesh.Build(nullptr, &table));
        ASSERT_NE(model->ModelAttribute(), nullptr);
        EXPECT_EQ(model->Category(), c.category) << std::hex << names;
        EXPECT_EQ(model->Mask(), c.mask) << std::hex << names;
    }
    // No table is not the same as an empty one: here ModelAttribute is null and the category lacks
    // the 0x8000 and 0x40000 that the first case gets.
    Model plain(Mesh().Build());
    EXPECT_EQ(plain->ModelAttribute(), nullptr);
    EXPECT_EQ(plain->Category(), 0x10002Cu);
    EXPECT_EQ(plain->Mask(), 0x20u);
}

// The mesh is the pair from the first test, whose triangles were open there; the keyword alone
// turns them into ridges.
TEST_F(CollisionModelBuildTest, SignalAndFallToDeathModelsAreKindFourAndKeepNoOpenEdges)
{
    for (const vyk::StaticSymbol* keyword : {&vyk::ModelKeyword::SignalObject, &vyk::ModelKeyword::FallToDeath}) {
        vyk::KeywordTable table;
        table.SetBool(*keyword, true);
        vyk::Array<vyk::KeywordTable> perPrimitive;
        perPrimitive.Add(table);
        perPrimitive.Add(vyk::KeywordTable());
        Mesh mesh;
        mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        mesh.Triangle(0, 1, 2);
        mesh.Triangle(0, 2, 3);
        Model model(mesh.Build(nullptr, &table, &perPrimitive));
        EXPECT_EQ(model->ModelKind(), 4) << keyword->Name();
        EXPECT_EQ(model->KindWord(), 4);
        EXPECT_EQ(Classes(*model), (std::vector<int32_t>{kRidge, kRidge}));
        ASSERT_EQ(model->PrimAttributes().Count(), 2);
        EXPECT_TRUE(model->PrimAttributes()[0]->GetBool(*keyword));
        EXPECT_TRUE(model->ModelAttribute()->GetBool(*keyword));
    }
}

TEST_F(CollisionModelBuildTest, BoneGroupsMakeOneModelPerJointWithPrimitivesAndTheFirstSolidOneIsPrimary)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    mesh.AddSphere({0, 0, 0}, 1, vyk::kCollisionDetector);
    mesh.AddSphere({0, 5, 0}, 1, vyk::kCollisionSolid);
    mesh.AddSphere({0, 9, 0}, 1, vyk::kCollisionSolid);
    vyk::Array<vyk::CollisionBoneGroup> groups;
    // A group is a joint id, a joint index, the first primitive and the number of primitives.
    // Joints 7, 9 and 10 take one sphere each, in the order they were added, and joint 8 takes
    // none.
    groups.Add({7, 1, 0, 1});
    groups.Add({8, 2, 0, 0});
    groups.Add({9, 3, 1, 1});
    groups.Add({10, 4, 2, 1});
    LogCapture log;
    Model chain(mesh.Build(&groups));
    ASSERT_TRUE(chain);
    std::vector<int16_t> ids;
    for (const CollisionModel* model = chain.get(); model; model = model->Next())
        ids.push_back(model->JointId());
    EXPECT_EQ(ids, (std::vector<int16_t>{7, 9, 10})) << "the joint without primitives makes no model";
    EXPECT_EQ(chain->Next()->JointIndex(), 3);
    EXPECT_EQ(chain->Next()->BoneKey(), 3u << 16 | 9u);
    EXPECT_FALSE(chain->IsPrimary()) << "a detector sphere does not collide solidly";
    EXPECT_TRUE(chain->Next()->IsPrimary());
    // Joint 10 is solid too, but one model of the chain is primary, the first solid one, and the
    // message names its bone.
    EXPECT_FALSE(chain->Next()->Next()->IsPrimary());
    EXPECT_EQ(chain->Next()->VertexStore()->VertexCount(), 3 + 2) << "every model gets every vertex";
    EXPECT_TRUE(log.Has({"collision model has solid spheres on multiple bones.  using bone 9."})) << log.All();

    // Groups that are all without primitives leave nothing to build and give null, whereas a list
    // with no groups counts as no list and puts the three spheres into one model.
    vyk::Array<vyk::CollisionBoneGroup> idle;
    idle.Add({1, 1, 0, 0});
    EXPECT_EQ(mesh.Build(&idle), nullptr) << "no group has primitives";
    vyk::Array<vyk::CollisionBoneGroup> none;
    Model whole(mesh.Build(&none));
    ASSERT_TRUE(whole) << "an empty list of groups builds one model";
    EXPECT_EQ(whole->Spheres().Count(), 3);
    EXPECT_EQ(whole->Next(), nullptr);
}

TEST_F(CollisionModelBuildTest, TrianglesAndBoneGroupsOutsideTheirListsAreLeftOutWithAMessage)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    // Vertices run from 0 to 2, so index 3 is one past the end and -1 is before the start. Each
    // bad index costs its own triangle, not the model.
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(0, 1, 3);
    mesh.Triangle(0, -1, 2);
    LogCapture log;
    Model model(mesh.Build(nullptr, nullptr, nullptr, "crate.chn"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->TriangleCount(), 1);
    EXPECT_TRUE(log.Has({"CollisionModel::Build", "2 triangles", "crate.chn", "outside"})) << log.All();

    vyk::Array<vyk::CollisionBoneGroup> groups;
    // Joint 4 asks for primitives 2 and 3 of a list that ends at 2, and joint 5 starts at -1. Both
    // groups are left out, so joint 6 heads the chain.
    groups.Add({4, 1, 2, 2});
    groups.Add({5, 2, -1, 1});
    groups.Add({6, 3, 0, 1});
    Model chain(mesh.Build(&groups, nullptr, nullptr, "crate.chn"));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->JointId(), 6);
    EXPECT_EQ(chain->Next(), nullptr);
    EXPECT_TRUE(log.Has({"joint 4", "crate.chn"})) << log.All();
    EXPECT_TRUE(log.Has({"joint 5", "crate.chn"})) << log.All();
}

TEST_F(CollisionModelBuildTest, AModelWhoseVerticesPassSixteenBitIndicesIsRefusedNotWrapped)
{
    // The box corners share the 16-bit index range with the vertices: 65534 + 2 fills 0 to 65535
    // exactly, and 65535 + 2 = 65537 is one more than fits. The positions below are all distinct,
    // so welding does not bring the count down.
    for (int32_t vertexCount : {65534, 65535}) {
        Mesh mesh;
        for (int32_t i = 0; i < vertexCount; ++i)
            mesh.vertices.push_back({float(i % 256) * 10, float(i / 256) * 10, 0});
        mesh.Triangle(0, 1, 256);
        LogCapture log;
        Model model(mesh.Build(nullptr, nullptr, nullptr, "huge.chn"));
        if (vertexCount == 65534) {
            ASSERT_TRUE(model) << "65534 vertices and two corners take every 16-bit index";
            EXPECT_EQ(model->Root()->MaxIndex(), 65535);
        } else {
            EXPECT_EQ(model, nullptr);
            EXPECT_TRUE(log.Has({"CollisionModel::Build", "huge.chn", "65537"})) << log.All();
        }
    }
}

TEST_F(CollisionModelBuildTest, AForcedLeafOfMoreTrianglesThanASixteenBitCountIsRefusedNotWrapped)
{
    // Every triangle starts at one of a patch of points one unit below the plane of the other corners and
    // near their low ends, so that on every axis all the first corners lie on one side of the box's middle:
    // no split separates them and they all stay in the root leaf. The other corners lie on y = x * x, two
    // in each triangle. The first corners take turns, which keeps the count of triangles at each vertex
    // small: the edge classification's time grows with it.
    Mesh mesh;
    // The pairs out of 258 corners give 258 * 257 / 2 = 33153 triangles, over the 32767 that a
    // signed 16-bit count holds; 256 corners would give 32640 and fall short.
    constexpr int16_t kCorners = 258;
    constexpr int16_t kStarts = 256;
    for (int16_t i = 1; i <= kCorners; ++i)
        mesh.vertices.push_back({float(i), float(i) * float(i), 0});
    for (int16_t k = 0; k < kStarts; ++k)
        mesh.vertices.push_back({float(k % 16), float(k / 16), -1});
    // The remainder is taken before the sum, so the first corners cycle through indices 258 to 513
    // and each serves 129 or 130 triangles. Each triangle has an area, since its first corner is
    // at z = -1 and the others are two distinct points at z = 0.
    for (int16_t a = 0; a < kCorners; ++a)
        for (int16_t b = int16_t(a + 1); b < kCorners; ++b)
            mesh.Triangle(int16_t(kCorners + mesh.triangles.size() % kStarts), a, b);
    ASSERT_GT(mesh.triangles.size(), size_t(INT16_MAX));
    LogCapture log;
    Model model(mesh.Build(nullptr, nullptr, nullptr, "fan.chn"));
    EXPECT_EQ(model, nullptr);
    EXPECT_TRUE(log.Has({"CollisionModel::Build", "fan.chn", "33153 triangles"})) << log.All();
}

} // namespace
