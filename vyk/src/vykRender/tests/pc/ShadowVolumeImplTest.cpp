#include "vykRender/pc/ShadowVolumeImpl.h"

#include "vykApp/frame/GameBase.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::ShadowSilhouettes;
using vyk::ShadowVolumeImpl;
using vyk::Vec3;
using Slot = vyk::RenderModelElementIndex;
using DirectedEdge = std::pair<int, int>;

namespace {

// The cube from -1 to 1 with every face cut into 2 x 2 squares of two triangles: 26 vertices, 48 triangles,
// every edge shared by two triangles, wound counter-clockwise seen from outside. It remembers which face
// (axis, side) each triangle lies on.
struct GridCube {
    GridCube()
    {
        std::map<std::vector<int>, uint16_t> numbers;
        auto vertex = [&](std::vector<int> p) {
            auto found = numbers.find(p);
            if (found != numbers.end())
                return found->second;
            uint16_t number = static_cast<uint16_t>(positions.size());
            numbers[p] = number;
            positions.push_back({float(p[0]), float(p[1]), float(p[2])});
            return number;
        };
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {-1, 1}) {
                // u x v points out of the face.
                int u = (axis + 1) % 3, v = (axis + 2) % 3;
                if (side < 0)
                    std::swap(u, v);
                for (int i = -1; i <= 0; ++i) {
                    for (int j = -1; j <= 0; ++j) {
                        uint16_t c[4];
                        const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                        for (int k = 0; k < 4; ++k) {
                            std::vector<int> p(3);
                            p[axis] = side;
                            p[u] = corners[k][0];
                            p[v] = corners[k][1];
                            c[k] = vertex(p);
                        }
                        for (uint16_t index : {c[0], c[1], c[2], c[0], c[2], c[3]})
                            indices.push_back(index);
                        faces.push_back({axis, side});
                        faces.push_back({axis, side});
                    }
                }
            }
        }
    }

    RefCountPtr<RenderModelData> Data() const
    {
        RefCountPtr<RenderModelData> data = new RenderModelData;
        auto* points = new vyk::RME_Vectors;
        for (const Vec3& p : positions)
            points->records.Add(p);
        auto* prims = new vyk::RME_primgroups;
        vyk::PrimGroup group;
        for (uint16_t index : indices)
            group.indices.Add(index);
        group.NTris = static_cast<uint16_t>(indices.size() / 3);
        prims->records.Add(group);
        data->SetElementMarked(Slot::position, points);
        data->SetElementMarked(Slot::prims, prims);
        vyk::EnsureShadowEdges(*data);
        return data;
    }

    // The edges between the triangles whose face the light sees and those whose face it does not, in the
    // direction the lit triangle runs along them.
    std::set<DirectedEdge> Silhouette(const Vec3& light) const
    {
        std::set<DirectedEdge> lit;
        for (size_t t = 0; t < faces.size(); ++t) {
            const float coordinates[3] = {light.x, light.y, light.z};
            auto [axis, side] = faces[t];
            if (side * (coordinates[axis] - float(side)) <= 0.0f)
                continue;
            for (int k = 0; k < 3; ++k)
                lit.insert({indices[3 * t + k], indices[3 * t + (k + 1) % 3]});
        }
        std::set<DirectedEdge> boundary;
        for (const DirectedEdge& e : lit) {
            if (!lit.count({e.second, e.first}))
                boundary.insert(e);
        }
        return boundary;
    }

    std::vector<Vec3> positions;
    std::vector<uint16_t> indices;
    std::vector<std::pair<int, int>> faces;
};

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
    ShadowVolumeImplTest() { FrameNumber = 100; }

    GridCube cube;
    RefCountPtr<RenderModelData> data = cube.Data();
    ShadowSilhouettes silhouettes{4096};
};

TEST_F(ShadowVolumeImplTest, QuadsStandExactlyOnTheEdgesBetweenLitAndUnlitTriangles)
{
    const Vec3 lights[] = {{10, 7, 5}, {0.3f, 0.2f, 10}, {-4, 0.5f, -0.25f}};
    for (const Vec3& light : lights) {
        SCOPED_TRACE(testing::Message() << light.x << " " << light.y << " " << light.z);
        ++FrameNumber;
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
    ++FrameNumber;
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
    ++FrameNumber;
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {10, 7, 5}, 1.0f));
    EXPECT_EQ(corner.IndexCount(), 0);
    ++FrameNumber;
    EXPECT_TRUE(above.BuildSilhouette(*data, nullptr, nullptr, {0.3f, 0.2f, 10}, 1.0f));
    EXPECT_TRUE(corner.BuildSilhouette(*data, nullptr, nullptr, {0.3f, 0.2f, 10}, 1.0f));
    EXPECT_EQ(corner.IndexCount(), 0);

    // Extrusion vertices are numbered in 16 bits: two volumes of 20000 vertices do not fit one frame.
    ++FrameNumber;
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
        ++FrameNumber;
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
    ++FrameNumber;
    volume.Draw(data.Get(), nullptr, nullptr, {110, 7, 5}, 1.0f);
    EXPECT_EQ(QuadEdges(volume.FirstIndex(), volume.IndexCount(), 0), cube.Silhouette({110, 7, 5}));
}

} // namespace
