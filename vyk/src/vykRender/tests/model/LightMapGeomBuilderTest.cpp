/*
 * Builds lightmap geometry for small hand-made triangles and compares the answer codes,
 * sub-groups, packed boxes, lightmap sizes and coordinates with worked values. Each build changes
 * the render data it is given and leaves a record in the geometry manager, so the fixture keeps a
 * manager alive around every test. Two free functions, the rounding to powers of two and the
 * triangle overlap test, are checked first on their own. The expected numbers hang together: a
 * unit of texture coordinates gets one lightmap texel for every 16 texels of texture, and the
 * padding is 24 texture texels a side.
 */
#include "vykRender/model/LightMapGeomBuilder.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/texture/Pixmap.h"

#include <gtest/gtest.h>

#include <cstdint>

using lightmaptest::FirstGroup;
using lightmaptest::MakeLightMapData;
using lightmaptest::Slot;
using vyk::LightMapGeomBuilder;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::TexCoord;

namespace {

// The members are constructed before the constructor's body runs and destroyed after the
// destructor's body. The manager is therefore created when the symbols already exist and is gone
// before they are, which matters because its records hold symbols.
class LightMapGeomBuilderTest : public ::testing::Test {
protected:
    LightMapGeomBuilderTest() { vyk::LightMapGeomManager::Create(); }
    ~LightMapGeomBuilderTest() override { vyk::LightMapGeomManager::Destroy(); }

    // Builds under index 0 with the record name "m" and without detaching. Mode 2 asks for
    // lightmaps; mode 1 answers 0 and builds nothing. Repeated calls in one test share index 0, so
    // a later success takes the place of an earlier record.
    int32_t Build(RenderModelData* data, int32_t mode = 2)
    {
        LightMapGeomBuilder builder(0, vyk::Symbol::FromText("t"), vyk::Symbol::FromText("m"), mode, data, false);
        return builder.Build(false);
    }

    SymbolScope symbols;
    LogCapture log;
};

TEST_F(LightMapGeomBuilderTest, RoundsTheLow16BitsUpToAPowerOfTwo)
{
    // Only the low 16 bits count: 0x10005 is taken as 5 and gives 8. The result can still need a
    // 17th bit, as 0xFFFF gives 0x10000, and 0 gives 1 so that a size is never zero.
    const uint32_t cases[][2] = {{0, 1}, {1, 1}, {19, 32}, {192, 256}, {0x10005, 8}, {0xFFFF, 0x10000}};
    for (const auto& c : cases)
        EXPECT_EQ(vyk::RoundUpToPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST_F(LightMapGeomBuilderTest, TrianglesOverlapUnlessTheyOnlyTouch)
{
    struct Case {
        const char* what;
        TexCoord t[3];
        TexCoord s[3];
        bool overlap;
    };
    // The cases separate the ways a simpler test would go wrong. In "apart in one box" the
    // bounding boxes overlap between 0.6 and 1, yet the second triangle has u + v of at least 1.6
    // while the first stays at or below 1. In "one inside the other" no edges cross at all. "The
    // same" lists the corners from another starting point, and the tolerance case moves one corner
    // by 0.00005. The degenerate pair are two line segments that meet only at (1, 1).
    const Case cases[] = {
        {"sharing an edge", {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}, false},
        {"the same", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}}, true},
        {"the same within tolerance", {{0, 0}, {1, 0}, {0, 1}}, {{0.00005f, 0}, {1, 0}, {0, 1}}, true},
        {"boxes touching", {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {2, 0}, {1, 1}}, false},
        {"edges crossing", {{0, 0}, {2, 0}, {0, 2}}, {{1, -1}, {3, 1}, {1, 1.5f}}, true},
        {"one inside the other", {{0, 0}, {4, 0}, {0, 4}}, {{1, 1}, {1.5f, 1}, {1, 1.5f}}, true},
        {"apart in one box", {{0, 0}, {1, 0}, {0, 1}}, {{1, 1}, {0.6f, 1}, {1, 0.6f}}, false},
        {"degenerate", {{0, 0}, {1, 1}, {2, 2}}, {{0, 2}, {0.5f, 1.5f}, {1, 1}}, false},
    };
    // Each pair is tried both ways round, since the answer must not depend on which triangle comes
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(vyk::TexTrianglesOverlap(c.t, c.s), c.overlap) << c.what;
        EXPECT_EQ(vyk::TexTrianglesOverlap(c.s, c.t), c.overlap) << c.what;
    }
}

