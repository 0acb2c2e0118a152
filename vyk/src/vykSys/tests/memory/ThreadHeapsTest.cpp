// The global entry from several threads at once: the main heap's thread allocates and frees without a
// lock while other threads allocate from their own heap and free blocks of both heaps. Run under the
// thread sanitizer as well as in the normal build.

#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using vyk::Allocator;

constexpr int kThreads = 4;
constexpr int kBlocksPerThread = 2000;

// Each block holds its own index in every byte, so that a block handed out twice or overwritten by the
// free-list links shows.
void* FilledBlock(size_t size, unsigned char mark)
{
    void* block = vyk::Alloc(size, vyk::AllocKind::Misc);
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

void RunWorker(Worker* worker, const std::atomic<bool>* go)
{
    while (!go->load(std::memory_order_acquire)) {
    }
    for (int i = 0; i < kBlocksPerThread; ++i) {
        void* mainBlock = worker->mainBlocks[static_cast<size_t>(i)];
        worker->intact = worker->intact && StillFilled(mainBlock, SizeOf(i), static_cast<unsigned char>(i));
        vyk::Free(mainBlock);
        // Blocks of this thread's own, some kept for the main thread, the others freed at once.
        void* own = FilledBlock(SizeOf(i), static_cast<unsigned char>(i + 1));
        if (i % 2 == 0) {
            worker->ownBlocks.push_back(own);
        } else {
            worker->intact = worker->intact && StillFilled(own, SizeOf(i), static_cast<unsigned char>(i + 1));
            vyk::Free(own);
        }
    }
}

// The main thread hands each worker blocks of the main heap to check and free, works on its own heap
// while they do, and frees what the workers kept of theirs once they are done.
void RunThreadsBesideTheMainThread()
{
    std::vector<Worker> workers(kThreads);
    for (Worker& worker : workers) {
        for (int i = 0; i < kBlocksPerThread; ++i)
            worker.mainBlocks.push_back(FilledBlock(SizeOf(i), static_cast<unsigned char>(i)));
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (Worker& worker : workers)
        threads.emplace_back(RunWorker, &worker, &go);
    go.store(true, std::memory_order_release);

    // The main thread works on its heap meanwhile, and so takes back the blocks the others free.
    bool mainIntact = true;
    for (int round = 0; round < 50; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(FilledBlock(SizeOf(i + round), 0xA5));
        for (int i = 0; i < 100; ++i) {
            mainIntact = mainIntact && StillFilled(blocks[static_cast<size_t>(i)], SizeOf(i + round), 0xA5);
            vyk::Free(blocks[static_cast<size_t>(i)]);
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(mainIntact);

    for (Worker& worker : workers) {
        EXPECT_TRUE(worker.intact);
        for (size_t i = 0; i < worker.ownBlocks.size(); ++i) {
            void* block = worker.ownBlocks[i];
            EXPECT_TRUE(StillFilled(block, SizeOf(static_cast<int>(2 * i)), static_cast<unsigned char>(2 * i + 1)));
#if !VYK_SYSTEM_MALLOC
            // Another thread's blocks come from a heap that is not the default one.
            Allocator* owner = Allocator::FindOwner(block);
            EXPECT_NE(owner, nullptr);
            EXPECT_NE(owner, Allocator::Default());
#endif
            vyk::Free(block);
        }
    }
}

#if !VYK_SYSTEM_MALLOC
long MainHeapLiveCount()
{
    return static_cast<vyk::HeapAllocator*>(Allocator::Heap())->LiveCount();
}
#endif

TEST(ThreadHeapsTest, ThreadsFreeMainHeapBlocksWhileTheMainThreadAllocatesAndFrees)
{
    Allocator::Default();
#if !VYK_SYSTEM_MALLOC
    const long liveBefore = MainHeapLiveCount();
#endif
    RunThreadsBesideTheMainThread();
    EXPECT_TRUE(Allocator::ValidateAll());
#if !VYK_SYSTEM_MALLOC
    // Every main-heap block the other threads freed has come back to the main heap.
    vyk::MemorySystem::CollectRemoteFrees();
    EXPECT_EQ(MainHeapLiveCount(), liveBefore);
#endif
}

} // namespace
