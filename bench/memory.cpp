// The size-class pools and the binned heap against the C library's malloc and free and against
// mimalloc, on the same patterns: small fixed sizes, alloc-then-free-all, random free order, and mixed
// sizes from 8 bytes to 64 KB; and from 2 to 4 threads at once, each freeing its own blocks or those of
// another thread. Each benchmark is run once per back end; compare a back end's time with Glibc's and
// Mimalloc's.

#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Each back end is made once per benchmark run with the size the run uses (0 for mixed sizes).
struct Glibc {
    explicit Glibc(size_t) {}
    void* Alloc(size_t size) { return malloc(size); }
    void Free(void* block, size_t) { free(block); }
};

// mimalloc's own entry points, from its library opened apart so that malloc stays the C library's.
struct Mimalloc {
    using AllocFunction = void* (*)(size_t);
    using FreeFunction = void (*)(void*);

    explicit Mimalloc(size_t)
    {
        static void* library = dlopen(VYK_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            fprintf(stderr, "Mimalloc: cannot open %s: %s\n", VYK_MIMALLOC_LIBRARY, dlerror());
            abort();
        }
        alloc = reinterpret_cast<AllocFunction>(dlsym(library, "mi_malloc"));
        free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
    }
    void* Alloc(size_t size) { return alloc(size); }
    void Free(void* block, size_t) { free(block); }
    AllocFunction alloc;
    FreeFunction free;
};

// The size class's pool itself, called through the allocator interface.
struct Pool {
    explicit Pool(size_t size) : pool(vyk::Allocator::ForSize(size)) {}
    void* Alloc(size_t size) { return pool->Alloc(size, 0); }
    void Free(void* block, size_t) { pool->Free(block); }
    vyk::Allocator* pool;
};

// The engine's way, through Allocator::ForSize on every call: the size class's pool up to 64 bytes,
// the default heap above.
struct ForSize {
    explicit ForSize(size_t) {}
    void* Alloc(size_t size) { return vyk::Allocator::ForSize(size)->Alloc(size, 0); }
    void Free(void* block, size_t size) { vyk::Allocator::ForSize(size)->Free(block); }
};

// A binned heap of its own, so that nothing else of the process shares it.
struct BinnedHeap {
    explicit BinnedHeap(size_t) {}
    void* Alloc(size_t size) { return heap.Alloc(size, 0); }
    void Free(void* block, size_t) { heap.Free(block); }
    vyk::OSHeapAllocator heap;
};

template <typename Backend>
void* Touched(Backend& backend, size_t size)
{
    char* block = static_cast<char*>(backend.Alloc(size));
    block[0] = 1;
    benchmark::DoNotOptimize(block);
    return block;
}

