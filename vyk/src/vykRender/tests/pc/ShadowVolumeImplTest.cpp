#include "vykRender/pc/ShadowVolumeImpl.h"

#include "tests/support/NeutralAnimationInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykRender/tests/pc/GridCube.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::ShadowSilhouettes;
using vyk::ShadowVolumeImpl;
using vyk::Vec3;
using Slot = vyk::RenderModelElementIndex;
using shadowtest::DirectedEdge;
using shadowtest::GridCube;

namespace {

// The quads of a run as the edges they extrude, checking each quad's form (2s, 2s + 1, 2t + 1, 2t) above
// base.
std::set<DirectedEdge> QuadEdges(const uint16_t* indices, int32_t count, uint32_t base)
{
    std::set<DirectedEdge> edges;
    for (int32_t q = 0; q + 3 < count; q += 4) {
        const uint16_t* i = indices + q;
        EXPECT_EQ(i[1], i[0] + 1);
        EXPECT_EQ(i[2], i[3] + 1);
        EXPECT_EQ((i[0] - base) % 2, 0u);
        edges.insert({int(i[0] - base) / 2, int(i[3] - base) / 2});
    }
    return edges;
}

class ShadowVolumeImplTest : public ::testing::Test {
protected:
    GridCube cube;
    RefCountPtr<RenderModelData> data = cube.Data();
    ShadowSilhouettes silhouettes{4096};
};

TEST_F(ShadowVolumeImplTest, QuadsStandExactlyOnTheEdgesBetweenLitAndUnlitTriangles)
{
    const Vec3 lights[] = {{10, 7, 5}, {0.3f, 0.2f, 10}, {-4, 0.5f, -0.25f}};
    for (const Vec3& light : lights) {
        SCOPED_TRACE(testing::Message() << light.x << " " << light.y << " " << light.z);
        silhouettes.EndFrame();
        ShadowVolumeImpl volume(silhouettes);
        ASSERT_TRUE(volume.BuildSilhouette(*data, nullptr, nullptr, light, 1.0f));
        std::set<DirectedEdge> expected = cube.Silhouette(light);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(volume.IndexCount(), int32_t(4 * expected.size()));
        EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), expected);
        ASSERT_EQ(silhouettes.Runs().Count(), 1);
        EXPECT_EQ(silhouettes.Runs()[0].firstIndex, silhouettes.Indices());
        EXPECT_EQ(silhouettes.VertexBase(), 2u * 26);
    }
}

TEST_F(ShadowVolumeImplTest, ASecondBuildInOneFrameWritesNothingAndDrawsTheSameQuadsAgain)
{
    const Vec3 light{10, 7, 5};
    ShadowVolumeImpl first(silhouettes), second(silhouettes);
    ASSERT_TRUE(first.BuildSilhouette(*data, nullptr, nullptr, light, 1.0f));
    ASSERT_TRUE(second.BuildSilhouette(*data, nullptr, nullptr, light, 1.0f));
    int32_t written = silhouettes.IndexCount();
    EXPECT_EQ(written, 2 * first.IndexCount());
    // The second volume's indices start at its own vertex base.
    EXPECT_EQ(QuadEdges(second.FirstIndex(), second.IndexCount(), 2 * 26), cube.Silhouette(light));

    ASSERT_TRUE(first.BuildSilhouette(*data, nullptr, nullptr, {-10, -7, -5}, 1.0f));
    EXPECT_EQ(silhouettes.IndexCount(), written);
    EXPECT_EQ(silhouettes.VertexBase(), 4u * 26);
    ASSERT_EQ(silhouettes.Runs().Count(), 3);
    EXPECT_EQ(silhouettes.Runs()[2].firstIndex, first.FirstIndex());
    EXPECT_EQ(silhouettes.Runs()[2].indexCount, first.IndexCount());
    EXPECT_EQ(QuadEdges(first.FirstIndex(), first.IndexCount(), 0), cube.Silhouette(light));

    // The next frame starts the shared buffer again.
    silhouettes.EndFrame();
    EXPECT_EQ(silhouettes.Runs().Count(), 0);
    ASSERT_TRUE(second.BuildSilhouette(*data, nullptr, nullptr, light, 1.0f));
    EXPECT_EQ(second.FirstIndex(), silhouettes.Indices());
    EXPECT_EQ(silhouettes.Runs().Count(), 1);
    EXPECT_EQ(silhouettes.IndexCount(), second.IndexCount());
}

