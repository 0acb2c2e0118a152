#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

// Temporary memory: blocks are cut from the current chunk by moving a cursor and are released in bulk
// by popping marks, newest first. Freeing a single block does nothing. Chunks come from the default
// allocator, or the one chunk is a caller's buffer that is never freed.
class StackAllocator : public Allocator {
public:
    // alignment 0 means the default allocator's; no alignment is below a pointer's, so that marks
    // (which live in the stack) are aligned. firstChunkSize 0: no chunk until the first Alloc;
    // furtherChunkSize 0: never grows.
    StackAllocator(size_t firstChunkSize, size_t furtherChunkSize, size_t alignment);
    // A caller's memory for a stack that never grows past it nor frees it.
    struct CallerBuffer {
        void* start;
        size_t size;
    };
    StackAllocator(CallerBuffer buffer, size_t alignment);
    ~StackAllocator() override;

    int GetType() const override { return kStack; }
    size_t GetAlignment() const override { return m_alignment; }
    size_t GetMaxAlloc() const override;
    size_t GetTotalSize() const override;
    void GetOverhead(AllocOverhead* overhead) const override;
    bool Owns(const void* address) const override;
    size_t GetBlockSize(const void*) const override { return 0; }
    void* Alloc(size_t size, AllocTag tag) override;
    void Free(void*) override {}
    bool IsEmpty() const override;
    void* NextBlock(void*) const override { return nullptr; }
    void* BlockData(void* cursor) const override;

    // Remembers the current position; false (older marks kept) when the mark could not be stored.
    bool PushMark();
    // Releases everything allocated since the newest mark, the mark included. Without a mark, the
    // stack goes back to its first chunk, emptied, or to no chunk when it was made without one.
    void PopMark();

private:
    struct Chunk;
    struct Mark;

    bool AddChunk(size_t dataSize);
    void ReleaseChunk(Chunk* chunk);
    void ReleaseNewerThan(const Chunk* keep);
    void* Take(size_t size);

    size_t m_alignment;
    size_t m_firstChunkSize;  // data bytes of the first chunk, which a pop without a mark restores
    size_t m_furtherChunkSize;
    size_t m_chunkHeaderSize;
    Chunk* m_current = nullptr;  // newest chunk; each links to the older one
    Mark* m_marks = nullptr;  // newest first
};

// Room for count records of T (one at least), uninitialised, cut from the stack and aligned for them
// whatever the stack's own alignment; null when the stack has no room.
template <typename T>
T* AllocStackArray(StackAllocator& stack, int32_t count, AllocTag tag)
{
    const size_t bytes = sizeof(T) * size_t(count > 0 ? count : 1) + alignof(T);
    void* block = stack.Alloc(bytes, tag);
    if (!block)
        return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<T*>((address + alignof(T) - 1) & ~uintptr_t(alignof(T) - 1));
}

} // namespace vyk
