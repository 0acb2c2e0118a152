#include "tools/regiontool/RegionText.h"

#include "tests/support/SymbolScope.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RegionTextTest = SymbolFixture;

// Past the name table's last free slot every path was the empty name, and the text written back did not
// read.
TEST_F(RegionTextTest, AValuePathThatFindsNoRoomAmongTheNamesIsRefusedNamingItsLine)
{
    std::string text = "region crypt\nactor rock a\n";
    for (int i = 0; i < 70000; ++i)
        text += "v." + std::to_string(i) + " int32 1\n";
    RegionDBase region;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(regiontext::ParseRegion(text, "crypt.txt", region));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("regiontool: crypt.txt:70002: the path 'v.69999' finds no room among the names"),
              std::string::npos);
}

// A value text reads back to itself: floats come back as the shortest text of the same value, so a text
// written with 0.15 is not told it reads back as 0.150000006.
TEST_F(RegionTextTest, FloatsAreWrittenBackAsTheShortestTextOfTheSameValue)
{
    const std::string text = "t.a float 0.15\nt.b float 0.4\nt.c float 3500\nt.d float 1e+10\nt.e float -0.0625\n"
                             "t.f float 3.4028235e+38\n";
    vyk::TemplateValues values;
    ASSERT_TRUE(regiontext::ParseText(text, "t.txt", values));
    EXPECT_EQ(regiontext::TextOf(values), text);
}

// The reader of a region file leaves out an actor whose position is not finite: the writer never writes one.
TEST_F(RegionTextTest, APositionThatIsNotFiniteIsRefusedNamingItsLine)
{
    RegionDBase region;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(regiontext::ParseRegion("region crypt\nactor rock a\nposition inf 0 0\n", "far.txt", region));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("regiontool: far.txt:3: a position is three finite numbers"), std::string::npos)
        << messages;
}

// A fault of the file still fails the read, and says how many it met.
TEST_F(RegionTextTest, AFileThatDoesNotReadWholeIsRefusedNamingIt)
{
    RegionDBase region;
    ASSERT_TRUE(regiontext::ParseRegion("region crypt\nactor rock a\nposition 1 2 3\n", "one.txt", region));
    std::string file;
    ASSERT_TRUE(regiontext::RegionFileOf(region, "one.rgn", file));
    file.resize(file.size() - 40);
    RegionDBase back;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(regiontext::ReadRegionFile(file, "cut.rgn", back));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("regiontool: cut.rgn: the region file has"), std::string::npos) << messages;
    EXPECT_GT(back.FileFaults(), 0);
}

TEST_F(RegionTextTest, ARegionOfMoreNamesThanARegionFileHoldsIsRefusedNamingTheFile)
{
    // Each count of a region file is an int16, and so is each name's position in the file's name list.
    std::string text = "region crypt\n";
    for (int i = 0; i < 32768; ++i)
        text += "cellgroup hall" + std::to_string(i) + "\n";
    RegionDBase region;
    ASSERT_TRUE(regiontext::ParseRegion(text, "wide.txt", region));
    std::string file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(regiontext::RegionFileOf(region, "wide.rgn", file));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("regiontool: wide.rgn: the region does not fit a region file"), std::string::npos)
        << messages;
    EXPECT_TRUE(file.empty());
}

} // namespace
