// The memory system: the process-wide allocators (the heap, the default allocator, the stack and the
// size-class pools), made from an arena of their own by the first allocation of the process, and the
// entry to the default allocator that every thread uses. The allocators' base class knows none of them.

#include "vykSys/memory/Allocator.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/memory/FixedAllocator.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/memory/StackAllocator.h"
#include "vykSys/memory/SystemHeapAllocator.h"
#include "vykSys/memory/ThreadHeaps.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vyk {

namespace {

struct SizeClassConfig {
    uint32_t size;
    uint32_t firstChunkBlocks;
    uint32_t furtherChunkBlocks;
    uint32_t alignmentLimit;
};

using MemorySystem::kLargestPooledSize;
using MemorySystem::kSizeClasses;
using MemorySystem::kSmallestPooledSize;
using MemorySystem::SizeClassIndex;

// Entry i of the size-class table serves blocks of 4 x (i + 1) bytes.
const char* const kPoolNames[kSizeClasses] = {
    "FixedBlock(4)",  "FixedBlock(8)",  "FixedBlock(12)", "FixedBlock(16)", "FixedBlock(20)", "FixedBlock(24)",
    "FixedBlock(28)", "FixedBlock(32)", "FixedBlock(36)", "FixedBlock(40)", "FixedBlock(44)", "FixedBlock(48)",
    "FixedBlock(52)", "FixedBlock(56)", "FixedBlock(60)", "FixedBlock(64)",
};

// Further chunks of a pool made on demand hold about this many bytes of blocks.
constexpr uint32_t kOnDemandChunkBytes = 8176;

// The default stack allocator's first and further chunk sizes.
constexpr uint32_t kStackFirstChunk = 0x7ff0;
constexpr uint32_t kStackFurtherChunk = 0x3ff0;

// The start-up allocators live here: no allocator exists yet to allocate them. Nothing placed here is
// ever freed. Sized for 64-bit objects (a heap's bins are pointer pairs) and for the other threads'
// heap beside the main one.
constexpr size_t kArenaSize = 12288;

// Each object of the arena starts on a cache line of its own, so that the main heap, which its thread
// writes on every call, and the other threads' heap never share one.
constexpr size_t kCacheLine = 64;

// Zero-initialised before any code runs, so that the first allocation of a static initialiser finds
// the system down and brings it up.
struct MemoryState {
    bool initialised;
    Allocator* heap;
    // The heap made at start-up with the other threads' heap beside it; null when blocks come from
    // the C library.
    ThreadHeaps* threadHeaps;
    Allocator* defaultAllocator;
    StackAllocator* stack;
    SizeClassConfig configs[kSizeClasses];
    size_t configCount;
    size_t arenaUsed;
    alignas(kCacheLine) unsigned char arena[kArenaSize];
};

// Its own fields, which every thread reads on every call, take the first cache line.
alignas(kCacheLine) constinit MemoryState g_memory{};

// Set on the thread that brought the memory system up (static initialisers run on the main thread).
constinit thread_local bool t_ownsMainHeap = false;

void EnsureInit()
{
    if (!g_memory.initialised)
        MemorySystem::Init();
}

void* ArenaPlace(size_t size, size_t alignment)
{
    size_t offset = (g_memory.arenaUsed + alignment - 1) & ~(alignment - 1);
    if (offset + size > kArenaSize)
        FatalError("ERROR: Out of memory requesting %zu bytes\n", size);
    g_memory.arenaUsed = offset + size;
    return g_memory.arena + offset;
}

template <typename T, typename... Args>
T* ArenaNew(Args... args)
{
    static_assert(alignof(T) <= kCacheLine);
    return new (ArenaPlace(sizeof(T), kCacheLine)) T(args...);
}

} // namespace

// Zero before any code runs, like the rest of the memory state.
constinit Allocator* MemorySystem::g_sizeClassPools[MemorySystem::kSizeClasses] = {};

Allocator* Allocator::Default()
{
    EnsureInit();
    return g_memory.defaultAllocator;
}

