#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/memory/MemoryPoison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sys/mman.h>
#include <vector>

namespace {

using vyk::Heap;
using vyk::HeapAllocator;
using vyk::HeapStats;
using vyk::MemHeapAllocator;
using vyk::OSHeapAllocator;

constexpr size_t kKB = 1024;
constexpr size_t kMB = 1024 * 1024;

// A heap allocator over a block the test owns.
struct MemHeap {
    explicit MemHeap(size_t size, size_t alignment = 8)
        : block(new char[size]), heap(block.get(), size, alignment)
    {
    }
    std::unique_ptr<char[]> block;
    MemHeapAllocator heap;
};

bool Aligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

TEST(HeapTest, RequestSizesRoundToTheAlignmentAboveAMinimumChunk)
{
    // Usable size is the chunk size less one header word; a chunk is at least four words.
    struct Case {
        size_t alignment;
        size_t request;
        size_t usable;
    };
    const Case cases[] = {
        {16, 0, 24}, {16, 1, 24}, {16, 24, 24}, {16, 25, 40}, {16, 40, 40}, {16, 41, 56},
        {8, 0, 24},  {8, 24, 24}, {8, 25, 32},  {8, 32, 32},  {8, 33, 40},  {32, 1, 24},
        {32, 25, 56},
    };
    for (const Case& c : cases) {
        MemHeap mem(64 * kKB, c.alignment);
        void* block = mem.heap.Alloc(c.request, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(mem.heap.GetBlockSize(block), c.usable) << "alignment " << c.alignment << " request " << c.request;
        EXPECT_TRUE(Aligned(block, c.alignment));
        EXPECT_EQ(mem.heap.GetAlignment(), c.alignment);
    }
}

TEST(HeapTest, OSHeapAlignsForOperatorNewWhateverIsAsked)
{
    EXPECT_EQ(OSHeapAllocator(0).GetAlignment(), 16u);
    EXPECT_EQ(OSHeapAllocator(8).GetAlignment(), 16u);
    EXPECT_EQ(OSHeapAllocator(64).GetAlignment(), 64u);
    EXPECT_EQ(MemHeap(4 * kKB, 0).heap.GetAlignment(), Heap::kWord);
}

TEST(HeapTest, RequestsTheHeapCannotServeFailWithNull)
{
    MemHeap mem(64 * kKB);
    size_t taken = mem.heap.GetTotalSize();
    EXPECT_EQ(mem.heap.Alloc(size_t(1) << 63, 0), nullptr);
    EXPECT_EQ(mem.heap.Alloc(SIZE_MAX, 0), nullptr);
    EXPECT_EQ(mem.heap.GetTotalSize(), taken);
    EXPECT_EQ(mem.heap.Alloc(100 * kKB, 0), nullptr);  // past the block
    EXPECT_TRUE(mem.heap.IsEmpty());
    EXPECT_TRUE(mem.heap.Validate());

    OSHeapAllocator os;  // not the start-up heap: no fatal error
    EXPECT_EQ(os.Alloc(vyk::OSHeap::kRegionSize + 1, 0), nullptr);
    EXPECT_EQ(os.GetHeapLimit(), vyk::OSHeap::kRegionSize);
    EXPECT_TRUE(os.Validate());
}

TEST(HeapTest, FreeingEveryBlockEmptiesTheAllocatorButKeepsWhatItTook)
{
    MemHeap mem(64 * kKB);
    std::vector<void*> blocks;
    for (size_t size : {10, 100, 1000, 3000, 50})
        blocks.push_back(mem.heap.Alloc(size, 0));
    EXPECT_EQ(mem.heap.LiveCount(), 5);
    EXPECT_EQ(mem.heap.AllocCount(), 5u);
    EXPECT_FALSE(mem.heap.IsEmpty());
    size_t taken = mem.heap.GetTotalSize();
    for (void* block : blocks)
        mem.heap.Free(block);
    EXPECT_TRUE(mem.heap.IsEmpty());
    EXPECT_EQ(mem.heap.AllocCount(), 5u);
    EXPECT_EQ(mem.heap.GetTotalSize(), taken);
    EXPECT_EQ(mem.heap.NextBlock(nullptr), nullptr);
    EXPECT_TRUE(mem.heap.Validate());
}

TEST(HeapTest, UsableSizeOfAFreedBlockIsZero)
{
    MemHeap mem(64 * kKB);
    void* freed = mem.heap.Alloc(100, 0);
    void* guard = mem.heap.Alloc(100, 0);
    void* merged = mem.heap.Alloc(100, 0);
    EXPECT_EQ(mem.heap.GetBlockSize(freed), 104u);
    mem.heap.Free(freed);
    mem.heap.Free(merged);  // goes back into top
    EXPECT_EQ(mem.heap.GetBlockSize(freed), 0u);
    EXPECT_EQ(mem.heap.GetBlockSize(merged), 0u);
    EXPECT_EQ(mem.heap.GetBlockSize(nullptr), 0u);
    EXPECT_EQ(mem.heap.GetBlockSize(guard), 104u);
}

TEST(HeapTest, FreedChunksAreReusedByExactSizeAndBestFit)
{
    MemHeap mem(256 * kKB);
    void* small = mem.heap.Alloc(100, 0);
    mem.heap.Alloc(8, 0);
    // Chunks of 2056 and 2096 bytes share a sorted bin.
    void* fits = mem.heap.Alloc(2048, 0);
    mem.heap.Alloc(8, 0);
    void* larger = mem.heap.Alloc(2088, 0);
    mem.heap.Alloc(8, 0);
    mem.heap.Free(small);
    mem.heap.Free(fits);
    mem.heap.Free(larger);
    EXPECT_EQ(mem.heap.Alloc(100, 0), small);
    EXPECT_EQ(mem.heap.Alloc(2048, 0), fits);  // the best fit, not the newest
    EXPECT_EQ(mem.heap.Alloc(2088, 0), larger);
    EXPECT_TRUE(mem.heap.Validate());
}

TEST(HeapTest, ASortedBinServesTheBestFitWhicheverEndItIsNearest)
{
    // Requests whose chunks all fall in the sorted bin of 12 to 16 KB, two of them of one size; each
    // freed chunk has an in-use neighbour on both sides, so none merges.
    MemHeap mem(512 * kKB);
    const size_t sizes[] = {14000, 12600, 16000, 13000, 15000, 12600};
    void* blocks[6];
    for (int i = 0; i < 6; ++i) {
        blocks[i] = mem.heap.Alloc(sizes[i], 0);
        mem.heap.Alloc(8, 0);
    }
    for (void* block : blocks)
        mem.heap.Free(block);
    ASSERT_TRUE(mem.heap.Validate());  // the bin is in size order
    // A request a word short of a chunk fits it whole; of two equal chunks the one freed first serves.
    EXPECT_EQ(mem.heap.Alloc(15000 - 8, 0), blocks[4]);
    EXPECT_EQ(mem.heap.Alloc(12600, 0), blocks[1]);
    EXPECT_EQ(mem.heap.Alloc(13000 - 8, 0), blocks[3]);
    EXPECT_EQ(mem.heap.Alloc(12600 - 8, 0), blocks[5]);
    EXPECT_EQ(mem.heap.Alloc(16000, 0), blocks[2]);
    EXPECT_EQ(mem.heap.Alloc(14000, 0), blocks[0]);
    EXPECT_TRUE(mem.heap.Validate());
}

TEST(HeapTest, SplittingAChunkLeavesARemainderThatServesTheNextRequests)
{
    MemHeap mem(256 * kKB);
    char* big = static_cast<char*>(mem.heap.Alloc(8000, 0));
    mem.heap.Alloc(8, 0);
    mem.heap.Free(big);
    char* first = static_cast<char*>(mem.heap.Alloc(1000, 0));
    char* second = static_cast<char*>(mem.heap.Alloc(1000, 0));
    EXPECT_EQ(first, big);
    EXPECT_EQ(second, first + 1008);
    EXPECT_TRUE(mem.heap.Validate());
}

TEST(HeapTest, NextBlockWalksInUseBlocksByAddressWithoutTheSentinel)
{
    MemHeap mem(64 * kKB);
    void* blocks[5];
    for (void*& block : blocks)
        block = mem.heap.Alloc(40, 0);
    mem.heap.Free(blocks[1]);
    std::vector<void*> walked;
    for (void* cursor = mem.heap.NextBlock(nullptr); cursor; cursor = mem.heap.NextBlock(cursor))
        walked.push_back(mem.heap.BlockData(cursor));
    EXPECT_EQ(walked, (std::vector<void*>{blocks[0], blocks[2], blocks[3], blocks[4]}));
}

bool Resident(const void* address)
{
    unsigned char status = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t(4095));
    return mincore(page, 4096, &status) == 0 && (status & 1) != 0;
}

TEST(HeapTest, FreeingMoreThanTheTrimThresholdAtTopReturnsMemory)
{
    OSHeapAllocator heap;
    size_t start = heap.GetTotalSize();
    void* keep = heap.Alloc(100, 0);
    void* below = heap.Alloc(100 * kKB, 0);
    size_t grown = heap.GetTotalSize();
    heap.Free(below);  // top is now below the threshold: nothing returned
    EXPECT_EQ(heap.GetTotalSize(), grown);

    constexpr size_t kBig = 3 * kMB;
    unsigned char* big = static_cast<unsigned char*>(heap.Alloc(kBig, 0));
    EXPECT_GE(heap.GetTotalSize(), start + kBig);
    memset(big, 0xAB, kBig);
    heap.Free(big);
    EXPECT_LE(heap.GetTotalSize(), start + vyk::OSHeap::kPageSize);
    // Pages past the retained ones went back to the system.
    EXPECT_FALSE(Resident(big + vyk::OSHeap::kRetainedBytes + 64 * kKB));
    EXPECT_FALSE(Resident(big + kBig - 1));

    // Grown again, retained and fresh pages alike read as zero (the first page is still the old top).
    unsigned char* again = static_cast<unsigned char*>(heap.Alloc(kBig, 0));
    ASSERT_EQ(again, big);
    EXPECT_EQ(again[64 * kKB], 0);
    EXPECT_EQ(again[vyk::OSHeap::kRetainedBytes / 2], 0);
    EXPECT_EQ(again[kBig - 1], 0);
    heap.Free(again);
    heap.Free(keep);
    EXPECT_TRUE(heap.Validate());
}

TEST(HeapTest, AQuarterOfTheHighestBreakStaysCommittedAfterATrim)
{
    OSHeapAllocator heap;
    constexpr size_t kPeak = 16 * kMB;
    unsigned char* peak = static_cast<unsigned char*>(heap.Alloc(kPeak, 0));
    memset(peak, 0xAB, kPeak);
    heap.Free(peak);
    // A quarter of the peak stays, past the default kRetainedBytes; the rest went back.
    EXPECT_TRUE(Resident(peak + kPeak / 4 - 64 * kKB));
    EXPECT_FALSE(Resident(peak + kPeak / 4 + 64 * kKB));

    // A later, smaller swing grows over the retained pages, which read as zero, and keeps them.
    unsigned char* swing = static_cast<unsigned char*>(heap.Alloc(2 * kMB, 0));
    ASSERT_EQ(swing, peak);
    EXPECT_EQ(swing[kMB], 0);
    EXPECT_EQ(swing[2 * kMB - 1], 0);
    heap.Free(swing);
    EXPECT_TRUE(Resident(peak + 3 * kMB));
    EXPECT_TRUE(heap.Validate());
}

TEST(HeapTest, RecentlyFreedSmallChunksServeTheirSizeAndCountAsFreeMeanwhile)
{
    OSHeapAllocator heap;
    void* keep = heap.Alloc(8, 0);
    void* first = heap.Alloc(100, 0);
    void* second = heap.Alloc(100, 0);
    void* last = heap.Alloc(200, 0);  // keeps the two off top
    heap.Free(first);
    heap.Free(second);

    // Neighbours, yet not merged: the walk, the statistics, the usable size and Validate see two free
    // chunks where in-use flags say otherwise.
    EXPECT_EQ(heap.GetHeap().UsableSize(first), 0u);
    EXPECT_EQ(heap.GetBlockSize(second), 0u);
    std::vector<void*> walked;
    for (void* cursor = heap.NextBlock(nullptr); cursor; cursor = heap.NextBlock(cursor))
        walked.push_back(heap.BlockData(cursor));
    EXPECT_EQ(walked, (std::vector<void*>{keep, last}));
    auto stats = std::make_unique<vyk::HeapStats>();
    heap.GetHeap().CollectStats(stats.get());
    uint32_t usedChunks = 0;
    uint32_t freeChunks = 0;
    for (uint32_t i = 0; i < stats->usedRanges; ++i)
        usedChunks += stats->used[i].count;
    for (uint32_t i = 0; i < stats->freeRanges; ++i)
        freeChunks += stats->free[i].count;
    EXPECT_EQ(usedChunks, 2u);
    EXPECT_EQ(freeChunks, 3u);  // the two and top
    EXPECT_TRUE(heap.Validate());

    // The same size comes back from the cache, the latest freed first.
    EXPECT_EQ(heap.Alloc(100, 0), second);
    EXPECT_EQ(heap.Alloc(100, 0), first);
    EXPECT_TRUE(heap.Validate());
}

// A free reads the next chunk's own released flag before the flag after it: a next chunk in the cache
// carries that flag too but is in use to its neighbours, so only a truly free one merges.
TEST(HeapTest, AFreedChunkMergesWithAFreeNextChunkButNotWithACachedOne)
{
    OSHeapAllocator heap;
    void* keep = heap.Alloc(8, 0);
    void* first = heap.Alloc(2000, 0);
    void* cached = heap.Alloc(100, 0);
    void* third = heap.Alloc(3000, 0);
    void* fourth = heap.Alloc(2000, 0);
    void* last = heap.Alloc(200, 0);  // keeps the others off top

    heap.Free(cached);
    heap.Free(first);  // its next chunk waits in the cache: no merge
    EXPECT_TRUE(heap.Validate());
    EXPECT_EQ(heap.GetHeap().UsableSize(first), 0u);
    EXPECT_EQ(heap.Alloc(100, 0), cached);
    EXPECT_EQ(heap.Alloc(2000, 0), first);

    heap.Free(fourth);
    heap.Free(third);  // its next chunk is free: one chunk of both, which serves a request of both
    EXPECT_TRUE(heap.Validate());
    void* both = heap.Alloc(4900, 0);
    EXPECT_EQ(both, third);
    EXPECT_GE(heap.GetBlockSize(both), 4900u);
    // A chunk taken from a bin is in use again: held, with its usable size, and merged with nothing.
    heap.Free(first);
    EXPECT_TRUE(heap.Validate());
    EXPECT_EQ(heap.Alloc(2000, 0), first);
    EXPECT_GE(heap.GetBlockSize(first), 2000u);

    for (void* block : {keep, first, cached, both, last})
        heap.Free(block);
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_TRUE(heap.Validate());
}

// The bin search goes from one marked bin to the next: across the boundary between bins 63 and 64,
// up to the last bin, and past bins it finds empty, whose marks it clears.
TEST(HeapTest, TheBinSearchFindsTheNextNonEmptyBinAtTheEdgesOfTheBinMap)
{
    MemHeap mem(4 * kMB, 16);
    HeapAllocator& heap = mem.heap;
    std::vector<void*> fences;
    auto fenced = [&](size_t size) {
        void* block = heap.Alloc(size, 0);
        fences.push_back(heap.Alloc(8, 0));
        return block;
    };
    // Chunks of 512 bytes (bin 64, the first of the second map word), 1 MB (bin 126, the last) and
    // 496 bytes (bin 62).
    void* bin64 = fenced(512 - 8);
    void* bin126 = fenced(kMB);
    void* bin62 = fenced(496 - 8);
    heap.Free(bin64);
    heap.Free(bin126);
    heap.Free(bin62);
    ASSERT_TRUE(heap.Validate());
    EXPECT_EQ(heap.GetHeap().BinBlocks(), (1u << 15) | (1u << 16) | (1u << 31));

    // A 464-byte chunk (bin 58) finds nothing in bins 58 and 59 and searches from bin 60: bin 62 is
    // 32 bytes larger, enough to split, so it serves.
    EXPECT_EQ(heap.Alloc(464 - 8, 0), bin62);
    // A 480-byte chunk (bin 60) searches from bin 62, now empty: its mark goes, and the 512-byte chunk
    // of bin 64, in the other word, is split for it (the remainder of the split above is too small).
    void* crossed = heap.Alloc(480 - 8, 0);
    EXPECT_EQ(crossed, bin64);
    EXPECT_EQ(heap.GetBlockSize(crossed), 480u - 8);
    EXPECT_EQ(heap.GetHeap().BinBlocks() & (1u << 15), 0u);
    // 600 KB (bin 125) is served by the last bin.
    EXPECT_EQ(heap.Alloc(600 * kKB, 0), bin126);
    EXPECT_TRUE(heap.Validate());
}

// A request whose own bin holds a fit too large to take whole first puts a last remainder too small
// for it into its bin, which may be that same bin; the fit found before is still the best one.
TEST(HeapTest, ARemainderBinnedIntoTheRequestsBinLeavesTheFitFoundThere)
{
    MemHeap mem(256 * kKB, 16);
    HeapAllocator& heap = mem.heap;
    char* whole = static_cast<char*>(heap.Alloc(8224 - 8, 0));  // chunks of 8224 and 4592 bytes
    void* fence = heap.Alloc(8, 0);
    void* fit = heap.Alloc(4592 - 8, 0);
    void* last = heap.Alloc(8, 0);
    heap.Free(whole);
    // 4112 bytes from the 8224-byte chunk: the other 4112 become the last remainder.
    ASSERT_EQ(heap.Alloc(4112 - 8, 0), whole);
    heap.Free(fit);  // into the bin of 4096 to 4607 bytes, with the remainder's size

    // 4208 bytes: the remainder is too small and joins the bin, the 4592-byte chunk is split.
    EXPECT_EQ(heap.Alloc(4208 - 8, 0), fit);
    EXPECT_TRUE(heap.Validate());
    // The old remainder waits in the bin, whole.
    EXPECT_EQ(heap.Alloc(4112 - 8, 0), whole + 4112);
    EXPECT_TRUE(heap.Validate());
    heap.Free(fence);
    heap.Free(last);
}

TEST(HeapTest, ReallocGrowsInPlaceWhenItCanAndKeepsTheContents)
{
    MemHeap mem(256 * kKB);
    HeapAllocator& heap = mem.heap;
    char* block = static_cast<char*>(heap.Alloc(100, 0));
    memset(block, 'a', 100);
    char* grown = static_cast<char*>(heap.Realloc(block, 5000));  // into top
    EXPECT_EQ(grown, block);

    char* neighbour = static_cast<char*>(heap.Alloc(1000, 0));
    heap.Alloc(8, 0);
    heap.Free(neighbour);
    char* intoNext = static_cast<char*>(heap.Realloc(grown, 5500));  // into the freed neighbour
    EXPECT_EQ(intoNext, block);

    char* blocker = static_cast<char*>(heap.Alloc(8, 0));
    (void)blocker;
    char* moved = static_cast<char*>(heap.Realloc(intoNext, 20000));
    EXPECT_NE(moved, block);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], 'a') << i;

    char* shrunk = static_cast<char*>(heap.Realloc(moved, 50));
    EXPECT_EQ(shrunk, moved);
    EXPECT_EQ(heap.GetBlockSize(shrunk), 56u);
    EXPECT_EQ(shrunk[49], 'a');
    EXPECT_TRUE(heap.Validate());
}

