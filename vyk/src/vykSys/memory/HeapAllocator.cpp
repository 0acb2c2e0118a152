#include "vykSys/memory/HeapAllocator.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocDebug.h"

#include <cstdint>
#include <cstring>

namespace vyk {

namespace {

// A request that cannot take the debug bytes on top of it fails like any request too large.
bool FitsWithOverhead(size_t size, size_t overhead)
{
    return size <= SIZE_MAX - overhead;
}

} // namespace

HeapAllocator::HeapAllocator(vyk::Heap* heap) : Allocator("Heap"), m_heap(heap) {}

void HeapAllocator::TakeDebugSettings()
{
    const AllocDebugSettings& settings = AllocDebug();
    if (settings.frontSize == 0 && settings.trailerSize == 0)
        return;
    size_t alignment = m_heap->Alignment();
    m_headerFlags = settings.headerFlags;
    m_frontSize = (settings.frontSize + alignment - 1) & ~(alignment - 1);
    m_debugOverhead = m_frontSize + settings.trailerSize;
}

size_t HeapAllocator::GetMaxAlloc() const
{
    return m_heap->GetLimit() - m_heap->Taken();
}

void HeapAllocator::GetOverhead(AllocOverhead* overhead) const
{
    *overhead = AllocOverhead{static_cast<uint32_t>(vyk::Heap::kWord), static_cast<uint32_t>(m_debugOverhead), 0, 0};
}

size_t HeapAllocator::GetBlockSize(const void* block) const
{
    if (!block)
        return 0;
    size_t usable = m_heap->UsableSize(static_cast<const char*>(block) - m_frontSize);
    return usable > m_debugOverhead ? usable - m_debugOverhead : 0;
}

void* HeapAllocator::Checked(void* block, size_t size)
{
    if (!block && (m_failureFatal || this == Allocator::Heap()))
        FatalError("ERROR: Out of memory requesting %zu bytes\n", size);
    return block;
}

void HeapAllocator::LogSource()
{
    const AllocSourceTag& pending = AllocDebug().pendingSource;
    if (pending.file && AllocLog::Main().Logs(this))
        AllocLog::Main().WriteSource(pending.file, pending.line);
}

void* HeapAllocator::Finish(void* block, size_t size, AllocTag tag, size_t alignment)
{
    ++m_liveCount;
    char* data = static_cast<char*>(block) + m_frontSize;
    // The header sits right before the data. Settings changed since this allocator was made would lay
    // out another header or trailer (the same front size may come with a trailer or without): such
    // blocks go without one rather than write outside the block.
    const AllocDebugSettings& settings = AllocDebug();
    if (m_debugOverhead != 0 && settings.headerFlags == m_headerFlags)
        Allocator::WriteDebugHeader(data - settings.frontSize, size, tag);
    if (AllocLog::Main().Logs(this))
        AllocLog::Main().WriteAlloc(static_cast<uint8_t>(TagKind(tag)), static_cast<uint32_t>(alignment), block,
                                    static_cast<uint32_t>(size));
    // The source tag was this allocation's, whether a header or the log took it or not. Written only
    // when set: other threads' heaps pass here too, and they never stage a tag.
    if (settings.pendingSource.file)
        AllocDebug().pendingSource = AllocSourceTag();
    return data;
}

// A block without a header, counted live; the source tag staged for it is spent. Written only when set:
// other threads' heaps pass here too, and they never stage a tag.
inline void* HeapAllocator::HandOut(void* block)
{
    ++m_liveCount;
    if (AllocDebug().pendingSource.file)
        AllocDebug().pendingSource = AllocSourceTag();
    return block;
}

// Blocks without headers on a heap that is not logged need no bookkeeping but the live count: a chunk
// from the front cache goes straight out, and the heap is asked once for any other. What headers and
// the log need lies apart, so that the common calls stay short.
void* HeapAllocator::Alloc(size_t size, AllocTag tag)
{
    ++m_allocCount;
    if (m_debugOverhead != 0 || AllocLog::Main().Logs(this))
        return AllocKeepingRecords(size, tag);
    if (void* block = m_heap->MallocCached(size))
        return HandOut(block);
    return AllocAfterCache(size);
}

void* HeapAllocator::AllocAfterCache(size_t size)
{
    void* block = m_heap->MallocAfterCache(size);
    return Checked(block, size) ? HandOut(block) : nullptr;
}

void* HeapAllocator::AllocKeepingRecords(size_t size, AllocTag tag)
{
    LogSource();
    void* block = FitsWithOverhead(size, m_debugOverhead) ? m_heap->Malloc(size + m_debugOverhead) : nullptr;
    if (!Checked(block, size))
        return nullptr;
    return Finish(block, size, tag, m_heap->Alignment());
}

void* HeapAllocator::AllocAligned(size_t alignment, size_t size, AllocTag tag)
{
    ++m_allocCount;
    LogSource();
    void* block =
        FitsWithOverhead(size, m_debugOverhead) ? m_heap->Memalign(alignment, size + m_debugOverhead) : nullptr;
    if (!Checked(block, size))
        return nullptr;
    return Finish(block, size, tag, alignment);
}

void* HeapAllocator::Realloc(void* block, size_t size)
{
    // A null block is an allocation and counts as one.
    if (!block)
        return Alloc(size, 0);
    ++m_allocCount;
    LogSource();
    char* old = static_cast<char*>(block) - m_frontSize;
    char* moved = FitsWithOverhead(size, m_debugOverhead)
                      ? static_cast<char*>(m_heap->Realloc(old, size + m_debugOverhead))
                      : nullptr;
    if (!Checked(moved, size))
        return nullptr;
    char* data = moved + m_frontSize;
    // The header moved with the data; the trailer follows the new size.
    if (m_debugOverhead != 0 && (m_headerFlags & kHeaderGuard) && AllocDebug().headerFlags == m_headerFlags)
        memcpy(data + size, &kTrailerWord, sizeof kTrailerWord);
    if (AllocLog::Main().Logs(this))
        AllocLog::Main().WriteRealloc(old, moved, static_cast<uint32_t>(size));
    if (AllocDebug().pendingSource.file)
        AllocDebug().pendingSource = AllocSourceTag();
    return data;
}

void HeapAllocator::Free(void* block)
{
    if (!block)
        return;
    --m_liveCount;
    if (m_debugOverhead != 0 || AllocLog::Main().Logs(this))
        return FreeKeepingRecords(block);
    // The cache is asked once; an allocator that holds nothing keeps nothing there either.
    if (m_liveCount != 0 && m_heap->FreeCached(block))
        return;
    FreeAfterCache(block);
}

void HeapAllocator::FreeAfterCache(void* block)
{
    m_heap->FreeAfterCache(block);
    if (m_liveCount == 0)
        m_heap->FlushCache();
}

void HeapAllocator::FreeKeepingRecords(void* block)
{
    char* start = static_cast<char*>(block) - m_frontSize;
    if (m_debugOverhead != 0)
        Allocator::FillFreed(block, GetBlockSize(block));
    m_heap->Free(start);
    // An allocator that holds nothing holds no memory in its heap's cache either.
    if (m_liveCount == 0)
        m_heap->FlushCache();
    if (AllocLog::Main().Logs(this))
        AllocLog::Main().WriteFree(start);
}

void* HeapAllocator::NextBlock(void* cursor) const
{
    return cursor ? m_heap->NextBlock(cursor) : m_heap->FirstBlock();
}

void* HeapAllocator::GetHeapEnd() const
{
    return static_cast<char*>(m_heap->FirstBlockAddress()) + m_heap->Taken();
}

uintptr_t HeapAllocator::OffsetBase() const
{
    const char* sentinel = static_cast<const char*>(m_heap->FirstBlockAddress());
    if (!sentinel)
        return 0;
    return reinterpret_cast<uintptr_t>(sentinel) + m_heap->UsableSize(sentinel) + vyk::Heap::kWord;
}

AllocLog::HeapInfo HeapAllocator::LogInfo() const
{
    AllocLog::HeapInfo info;
    info.allocator = this;
    info.used = static_cast<uint32_t>(GetHeapUsed());
    info.alignment = static_cast<uint32_t>(GetAlignment());
    info.offsetBase = OffsetBase();
    return info;
}

OSHeapAllocator::OSHeapAllocator(size_t alignment)
    : HeapAllocator(&m_osHeap), m_osHeap(alignment < kMinAlignment ? kMinAlignment : alignment)
{
    TakeDebugSettings();
}

MemHeapAllocator::MemHeapAllocator(void* block, size_t size, size_t alignment)
    : HeapAllocator(&m_memHeap), m_memHeap(block, size, alignment)
{
    TakeDebugSettings();
}

} // namespace vyk
