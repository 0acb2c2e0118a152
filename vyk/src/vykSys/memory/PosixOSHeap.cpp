#include "vykSys/memory/Heap.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

// The heap over a region of address space reserved from the system: the address-space calls of this
// platform.

namespace vyk {

namespace {

// The alignment is a power of two.
char* RoundUpPtr(char* p, size_t alignment)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~uintptr_t(alignment - 1));
}

} // namespace

OSHeap::OSHeap(size_t alignment) : Heap(alignment, kPageSize, kCacheDepth)
{
    void* region = mmap(nullptr, kRegionSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region != MAP_FAILED)
        m_regionStart = m_break = m_committedEnd = m_dirtyEnd = m_highWater = static_cast<char*>(region);
    Start();
}

OSHeap::~OSHeap()
{
    if (m_regionStart)
        munmap(m_regionStart, kRegionSize);
}

// Gives the pages from `from` (page aligned) to the committed end back to the system.
void OSHeap::Decommit(char* from)
{
    if (from >= m_committedEnd)
        return;
    size_t length = static_cast<size_t>(m_committedEnd - from);
    madvise(from, length, MADV_DONTNEED);
    mprotect(from, length, PROT_NONE);
    m_committedEnd = from;
    if (m_dirtyEnd > from)
        m_dirtyEnd = from;
}

// Commits at least up to `upTo`, and at least a quarter of what is committed already, in whole steps
// of kCommitStep, and faults the new pages in with one call: a heap that grows a page at a time would
// otherwise pay a system call and a page fault for each page.
bool OSHeap::Commit(char* upTo)
{
    char* regionEnd = m_regionStart + kRegionSize;
    size_t step = static_cast<size_t>(m_committedEnd - m_regionStart) / 4;
    if (step < kCommitStep)
        step = kCommitStep;
    char* end = RoundUpPtr(upTo, kCommitStep);
    if (static_cast<size_t>(end - m_committedEnd) < step)
        end = RoundUpPtr(m_committedEnd + step, kCommitStep);
    if (end > regionEnd)
        end = regionEnd;
    size_t length = static_cast<size_t>(end - m_committedEnd);
    if (mprotect(m_committedEnd, length, PROT_READ | PROT_WRITE) != 0)
        return false;
#ifdef MADV_POPULATE_WRITE
    // Only a hint: kernels without it fault the pages in on first touch instead.
    madvise(m_committedEnd, length, MADV_POPULATE_WRITE);
#endif
    m_committedEnd = end;
    return true;
}

char* OSHeap::MoreCore(ptrdiff_t n)
{
    if (n == 0 || !m_regionStart)
        return n == 0 ? m_break : nullptr;
    char* old = m_break;
    if (n > 0) {
        size_t grow = static_cast<size_t>(n);
        if (grow > kRegionSize - static_cast<size_t>(m_break - m_regionStart))
            return nullptr;
        char* newBreak = m_break + grow;
        if (RoundUpPtr(newBreak, kPageSize) > m_committedEnd && !Commit(newBreak))
            return nullptr;
        // New memory must read as zero.
        char* dirty = newBreak < m_dirtyEnd ? newBreak : m_dirtyEnd;
        if (dirty > m_break)
            memset(m_break, 0, static_cast<size_t>(dirty - m_break));
        m_break = newBreak;
        if (newBreak > m_highWater)
            m_highWater = newBreak;
        return old;
    }
    size_t shrink = static_cast<size_t>(-n);
    if (shrink > static_cast<size_t>(m_break - m_regionStart)) {
        Decommit(m_regionStart);
        m_break = m_regionStart;
        return nullptr;
    }
    m_break -= shrink;
    if (old > m_dirtyEnd)
        m_dirtyEnd = old;
    size_t retained = static_cast<size_t>(m_highWater - m_regionStart) / 4;
    if (retained < kRetainedBytes)
        retained = kRetainedBytes;
    char* keepUpTo = RoundUpPtr(m_break + retained, kPageSize);
    if (keepUpTo < m_committedEnd)
        Decommit(keepUpTo);
    return m_break;
}

} // namespace vyk