TEST_F(ShadowVolumeImplTest, AVolumeThatDoesNotFitTheSharedBuffersIsSkippedForTheFrame)
{
    // 12 silhouette edges from (10, 7, 5) need 48 indices; 8 from above need 32.
    ShadowSilhouettes small(40);
    ShadowVolumeImpl corner(small), above(small);
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(corner.IndexCount(), 0);
    EXPECT_EQ(small.IndexCount(), 0);
    EXPECT_EQ(small.Runs().Count(), 0);
    EXPECT_TRUE(above.BuildSilhouette(*data, nullptr, nullptr, {0.3f, 0.2f, 10}, 1.0f));
    EXPECT_EQ(small.IndexCount(), 32);
    // Skipped for this frame only: the same volume is built again the next one.
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(small.Runs().Count(), 1);
    small.EndFrame();
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(corner.IndexCount(), 0);
    small.EndFrame();
    EXPECT_TRUE(above.BuildSilhouette(*data, nullptr, nullptr, {0.3f, 0.2f, 10}, 1.0f));
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {0.3f, 0.2f, 10}, 1.0f));
    EXPECT_EQ(corner.IndexCount(), 0);

    // Extrusion vertices are numbered in 16 bits: two volumes of 20000 vertices do not fit one frame.
    silhouettes.EndFrame();
    std::vector<Vec3> many(20000);
    std::copy(cube.positions.begin(), cube.positions.end(), many.begin());
    ShadowVolumeImpl big1(silhouettes), big2(silhouettes);
    big1.SetPositions(many.data(), int32_t(many.size()));
    big2.SetPositions(many.data(), int32_t(many.size()));
    EXPECT_TRUE(big1.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_TRUE(big2.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(big1.IndexCount(), 48);
    EXPECT_EQ(big2.IndexCount(), 0);
    EXPECT_EQ(silhouettes.VertexBase(), 40000u);
}

TEST_F(ShadowVolumeImplTest, DataWithoutPositionsOrEdgeElementsBuildsNothing)
{
    for (int32_t slot : {Slot::position, Slot::edgelist, Slot::triedges}) {
        SCOPED_TRACE(slot);
        silhouettes.EndFrame();
        RefCountPtr<RenderModelData> partial = new RenderModelData(*data);
        partial->ClearElement(slot);
        ShadowVolumeImpl volume(silhouettes);
        EXPECT_FALSE(volume.BuildSilhouette(*partial, nullptr, nullptr, {10, 7, 5}, 1.0f));
        EXPECT_EQ(silhouettes.Runs().Count(), 0);
    }
    // An instance's data finds the elements in its parent.
    RefCountPtr<RenderModelData> instance = new RenderModelData;
    instance->SetParent(data.Get());
    ShadowVolumeImpl volume(silhouettes);
    EXPECT_TRUE(volume.BuildSilhouette(*instance, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(volume.IndexCount(), 48);
}

TEST_F(ShadowVolumeImplTest, TrianglesWithReferencesOutsideTheEdgesOrPositionsAreLeftOut)
{
    // Edge elements as a file may hold them: one good triangle (0, 1, 2) facing up, then triangles with a
    // reference past the edges, an even reference, and an edge that ends past the three positions.
    RefCountPtr<RenderModelData> file = new RenderModelData;
    auto* points = new vyk::RME_Vectors;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}})
        points->records.Add(p);
    auto* edges = new vyk::RME_edges;
    for (uint16_t e : {0, 1, 1, 2, 2, 0, 2, 9})
        edges->records.Add(e);
    auto* triEdges = new vyk::RME_triedges;
    for (int16_t r : {1, 3, 5, 1, 3, 11, 2, 3, 5, 1, 3, -7, -32768, 3, 5})
        triEdges->records.Add(r);
    file->SetElementMarked(Slot::position, points);
    file->SetElementMarked(Slot::edgelist, edges);
    file->SetElementMarked(Slot::triedges, triEdges);
    ShadowVolumeImpl volume(silhouettes);
    ASSERT_TRUE(volume.BuildSilhouette(*file, nullptr, nullptr, {0.2f, 0.2f, 5}, 1.0f));
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0),
              (std::set<DirectedEdge>{{0, 1}, {1, 2}, {2, 0}}));
}

