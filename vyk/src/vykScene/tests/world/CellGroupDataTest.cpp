/*
 * Writes the records of a cell group to bytes in memory, reads them back and checks the layout
 * between. The layout is a content version of four bytes followed by one sub-chunk for each kind
 * of record that is present. FillRecords supplies a group for the tests that write and read whole
 * data, while the tests of refused input put their bytes together by hand.
 */
#include "vykScene/world/CellGroupData.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/CellBSP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace celltest;
using vyk::CellGroupData;
using vyk::ChunkHeader;
using vyk::ChunkOutput;
using vyk::ResourceInput;

// The ids of the sub-chunks that follow the content version, in order, each as its eight bytes.
std::vector<std::string> SubChunkIds(const std::string& payload)
{
    std::vector<std::string> ids;
    // The first four bytes are the content version, and the first sub-chunk header follows them.
    size_t at = 4;
    while (at + ChunkHeader::kSize <= payload.size()) {
        ids.push_back(payload.substr(at, ChunkHeader::kIdLength));
        uint32_t size;
        std::memcpy(&size, payload.data() + at + 8, 4);
        // The size sits right after the eight bytes of the id and counts the header too: a
        // sub-chunk at 4 with size 20 is followed by one at 24.
        at += size;
    }
    return ids;
}

// A group of a few records of each kind that needs no models or reels.
void FillRecords(CellGroupData& data)
{
    for (const char* name : {"floor", "wall"}) {
        vyk::EditTerrain terrain;
        terrain.name = Name(name);
        data.terrains.Add(std::move(terrain));
    }
    vyk::OutLight light;
    light.name = vyk::String::FromText("torch");
    data.lights.Add(std::move(light));
    vyk::EditMarker marker;
    marker.name = Name("dais");
    data.markers.Add(marker);
    vyk::EditCell cell;
    cell.name = Name("nave");
    data.cells.Add(std::move(cell));
    // A tree of a single leaf, which the test that reads the data back counts.
    data.bsp = new vyk::CellBSP(new vyk::CellBSPLeaf(0));
}

class CellGroupDataTest : public ::testing::Test {
protected:
    SymbolScope symbols;
    LogCapture log;
};

TEST_F(CellGroupDataTest, SubChunksFollowTheWritersOrderAndOnlyWhenTheyHoldSomething)
{
    CellGroupData data;
    RecordBytes empty;
    data.Write(empty.Out());
    // The length is given because the text holds zero bytes, at which a plain literal would end;
    // the same goes for the padded ids below.
    EXPECT_EQ(empty.Bytes(), std::string("\x01\0\0\0", 4)) << "an empty group is its content version alone";

    FillRecords(data);
    RecordBytes bytes;
    data.Write(bytes.Out());
    using std::string;
    const std::vector<string> ids = {"cellinst", "cellight", "cellmark", string("cells\0\0\0", 8),
                                     string("cellbsp\0", 8)};
    EXPECT_EQ(SubChunkIds(bytes.Bytes()), ids)
        << "no attribute table without a field";

    data.attributes.SetFloat(Name("ambient"), 1);
    RecordBytes withAttributes;
    data.Write(withAttributes.Out());
    // The attribute table comes straight after the cells and takes position 4, where cellbsp stood
    // without it.
    EXPECT_EQ(SubChunkIds(withAttributes.Bytes())[4], string("attrs\0\0\0", 8));
}

TEST_F(CellGroupDataTest, TheTextFormNamesEachArraysClassAndLabelsItsCount)
{
    CellGroupData data;
    FillRecords(data);
    RecordBytes text(ChunkOutput::kText);
    data.Write(text.Out());
    const std::string written = text.Bytes();
    EXPECT_NE(written.find("# Array<EditTerrain>"), std::string::npos) << written;
    EXPECT_NE(written.find("# Array<EditCell>"), std::string::npos);
    EXPECT_NE(written.find("count"), std::string::npos);
}

TEST_F(CellGroupDataTest, WhatIsWrittenReadsBack)
{
    CellGroupData data;
    FillRecords(data);
    data.attributes.SetFloat(Name("ambient"), 0.5f);
    RecordBytes bytes;
    data.Write(bytes.Out());
    bytes.Read([&](ResourceInput& input) {
        CellGroupData back;
        ASSERT_TRUE(back.Read(input, "crypt.chn"));
        ASSERT_EQ(back.terrains.Count(), 2);
        EXPECT_EQ(back.terrains[1].name, Name("wall"));
        EXPECT_EQ(back.lights.Count(), 1);
        EXPECT_EQ(back.markers[0].name, Name("dais"));
        EXPECT_EQ(back.cells[0].name, Name("nave"));
        float ambient = 0;
        EXPECT_TRUE(back.attributes.GetFloat(Name("ambient"), ambient));
        ASSERT_TRUE(back.bsp);
        EXPECT_EQ(back.bsp->LeafCount(), 1);
    });
    // A full round trip has to leave the log empty, so even a harmless message fails here.
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(CellGroupDataTest, ARefusedRecordEndsItsArrayWithOneMessageAndTheNextSubChunkStillReads)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    out.WriteInt32(CellGroupData::kContentVersion);
    out.BeginChunk("cellinst", 0);
    out.WriteInt32(3);
    vyk::EditTerrain first;
    first.name = Name("first");
    first.Write(out);
    // The count promises three records, but a 9 stands where the second should begin. Record 1 is
    // refused, and the good one behind it is not reached, since the start of a record is known
    // only once the one before it has been read.
    out.WriteInt32(9);
    first.Write(out);
    out.EndChunk();
    out.BeginChunk("cellmark", 0);
    // A count of 1073741823 in a chunk that holds nothing but the count, so it can be refused by
    // the chunk's size before any record is read.
    out.WriteInt32(0x3FFFFFFF);
    out.EndChunk();
    // This sound sub-chunk comes after both bad ones, so its light arrives only if the reader
    // moves on to the next chunk each time.
    out.BeginChunk("cellight", 0);
    out.WriteInt32(1);
    vyk::OutLight().Write(out);
    out.EndChunk();
    bytes.Read([&](ResourceInput& input) {
        CellGroupData back;
        // The result is false although part of the data was read, so a caller can't take false to
        // mean that the group is empty.
        EXPECT_FALSE(back.Read(input, "crypt.chn"));
        ASSERT_EQ(back.terrains.Count(), 1) << "the record before the refused one stays";
        EXPECT_EQ(back.terrains[0].name, Name("first"));
        EXPECT_EQ(back.markers.Count(), 0);
        EXPECT_EQ(back.lights.Count(), 1);
    });
    // Two of the three terrains are lost, yet the message comes once, because the array ends at
    // the first refusal.
    EXPECT_EQ(log.Count("cannot be read"), 1) << log.All();
    EXPECT_TRUE(log.Has({"EditTerrain record 1", "crypt.chn"})) << log.All();
    EXPECT_TRUE(log.Has({"more EditMarker records than its chunk can", "crypt.chn"})) << log.All();
}

TEST_F(CellGroupDataTest, AnotherContentVersionIsRefused)
{
    RecordBytes bytes;
    bytes.Out().WriteInt32(2);
    bytes.Read([&](ResourceInput& input) { EXPECT_FALSE(CellGroupData().Read(input, "crypt.chn")); });
    EXPECT_TRUE(log.Has({"content version 2", "crypt.chn"}));
}

} // namespace
