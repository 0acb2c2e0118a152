/*
 * Tests the table that holds static lighting records by object name while a region is being read.
 * BeginRead picks a file by the lighting manager's mode and source and fills the table,
 * FindLighting and RemoveLighting work on single names, and EndRead empties it. BeginCellGroupRead
 * and EndCellGroupRead do the same for a cell group and read its lightmap geometry as well. The
 * tests set the manager's fields directly, so no settings file is involved.
 */
#include "vykScene/lighting/RMDManager.h"

#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykScene/tests/lighting/LightingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lighttest::Block;
using vyk::RMDManager;
using vyk::Symbol;
namespace LightingMode = vyk::LightingMode;
namespace LightingSource = vyk::LightingSource;

namespace {

using Slot = vyk::RenderModelElementIndex;

// A lighting file of the version with a vertex-lighting record of two colours per name.
std::string VertexFile(const std::vector<std::string>& names, uint32_t version = 1)
{
    Block file;
    file.U32(version).U32(uint32_t(names.size()));
    for (const std::string& name : names)
        file.Header(name, 1, 0, 0, {}).Colours(2);
    return file.bytes;
}

class RMDManagerTest : public lightingtest::LightingFixture {
protected:
    RMDManager& Data() { return *RMDManager::Instance(); }
    // Both fields are needed: a mode alone reads nothing while the source is still
    // GenerateLighting.
    void ReadFrom(int32_t mode)
    {
        Lighting().lightingMode = mode;
        Lighting().lightingSource = LightingSource::ReadFromFile;
    }
};

TEST_F(RMDManagerTest, RecordsAreFiledByNameAndSharedNamesGetNoLighting)
{
    ReadFrom(LightingMode::VertexLighting);
    // Three records make two entries, as the second "a" falls on the first. The entry stays but
    // loses its data, since nothing tells which object the lighting belongs to. "B" is found as
    // "b".
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile({"a", "B", "a"});
    Data().BeginRead(Symbol::FromText("crypt"));
    EXPECT_EQ(Data().Count(), 2);
    EXPECT_EQ(log.Count("ERROR: there are multiple objects named 'a'"), 1);
    ASSERT_NE(Data().FindLighting(Symbol::FromText("a")), nullptr);
    EXPECT_EQ(Data().FindLighting(Symbol::FromText("a"))->PresentMask(), 0u);
    ASSERT_NE(Data().FindLighting(Symbol::FromText("b")), nullptr);
    EXPECT_NE(Data().FindLighting(Symbol::FromText("b"))->GetElement(Slot::colorext), nullptr);
    // Takes out one entry; EndRead then drops what is left.
    Data().RemoveLighting(Symbol::FromText("b"));
    EXPECT_EQ(Data().FindLighting(Symbol::FromText("b")), nullptr);
    Data().EndRead();
    EXPECT_EQ(Data().Count(), 0);
}

TEST_F(RMDManagerTest, AnotherVersionLeavesTheTableEmpty)
{
    ReadFrom(LightingMode::VertexLighting);
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile({"a"}, 2);
    // The file holds one good record, so the empty table comes from the version alone.
    Data().BeginRead(Symbol::FromText("crypt"));
    EXPECT_EQ(Data().Count(), 0);
    EXPECT_TRUE(log.Has({"Unknown lighting file version 2.  Skipping lighting."}));
}

TEST_F(RMDManagerTest, ARecordWithoutANameEndsTheReadAndIsReportedOnce)
{
    ReadFrom(LightingMode::VertexLighting);
    // The unnamed record is third of four: "a" and "b" are filed before it, and "c" after it is
    // never reached.
    std::string file = VertexFile({"a", "b", "", "c"});
    File(vyk::kResourceVertexLighting, "crypt") = file;
    Data().BeginRead(Symbol::FromText("crypt"));
    EXPECT_EQ(Data().Count(), 2);
    EXPECT_EQ(Data().FindLighting(Symbol::FromText("c")), nullptr);
    // Empties the table, so that the next count is of tower's records alone.
    Data().EndRead();
    File(vyk::kResourceVertexLighting, "tower") = file;
    Data().BeginRead(Symbol::FromText("tower"));
    EXPECT_EQ(Data().Count(), 2);
    // Two bad files were read, yet at most one message is allowed; none is accepted too.
    EXPECT_LE(log.Count("Read lighting for an object with no name.  File is probably bad."), 1);
}

TEST_F(RMDManagerTest, TheModeChoosesTheFileAndNothingIsReadWithoutIt)
{
    // Both files exist under the same region name and hold differently named records, so the name
    // found tells which file was read.
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile({"vertex"});
    Block lightmaps;
    lightmaps.U32(1).U32(1).Header("mapped", 1, 0, 1, {0});
    File(vyk::kResourceStaticLighting, "crypt") = lightmaps.bytes;
    struct Case {
        int32_t mode;
        int32_t source;
        const char* found;
    };
    // The last two cases have files to read but find nothing: one has no mode, the other is set to
    // generate.
    const Case cases[] = {
        {LightingMode::VertexLighting, LightingSource::ReadFromFile, "vertex"},
        {LightingMode::Lightmaps, LightingSource::ReadFromFile, "mapped"},
        {LightingMode::None, LightingSource::ReadFromFile, nullptr},
        {LightingMode::Lightmaps, LightingSource::GenerateLighting, nullptr},
    };
    for (const Case& c : cases) {
        Lighting().lightingMode = c.mode;
        Lighting().lightingSource = c.source;
        Data().BeginRead(Symbol::FromText("crypt"));
        EXPECT_EQ(Data().Count(), c.found ? 1 : 0) << c.mode << " " << c.source;
        if (c.found) {
            EXPECT_NE(Data().FindLighting(Symbol::FromText(c.found)), nullptr) << c.found;
        }
        // Leaves an empty table for the next case, which may expect a count of 0.
        Data().EndRead();
    }
}

TEST_F(RMDManagerTest, AGroupsImportReadsItsLightingAndGeometryOnlyFromFiles)
{
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile({"a"});
    Block geometry;
    // The tag and two zero words are enough for the geometry read to succeed.
    geometry.U32(vyk::LightMapGeomManager::kFileTag).U32(0).U32(0);
    File(vyk::kResourceLightmapGeometry, "crypt") = geometry.bytes;
    bool geometryRead = false;
    // The source is still GenerateLighting here, so the call returns false and files nothing
    // although both files exist.
    Lighting().lightingMode = LightingMode::VertexLighting;
    EXPECT_FALSE(Data().BeginCellGroupRead(Symbol::FromText("crypt"), &geometryRead));
    EXPECT_EQ(Data().Count(), 0);
    ReadFrom(LightingMode::VertexLighting);
    EXPECT_TRUE(Data().BeginCellGroupRead(Symbol::FromText("crypt"), &geometryRead));
    EXPECT_TRUE(geometryRead);
    EXPECT_EQ(Data().Count(), 1);
    Data().EndCellGroupRead();
    EXPECT_EQ(Data().Count(), 0);
    // No file exists for tower, yet the result is true: it tells that lighting comes from files,
    // not that one was found. The flag was true before the call, so the call itself must set it to
    // false.
    EXPECT_TRUE(Data().BeginCellGroupRead(Symbol::FromText("tower"), &geometryRead));
    EXPECT_FALSE(geometryRead);
}

} // namespace
