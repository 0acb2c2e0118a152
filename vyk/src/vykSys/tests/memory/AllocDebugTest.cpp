/*
 * Checks the bookkeeping put around allocated blocks for debugging: header fields in front, a
 * guard word behind, fill bytes in the data, and leak reports built from the serial numbers. The
 * layout follows from flags held in one global settings object, which the tests change and
 * TearDown() resets. The first tests write headers into plain arrays to look at single bytes, the
 * later ones go through a fake pool and a real heap. A heap fixes its header room when it is made,
 * so the flags have to be set before the heap under test is constructed.
 */
#include "vykSys/memory/AllocDebug.h"

#include "tests/support/LogCapture.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/tests/memory/FakeAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vyk::Allocator;

// Copies the bytes, because a trailer follows the data directly and can start at an unaligned
// address such as data + 10.
uint32_t Word(const unsigned char* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

// Every test leaves the settings as it found them: all zero.
class AllocDebugTest : public ::testing::Test {
protected:
    // The leakLog pointer goes with the rest; it would otherwise point at a recorder that died
    // with its test.
    void TearDown() override { vyk::AllocDebug() = vyk::AllocDebugSettings(); }
};

TEST_F(AllocDebugTest, WithTheSettingsAtZeroBlocksCarryNoHeaderAndAreNotFilled)
{
    unsigned char block[16] = {1, 2, 3};
    EXPECT_EQ(Allocator::WriteDebugHeader(block, 8, 0x55), block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(Allocator::FillFreed(block, 8), block);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(Allocator::HeaderSerial(block), 0u);
    EXPECT_EQ(Allocator::HeaderTag(block), 0u);
    EXPECT_EQ(Allocator::HeaderFile(block), nullptr);
    EXPECT_EQ(vyk::AllocDebug().frontSize, 0u);
}

TEST_F(AllocDebugTest, GuardAndSerialLayOutTheHeaderTheFillAndTheTrailer)
{
    vyk::SetAllocDebugFlags(vyk::kHeaderGuard | vyk::kHeaderSerial);
    EXPECT_EQ(vyk::AllocDebug().frontSize, 8u);
    EXPECT_EQ(vyk::AllocDebug().trailerSize, 4u);
    vyk::AllocDebug().serial = 41;
    unsigned char block[24];
    memset(block, 0, sizeof block);

    // Bytes 0 to 3 hold the guard, 4 to 7 the serial, 8 to 15 the filled data and 16 to 19 the
    // trailer.
    void* data = Allocator::WriteDebugHeader(block, 8, 0);
    EXPECT_EQ(data, block + 8);
    EXPECT_EQ(Word(block), 0x12345678u);
    EXPECT_EQ(Word(block + 4), 41u);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(block[i], 0xCD) << i;
    EXPECT_EQ(Word(block + 16), 0xFDFDFDFDu);
    EXPECT_EQ(vyk::AllocDebug().serial, 42u);
    EXPECT_EQ(Allocator::HeaderSerial(data), 41u);

    // Takes the data address and gives back the start of the whole block, 8 bytes lower.
    EXPECT_EQ(Allocator::FillFreed(data, 8), block);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(block[i], 0xDD) << i;
}

TEST_F(AllocDebugTest, EveryFieldReadsBackAndTheSourceTagIsUsedOnce)
{
    vyk::SetAllocDebugFlags(vyk::kHeaderGuard | vyk::kHeaderSource | vyk::kHeaderSerial | vyk::kHeaderTag);
    static const char kFile[] = "Cell.cpp";
    vyk::AllocDebug().currentSource = {kFile, 812};
    // Staging arms the source for one header. The next block gets no file although currentSource
    // is still set.
    vyk::StageAllocSource();
    unsigned char block[64];

    void* data = Allocator::WriteDebugHeader(block, 4, 0x1234525);
    EXPECT_EQ(static_cast<unsigned char*>(data) - block, static_cast<ptrdiff_t>(vyk::AllocDebug().frontSize));
    EXPECT_EQ(Allocator::HeaderFile(data), kFile);
    EXPECT_EQ(Allocator::HeaderLine(data), 812u);
    EXPECT_EQ(Allocator::HeaderSerial(data), 0u);
    EXPECT_EQ(Allocator::HeaderTag(data), 0x1234525u);
    EXPECT_EQ(vyk::AllocDebug().pendingSource.file, nullptr);

    void* next = Allocator::WriteDebugHeader(block + 32, 4, 0);
    EXPECT_EQ(Allocator::HeaderFile(next), nullptr);
    EXPECT_EQ(Allocator::HeaderSerial(next), 1u);
}

TEST_F(AllocDebugTest, TheDumpThresholdRunsOnceAndClears)
{
    vyk::AllocDebug().dumpThreshold = 1;
    vyk::AllocDebug().sizeTraceThreshold = 4;
    unsigned char block[16];
    Allocator::WriteDebugHeader(block, 8, 0);
    // The heap allocator has taken more than a byte by now.
    EXPECT_EQ(vyk::AllocDebug().dumpThreshold, 0u);
    // The 8-byte request is above this limit of 4, yet the setting stays, unlike the one-time dump
    // threshold.
    EXPECT_EQ(vyk::AllocDebug().sizeTraceThreshold, 4u);
}

TEST_F(AllocDebugTest, LeakLinesShowUpToSixteenBytesInHexadecimalAndAsText)
{
    vyktest::FakeAllocator pool("Leak lines");
    const struct {
        const char* contents;
        size_t size;
        const char* line;
    } cases[] = {
        {"Hello", 5, "    < 48 65 6C 6C 6F                                  > \"Hello...........\"\n"},
        {"", 0, "    <                                                 > \"................\"\n"},
        {"\x01\x7F\x80 ~0123456789abcdefgh", 21,
         "    < 01 7F 80 20 7E 30 31 32 33 34 35 36 37 38 39 61 > \".\x7F. ~0123456789a\"\n"},
    };
    // A line has a fixed 75 characters: 6 before the bytes, 16 times 3 for the hexadecimal, 3
    // between, 16 of text and 2 at the end. Missing bytes leave blanks in the left part and dots
    // in the right; of the 21 bytes in the last case the final 5 are dropped. 0x7F is kept as
    // text, while 0x01 and 0x80 turn into dots.
    for (const auto& c : cases) {
        void* data = pool.Add(c.size, vyk::AllocKind::Misc, c.contents, c.size);
        std::string line = Allocator::FormatLeakLine("Memory leak", data, &pool);
        EXPECT_EQ(line.size(), 75u);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(AllocDebugTest, TheLeakReportListsTheBlocksAllocatedAfterTheBaseline)
{
    LogRecorder log;
    vyk::AllocDebug().leakLog = &log;
    vyk::SetAllocDebugFlags(vyk::kHeaderSerial);
    vyktest::FakeAllocator pool("Leaks");
    pool.Add(8, vyk::AllocKind::Misc, "before", 6);
    EXPECT_FALSE(pool.ReportLeaks()); // baseline 0: every live block counts
    log.lines.clear();

    vyk::SetLeakBaseline();
    // The block from before the baseline is still live but no longer counts, so the report is
    // true, meaning no leaks.
    EXPECT_TRUE(pool.ReportLeaks());
    pool.Add(7, vyk::AllocKind::Misc, "leaked!", 7);
    EXPECT_FALSE(pool.ReportLeaks());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Memory leak    < 6C 65 61 6B 65 64 21                            > \"leaked!.........\"\n");

    // Every allocator reports: the pool's leak is among the lines.
    std::string leak = log.lines[0];
    log.lines.clear();
    EXPECT_FALSE(Allocator::ReportAllLeaks());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), leak), log.lines.end());

    log.lines.clear();
    // With valid off the report fails and lists no block, though the leaked one is still there.
    pool.valid = false;
    EXPECT_FALSE(pool.ReportLeaks());
    EXPECT_TRUE(log.lines.empty());
}

