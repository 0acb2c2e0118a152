/*
 * Checks how a bounding box is stored in a binary chunk stream: two boxes are written to memory,
 * compared byte by byte and read back, then a hand-made record is read to test the empty flag on
 * its own.
 */
#include "vykFile/chunk/BoundingBoxChunk.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyk::BoundingBox;

TEST(BoundingBoxChunkTest, WritesFlagThenCornersAlignedAndReadsThemBack)
{
    BoundingBox box;
    box.Extend({{1.0f, -2.0f, 0.0f}, {2.0f, 3.0f, 0.5f}});
    BoundingBox empty;
    empty.min = {7.0f, 7.0f, 7.0f};
    vyk::MemChunkOutput out(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    out.WriteUInt8(0xEE);
    out << box << empty;
    vyk::DataBuffer written = out.Written();
    // The leading 0xEE is padded to 4 bytes, then each box takes 28: a four-byte flag and six
    // floats. Padding is 0xFF, so the zeros at bytes 4 to 7 are the flag itself, and the second
    // flag starts at 4 + 28 = 32.
    ASSERT_EQ(written.Size(), 4u + 2 * 28u);
    const std::vector<uint8_t> head(written.Data(), written.Data() + 12);
    EXPECT_EQ(head, (std::vector<uint8_t>{0xEE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(written.Data()[32], 1);

    vyk::MemResourceInput in(written);
    in.ReadUInt8();
    BoundingBox read;
    BoundingBox readEmpty;
    in >> read >> readEmpty;
    EXPECT_FALSE(read.empty);
    EXPECT_EQ(read.min, box.min);
    EXPECT_EQ(read.max, box.max);
    EXPECT_TRUE(readEmpty.empty);
    EXPECT_EQ(readEmpty.min, empty.min);
    EXPECT_FALSE(in.Failed());
}

TEST(BoundingBoxChunkTest, AnyNonZeroFlagReadsAsEmpty)
{
    const std::vector<uint8_t> bytes = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    vyk::MemResourceInput in(bytes.data(), static_cast<int32_t>(bytes.size()));
    BoundingBox box;
    // A new box already counts as empty, so the flag is cleared first; otherwise the check would
    // pass even if nothing were read.
    box.empty = false;
    in >> box;
    EXPECT_TRUE(box.empty);
}

} // namespace
