#include "vykSys/memory/ThreadHeaps.h"

#include <cstring>
#include <thread>

namespace vyk {

namespace {
// The thread heaps whose lock this thread holds, if any.
thread_local const ThreadHeaps* t_lockHeld = nullptr;

// Spins before a waiting thread gives its processor up: a holder that was switched out (more threads
// than processors) then runs again at once instead of after the waiter's whole time slice.
constexpr int kSpinsBeforeYield = 64;

void PauseInSpin()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

ThreadHeaps::ThreadHeaps(OSHeapAllocator* mainHeap, OSHeapAllocator* threadHeap)
    : m_mainHeap(mainHeap), m_threadHeap(threadHeap)
{
    if (const char* start = threadHeap->GetOSHeap().RegionStart()) {
        m_threadRegionStart = reinterpret_cast<uintptr_t>(start);
        m_threadRegionSize = OSHeap::kRegionSize;
    }
}

ThreadHeaps::Lock::Lock(ThreadHeaps* heaps)
{
    if (t_lockHeld == heaps)
        return;
    while (heaps->m_locked.exchange(true, std::memory_order_acquire)) {
        for (int spins = 0; heaps->m_locked.load(std::memory_order_relaxed); ++spins) {
            if (spins < kSpinsBeforeYield)
                PauseInSpin();
            else
                std::this_thread::yield();
        }
    }
    t_lockHeld = m_heaps = heaps;
}

ThreadHeaps::Lock::~Lock()
{
    if (!m_heaps)
        return;
    t_lockHeld = nullptr;
    m_heaps->m_locked.store(false, std::memory_order_release);
}

void* ThreadHeaps::OtherAlloc(size_t size, AllocTag tag)
{
    Lock lock(this);
    return m_threadHeap->Alloc(size, tag);
}

void ThreadHeaps::FreeShared(void* block)
{
    Lock lock(this);
    m_threadHeap->Free(block);
}

void* ThreadHeaps::LinkWordOf(void* block) const
{
    return static_cast<char*>(block) - m_mainHeap->FrontSize();
}

void ThreadHeaps::PushRemoteFree(void* block)
{
    void* head = m_remoteFrees.load(std::memory_order_relaxed);
    do {
        memcpy(LinkWordOf(block), &head, sizeof head);
    } while (!m_remoteFrees.compare_exchange_weak(head, block, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

void ThreadHeaps::FreeRemoteBlocks()
{
    void* block = m_remoteFrees.exchange(nullptr, std::memory_order_acquire);
    while (block) {
        void* next;
        memcpy(&next, LinkWordOf(block), sizeof next);
        m_mainHeap->Free(block);
        block = next;
    }
}

} // namespace vyk
