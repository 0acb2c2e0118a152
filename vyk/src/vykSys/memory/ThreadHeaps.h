#pragma once

#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

#include <atomic>
#include <cstdint>

namespace vyk {

// A main heap that the thread owning it uses without a lock or an atomic read-modify-write, beside a
// heap that every other thread shares behind a spin lock. Main-heap blocks that other threads free
// wait in a queue, linked through their first word (the debug header's place when the heap writes
// headers), until the owner's next call frees them; so the main heap is only ever touched by its
// owner. Which thread is the owner is the caller's to say.
class ThreadHeaps {
public:
    // Both heaps are the caller's and outlive this object.
    ThreadHeaps(OSHeapAllocator* mainHeap, OSHeapAllocator* threadHeap);

    ThreadHeaps(const ThreadHeaps&) = delete;
    ThreadHeaps& operator=(const ThreadHeaps&) = delete;

    // The owner's allocation: from the main heap, after freeing what the queue holds.
    void* OwnerAlloc(size_t size, AllocTag tag)
    {
        TakeRemoteFrees();
        return m_mainHeap->Alloc(size, tag);
    }
    // Any other thread's allocation: from the shared heap, under the lock.
    void* OtherAlloc(size_t size, AllocTag tag);
    // A block of either heap, freed by the owner (owner true) or by another thread.
    void Free(void* block, bool owner)
    {
        if (InThreadHeap(block)) {
            FreeShared(block);
        } else if (owner) {
            TakeRemoteFrees();
            m_mainHeap->Free(block);
        } else {
            PushRemoteFree(block);
        }
    }
    // Frees the queued blocks now; the owner's to call.
    void TakeRemoteFrees()
    {
        if (m_remoteFrees.load(std::memory_order_relaxed))
            FreeRemoteBlocks();
    }

    OSHeapAllocator* MainHeap() const { return m_mainHeap; }

private:
    // The shared heap's lock. The thread holding it may enter again: running out of memory ends the
    // process from inside it, and the exit handlers that then run free memory through the same entry.
    class Lock {
    public:
        explicit Lock(ThreadHeaps* heaps);
        ~Lock();

        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        ThreadHeaps* m_heaps = nullptr;  // null when this thread held the lock already
    };

    // The thread heap's region test from the copy of its bounds kept here, so that the owner's frees
    // read nothing that another thread writes.
    bool InThreadHeap(const void* address) const
    {
        return reinterpret_cast<uintptr_t>(address) - m_threadRegionStart < m_threadRegionSize;
    }
    void FreeShared(void* block);
    void PushRemoteFree(void* block);
    void FreeRemoteBlocks();
    void* LinkWordOf(void* block) const;

    // Every thread reads the first line on every call and nobody writes it after construction. The
    // lock, which only the other threads write, and the queue, which the owner reads on every call and
    // the other threads write on a remote free, have a cache line each: sharing one made each lock
    // taken by another thread cost the owner's next call a miss, and the lock's taker one too.
    static constexpr size_t kCacheLine = 64;
    OSHeapAllocator* m_mainHeap;
    OSHeapAllocator* m_threadHeap;
    uintptr_t m_threadRegionStart = 0;
    size_t m_threadRegionSize = 0;  // 0 when the thread heap has no region
    alignas(kCacheLine) std::atomic<bool> m_locked{false};
    alignas(kCacheLine) std::atomic<void*> m_remoteFrees{nullptr};
};

} // namespace vyk