// A few blocks of one size allocated and freed newest first, over and over.
template <typename Backend>
void BM_SmallFixed(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    Backend backend(size);
    constexpr int kBatch = 32;
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = Touched(backend, size);
        for (int i = kBatch; i-- > 0;)
            backend.Free(blocks[i], size);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

constexpr int kManyBlocks = 10000;

// Many blocks of one size, then all of them freed in the order they came.
template <typename Backend>
void BM_AllocThenFreeAll(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    Backend backend(size);
    std::vector<void*> blocks(kManyBlocks);
    for (auto _ : state) {
        for (void*& block : blocks)
            block = Touched(backend, size);
        for (void* block : blocks)
            backend.Free(block, size);
    }
    state.SetItemsProcessed(state.iterations() * kManyBlocks);
}

// Many blocks of one size freed in a random order.
template <typename Backend>
void BM_RandomFreeOrder(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    Backend backend(size);
    std::vector<int> order(kManyBlocks);
    for (int i = 0; i < kManyBlocks; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<void*> blocks(kManyBlocks);
    for (auto _ : state) {
        for (void*& block : blocks)
            block = Touched(backend, size);
        for (int i : order)
            backend.Free(blocks[i], size);
    }
    state.SetItemsProcessed(state.iterations() * kManyBlocks);
}

// A working set of 1000 blocks of sizes from 8 bytes to 64 KB, spread evenly over the powers of two;
// each step replaces a random block with one of a new size.
template <typename Backend>
void BM_Mixed(benchmark::State& state)
{
    constexpr int kSlots = 1000;
    constexpr int kSteps = 1 << 16;
    std::mt19937 rng(11);
    std::vector<size_t> sizes(kSteps);
    std::vector<int> slotOf(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        int bits = 3 + static_cast<int>(rng() % 13);  // 8 .. 64K
        sizes[i] = (size_t(1) << bits) + rng() % (size_t(1) << bits);
        sizes[i] = std::min<size_t>(sizes[i], 64 * 1024);
        slotOf[i] = static_cast<int>(rng() % kSlots);
    }
    struct Slot {
        void* block = nullptr;
        size_t size = 0;
    };
    std::vector<Slot> slots(kSlots);
    Backend backend(0);
    int step = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1024; ++n, step = (step + 1) & (kSteps - 1)) {
            Slot& slot = slots[slotOf[step]];
            if (slot.block)
                backend.Free(slot.block, slot.size);
            slot.size = sizes[step];
            slot.block = Touched(backend, slot.size);
        }
    }
    for (Slot& slot : slots) {
        if (slot.block)
            backend.Free(slot.block, slot.size);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

// The engine's global entry, as every thread of the game allocates: the main thread (thread 0 of a
// threaded benchmark, the one that started the memory system) takes the main heap without a lock, any
// other thread the shared thread heap under its lock, and main-heap blocks freed elsewhere wait for the
// main thread's next call.
struct Engine {
    explicit Engine(size_t) {}
    void* Alloc(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Misc); }
    void Free(void* block, size_t) { vyk::Free(block); }
};

constexpr int kThreadBatch = 64;
constexpr int kMostThreads = 4;

// Sizes from 16 to 1,024 bytes, the same for every back end and thread.
size_t ThreadBlockSize(int i) { return size_t(16) << (i % 7); }

// A batch of blocks that one thread allocated and another may free. Batches live in static storage so
// that no back end allocates them; each thread starts with two, and a batch handed on belongs to the
// thread that takes it.
struct Batch {
    void* blocks[kThreadBatch];
};
Batch g_batches[kMostThreads][2];
// The batch handed to each thread by the one before it, or null.
std::atomic<Batch*> g_mailboxes[kMostThreads];
// A barrier for the threads of one run: the last to arrive starts the next generation.
std::atomic<int> g_threadsArrived{0};
std::atomic<int> g_barrierGeneration{0};

void WaitForAllThreads(int threads)
{
    const int generation = g_barrierGeneration.load();
    if (g_threadsArrived.fetch_add(1) + 1 == threads) {
        g_threadsArrived.store(0);
        g_barrierGeneration.fetch_add(1);
        return;
    }
    while (g_barrierGeneration.load() == generation) {
    }
}

template <typename Backend>
void FreeBatch(Backend& backend, Batch& batch)
{
    for (int i = kThreadBatch; i-- > 0;)
        backend.Free(batch.blocks[i], ThreadBlockSize(i));
}

// Every thread allocates a batch of 16 B-1 KB blocks each step. With remote false it frees the batch
// itself; with remote true it hands it to the next thread, which frees it, and frees the batch handed to
// it. A thread keeps one batch back (the others may have stopped handing theirs on), and frees a batch
// itself when it would not keep one or the next thread has not taken the last one yet.
template <typename Backend>
void ThreadedSteps(benchmark::State& state, bool remote)
{
    const int threads = state.threads();
    const int me = state.thread_index();
    const int next = (me + 1) % threads;
    Backend backend(0);
    // A thread may come to hold every batch there is.
    Batch* held[2 * kMostThreads] = {&g_batches[me][0], &g_batches[me][1]};
    int heldCount = 2;
    for (auto _ : state) {
        Batch* batch = held[--heldCount];
        for (int i = 0; i < kThreadBatch; ++i)
            batch->blocks[i] = Touched(backend, ThreadBlockSize(i));
        Batch* empty = nullptr;
        if (!remote || heldCount == 0 ||
            !g_mailboxes[next].compare_exchange_strong(empty, batch, std::memory_order_acq_rel)) {
            FreeBatch(backend, *batch);
            held[heldCount++] = batch;
        }
        if (!remote)
            continue;
        if (Batch* taken = g_mailboxes[me].exchange(nullptr, std::memory_order_acq_rel)) {
            FreeBatch(backend, *taken);
            held[heldCount++] = taken;
        }
    }
    // Once every thread of the run has stopped handing batches on, each frees what was handed to it last,
    // leaving the mailboxes empty for the next run.
    WaitForAllThreads(threads);
    if (Batch* taken = g_mailboxes[me].exchange(nullptr))
        FreeBatch(backend, *taken);
    state.SetItemsProcessed(state.iterations() * kThreadBatch);
}

template <typename Backend>
void BM_ThreadsOwnFrees(benchmark::State& state)
{
    ThreadedSteps<Backend>(state, false);
}

template <typename Backend>
void BM_ThreadsRemoteFrees(benchmark::State& state)
{
    ThreadedSteps<Backend>(state, true);
}

#define VYK_SMALL_SIZES ->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Arg(48)->Arg(64)

BENCHMARK_TEMPLATE(BM_SmallFixed, Glibc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_SmallFixed, Mimalloc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_SmallFixed, Pool) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_SmallFixed, ForSize) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_SmallFixed, BinnedHeap) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_AllocThenFreeAll, Glibc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_AllocThenFreeAll, Mimalloc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_AllocThenFreeAll, Pool) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_AllocThenFreeAll, ForSize) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_AllocThenFreeAll, BinnedHeap) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_RandomFreeOrder, Glibc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_RandomFreeOrder, Mimalloc) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_RandomFreeOrder, Pool) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_RandomFreeOrder, ForSize) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_RandomFreeOrder, BinnedHeap) VYK_SMALL_SIZES;
BENCHMARK_TEMPLATE(BM_Mixed, Glibc);
BENCHMARK_TEMPLATE(BM_Mixed, Mimalloc);
BENCHMARK_TEMPLATE(BM_Mixed, BinnedHeap);
BENCHMARK_TEMPLATE(BM_Mixed, ForSize);

#define VYK_THREADS ->Threads(2)->Threads(4)->UseRealTime()

BENCHMARK_TEMPLATE(BM_ThreadsOwnFrees, Glibc) VYK_THREADS;
BENCHMARK_TEMPLATE(BM_ThreadsOwnFrees, Mimalloc) VYK_THREADS;
BENCHMARK_TEMPLATE(BM_ThreadsOwnFrees, Engine) VYK_THREADS;
BENCHMARK_TEMPLATE(BM_ThreadsRemoteFrees, Glibc) VYK_THREADS;
BENCHMARK_TEMPLATE(BM_ThreadsRemoteFrees, Mimalloc) VYK_THREADS;
BENCHMARK_TEMPLATE(BM_ThreadsRemoteFrees, Engine) VYK_THREADS;

} // namespace
