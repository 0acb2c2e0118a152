/*
 * Checks an allocator that hands out blocks by moving a cursor through chunks and takes memory
 * back by popping marks. The tests give it the size of the first chunk, the size of further chunks
 * and the alignment, or else a buffer of their own. They follow the cursor through the distances
 * between returned addresses, and the chunks through Owns and GetTotalSize.
 */
#include "vykSys/memory/MemoryPoison.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

namespace {

using vyk::StackAllocator;

char* Alloc(StackAllocator& stack, size_t size)
{
    return static_cast<char*>(stack.Alloc(size, 0));
}

TEST(StackAllocatorTest, BlocksAreWholeAlignmentUnitsAndFreeKeepsTheCursor)
{
    StackAllocator stack(1024, 0, 16);
    EXPECT_TRUE(stack.IsEmpty());
    char* zero = Alloc(stack, 0);
    char* one = Alloc(stack, 1);
    char* seventeen = Alloc(stack, 17);
    stack.Free(seventeen);
    char* next = Alloc(stack, 16);
    // Sizes round up to 16, and an empty request still takes one unit: 0 and 1 take 16 bytes each,
    // 17 takes 32. Free does not move the cursor back, so the next block lies behind the freed
    // one.
    EXPECT_EQ(one, zero + 16);
    EXPECT_EQ(seventeen, one + 16);
    EXPECT_EQ(next, seventeen + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zero) % 16, 0u);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_TRUE(stack.Owns(next));
    EXPECT_FALSE(stack.Owns(next + 16));  // past the cursor
}

TEST(StackAllocatorTest, RequestLargerThanAFurtherChunkGetsAChunkOfExactlyItsSize)
{
    StackAllocator stack(256, 256, 16);
    Alloc(stack, 100);
    char* big = Alloc(stack, 1000);
    ASSERT_NE(big, nullptr);
    // 1000 rounds up to 1008, so the last byte of the block is at 1007.
    EXPECT_TRUE(stack.Owns(big + 1007));
    char* after = Alloc(stack, 16);
    EXPECT_NE(after, big + 1008);  // the big chunk is full, so a further chunk came
    EXPECT_TRUE(stack.Owns(after));
}

TEST(StackAllocatorTest, PopReleasesTheChunksAddedSinceItsMarkAndRestoresTheCursor)
{
    StackAllocator stack(1024, 1024, 16);
    char* before = Alloc(stack, 100);
    size_t oneChunk = stack.GetTotalSize();
    ASSERT_TRUE(stack.PushMark());
    char* blocks[3];
    for (char*& block : blocks) {
        // Each block takes 608 bytes, so two never fit one chunk of 1024. The first still fits
        // behind the 112 bytes in use.
        block = Alloc(stack, 600);
        memset(block, 1, 600);
    }
    EXPECT_GT(stack.GetTotalSize(), 2 * oneChunk);  // three chunks
    stack.PopMark();
    EXPECT_EQ(stack.GetTotalSize(), oneChunk);
    EXPECT_FALSE(stack.Owns(blocks[2]));
    // The 100 bytes took 112, and the pop also gives back whatever space the mark needed.
    EXPECT_EQ(Alloc(stack, 16), before + 112);
}

TEST(StackAllocatorTest, NestedMarksPopNewestFirst)
{
    StackAllocator stack(4096, 1024, 16);
    ASSERT_TRUE(stack.PushMark());
    char* outer = Alloc(stack, 64);
    ASSERT_TRUE(stack.PushMark());
    Alloc(stack, 2000);
    Alloc(stack, 2000);
    stack.PopMark();
    // The inner pop must keep what was allocated between the two marks.
    EXPECT_TRUE(stack.Owns(outer));
    EXPECT_FALSE(stack.IsEmpty());
    stack.PopMark();
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocatorTest, PopWithoutAMarkEmptiesTheFirstChunkOrDropsEveryChunk)
{
    StackAllocator stack(0x7ff0, 0x3ff0, 0);
    char* first = Alloc(stack, 16);
    // A block of 0x3000 bytes fits a further chunk once but not twice, so this loop adds several
    // chunks.
    for (int i = 0; i < 10; ++i)
        Alloc(stack, 0x3000);
    stack.PopMark();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(Alloc(stack, 0x7ff0), first);  // one chunk, all of it free
    EXPECT_NE(Alloc(stack, 16), first + 0x7ff0);

    StackAllocator noFirstChunk(0, 1024, 0);
    Alloc(noFirstChunk, 100);
    noFirstChunk.PopMark();
    EXPECT_TRUE(noFirstChunk.IsEmpty());
    // With no first chunk to keep, nothing remains.
    EXPECT_EQ(noFirstChunk.GetTotalSize(), 0u);
}

TEST(StackAllocatorTest, FailedPushMarkKeepsTheOlderMarks)
{
    StackAllocator stack(256, 0, 16);
    char* kept = Alloc(stack, 16);
    ASSERT_TRUE(stack.PushMark());
    // Further chunks are off (size 0), so Alloc returns null once the chunk is full, and a new
    // mark finds no room either.
    while (Alloc(stack, 16)) {
    }
    EXPECT_FALSE(stack.PushMark());
    stack.PopMark();  // pops the first mark, not a reset of the whole stack
    EXPECT_EQ(Alloc(stack, 16), kept + 16);
}

TEST(StackAllocatorTest, CallerBufferIsNeverOverrunEvenAfterAReset)
{
    alignas(16) char buffer[512];
    StackAllocator stack({buffer, sizeof buffer}, 16);
    auto fill = [&] {
        int count = 0;
        while (char* block = Alloc(stack, 16)) {
            EXPECT_GE(block, buffer);
            EXPECT_LE(block + 16, buffer + sizeof buffer);
            ++count;
        }
        return count;
    };
    int first = fill();
    EXPECT_GT(first, 0);
    stack.PopMark();
    // An equal count shows that the reset gives back the whole buffer and no more.
    EXPECT_EQ(fill(), first);
}

#ifdef VYK_ASAN
TEST(StackAllocatorDeathTest, ReadPastTheCursorIsReported)
{
    StackAllocator stack(1024, 0, 16);
    volatile char* block = Alloc(stack, 16);
    // The block ends at the cursor, so byte 16 is the first poisoned one. The volatile pointer
    // keeps the compiler from dropping the read.
    EXPECT_DEATH((void)block[16], "use-after-poison");
}
#endif

} // namespace