Allocator* Allocator::Heap()
{
    EnsureInit();
    return g_memory.heap;
}

StackAllocator* Allocator::Stack()
{
    EnsureInit();
    return g_memory.stack;
}

namespace {
// A class the configuration left out gets its pool on first use. Requests below 8 bytes size the pool
// as 8. Kept out of line: ForSize is on every small allocation's path.
[[gnu::noinline]] Allocator* CreateSizeClass(size_t size)
{
    size_t index = SizeClassIndex(size);
    uint32_t ownSize = static_cast<uint32_t>(size < kSmallestPooledSize ? kSmallestPooledSize : size);
    FixedAllocator* pool = Allocator::CreateFixed(ownSize, 0, kOnDemandChunkBytes / ownSize,
                                                  static_cast<uint32_t>(g_memory.defaultAllocator->GetAlignment()));
    pool->SetName(kPoolNames[index]);
    MemorySystem::g_sizeClassPools[index] = pool;
    return pool;
}
} // namespace

Allocator* Allocator::ForSizeSlow(size_t size)
{
    EnsureInit();
    if (size > kLargestPooledSize)
        return g_memory.defaultAllocator;
    Allocator* pool = MemorySystem::g_sizeClassPools[SizeClassIndex(size)];
    return pool ? pool : CreateSizeClass(size);
}

bool Allocator::AddSizeClass(uint32_t size, uint32_t firstChunkBlocks, uint32_t furtherChunkBlocks,
                             uint32_t alignmentLimit)
{
    if (g_memory.configCount >= kSizeClasses)
        return false;
    g_memory.configs[g_memory.configCount++] = {size, firstChunkBlocks, furtherChunkBlocks, alignmentLimit};
    return true;
}

FixedAllocator* Allocator::CreateFixed(uint32_t size, uint32_t firstChunkBlocks, uint32_t furtherChunkBlocks,
                                       uint32_t alignmentLimit)
{
    uint32_t blockSize = (size + 3) & ~3u;
    if (blockSize < 4)
        blockSize = 4;
    // The largest power of two dividing the block size, within [4, limit].
    uint32_t alignment = blockSize & (~blockSize + 1);
    if (alignment > alignmentLimit)
        alignment = alignmentLimit;
    if (alignment < 4)
        alignment = 4;
    return ArenaNew<FixedAllocator>(size_t{blockSize}, size_t{firstChunkBlocks}, size_t{furtherChunkBlocks},
                                    size_t{alignment});
}

StackAllocator* Allocator::CreateStack(uint32_t firstChunkSize, uint32_t furtherChunkSize)
{
    return ArenaNew<StackAllocator>(size_t{firstChunkSize}, size_t{furtherChunkSize}, size_t{0});
}

namespace {
bool Replaceable(Allocator* current)
{
    return current == nullptr || current->IsEmpty();
}
} // namespace

bool Allocator::SetDefault(Allocator* allocator)
{
    if (!Replaceable(g_memory.defaultAllocator))
        return false;
    g_memory.defaultAllocator = allocator;
    return true;
}

bool Allocator::SetHeap(Allocator* allocator)
{
    if (!Replaceable(g_memory.heap))
        return false;
    g_memory.heap = allocator;
    return true;
}

bool Allocator::SetStack(StackAllocator* allocator)
{
    if (!Replaceable(g_memory.stack))
        return false;
    g_memory.stack = allocator;
    return true;
}

