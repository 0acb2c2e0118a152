#include "tools/regiontool/RegionText.h"

#include "tests/support/SymbolScope.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A region text of the actors "actor <type> a<i>", the type made by typeOf from i.
template <typename TypeOf>
std::string Actors(int count, TypeOf typeOf)
{
    std::string text = "region crypt\n";
    for (int i = 0; i < count; ++i)
        text += "actor " + typeOf(i) + " a" + std::to_string(i) + "\n";
    return text;
}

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

// Each count of a region file is an int16: 32768 actors of one type were written as -32768 and read as
// none, with the tool's success.
TEST_F(RegionTextTest, ARegionFileOfMoreActorsOfATypeThanACountHoldsReadsBackWhole)
{
    std::string file, text;
    {
        // One region at a time: two would hold each rotation's name more often than a name counts.
        RegionDBase region;
        ASSERT_TRUE(regiontext::ParseRegion(Actors(32768, [](int) { return std::string("r"); }), "big.txt", region));
        ASSERT_TRUE(regiontext::RegionFileOf(region, "big.rgn", file));
        text = regiontext::RegionTextOf(region);
    }
    RegionDBase back;
    EXPECT_TRUE(regiontext::ReadRegionFile(file, "big.rgn", back));
    EXPECT_EQ(regiontext::RegionTextOf(back), text);
}

TEST_F(RegionTextTest, ARegionOfMoreNamesThanARegionFileHoldsIsRefusedNamingTheFile)
{
    RegionDBase region;
    ASSERT_TRUE(regiontext::ParseRegion(Actors(32768, [](int i) { return "t" + std::to_string(i); }), "wide.txt",
                                        region));
    std::string file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(regiontext::RegionFileOf(region, "wide.rgn", file));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("regiontool: wide.rgn: the region does not fit a region file"), std::string::npos)
        << messages;
    EXPECT_TRUE(file.empty());
}

} // namespace
