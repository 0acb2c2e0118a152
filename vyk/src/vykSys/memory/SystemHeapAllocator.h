#pragma once

#include "vykSys/memory/Allocator.h"

namespace vyk {

// A heap allocator that hands every request to the C library's malloc. It is the default allocator of
// sanitizer builds, where the checks on heap blocks only mean something when each block is a block of
// the C library. It cannot tell which addresses are its own, so it claims none.
class SystemHeapAllocator : public Allocator {
public:
    SystemHeapAllocator();

    int GetType() const override { return kHeap; }
    size_t GetAlignment() const override;
    size_t GetMaxAlloc() const override;
    size_t GetTotalSize() const override { return m_liveBytes; }
    void GetOverhead(AllocOverhead* overhead) const override;
    bool Owns(const void* address) const override;
    size_t GetBlockSize(const void* block) const override;
    void* Alloc(size_t size, AllocTag tag) override;
    void Free(void* block) override;
    bool IsEmpty() const override { return m_liveCount == 0; }
    void* NextBlock(void*) const override { return nullptr; }
    void* BlockData(void* cursor) const override { return cursor; }

    void* AllocAligned(size_t alignment, size_t size, AllocTag tag);
    void* Realloc(void* block, size_t size);

private:
    void* Checked(void* block, size_t size);

    long m_liveCount = 0;
    size_t m_liveBytes = 0;
};

} // namespace vyk
