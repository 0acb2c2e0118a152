#include "vykSys/memory/Allocator.h"

#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/Heap.h"
#include "vykSys/memory/MemoryPoison.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#ifdef VYK_ASAN
// Running out of memory is the engine's to report: the sanitizer's allocator returns null instead of
// stopping the program.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

using vyk::Allocator;

// Allocated by a static initialiser, before main: the first allocation brings the memory system up.
int* g_earlyBlock = new int(42);

TEST(AllocatorTest, FirstAllocationBeforeMainStartsTheMemorySystem)
{
    EXPECT_TRUE(vyk::MemorySystem::IsInitialised());
    ASSERT_NE(g_earlyBlock, nullptr);
    EXPECT_EQ(*g_earlyBlock, 42);
}

TEST(AllocatorTest, KindNamesUseTheLowByteOnly)
{
    struct Case {
        unsigned kind;
        const char* name;
    };
    const Case cases[] = {{0, "Misc"}, {2, "String"}, {61, "Creature"}, {77, "Game"},
                          {78, ""},   {255, ""},      {256, "Misc"},    {256 + 77, "Game"}};
    for (const Case& c : cases)
        EXPECT_STREQ(vyk::AllocKindName(c.kind), c.name) << "kind " << c.kind;
}

TEST(AllocatorTest, ForSizePicksTheSizeClassPool)
{
    struct Case {
        size_t size;
        size_t blockSize;
        size_t alignment;
        const char* name;
    };
    const Case cases[] = {
        {0, 8, 8, "FixedBlock(8)"},     {1, 8, 8, "FixedBlock(8)"},     {8, 8, 8, "FixedBlock(8)"},
        {9, 12, 4, "FixedBlock(12)"},   {12, 12, 4, "FixedBlock(12)"},  {13, 16, 16, "FixedBlock(16)"},
        {20, 20, 4, "FixedBlock(20)"},  {24, 24, 8, "FixedBlock(24)"},  {33, 36, 4, "FixedBlock(36)"},
        {48, 48, 16, "FixedBlock(48)"}, {56, 56, 8, "FixedBlock(56)"},  {61, 64, 16, "FixedBlock(64)"},
        {64, 64, 16, "FixedBlock(64)"},
    };
    for (const Case& c : cases) {
        Allocator* pool = Allocator::ForSize(c.size);
        ASSERT_EQ(pool->GetType(), Allocator::kFixed) << c.size;
        EXPECT_EQ(pool->GetMaxAlloc(), c.blockSize) << c.size;
        EXPECT_EQ(pool->GetAlignment(), c.alignment) << c.size;
        EXPECT_STREQ(pool->Name(), c.name);
    }
    EXPECT_EQ(Allocator::ForSize(65), Allocator::Default());
    EXPECT_EQ(Allocator::ForSize(100000), Allocator::Default());
}

TEST(AllocatorTest, ThirteenBytesGiveASixteenByteBlockAlignedToSixteen)
{
    Allocator* pool = Allocator::ForSize(13);
    void* block = pool->Alloc(13, vyk::MakeAllocTag(vyk::AllocKind::String));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool->GetBlockSize(block), 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    Allocator::ForSize(13)->Free(block);
}

TEST(AllocatorTest, FindOwnerPrefersThePoolOverTheHeapHoldingItsChunk)
{
    Allocator* pool = Allocator::ForSize(20);
    void* pooled = pool->Alloc(20, 0);
    void* heapBlock = vyk::Alloc(100, vyk::AllocKind::Misc);
    EXPECT_EQ(Allocator::FindOwner(pooled), pool);
#if VYK_SYSTEM_MALLOC
    // The C library's heap cannot tell its blocks.
    EXPECT_EQ(Allocator::FindOwner(heapBlock), nullptr);
#else
    EXPECT_TRUE(Allocator::Default()->Owns(pooled));
    EXPECT_EQ(Allocator::FindOwner(heapBlock), Allocator::Default());
#endif
    int local = 0;
    EXPECT_EQ(Allocator::FindOwner(&local), nullptr);
    vyk::Free(heapBlock);
    pool->Free(pooled);
}