TEST_F(LightMapGeomBuilderTest, AnswersItsCodesBeforeBuilding)
{
    RefCountPtr<RenderModelData> built = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    // A sub-group count other than zero is what marks a prim group as built.
    built->GetElementAs<vyk::RME_primgroups>(Slot::prims)->records[0].rebuildData.numSubGroups = 1;
    RefCountPtr<RenderModelData> noTriangles = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {});
    RefCountPtr<RenderModelData> manyGroups = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    auto* groups = manyGroups->GetElementAs<vyk::RME_primgroups>(Slot::prims);
    // The fixture supplies one group, so this loop adds 63 copies to reach the first count that is
    // refused.
    while (groups->Count() < 64)
        groups->records.Add(groups->records[0]);
    RefCountPtr<RenderModelData> noCoords = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    noCoords->ClearElement(Slot::uvs0);
    RefCountPtr<RenderModelData> notFinite = MakeLightMapData({{0, 0}, {1, 0}, {0, NAN}}, {0, 1, 2});
    RefCountPtr<RenderModelData> badMaterial = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    // The fixture has a single material, so 0 is the only valid index and 1 is the first one out
    // of range.
    badMaterial->GetElementAs<vyk::RME_primgroups>(Slot::prims)->records[0].MaterialIdx = 1;
    RefCountPtr<RenderModelData> far = MakeLightMapData({{0, 0}, {2000, 0}, {0, 1}}, {0, 1, 2});
    // The coordinate itself is below 1024, but the padding of 0.09375 takes the box to 1024.04375.
    // This shows that the limit is applied to the padded box and not just to the raw coordinates.
    RefCountPtr<RenderModelData> padded = MakeLightMapData({{0, 0}, {1023.95f, 0}, {0, 1}}, {0, 1, 2});
    RefCountPtr<RenderModelData> beyond = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3});
    RefCountPtr<RenderModelData> untouched = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    RefCountPtr<RenderModelData> empty = new RenderModelData;
    struct Case {
        const char* what;
        RenderModelData* data;
        int32_t mode;
        int32_t expected;
    };
    // Each set of data breaks one condition and is otherwise buildable, except for the empty one.
    // The vertex lighting case uses good data, so its 0 comes from the mode alone.
    const Case cases[] = {
        {"vertex lighting", untouched.Get(), 1, 0},
        {"no prim groups", empty.Get(), 2, LightMapGeomBuilder::kNoPrimGroups},
        {"built already", built.Get(), 2, LightMapGeomBuilder::kAlreadyBuilt},
        {"no triangles", noTriangles.Get(), 2, LightMapGeomBuilder::kNoTriangles},
        {"64 prim groups", manyGroups.Get(), 2, LightMapGeomBuilder::kTooManyPrimGroups},
        {"no texture coordinates", noCoords.Get(), 2, LightMapGeomBuilder::kCannotBuild},
        {"a coordinate not finite", notFinite.Get(), 2, LightMapGeomBuilder::kCannotBuild},
        {"a material out of range", badMaterial.Get(), 2, LightMapGeomBuilder::kCannotBuild},
        {"a coordinate of 2000", far.Get(), 2, LightMapGeomBuilder::kOutOfRange},
        {"a padded box past 1024", padded.Get(), 2, LightMapGeomBuilder::kOutOfRange},
        {"a vertex beyond the coordinates", beyond.Get(), 2, LightMapGeomBuilder::kLayoutFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.data, c.mode), c.expected) << c.what;
    // An answer of 0 does not by itself mean that something was built: with vertex lighting the
    // slot after uvs0, where lightmap coordinates go, stays empty. None of the failed builds may
    // leave a record behind either, not even the one that fails late in the layout.
    EXPECT_EQ(untouched->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_EQ(vyk::LightMapGeomManager::Instance()->CellGroupRecordCount(), 0);
    EXPECT_TRUE(log.Has({"Building lightmaps: out-of-bounds vert index, subgroup 0, face 0"}));
}

