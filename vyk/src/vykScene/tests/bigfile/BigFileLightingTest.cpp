#include "vykScene/bigfile/BigFile.h"

#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykScene/tests/lighting/LightingFixture.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::CellGroup;
using vyk::RefCountPtr;

class BigFileLightingTest : public lightingtest::LightingFixture {
protected:
    void TearDown() override
    {
        vyk::BigFile::Shutdown();
        LightingFixture::TearDown();
    }
    // A vertex lighting file of one record of two colours for each of the terrains.
    static std::string VertexFile(int32_t records)
    {
        lighttest::Block file;
        file.U32(1).U32(uint32_t(records));
        for (int32_t i = 0; i < records; ++i)
            file.Header("t", 1, 0, 0, {}).Colours(2);
        return file.bytes;
    }
    RefCountPtr<CellGroup> Crypt() { return Group("crypt", {LitModel("a", 1), LitModel("b", 1)}); }
};

// A level recorded into its bigfile takes its vertex lighting along, and a run loading from bigfiles reads it
// from there, the disk being closed to it.
TEST_F(BigFileLightingTest, VertexLightingIsRecordedIntoTheBigfileAndReadFromIt)
{
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile(2);
    options.SetInt("usebigfile", 2);
    vyk::BigFile::OpenForLoading(vyk::String::FromText("crypt"));
    EXPECT_GT(Crypt()->ReadVertexLighting(), 0);
    vyk::BigFile::Close();
    files.backEnd->files.erase(Path(vyk::kResourceVertexLighting, "crypt"));

    options.SetInt("usebigfile", 1);
    vyk::BigFile::OpenForLoading(vyk::String::FromText("crypt"));
    RefCountPtr<CellGroup> group = Crypt();
    EXPECT_GT(group->ReadVertexLighting(), 0);
    EXPECT_EQ(group->GetTerrain(1)->GetRenderInst()->Lighting().vertexColours.Count(), 2);
    vyk::BigFile::Close();
    EXPECT_EQ(log.Count("Warning"), 0) << log.All();
}

} // namespace
