#include "vykSys/memory/FixedAllocator.h"
#include "vykSys/memory/MemoryPoison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

using vyk::FixedAllocator;

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

TEST(FixedAllocatorTest, BlockSizeAndAlignmentFollowTheConstructorRules)
{
    const size_t defaultAlignment = vyk::Allocator::Default()->GetAlignment();
    struct Case {
        size_t blockSize;
        size_t alignment;
        size_t expectedBlockSize;
        size_t expectedAlignment;
    };
    const Case cases[] = {
        {12, 4, 12, 4},                               // a 12-byte class limited to 4
        {16, 0, 16, defaultAlignment},                // 0 is the default allocator's alignment
        {4, 0, 8, 8},                                 // below the minimum: 8, and aligned to it
        {3, 4, 8, 4},
        {12, 16, 16, 16},                             // not a power of two: rounded up to the alignment
        {24, 16, 32, 16},
        {20, 8, 24, 8},
    };
    for (const Case& c : cases) {
        FixedAllocator pool(c.blockSize, 0, 4, c.alignment);
        EXPECT_EQ(pool.GetBlockSize(nullptr), c.expectedBlockSize) << c.blockSize << "/" << c.alignment;
        EXPECT_EQ(pool.GetAlignment(), c.expectedAlignment) << c.blockSize << "/" << c.alignment;
        char* first = static_cast<char*>(pool.Alloc(c.blockSize, 0));
        char* second = static_cast<char*>(pool.Alloc(c.blockSize, 0));
        EXPECT_EQ(Address(first) % c.expectedAlignment, 0u);
        EXPECT_EQ(second, first + c.expectedBlockSize);
        pool.Free(first);
        pool.Free(second);
    }
}

TEST(FixedAllocatorTest, RequestsLargerThanABlockFailEvenWithBlocksFree)
{
    FixedAllocator pool(12, 10, 10, 4);
    EXPECT_EQ(pool.Alloc(13, 0), nullptr);
    void* block = pool.Alloc(12, 0);
    EXPECT_NE(block, nullptr);
    pool.Free(block);
}

TEST(FixedAllocatorTest, PoolThatMayNotGrowFailsOnceItsFirstChunkIsUsed)
{
    FixedAllocator pool(16, 4, 0, 0);
    std::set<void*> blocks;
    for (int i = 0; i < 4; ++i) {
        void* block = pool.Alloc(16, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(pool.Owns(block));
        blocks.insert(block);
    }
    EXPECT_EQ(blocks.size(), 4u);
    EXPECT_EQ(pool.Alloc(16, 0), nullptr);
    // Freed blocks come back last in, first out.
    void* a = *blocks.begin();
    void* b = *blocks.rbegin();
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(16, 0), b);
    EXPECT_EQ(pool.Alloc(16, 0), a);
}

TEST(FixedAllocatorTest, LastBlockOfAGrownChunkReleasesItButThePinnedFirstChunkStays)
{
    FixedAllocator pool(32, 2, 3, 0);
    size_t firstChunkOnly = pool.GetTotalSize();
    void* pinned[2] = {pool.Alloc(32, 0), pool.Alloc(32, 0)};
    void* grown = pool.Alloc(32, 0);  // a chunk of three blocks is added
    size_t twoChunks = pool.GetTotalSize();
    EXPECT_GT(twoChunks, firstChunkOnly);

    pool.Free(grown);
    EXPECT_EQ(pool.GetTotalSize(), firstChunkOnly);
    EXPECT_FALSE(pool.Owns(grown));
    // The released chunk's free blocks left the free list, so the next request makes a new chunk.
    void* again = pool.Alloc(32, 0);
    EXPECT_TRUE(pool.Owns(again));
    // The heap may hand the new chunk a block a little larger or smaller than the last one's (a remainder
    // too small to split stays with the block), so only the growth itself is certain.
    EXPECT_GT(pool.GetTotalSize(), firstChunkOnly);
    pool.Free(again);

    pool.Free(pinned[0]);
    pool.Free(pinned[1]);
    EXPECT_FALSE(pool.IsEmpty());
    EXPECT_EQ(pool.GetTotalSize(), firstChunkOnly);
    EXPECT_TRUE(pool.Owns(pinned[0]));
}

