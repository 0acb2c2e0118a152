/*
 * Adapts a vyk::Heap to the Allocator interface. Requests go to the heap, pass through Checked,
 * and adjust a count of live blocks on success. The two constructors at the end supply a heap that
 * is a member of the allocator itself.
 */
#include "vykSys/HeapAllocator.h"

#include "vykSys/DebugLog.h"

namespace vyk {

HeapAllocator::HeapAllocator(vyk::Heap* heap) : Allocator("Heap"), m_heap(heap) {}

size_t HeapAllocator::GetMaxAlloc() const
{
    return m_heap->GetLimit() - m_heap->Taken();
}

void HeapAllocator::GetOverhead(AllocOverhead* overhead) const
{
    *overhead = AllocOverhead{static_cast<uint32_t>(vyk::Heap::kWord), 0, 0, 0};
}

void* HeapAllocator::Checked(void* block, size_t size)
{
    // Only the allocator that Allocator::Heap() returns ends the process on failure; any other
    // passes null to its caller.
    if (!block && this == Allocator::Heap())
        FatalError("ERROR: Out of memory requesting %zu bytes\n", size);
    return block;
}

void* HeapAllocator::Alloc(size_t size, AllocTag)
{
    void* block = Checked(m_heap->Malloc(size), size);
    if (block)
        ++m_liveCount;
    return block;
}

void* HeapAllocator::AllocAligned(size_t alignment, size_t size, AllocTag)
{
    void* block = Checked(m_heap->Memalign(alignment, size), size);
    if (block)
        ++m_liveCount;
    return block;
}

void* HeapAllocator::Realloc(void* block, size_t size)
{
    void* moved = Checked(m_heap->Realloc(block, size), size);
    // A null block is an allocation and counts as one.
    if (moved && !block)
        ++m_liveCount;
    return moved;
}

void HeapAllocator::Free(void* block)
{
    if (!block)
        return;
    // Null has returned already, so the count drops only for a block that was counted.
    --m_liveCount;
    m_heap->Free(block);
}

void* HeapAllocator::NextBlock(void* cursor) const
{
    // A null cursor starts the walk at the first block.
    return cursor ? m_heap->NextBlock(cursor) : m_heap->FirstBlock();
}

void* HeapAllocator::GetHeapEnd() const
{
    return static_cast<char*>(m_heap->FirstBlockAddress()) + m_heap->Taken();
}

// The base constructor runs before m_osHeap is constructed, so it may keep the pointer but must
// not use the heap.
OSHeapAllocator::OSHeapAllocator(size_t alignment)
    : HeapAllocator(&m_osHeap), m_osHeap(alignment < kMinAlignment ? kMinAlignment : alignment)
{
}

MemHeapAllocator::MemHeapAllocator(void* block, size_t size, size_t alignment)
    : HeapAllocator(&m_memHeap), m_memHeap(block, size, alignment)
{
}

} // namespace vyk
