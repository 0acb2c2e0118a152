// The main heap's owner allocates and frees without a lock while other threads allocate from their
// shared heap and free blocks of both heaps. Run under the thread sanitizer as well as in the normal
// build; the heaps are the test's own, so that the sanitizer build, whose default allocator is the C
// library's, watches them too.

#include "vykSys/memory/ThreadHeaps.h"

#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using vyk::Allocator;
using vyk::OSHeapAllocator;
using vyk::ThreadHeaps;

constexpr int kThreads = 4;
constexpr int kBlocksPerThread = 2000;

// Each block holds its own index in every byte, so that a block handed out twice or overwritten by the
// free-list links shows.
void* FilledBlock(ThreadHeaps& heaps, bool owner, size_t size, unsigned char mark)
{
    void* block = owner ? heaps.OwnerAlloc(size, 0) : heaps.OtherAlloc(size, 0);
    memset(block, mark, size);
    return block;
}

bool StillFilled(const void* block, size_t size, unsigned char mark)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != mark)
            return false;
    }
    return true;
}

size_t SizeOf(int i)
{
    return 8 + static_cast<size_t>(i * 37) % 3000;
}

struct Worker {
    std::vector<void*> mainBlocks;  // made by the main thread, freed here
    std::vector<void*> ownBlocks;   // made here, freed by the main thread after the join
    bool intact = true;
};

void RunWorker(ThreadHeaps* heaps, Worker* worker, const std::atomic<bool>* go)
{
    while (!go->load(std::memory_order_acquire)) {
    }
    for (int i = 0; i < kBlocksPerThread; ++i) {
        void* mainBlock = worker->mainBlocks[static_cast<size_t>(i)];
        worker->intact = worker->intact && StillFilled(mainBlock, SizeOf(i), static_cast<unsigned char>(i));
        heaps->Free(mainBlock, false);
        // Blocks of this thread's own, some kept for the main thread, the others freed at once.
        void* own = FilledBlock(*heaps, false, SizeOf(i), static_cast<unsigned char>(i + 1));
        if (i % 2 == 0) {
            worker->ownBlocks.push_back(own);
        } else {
            worker->intact = worker->intact && StillFilled(own, SizeOf(i), static_cast<unsigned char>(i + 1));
            heaps->Free(own, false);
        }
    }
}

// The main thread hands each worker blocks of the main heap to check and free, works on the main heap
// while they do, and frees what the workers kept of theirs once they are done.
TEST(ThreadHeapsTest, ThreadsFreeMainHeapBlocksWhileTheOwnerAllocatesAndFrees)
{
    OSHeapAllocator mainHeap;
    OSHeapAllocator threadHeap;
    ThreadHeaps heaps(&mainHeap, &threadHeap);
    std::vector<Worker> workers(kThreads);
    for (Worker& worker : workers) {
        for (int i = 0; i < kBlocksPerThread; ++i)
            worker.mainBlocks.push_back(FilledBlock(heaps, true, SizeOf(i), static_cast<unsigned char>(i)));
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (Worker& worker : workers)
        threads.emplace_back(RunWorker, &heaps, &worker, &go);
    go.store(true, std::memory_order_release);

    // The owner works on the main heap meanwhile, and so frees the blocks the others queue.
    bool mainIntact = true;
    for (int round = 0; round < 50; ++round) {
        void* blocks[100];
        for (int i = 0; i < 100; ++i)
            blocks[i] = FilledBlock(heaps, true, SizeOf(i + round), 0xA5);
        for (int i = 0; i < 100; ++i) {
            mainIntact = mainIntact && StillFilled(blocks[i], SizeOf(i + round), 0xA5);
            heaps.Free(blocks[i], true);
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(mainIntact);

    long kept = 0;
    for (const Worker& worker : workers) {
        EXPECT_TRUE(worker.intact);
        kept += static_cast<long>(worker.ownBlocks.size());
    }
    EXPECT_EQ(threadHeap.LiveCount(), kept);
    for (Worker& worker : workers) {
        for (size_t i = 0; i < worker.ownBlocks.size(); ++i) {
            void* block = worker.ownBlocks[i];
            EXPECT_TRUE(threadHeap.Owns(block));
            EXPECT_TRUE(StillFilled(block, SizeOf(static_cast<int>(2 * i)), static_cast<unsigned char>(2 * i + 1)));
            heaps.Free(block, true);
        }
    }
    // Every main-heap block the workers freed comes back to the main heap by the owner's hand.
    heaps.TakeRemoteFrees();
    EXPECT_EQ(mainHeap.LiveCount(), 0);
    EXPECT_EQ(threadHeap.LiveCount(), 0);
    EXPECT_TRUE(mainHeap.Validate());
    EXPECT_TRUE(threadHeap.Validate());
}

#if !VYK_SYSTEM_MALLOC
// Through the global entry, a thread other than the one that brought the memory system up allocates
// from the other threads' heap, and the main thread frees such a block there.
TEST(ThreadHeapsTest, OtherThreadsAllocateOutsideTheDefaultHeap)
{
    void* block = nullptr;
    std::thread other([&block] { block = vyk::Alloc(100, vyk::AllocKind::Misc); });
    other.join();
    ASSERT_NE(block, nullptr);
    Allocator* owner = Allocator::FindOwner(block);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(owner, Allocator::Default());
    EXPECT_STREQ(owner->Name(), "ThreadHeap");
    vyk::Free(block);
    EXPECT_TRUE(Allocator::ValidateAll());
}
#endif

} // namespace