// A heap allocator made while header flags are on gives every block a header, and keeps the data
// aligned.
TEST_F(AllocDebugTest, HeapBlocksCarryTheHeaderTheSettingsAskedForWhenTheirAllocatorWasMade)
{
    vyk::AllocOverhead defaultOverhead;
    Allocator::Default()->GetOverhead(&defaultOverhead);
    EXPECT_EQ(defaultOverhead.debugPerBlock, 0u); // made with the settings at zero

    vyk::SetAllocDebugFlags(vyk::kHeaderGuard | vyk::kHeaderSource | vyk::kHeaderSerial | vyk::kHeaderTag);
    alignas(16) static unsigned char buffer[64 * 1024];
    vyk::MemHeapAllocator heap(buffer, sizeof buffer, 16);
    // The header room is rounded up to the alignment, which keeps the data on a 16-byte boundary.
    EXPECT_EQ(heap.FrontSize() % 16, 0u);
    EXPECT_GE(heap.FrontSize(), vyk::AllocDebug().frontSize);
    static const char kFile[] = "Terrain.cpp";
    vyk::AllocDebug().currentSource = {kFile, 99};
    vyk::StageAllocSource();

    auto* data = static_cast<unsigned char*>(heap.Alloc(10, vyk::MakeAllocTag(vyk::AllocKind::Terrain)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(Allocator::HeaderTag(data), vyk::MakeAllocTag(vyk::AllocKind::Terrain));
    EXPECT_EQ(Allocator::HeaderFile(data), kFile);
    EXPECT_EQ(Allocator::HeaderLine(data), 99u);
    // Padding goes before the header, so the guard is found from the data by the settings'
    // frontSize, not by the heap's FrontSize(), which may be larger.
    EXPECT_EQ(Word(data - vyk::AllocDebug().frontSize), 0x12345678u);
    EXPECT_EQ(data[9], 0xCD);
    // The trailer follows the 10 requested bytes, even when the block is larger.
    EXPECT_EQ(Word(data + 10), 0xFDFDFDFDu);
    EXPECT_GE(heap.GetBlockSize(data), 10u);
    EXPECT_EQ(heap.BlockData(heap.NextBlock(nullptr)), data);

    auto* grown = static_cast<unsigned char*>(heap.Realloc(data, 40));
    EXPECT_EQ(Allocator::HeaderTag(grown), vyk::MakeAllocTag(vyk::AllocKind::Terrain));
    EXPECT_EQ(Word(grown + 40), 0xFDFDFDFDu);
    heap.Free(grown);
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_TRUE(heap.Validate());
}

TEST_F(AllocDebugTest, ALeakReportListsTheHeapBlocksAllocatedAfterTheBaseline)
{
    LogRecorder log;
    vyk::AllocDebug().leakLog = &log;
    vyk::SetAllocDebugFlags(vyk::kHeaderSerial);
    alignas(16) static unsigned char buffer[64 * 1024];
    vyk::MemHeapAllocator heap(buffer, sizeof buffer, 16);
    // Of the four blocks only one is both younger than the baseline and still live: early and kept
    // are older, and returned is freed.
    void* early = heap.Alloc(100, 0);
    void* kept = heap.Alloc(30, 0);
    vyk::SetLeakBaseline();
    auto* leaked = static_cast<char*>(heap.Alloc(12, 0));
    memcpy(leaked, "left behind", 12);
    void* returned = heap.Alloc(50, 0);
    heap.Free(returned);
    heap.Free(early);

    EXPECT_FALSE(heap.ReportLeaks());
    ASSERT_EQ(log.lines.size(), 1u);
    // The block came fresh from the heap's zeroed memory: its bytes after the text are 0.
    EXPECT_EQ(log.lines[0],
              "Memory leak    < 6C 65 66 74 20 62 65 68 69 6E 64 00 00 00 00 00 > \"left behind.....\"\n");

    heap.Free(leaked);
    log.lines.clear();
    EXPECT_TRUE(heap.ReportLeaks());
    EXPECT_TRUE(log.lines.empty());
    heap.Free(kept);
}

// A tag header and a guard header have the same front size, but only the guard has a trailer: a heap
// made for tag headers has no room for one, so after such a change its blocks go without headers.
TEST_F(AllocDebugTest, HeapBlocksGoWithoutHeadersWhenTheFlagsChangedSinceTheirAllocatorWasMade)
{
    vyk::SetAllocDebugFlags(vyk::kHeaderTag);
    alignas(16) static unsigned char buffer[64 * 1024];
    vyk::MemHeapAllocator heap(buffer, sizeof buffer, 16);
    vyk::SetAllocDebugFlags(vyk::kHeaderGuard);
    ASSERT_EQ(vyk::AllocDebug().frontSize, 4u);

    std::vector<void*> blocks;
    // Every length up to 64 is tried, since it depends on the slack left by rounding whether 4
    // trailer bytes would overrun a block.
    for (size_t size = 1; size <= 64; ++size) {
        auto* data = static_cast<unsigned char*>(heap.Alloc(size, 0));
        ASSERT_NE(data, nullptr);
        // The fill is written together with the header, so its absence shows that no header was
        // written.
        EXPECT_NE(data[0], vyk::kNewDataFill) << size;
        blocks.push_back(data);
    }
    EXPECT_TRUE(heap.Validate());
    for (void* block : blocks)
        heap.Free(block);
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_TRUE(heap.Validate());
}

} // namespace