// An allocator that only answers leak reports, as told.
class ReportingAllocator : public Allocator {
public:
    explicit ReportingAllocator(bool leaks) : Allocator("Reporting"), m_leaks(leaks) {}
    int GetType() const override { return kFixed; }
    size_t GetAlignment() const override { return 8; }
    size_t GetMaxAlloc() const override { return 0; }
    size_t GetTotalSize() const override { return 0; }
    void GetOverhead(vyk::AllocOverhead* overhead) const override { *overhead = {}; }
    bool Owns(const void*) const override { return false; }
    size_t GetBlockSize(const void*) const override { return 0; }
    bool ReportLeaks() override
    {
        ++reports;
        return !m_leaks;
    }
    void* Alloc(size_t, vyk::AllocTag) override { return nullptr; }
    void Free(void*) override {}
    bool IsEmpty() const override { return true; }
    void* NextBlock(void*) const override { return nullptr; }
    void* BlockData(void*) const override { return nullptr; }

    int reports = 0;

private:
    bool m_leaks;
};

TEST(AllocatorTest, ReportAllLeaksAsksEveryAllocatorEvenAfterALeak)
{
    // Blocks without debug headers read as serial 0: a baseline above it leaves the live heap blocks out.
    vyk::AllocDebug().leakBaseline = 1;
    EXPECT_TRUE(Allocator::ReportAllLeaks());
    ReportingAllocator older(false);
    ReportingAllocator newer(true);  // asked first: the list is newest first
    EXPECT_FALSE(Allocator::ReportAllLeaks());
    EXPECT_EQ(newer.reports, 1);
    EXPECT_EQ(older.reports, 1);
    EXPECT_TRUE(Allocator::ValidateAll());
    vyk::AllocDebug().leakBaseline = 0;
}

TEST(AllocatorTest, StartUpMakesTheHeapTheDefaultAndAStackOfTwoChunkSizes)
{
    EXPECT_EQ(Allocator::Heap(), Allocator::Default());
    EXPECT_STREQ(Allocator::Heap()->Name(), "Heap");
    EXPECT_EQ(Allocator::Heap()->GetType(), Allocator::kHeap);
    EXPECT_EQ(Allocator::Heap()->GetAlignment(), 16u);

    vyk::StackAllocator* stack = Allocator::Stack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetAlignment(), Allocator::Default()->GetAlignment());
    stack->PopMark();  // without a mark: back to an empty first chunk
    EXPECT_TRUE(stack->IsEmpty());
    char* whole = static_cast<char*>(stack->Alloc(0x7ff0, 0));
    ASSERT_NE(whole, nullptr);
    char* further = static_cast<char*>(stack->Alloc(0x3ff0, 0));
    EXPECT_NE(further, whole + 0x7ff0);
    EXPECT_TRUE(stack->Owns(further + 0x3fef));
    stack->PopMark();
}

TEST(AllocatorTest, GlobalAllocatorsAreNotReplacedWhileTheyHoldBlocks)
{
    ReportingAllocator replacement(false);
    EXPECT_FALSE(Allocator::SetDefault(&replacement));
    EXPECT_FALSE(Allocator::SetHeap(&replacement));
    EXPECT_EQ(Allocator::Default(), Allocator::Heap());

    vyk::StackAllocator* stack = Allocator::Stack();
    stack->Alloc(16, 0);
    vyk::StackAllocator other(0, 1024, 0);
    EXPECT_FALSE(Allocator::SetStack(&other));
    EXPECT_EQ(Allocator::Stack(), stack);
    stack->PopMark();
}

TEST(AllocatorDeathTest, RunningOutOfTheStartUpHeapIsFatal)
{
#if VYK_SYSTEM_MALLOC
    // The start-up heap hands requests to the C library: ask for more than it can ever give.
    const size_t request = size_t(1) << 62;
#else
    const size_t request = vyk::OSHeap::kRegionSize + 1;
#endif
    // exit(-1) reads as 255.
    EXPECT_EXIT(vyk::Alloc(request, vyk::AllocKind::Misc), testing::ExitedWithCode(255),
                "ERROR: Out of memory requesting " + std::to_string(request) + " bytes");
}

// Kept, so that the compiler cannot drop the allocation whose result nobody reads; the size is read at
// run time, so that it is not refused while compiling.
void* volatile g_alignedBlock = nullptr;
volatile size_t g_hugeRequest = SIZE_MAX - 8;

TEST(AllocatorDeathTest, AnOverAlignedRequestTooLargeToPadIsFatalNotSmall)
{
    const size_t request = g_hugeRequest;
    EXPECT_EXIT(g_alignedBlock = ::operator new(request, std::align_val_t{64}), testing::ExitedWithCode(255),
                "ERROR: Out of memory requesting " + std::to_string(request) + " bytes");
}

} // namespace