TEST_F(LightMapGeomBuilderTest, ASingleTriangleIsPaddedPackedAndGivenLightmapCoordinates)
{
    RefCountPtr<RenderModelData> data = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    ASSERT_EQ(Build(data.Get()), 0);
    const vyk::RebuildData& rebuild = FirstGroup(*data).rebuildData;
    EXPECT_EQ(rebuild.numSubGroups, 1u);
    ASSERT_EQ(rebuild.subGroupTexExtents.Count(), 1);
    // The padding is 24 / 256 = 0.09375 on each side, so the box runs from -0.09375 to 1.09375.
    // The offset moves its lower corner to 0, which makes the extents 1.1875 wide.
    EXPECT_FLOAT_EQ(rebuild.subGroupTexExtents[0].minU, -0.09375f);
    EXPECT_FLOAT_EQ(rebuild.subGroupTexExtents[0].maxV, 1.09375f);
    EXPECT_FLOAT_EQ(rebuild.offsets[0].u, 0.09375f);
    EXPECT_FLOAT_EQ(rebuild.offsets[0].v, 0.09375f);
    EXPECT_FLOAT_EQ(rebuild.extents.minU, 0.0f);
    EXPECT_FLOAT_EQ(rebuild.extents.maxU, 1.1875f);
    EXPECT_FLOAT_EQ(rebuild.extents.maxV, 1.1875f);
    // At 16 lightmap texels a unit, 1.1875 units need 19 texels, and 19 rounds up to 32.
    EXPECT_EQ(rebuild.lightmapWidth, 32);
    EXPECT_EQ(rebuild.lightmapHeight, 32);
    const auto* coords = data->GetElementAs<vyk::RME_texcoords>(Slot::uvs0 + 1);
    ASSERT_NE(coords, nullptr);
    ASSERT_EQ(coords->Count(), 3);
    // The value is 2/19. Of the 19 texels the box spans, the offset accounts for 1.5 and a further
    // half texel makes 2; the offset alone would give 0.0789.
    EXPECT_NEAR(coords->records[0].u, 0.10526f, 0.00001f);
    EXPECT_NEAR(coords->records[0].v, 0.10526f, 0.00001f);
    // The record shares the built elements and carries the checksum of the geometry it started from.
    const vyk::LightMapGeomRecord* record = vyk::LightMapGeomManager::Instance()->FindCellGroupRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lightmapCoords.Get(), coords);
    EXPECT_EQ(record->checksum, data->GeometrySignature());
    EXPECT_EQ(record->name, vyk::Symbol::FromText("m"));
}

TEST_F(LightMapGeomBuilderTest, TrianglesSharingAnEdgeMergeAndMirroredOnesAreSplit)
{
    // The two triangles lie on either side of the edge 1-2 and only touch there, so they can stay
    // in one sub-group and no vertex has to be copied.
    RefCountPtr<RenderModelData> quad = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 3, 2});
    ASSERT_EQ(Build(quad.Get()), 0);
    EXPECT_EQ(FirstGroup(*quad).rebuildData.numSubGroups, 1u);
    EXPECT_EQ(quad->GetElementAs<vyk::RME_Vectors>(Slot::position)->Count(), 4);

    // Two triangles over the same texture coordinates, sharing the edge 1-2.
    RefCountPtr<RenderModelData> mirrored = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {0, 1, 2, 3, 2, 1});
    ASSERT_EQ(Build(mirrored.Get()), 0);
    const vyk::PrimGroup& group = FirstGroup(*mirrored);
    EXPECT_EQ(group.rebuildData.numSubGroups, 2u);
    // The list holds the first face of each sub-group and then the total, so it has one entry more
    // than there are sub-groups. Here sub-group 1 starts at face 1 and the faces end at 2.
    ASSERT_EQ(group.rebuildData.subGroupFaces.Count(), 3);
    EXPECT_EQ(group.rebuildData.subGroupFaces[1], 1u);
    EXPECT_EQ(group.rebuildData.subGroupFaces[2], 2u);
    // Vertices 2 and 1 are met again in the second sub-group: copies 4 and 5, in that order.
    const uint16_t expected[] = {0, 1, 2, 3, 4, 5};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(group.indices[i], expected[i]) << i;
    const auto* positions = mirrored->GetElementAs<vyk::RME_Vectors>(Slot::position);
    ASSERT_EQ(positions->Count(), 6);
    // The fixture puts a vertex's number in its z, so z tells which vertex a copy was made from.
    EXPECT_EQ(positions->records[4].z, 2.0f);
    EXPECT_EQ(positions->records[5].z, 1.0f);
    const auto* vertexIndices = mirrored->GetElementAs<vyk::RME_uint16s>(Slot::textures);
    ASSERT_EQ(vertexIndices->Count(), 6);
    EXPECT_EQ(vertexIndices->records[5], 5);
    EXPECT_EQ(mirrored->GetElementAs<vyk::RME_texcoords>(Slot::uvs0 + 1)->Count(), 6);
}

