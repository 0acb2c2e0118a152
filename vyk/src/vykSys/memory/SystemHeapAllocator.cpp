/*
 * Passes requests to the C library and keeps a running count and byte total of live blocks. Both
 * totals use the library's usable size, so Free can subtract what Alloc added without storing a
 * size of its own.
 */
#include "vykSys/memory/SystemHeapAllocator.h"

#include "vykSys/log/DebugLog.h"

#include <cstddef>
#include <cstdlib>
#include <malloc.h>

namespace vyk {

namespace {
size_t UsableSize(void* block)
{
    return malloc_usable_size(block);
}
} // namespace

SystemHeapAllocator::SystemHeapAllocator() : Allocator("Heap") {}

size_t SystemHeapAllocator::GetAlignment() const
{
    return alignof(std::max_align_t);
}

size_t SystemHeapAllocator::GetMaxAlloc() const
{
    return PTRDIFF_MAX;
}

void SystemHeapAllocator::GetOverhead(AllocOverhead* overhead) const
{
    *overhead = AllocOverhead{sizeof(size_t), 0, 0, 0};
}

bool SystemHeapAllocator::Owns(const void*) const
{
    return false;
}

size_t SystemHeapAllocator::GetBlockSize(const void* block) const
{
    return block ? UsableSize(const_cast<void*>(block)) : 0;
}

void* SystemHeapAllocator::Checked(void* block, size_t size)
{
    // Running out is fatal only for the instance that is Allocator::Heap(); another instance
    // returns null to its caller.
    if (!block && this == Allocator::Heap())
        FatalError("ERROR: Out of memory requesting %zu bytes\n", size);
    return block;
}

void* SystemHeapAllocator::Alloc(size_t size, AllocTag)
{
    // malloc(0) may return null, which Checked would take for exhaustion.
    void* block = Checked(malloc(size ? size : 1), size);
    if (block) {
        ++m_liveCount;
        m_liveBytes += UsableSize(block);
    }
    return block;
}

void* SystemHeapAllocator::AllocAligned(size_t alignment, size_t size, AllocTag)
{
    // posix_memalign rejects alignments below a pointer's size.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        block = nullptr;
    Checked(block, size);
    if (block) {
        ++m_liveCount;
        m_liveBytes += UsableSize(block);
    }
    return block;
}

void* SystemHeapAllocator::Realloc(void* block, size_t size)
{
    if (!block)
        return Alloc(size, 0);
    // Read before realloc, after which the old block may be gone.
    size_t oldSize = UsableSize(block);
    void* moved = Checked(realloc(block, size ? size : 1), size);
    // On failure the old block is still live, so its bytes stay counted. The live count is
    // unchanged either way.
    if (moved)
        m_liveBytes = m_liveBytes - oldSize + UsableSize(moved);
    return moved;
}

void SystemHeapAllocator::Free(void* block)
{
    if (!block)
        return;
    --m_liveCount;
    // The size can only be asked for while the block is still allocated.
    m_liveBytes -= UsableSize(block);
    free(block);
}

} // namespace vyk
