// The memory system: the process-wide allocators (the heap, the default allocator, the stack and the
// size-class pools), made from an arena of their own by the first allocation of the process, and the
// entry to the default allocator that every thread uses. The allocators' base class knows none of them.

#include "vykSys/memory/Allocator.h"

#include "vykSys/debug/DebugLog.h"
#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/memory/FixedAllocator.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/memory/StackAllocator.h"
#include "vykSys/memory/SystemHeapAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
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

// Zero-initialised before any code runs, so that the first allocation of a static initialiser finds
// the system down and brings it up.
struct MemoryState {
    bool initialised;
    Allocator* heap;
    // The heap made at start-up and the heap of the other threads; both null when blocks come from
    // the C library.
    OSHeapAllocator* mainHeap;
    OSHeapAllocator* threadHeap;
    Allocator* defaultAllocator;
    StackAllocator* stack;
    SizeClassConfig configs[kSizeClasses];
    size_t configCount;
    size_t arenaUsed;
    alignas(std::max_align_t) unsigned char arena[kArenaSize];
};

constinit MemoryState g_memory{};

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
    return new (ArenaPlace(sizeof(T), alignof(T))) T(args...);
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
        g_memory.heap = g_memory.mainHeap = heap;
        AllocLog::StartMain(heap->LogInfo());
        // Made here rather than by the first other thread, so that the allocator list only ever
        // changes on this thread.
        g_memory.threadHeap = ArenaNew<OSHeapAllocator>(size_t{0});
        g_memory.threadHeap->SetName("ThreadHeap");
        g_memory.threadHeap->MakeFailureFatal();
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

// The other threads' entry (and every thread's, when the default allocator is not the main heap) is
// guarded by a spin lock. The thread holding it may enter again: running out of memory ends the
// process from inside the lock, and the exit handlers that then run free memory through this same
// entry.
std::atomic<bool> g_sharedLocked{false};
thread_local bool t_holdsSharedLock = false;

class SharedLock {
public:
    SharedLock()
    {
        if (t_holdsSharedLock)
            return;
        while (g_sharedLocked.exchange(true, std::memory_order_acquire)) {
            while (g_sharedLocked.load(std::memory_order_relaxed)) {
            }
        }
        t_holdsSharedLock = m_owner = true;
    }
    ~SharedLock()
    {
        if (!m_owner)
            return;
        t_holdsSharedLock = false;
        g_sharedLocked.store(false, std::memory_order_release);
    }

    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    bool m_owner = false;
};

// Main-heap blocks freed by other threads, linked through the first word of each block (the debug
// header's place when blocks have one): the owning thread frees them on its next call.
std::atomic<void*> g_remoteFrees{nullptr};

void* LinkWordOf(void* block)
{
    return static_cast<char*>(block) - g_memory.mainHeap->FrontSize();
}

void PushRemoteFree(void* block)
{
    void* head = g_remoteFrees.load(std::memory_order_relaxed);
    do {
        memcpy(LinkWordOf(block), &head, sizeof head);
    } while (!g_remoteFrees.compare_exchange_weak(head, block, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

[[gnu::noinline]] void FreeRemoteBlocks()
{
    void* block = g_remoteFrees.exchange(nullptr, std::memory_order_acquire);
    while (block) {
        void* next;
        memcpy(&next, LinkWordOf(block), sizeof next);
        g_memory.mainHeap->Free(block);
        block = next;
    }
}

// A plain load: the exchange runs only when another thread has queued something.
inline void TakeRemoteFrees()
{
    if (g_remoteFrees.load(std::memory_order_relaxed))
        FreeRemoteBlocks();
}

// The thread that brought the memory system up owns the main heap and uses it without a lock or an
// atomic read-modify-write, as long as the main heap is the default allocator.
inline bool OnOwnerPath()
{
    return t_ownsMainHeap && g_memory.defaultAllocator == g_memory.mainHeap;
}

} // namespace

void* Alloc(size_t size, AllocKind kind)
{
    EnsureInit();
    if (OnOwnerPath()) {
        TakeRemoteFrees();
        StageAllocSource();
        return g_memory.mainHeap->Alloc(size, MakeAllocTag(kind));
    }
    SharedLock lock;
    // The pending source tag belongs to the owner's allocation sites.
    if (g_memory.threadHeap && g_memory.defaultAllocator == g_memory.mainHeap)
        return g_memory.threadHeap->Alloc(size, MakeAllocTag(kind));
    StageAllocSource();
    return g_memory.defaultAllocator->Alloc(size, MakeAllocTag(kind));
}

void Free(void* block)
{
    if (!block)
        return;
    EnsureInit();
    bool mainHeapIsDefault = g_memory.threadHeap && g_memory.defaultAllocator == g_memory.mainHeap;
    if (mainHeapIsDefault && !g_memory.threadHeap->InRegion(block)) {
        if (t_ownsMainHeap) {
            TakeRemoteFrees();
            g_memory.mainHeap->Free(block);
        } else {
            PushRemoteFree(block);
        }
        return;
    }
    SharedLock lock;
    if (mainHeapIsDefault)
        g_memory.threadHeap->Free(block);
    else
        g_memory.defaultAllocator->Free(block);
}

void MemorySystem::CollectRemoteFrees()
{
    if (t_ownsMainHeap && g_memory.mainHeap)
        TakeRemoteFrees();
}

} // namespace vyk
