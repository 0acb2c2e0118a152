/*
 * Checks how DataBuffer views share one counted block and when they part from it. Filled supplies
 * a block of known bytes, copies and slices then point into it, and Reserve or Compact on one
 * holder moves it to a block of its own while the other holder's bytes stay as they were.
 */
#include "vykFile/chunk/DataBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vyk::DataBuffer;

DataBuffer Filled(uint32_t size)
{
    DataBuffer buffer(size, vyk::AllocKind::VykFile);
    uint8_t* bytes = buffer.Reserve(size);
    // Each byte equals its index (modulo 256), so a later check can tell which offset a view
    // starts at.
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return buffer;
}

TEST(DataBufferTest, SoleHolderGrowsByDoublingThenBySteps)
{
    struct Case {
        uint32_t capacity;
        uint32_t request;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, 16, 16},                 // fits
        {16, 17, 32},                 // doubles
        {16, 100, 100},               // at least the request
        {0x40000, 0x40001, 0x60000},  // large requests grow by 128 KB
        {0x40000, 0x80000, 0x80000},  // ... but at least to the request
    };
    for (const Case& c : cases) {
        // A fresh buffer has one holder, so Reserve may grow it: 0x40000 plus a 0x20000 step gives
        // 0x60000.
        DataBuffer buffer(c.capacity, vyk::AllocKind::VykFile);
        buffer.Reserve(c.request);
        EXPECT_EQ(buffer.Capacity(), c.expected) << c.capacity << " + " << c.request;
        EXPECT_GE(buffer.Size(), c.request);
    }
}

TEST(DataBufferTest, ReserveOnASharedBlockCopiesTheViewFirst)
{
    DataBuffer original = Filled(8);
    DataBuffer copy = original;
    EXPECT_EQ(original.ShareCount(), 2);
    uint8_t* bytes = copy.Reserve(4);
    bytes[0] = 99;
    EXPECT_EQ(original.Data()[0], 0);
    EXPECT_EQ(copy.Data()[0], 99);
    // The whole 8-byte view moved, not just the 4 bytes asked for.
    EXPECT_EQ(copy.Data()[7], 7);
    EXPECT_EQ(original.ShareCount(), 1);
    EXPECT_EQ(copy.ShareCount(), 1);
}

TEST(DataBufferTest, SliceSharesAndCompactCopiesOnlyTheView)
{
    DataBuffer whole = Filled(10);
    DataBuffer slice = whole.Slice(3, 4);
    EXPECT_EQ(slice.Data(), whole.Data() + 3);
    EXPECT_EQ(slice.Size(), 4u);
    // A slice is cut to what is there: from 8 of 10 bytes, 2 remain.
    EXPECT_EQ(whole.Slice(8, 100).Size(), 2u);
    EXPECT_EQ(whole.Slice(20, 1).Size(), 0u);
    slice.Compact();
    EXPECT_EQ(slice.Capacity(), 4u);
    EXPECT_EQ(slice.Offset(), 0u);
    EXPECT_EQ(std::memcmp(slice.Data(), whole.Data() + 3, 4), 0);
    EXPECT_EQ(whole.ShareCount(), 1);
}

TEST(DataBufferTest, ResizeKeepsTheBytesItCanAndEmptyViewsOwnNothing)
{
    DataBuffer buffer = Filled(4);
    buffer.Resize(2);
    EXPECT_EQ(buffer.Capacity(), 4u);
    // Resize allocates exactly 6, where Reserve would have doubled 4 to 8.
    buffer.Resize(6);
    EXPECT_EQ(buffer.Capacity(), 6u);
    EXPECT_EQ(buffer.Data()[1], 1);
    DataBuffer empty;
    EXPECT_EQ(empty.Size(), 0u);
    empty.Reserve(3)[2] = 5;
    EXPECT_EQ(empty.Capacity(), 3u);
    EXPECT_EQ(empty.Data()[2], 5);
}

} // namespace