TEST(FixedAllocatorTest, ManyChunksGrowReuseAndShrinkInAnyFreeOrder)
{
    FixedAllocator pool(24, 0, 16, 8);
    std::vector<void*> blocks;
    auto allocate = [&](size_t i) {
        char* block = static_cast<char*>(pool.Alloc(24, 0));
        memset(block, static_cast<int>(i & 0xFF), 24);
        return block;
    };
    for (size_t i = 0; i < 1000; ++i)
        blocks.push_back(allocate(i));
    size_t grown = pool.GetTotalSize();

    // Every third block back, then as many again: the holes are filled, no chunk is added.
    for (size_t i = 0; i < blocks.size(); i += 3)
        pool.Free(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 3)
        blocks[i] = allocate(i);
    EXPECT_EQ(pool.GetTotalSize(), grown);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());

    // Chunks empty out of order as the rest goes back.
    for (size_t pass = 0; pass < 3; ++pass) {
        for (size_t i = (pass + 1) % 3; i < blocks.size(); i += 3) {
            ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[23], i & 0xFF) << i;
            pool.Free(blocks[i]);
        }
    }
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(pool.GetTotalSize(), 0u);
}

TEST(FixedAllocatorTest, RandomisedAllocAndFreeKeepBlocksApartAndReleaseEveryChunk)
{
    constexpr int kSlots = 3000;
    constexpr int kOperations = 200000;
    FixedAllocator pool(12, 0, 4, 4);  // small chunks: they empty and come back all the time
    std::vector<unsigned char*> slots(kSlots, nullptr);
    std::mt19937 rng(5);
    for (int op = 0; op < kOperations; ++op) {
        int i = static_cast<int>(rng() % kSlots);
        unsigned char mark = static_cast<unsigned char>(i);
        if (slots[i]) {
            ASSERT_EQ(slots[i][0], mark);
            ASSERT_EQ(slots[i][11], mark);
            ASSERT_TRUE(pool.Owns(slots[i]));
            pool.Free(slots[i]);
            slots[i] = nullptr;
        } else {
            slots[i] = static_cast<unsigned char*>(pool.Alloc(12, 0));
            ASSERT_NE(slots[i], nullptr);
            memset(slots[i], mark, 12);
        }
    }
    for (unsigned char* block : slots)
        pool.Free(block);
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(pool.GetTotalSize(), 0u);
}

TEST(FixedAllocatorTest, FreeOfABlockOfNoChunkLeavesThePoolAlone)
{
    FixedAllocator pool(16, 4, 0, 0);
    FixedAllocator other(16, 4, 0, 0);
    void* mine = pool.Alloc(16, 0);
    void* foreign = other.Alloc(16, 0);
    int local = 0;
    pool.Free(&local);
    pool.Free(foreign);
    EXPECT_FALSE(pool.Owns(foreign));
    // The free list did not take them: the next blocks are the pool's own.
    for (int i = 0; i < 3; ++i) {
        void* block = pool.Alloc(16, 0);
        EXPECT_TRUE(pool.Owns(block));
        EXPECT_NE(block, mine);
    }
    EXPECT_EQ(pool.Alloc(16, 0), nullptr);
    other.Free(foreign);
}

#ifdef VYK_ASAN
TEST(FixedAllocatorDeathTest, UseOfAFreedBlockIsReported)
{
    FixedAllocator pool(12, 8, 0, 4);
    volatile char* block = static_cast<char*>(pool.Alloc(12, 0));
    pool.Alloc(12, 0);
    pool.Free(const_cast<char*>(block));
    EXPECT_DEATH(block[2] = 1, "use-after-poison");
}
#endif

} // namespace