TEST_F(ShadowVolumeImplTest, DrawPlacesThePositionsByTheTransformBeforeTheFacingTest)
{
    // Moved by (100, 0, 0), the cube sees the light at (110, 7, 5) as the unmoved one sees (10, 7, 5).
    vyk::Matrix moved;
    moved.SetTranslation({100, 0, 0});
    ShadowVolumeImpl volume(silhouettes);
    volume.Draw(data.Get(), nullptr, &moved, {110, 7, 5}, 1.0f);
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), cube.Silhouette({10, 7, 5}));
    silhouettes.EndFrame();
    volume.Draw(data.Get(), nullptr, nullptr, {110, 7, 5}, 1.0f);
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), cube.Silhouette({110, 7, 5}));
}

void ExpectNear(const Vec3& got, const Vec3& expected, const char* what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-3f) << what;
}

TEST_F(ShadowVolumeImplTest, EachVolumeWritesItsExtrusionOnceAFrameAtItsVertexBasePlacedForTheView)
{
    // The view turns the world a quarter turn about z and moves it 50 along -z.
    vyk::Matrix view;
    view.SetEuler({0.0f, 0.0f, 1.5707964f});
    view.PostTranslate(0.0f, 0.0f, -50.0f);
    silhouettes.SetPlacement(view);
    const auto placed = [&](const Vec3& p) {
        Vec3 out;
        view.Transform(&out, p);
        return out;
    };
    vyk::Matrix moved;
    moved.SetTranslation({100, 0, 0});
    const Vec3 light{110, 7, 5};
    ShadowVolumeImpl first(silhouettes), second(silhouettes);
    first.Draw(data.Get(), nullptr, &moved, light, 0.5f);
    second.Draw(data.Get(), nullptr, nullptr, {10, 7, 5}, 2.0f);
    ASSERT_GT(first.IndexCount(), 0);
    ASSERT_GT(second.IndexCount(), 0);
    EXPECT_EQ(first.VertexBase(), 0u);
    EXPECT_EQ(second.VertexBase(), 2u * 26);
    ASSERT_EQ(silhouettes.VertexBase(), 4u * 26);
    const Vec3* vertices = silhouettes.Vertices();
    for (int v = 0; v < 26; ++v) {
        SCOPED_TRACE(v);
        const Vec3 p = cube.positions[size_t(v)] + Vec3{100, 0, 0};
        ExpectNear(vertices[2 * v], placed(p), "the first volume's model vertex");
        ExpectNear(vertices[2 * v + 1], placed(p + (p - light) * 0.5f), "pushed from its light by half");
        const Vec3& q = cube.positions[size_t(v)];
        ExpectNear(vertices[52 + 2 * v], placed(q), "the second volume's model vertex");
        ExpectNear(vertices[52 + 2 * v + 1], placed(q + (q - Vec3{10, 7, 5}) * 2.0f), "pushed from its light");
    }
    // Drawn again in the frame, a volume draws the quads and vertices it built.
    const Vec3 kept = vertices[1];
    first.Draw(data.Get(), nullptr, nullptr, {-10, -7, -5}, 9.0f);
    EXPECT_EQ(silhouettes.VertexBase(), 4u * 26);
    EXPECT_EQ(silhouettes.Runs().Count(), 3);
    ExpectNear(vertices[1], kept, "the first draw's extrusion");
}

// Joint matrices by key, placing each joint by a translation; joints not given stay where they are.
class MovedJoints : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    void GetBoneMatrix(vyk::BoneKey key, vyk::Matrix* out) override
    {
        out->SetIdentity();
        auto found = moves.find(key);
        if (found != moves.end())
            out->SetTranslation(found->second);
    }
    std::map<vyk::BoneKey, Vec3> moves;
};