void MemorySystem::Init()
{
    if (g_memory.initialised)
        return;
    g_memory.initialised = true;
    t_ownsMainHeap = true;
    ConfigureMemory();
    if (!g_memory.heap) {
#if VYK_SYSTEM_MALLOC
        g_memory.heap = ArenaNew<SystemHeapAllocator>();
#else
        auto* heap = ArenaNew<OSHeapAllocator>(size_t{0});
        g_memory.heap = heap;
        AllocLog::StartMain(heap->LogInfo());
        // Made here rather than by the first other thread, so that the allocator list only ever
        // changes on this thread.
        auto* threadHeap = ArenaNew<OSHeapAllocator>(size_t{0});
        threadHeap->SetName("ThreadHeap");
        threadHeap->MakeFailureFatal();
        g_memory.threadHeaps = ArenaNew<ThreadHeaps>(heap, threadHeap);
#endif
    }
    if (!g_memory.defaultAllocator)
        g_memory.defaultAllocator = g_memory.heap;
    if (!g_memory.stack)
        g_memory.stack = Allocator::CreateStack(kStackFirstChunk, kStackFurtherChunk);
    for (size_t i = 0; i < g_memory.configCount; ++i) {
        const SizeClassConfig& config = g_memory.configs[i];
        size_t index = SizeClassIndex(config.size);
        if (index >= kSizeClasses || MemorySystem::g_sizeClassPools[index])
            continue;
        FixedAllocator* pool = Allocator::CreateFixed(config.size, config.firstChunkBlocks,
                                                      config.furtherChunkBlocks, config.alignmentLimit);
        pool->SetName(kPoolNames[index]);
        MemorySystem::g_sizeClassPools[index] = pool;
    }
}

bool MemorySystem::IsInitialised()
{
    return g_memory.initialised;
}

namespace {

// Every thread's entry when the default allocator is not the main heap is guarded by a spin lock. The
// thread holding it may enter again: running out of memory ends the process from inside the lock, and
// the exit handlers that then run free memory through this same entry.
std::atomic<bool> g_defaultLocked{false};
thread_local bool t_holdsDefaultLock = false;

class DefaultLock {
public:
    DefaultLock()
    {
        if (t_holdsDefaultLock)
            return;
        while (g_defaultLocked.exchange(true, std::memory_order_acquire)) {
            while (g_defaultLocked.load(std::memory_order_relaxed)) {
            }
        }
        t_holdsDefaultLock = m_owner = true;
    }
    ~DefaultLock()
    {
        if (!m_owner)
            return;
        t_holdsDefaultLock = false;
        g_defaultLocked.store(false, std::memory_order_release);
    }

    DefaultLock(const DefaultLock&) = delete;
    DefaultLock& operator=(const DefaultLock&) = delete;

private:
    bool m_owner = false;
};

// The thread heaps, while the main heap is the default allocator; else null.
inline ThreadHeaps* ActiveThreadHeaps()
{
    ThreadHeaps* heaps = g_memory.threadHeaps;
    return heaps && g_memory.defaultAllocator == heaps->MainHeap() ? heaps : nullptr;
}

} // namespace

// The engine allocates on the main thread, but the C++ runtime and the platform layer also allocate on
// threads of their own (thread start-up state, worker queues): those take the other threads' heap, so
// that the main thread's calls stay free of locks. The start-up runs before either path: it allocates
// the pools' and the stack's first chunks through this same entry.
void* Alloc(size_t size, AllocKind kind)
{
    EnsureInit();
    if (ThreadHeaps* heaps = ActiveThreadHeaps()) {
        if (!t_ownsMainHeap)
            return heaps->OtherAlloc(size, MakeAllocTag(kind));  // the source tag is the owner's
        StageAllocSource();
        return heaps->OwnerAlloc(size, MakeAllocTag(kind));
    }
    DefaultLock lock;
    StageAllocSource();
    return g_memory.defaultAllocator->Alloc(size, MakeAllocTag(kind));
}

void Free(void* block)
{
    if (!block)
        return;
    EnsureInit();
    if (ThreadHeaps* heaps = ActiveThreadHeaps()) {
        heaps->Free(block, t_ownsMainHeap);
        return;
    }
    DefaultLock lock;
    g_memory.defaultAllocator->Free(block);
}

void MemorySystem::CollectRemoteFrees()
{
    if (t_ownsMainHeap && g_memory.threadHeaps)
        g_memory.threadHeaps->TakeRemoteFrees();
}

} // namespace vyk
