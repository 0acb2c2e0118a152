#pragma once

#include "vykSys/memory/AllocLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/Heap.h"

#include <cstdint>

namespace vyk {

// An allocator over a binned heap. It counts its live blocks, so that it is empty when every block
// it gave has come back. Only the heap allocator made at start-up treats running out of memory as
// fatal; any other returns null and its callers cope.
//
// When the debug settings ask for block headers at its construction, every block carries one in front
// of the caller's data (and a trailer after it): the front is the header rounded up to the heap's
// alignment, so that the data keeps that alignment. The allocator whose blocks the allocation log
// records writes a record for each allocation, reallocation and free.
class HeapAllocator : public Allocator {
public:
    int GetType() const override { return kHeap; }
    size_t GetAlignment() const override { return m_heap->Alignment(); }
    size_t GetMaxAlloc() const override;
    size_t GetTotalSize() const override { return m_heap->Taken(); }
    void GetOverhead(AllocOverhead* overhead) const override;
    bool Owns(const void* address) const override { return m_heap->Owns(address); }
    size_t GetBlockSize(const void* block) const override;
    bool Validate() const override { return m_heap->Validate(); }
    void* Alloc(size_t size, AllocTag tag) override;
    void Free(void* block) override;
    bool IsEmpty() const override { return m_liveCount == 0; }
    void* NextBlock(void* cursor) const override;
    void* BlockData(void* cursor) const override
    {
        return cursor ? static_cast<char*>(cursor) + m_frontSize : nullptr;
    }

    virtual size_t GetHeapLimit() const { return m_heap->GetLimit(); }
    virtual size_t GetHeapUsed() const { return m_heap->Taken(); }
    // The first block's address plus the bytes taken.
    virtual void* GetHeapEnd() const;

    // alignment: a power of two; at or below the heap's alignment this is Alloc. With debug headers on,
    // the data keeps only the alignment that the front size allows.
    void* AllocAligned(size_t alignment, size_t size, AllocTag tag);
    // Keeps the contents up to the smaller size; a null block allocates. On failure the block stays.
    void* Realloc(void* block, size_t size);

    long LiveCount() const { return m_liveCount; }
    // Every request this allocator was asked since it was made: allocations, aligned ones and
    // reallocations, answered or not. Frees leave it. Benchmarks read it to tell what a run allocates.
    uint64_t AllocCount() const { return m_allocCount; }
    // Running out of memory ends the process, as for the heap allocator made at start-up.
    void MakeFailureFatal() { m_failureFatal = true; }
    const vyk::Heap& GetHeap() const { return *m_heap; }
    // Bytes in front of the caller's data, and the front and trailer together; 0 without headers.
    size_t FrontSize() const { return m_frontSize; }
    size_t DebugOverhead() const { return m_debugOverhead; }
    // The origin of the allocation log's offsets: the data address of the chunk after the sentinel.
    uintptr_t OffsetBase() const;
    // What the allocation log's header says of this heap.
    AllocLog::HeapInfo LogInfo() const;

protected:
    // The heap lives in the subclass; it is only stored here.
    explicit HeapAllocator(vyk::Heap* heap);
    // Takes the debug-header sizes from the debug settings; subclasses call it once their heap is made.
    void TakeDebugSettings();

private:
    void* Checked(void* block, size_t size);
    // A block without a header going out: counted live, the staged source tag spent.
    void* HandOut(void* block);
    // The halves of Alloc and Free past the front cache on an allocator without headers or log, and
    // the paths of one with them.
    void* AllocAfterCache(size_t size);
    void FreeAfterCache(void* block);
    void* AllocKeepingRecords(size_t size, AllocTag tag);
    void FreeKeepingRecords(void* block);
    // Before an allocation: the pending source tag goes to the log when this heap is logged.
    void LogSource();
    // After a new block: its header, its log record; answers the caller's data address.
    void* Finish(void* block, size_t size, AllocTag tag, size_t alignment);

    vyk::Heap* m_heap;
    long m_liveCount = 0;
    uint64_t m_allocCount = 0;
    size_t m_frontSize = 0;
    uint8_t m_headerFlags = 0; // the header flags at construction; blocks get headers while they hold
    size_t m_debugOverhead = 0;
    bool m_failureFatal = false;
};

// The heap allocator over address space reserved from the system. Blocks are aligned to at least
// what operator new must give.
class OSHeapAllocator final : public HeapAllocator {
public:
    static constexpr size_t kMinAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    // alignment: 0 or anything below kMinAlignment gives kMinAlignment.
    explicit OSHeapAllocator(size_t alignment = 0);

    bool InRegion(const void* address) const { return m_osHeap.InRegion(address); }
    const OSHeap& GetOSHeap() const { return m_osHeap; }

private:
    OSHeap m_osHeap;
};

// A heap allocator inside a block its creator owns (and frees after destroying the allocator).
class MemHeapAllocator final : public HeapAllocator {
public:
    // alignment: raised to the heap's word size when below it.
    MemHeapAllocator(void* block, size_t size, size_t alignment);

private:
    MemBlockHeap m_memHeap;
};

} // namespace vyk