TEST_F(LightMapGeomBuilderTest, EqualBoxesPackSideBySide)
{
    // Padded by 0.09375, each triangle's box has side 1; no shared vertex keeps them apart.
    const float side = 0.8125f;
    RefCountPtr<RenderModelData> data =
        MakeLightMapData({{0, 0}, {side, 0}, {0, side}, {0, 0}, {side, 0}, {0, side}}, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(Build(data.Get()), 0);
    const vyk::RebuildData& rebuild = FirstGroup(*data).rebuildData;
    ASSERT_EQ(rebuild.offsets.Count(), 2);
    // The first box fills 0 to 1, so the second begins at 1 and its offset adds the padding of
    // 0.09375 to that.
    EXPECT_FLOAT_EQ(rebuild.offsets[1].u, 1.09375f);
    EXPECT_FLOAT_EQ(rebuild.offsets[1].v, 0.09375f);
    EXPECT_FLOAT_EQ(rebuild.extents.maxU, 2.0f);
    EXPECT_FLOAT_EQ(rebuild.extents.maxV, 1.0f);
}

TEST_F(LightMapGeomBuilderTest, TheLightmapSizeFollowsTheTextureAndItsLimits)
{
    // On 1024 texels the padding is 0.0234375: boxes of 3 x 1 ask for 192 x 64 texels.
    const float pad = 24.0f / 1024.0f;
    // The corners are pulled in by the padding so that the padded box is exactly 3 x 1. At 64
    // texels a unit this asks for 192 x 64; 192 rounds up to 256, while 64 is a power of two
    // already and stays.
    RefCountPtr<RenderModelData> wide =
        MakeLightMapData({{pad, pad}, {3 - pad, pad}, {pad, 1 - pad}}, {0, 1, 2}, 1024);
    ASSERT_EQ(Build(wide.Get()), 0);
    EXPECT_EQ(FirstGroup(*wide).rebuildData.lightmapWidth, 256);
    EXPECT_EQ(FirstGroup(*wide).rebuildData.lightmapHeight, 64);
    // 600 x 600 units of texture ask for far more than 65,536 texels: halved to 256 x 256.
    RefCountPtr<RenderModelData> huge = MakeLightMapData({{0, 0}, {600, 0}, {0, 600}}, {0, 1, 2}, 256);
    ASSERT_EQ(Build(huge.Get()), 0);
    EXPECT_EQ(FirstGroup(*huge).rebuildData.lightmapWidth, 256);
    EXPECT_EQ(FirstGroup(*huge).rebuildData.lightmapHeight, 256);
    // A small triangle still gets at least 8 texels a side.
    RefCountPtr<RenderModelData> small = MakeLightMapData({{0, 0}, {0.1f, 0}, {0, 0.1f}}, {0, 1, 2}, 16);
    ASSERT_EQ(Build(small.Get()), 0);
    EXPECT_EQ(FirstGroup(*small).rebuildData.lightmapWidth, 8);
}

TEST_F(LightMapGeomBuilderTest, DetachingBuildsOnTheParentAndDropsTheOwnGeometry)
{
    RefCountPtr<RenderModelData> parent = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    RefCountPtr<RenderModelData> instance = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    instance->SetParent(parent.Get());
    LightMapGeomBuilder builder(3, vyk::Symbol::FromText("t"), vyk::Symbol::FromText("m"), 2, instance.Get(), true);
    EXPECT_EQ(builder.Build(true), 0);
    // GetElement looks at the instance's own elements only: it answers null although the parent
    // still has its prim groups and positions. The instance is left to use the parent's, which now
    // carry the lightmap coordinates.
    EXPECT_EQ(instance->GetElement(Slot::prims), nullptr);
    EXPECT_EQ(instance->GetElement(Slot::position), nullptr);
    EXPECT_NE(parent->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_EQ(FirstGroup(*parent).rebuildData.numSubGroups, 1u);
    EXPECT_NE(vyk::LightMapGeomManager::Instance()->FindCellGroupRecord(3), nullptr);
}

} // namespace