TEST(HeapTest, ReallocMovesDownIntoAFreePreviousChunk)
{
    MemHeap mem(256 * kKB);
    HeapAllocator& heap = mem.heap;
    char* previous = static_cast<char*>(heap.Alloc(3000, 0));
    char* block = static_cast<char*>(heap.Alloc(100, 0));
    heap.Alloc(8, 0);
    memcpy(block, "contents", 9);
    heap.Free(previous);
    char* moved = static_cast<char*>(heap.Realloc(block, 2000));
    EXPECT_EQ(moved, previous);
    EXPECT_STREQ(moved, "contents");
    EXPECT_TRUE(heap.Validate());
}

TEST(HeapTest, ReallocOfNullAllocatesAndCounts)
{
    MemHeap mem(64 * kKB);
    void* block = mem.heap.Realloc(nullptr, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(mem.heap.IsEmpty());
    EXPECT_EQ(mem.heap.AllocCount(), 1u);
    block = mem.heap.Realloc(block, 2000);
    ASSERT_NE(block, nullptr);
    void* aligned = mem.heap.AllocAligned(64, 10, 0);
    EXPECT_EQ(mem.heap.AllocCount(), 3u);
    mem.heap.Free(aligned);
    mem.heap.Free(block);
    EXPECT_TRUE(mem.heap.IsEmpty());
}

TEST(HeapTest, AlignedRequestsGiveAlignedBlocks)
{
    MemHeap mem(512 * kKB);
    for (size_t alignment : {8, 16, 32, 64, 256, 4096, 16384}) {
        for (size_t size : {1, 100, 5000}) {
            void* block = mem.heap.AllocAligned(alignment, size, 0);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(Aligned(block, alignment)) << alignment;
            EXPECT_GE(mem.heap.GetBlockSize(block), size);
        }
    }
    EXPECT_TRUE(mem.heap.Validate());
}

TEST(HeapTest, VallocPvallocAndCalloc)
{
    std::unique_ptr<char[]> block(new char[256 * kKB]);
    vyk::MemBlockHeap heap(block.get(), 256 * kKB, 16);
    void* page = heap.Valloc(10);
    EXPECT_TRUE(Aligned(page, 4096));
    void* rounded = heap.Pvalloc(1);
    EXPECT_TRUE(Aligned(rounded, 4096));
    EXPECT_GE(heap.UsableSize(rounded), 4096u);

    unsigned char* dirty = static_cast<unsigned char*>(heap.Malloc(3000));
    heap.Malloc(8);
    memset(dirty, 0xAB, 3000);
    heap.Free(dirty);
    unsigned char* zeroed = static_cast<unsigned char*>(heap.Calloc(100, 30));
    ASSERT_EQ(zeroed, dirty);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    EXPECT_EQ(heap.Calloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_TRUE(heap.Validate());
}

TEST(HeapTest, CollectStatsKeeps200RangesAndStillCountsEveryChunk)
{
    MemHeap mem(2 * kMB);
    constexpr int kFreeSizes = 250;
    std::vector<void*> freed;
    for (int i = 0; i < kFreeSizes; ++i) {
        freed.push_back(mem.heap.Alloc(40 + 16 * i, 0));
        mem.heap.Alloc(8, 0);  // keeps the freed chunks apart
    }
    for (void* block : freed)
        mem.heap.Free(block);

    auto stats = std::make_unique<HeapStats>();
    mem.heap.GetHeap().CollectStats(stats.get());
    EXPECT_EQ(stats->freeRanges, 200u);
    EXPECT_EQ(stats->usedRanges, 1u);
    uint32_t freeChunks = 0;
    size_t freeBytes = 0;
    for (uint32_t i = 0; i < stats->freeRanges; ++i) {
        const vyk::HeapRange& range = stats->free[i];
        freeChunks += range.count;
        freeBytes += range.total;
        EXPECT_LE(range.smallest, range.largest);
        if (i > 0) {
            EXPECT_LT(stats->free[i - 1].largest, range.smallest);
        }
    }
    EXPECT_EQ(freeChunks, kFreeSizes + 1u);  // and top
    size_t expectedBytes = stats->topSize;
    for (int i = 0; i < kFreeSizes; ++i)
        expectedBytes += 48 + 16 * i;
    EXPECT_EQ(freeBytes, expectedBytes);
    EXPECT_EQ(stats->used[0].count, uint32_t(kFreeSizes));
    EXPECT_EQ(stats->used[0].smallest, 32u);
}

TEST(HeapTest, ValidateFindsDamagedChunks)
{
    MemHeap mem(64 * kKB);
    char* a = static_cast<char*>(mem.heap.Alloc(100, 0));
    char* b = static_cast<char*>(mem.heap.Alloc(100, 0));
    mem.heap.Alloc(100, 0);
    mem.heap.Free(b);
    ASSERT_TRUE(mem.heap.Validate());

    // A write past the end of a reaches b's size word.
    size_t* bSize = reinterpret_cast<size_t*>(b) - 1;
    size_t savedSize = *bSize;
    *bSize = 0x10000;
    EXPECT_FALSE(mem.heap.Validate());
    *bSize = savedSize;

    // A use after free of b overwrites its list link.
    void* savedLink;
    memcpy(&savedLink, b, sizeof savedLink);
    memset(b, 0x5A, sizeof savedLink);
    EXPECT_FALSE(mem.heap.Validate());
    memcpy(b, &savedLink, sizeof savedLink);

    EXPECT_TRUE(mem.heap.Validate());
    mem.heap.Free(a);
    EXPECT_TRUE(mem.heap.Validate());
}

// Fills a block with a pattern that depends on its seed: all of a small block; the head, the tail and
// one byte in every 16 KB of a larger one, so that a 1 MB block costs about a hundred writes.
template <typename Visit>
void ForPatternBytes(size_t size, Visit visit)
{
    constexpr size_t kEdge = 16;
    constexpr size_t kStride = 16381;
    if (size <= 4 * kEdge) {
        for (size_t i = 0; i < size; ++i)
            visit(i);
        return;
    }
    for (size_t i = 0; i < kEdge; ++i)
        visit(i);
    for (size_t i = kStride; i < size - kEdge; i += kStride)
        visit(i);
    for (size_t i = size - kEdge; i < size; ++i)
        visit(i);
}

unsigned char PatternByte(uint32_t seed, size_t i)
{
    return static_cast<unsigned char>(seed ^ (i * 131) ^ (i >> 9));
}

TEST(HeapTest, RandomisedOperationsKeepContentsAndStructure)
{
#ifdef VYK_ASAN
    constexpr long kOperations = 400000;
#else
    constexpr long kOperations = 2000000;
#endif
    constexpr int kSlots = 2048;
    constexpr long kValidateEvery = 8192;

    struct Slot {
        unsigned char* block = nullptr;
        size_t size = 0;
        uint32_t seed = 0;
    };
    OSHeapAllocator heap;
    size_t startTaken = heap.GetTotalSize();
    std::vector<Slot> slots(kSlots);
    std::mt19937 rng(20240611);

    // Sizes from 1 byte to 1 MB, most of them small as in a game.
    auto randomSize = [&rng]() -> size_t {
        uint32_t pick = rng() % 1000;
        size_t top = pick < 800 ? 256 : pick < 960 ? 16 * kKB : pick < 995 ? 256 * kKB : kMB;
        return 1 + rng() % top;
    };
    auto fill = [](const Slot& slot) {
        ForPatternBytes(slot.size, [&](size_t i) { slot.block[i] = PatternByte(slot.seed, i); });
    };
    auto intact = [](const Slot& slot, size_t upTo) {
        bool ok = true;
        ForPatternBytes(slot.size, [&](size_t i) {
            if (i < upTo && slot.block[i] != PatternByte(slot.seed, i))
                ok = false;
        });
        return ok;
    };

    for (long op = 0; op < kOperations; ++op) {
        Slot& slot = slots[rng() % kSlots];
        if (!slot.block) {
            slot.size = randomSize();
            slot.seed = rng();
            if (rng() % 16 == 0) {
                size_t alignment = size_t(32) << (rng() % 8);
                slot.block = static_cast<unsigned char*>(heap.AllocAligned(alignment, slot.size, 0));
                ASSERT_TRUE(Aligned(slot.block, alignment));
            } else {
                slot.block = static_cast<unsigned char*>(heap.Alloc(slot.size, 0));
            }
            ASSERT_NE(slot.block, nullptr) << "operation " << op;
            ASSERT_TRUE(Aligned(slot.block, 16));
            ASSERT_GE(heap.GetBlockSize(slot.block), slot.size);
            fill(slot);
        } else if (rng() % 2 == 0) {
            ASSERT_TRUE(intact(slot, slot.size)) << "operation " << op;
            heap.Free(slot.block);
            slot = Slot{};
        } else {
            size_t newSize = randomSize();
            unsigned char* moved = static_cast<unsigned char*>(heap.Realloc(slot.block, newSize));
            ASSERT_NE(moved, nullptr) << "operation " << op;
            slot.block = moved;
            ASSERT_TRUE(intact(slot, newSize)) << "operation " << op;
            slot.size = newSize;
            slot.seed = rng();
            fill(slot);
        }
        if (op % kValidateEvery == 0) {
            ASSERT_TRUE(heap.Validate()) << "operation " << op;
        }
    }
    ASSERT_TRUE(heap.Validate());

    for (Slot& slot : slots) {
        if (slot.block) {
            ASSERT_TRUE(intact(slot, slot.size));
            heap.Free(slot.block);
        }
    }
    EXPECT_TRUE(heap.Validate());
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_EQ(heap.NextBlock(nullptr), nullptr);
    EXPECT_LE(heap.GetTotalSize(), startTaken + vyk::OSHeap::kPageSize);
    EXPECT_GT(heap.GetHeap().Peak(), 4 * kMB);
}

} // namespace