TEST(PoseSkinnedPositionsTest, EachVertexFollowsItsJointBlendedTowardItsSecondAsTheFileGivesThem)
{
    // Joint 0 (key 0:10) holds no vertex, joint 1 (1:11) vertices 0-2, joint 2 (2:12) vertices 3-5 and
    // vertex 6 lies in no joint's range. The second joints name joint 2, one past the skeleton and joint 1;
    // the weights stop short of vertices 4 to 6.
    RefCountPtr<RenderModelData> data =
        rendertest::RenderDataBuilder()
            .Positions({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}})
            .Skeleton({rendertest::Joint(0, 0, 0, 10), rendertest::Joint(0, 3, 1, 11), rendertest::Joint(3, 3, 2, 12)})
            .Records<vyk::RME_uint16s>(Slot::jointidx, {2, 3, 1, 1, 1, 1, 1})
            .Records<vyk::RME_floats>(Slot::vtxweigh, {0.5f, 1.0f, 0.0f, 0.25f})
            .Data();
    MovedJoints animation;
    animation.moves = {{vyk::MakeBoneKey(0, 10), {0, 0, 100}},
                       {vyk::MakeBoneKey(1, 11), {10, 0, 0}},
                       {vyk::MakeBoneKey(2, 12), {0, 20, 0}}};
    vyk::StackAllocator stack(4096, 4096, 0);
    int32_t count = 0;
    const Vec3* posed = vyk::PoseSkinnedPositions(*data, animation, stack, &count);
    ASSERT_NE(posed, nullptr);
    ASSERT_EQ(count, 7);
    const Vec3 expected[] = {
        {1 + 5, 10, 0},  // half way from joint 1 to joint 2
        {2 + 10, 0, 0},  // a second joint past the skeleton is its own
        {3 + 10, 0, 0},  // weight 0
        {4 + 2.5f, 15, 0}, // a quarter of the way from joint 2 to joint 1
        {5, 20, 0},      // no weight: joint 2 alone
        {6, 20, 0},
        {7, 0, 100},     // in no range: joint 0
    };
    for (int v = 0; v < 7; ++v)
        ExpectNear(posed[v], expected[v], std::to_string(v).c_str());

    // One joint is not a skinned model; nor is no skeleton.
    RefCountPtr<RenderModelData> rigid =
        rendertest::RenderDataBuilder().Positions({{1, 0, 0}}).Skeleton({rendertest::Joint(0, 1)}).Data();
    EXPECT_EQ(vyk::PoseSkinnedPositions(*rigid, animation, stack, &count), nullptr);
    EXPECT_EQ(count, 0);
    rigid = rendertest::RenderDataBuilder().Positions({{1, 0, 0}}).Data();
    EXPECT_EQ(vyk::PoseSkinnedPositions(*rigid, animation, stack, &count), nullptr);
}

TEST_F(ShadowVolumeImplTest, ASkinnedModelsVolumeFollowsItsPoseAndNotTheTransform)
{
    // The cube skinned to joint 1 over all its vertices; the pose carries it 100 along x.
    RefCountPtr<RenderModelData> skinned = new RenderModelData(*data);
    skinned->SetElementMarked(Slot::skeleton,
                              rendertest::Records<vyk::RME_skeleton>({rendertest::Joint(0, 0, 0, 1),
                                                                      rendertest::Joint(0, 26, 1, 2)}));
    MovedJoints animation;
    animation.moves = {{vyk::MakeBoneKey(1, 2), {100, 0, 0}}};
    vyk::Matrix elsewhere;
    elsewhere.SetTranslation({0, 0, -500});
    ShadowVolumeImpl volume(silhouettes);
    volume.Draw(skinned.Get(), &animation, &elsewhere, {110, 7, 5}, 1.0f);
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), cube.Silhouette({10, 7, 5}));
    ExpectNear(silhouettes.Vertices()[0], cube.positions[0] + Vec3{100, 0, 0}, "the posed vertex");

    // Without a pose to follow, the transform places it.
    silhouettes.EndFrame();
    volume.Draw(skinned.Get(), nullptr, &elsewhere, {10, 7, -495}, 1.0f);
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), cube.Silhouette({10, 7, 5}));
}

} // namespace