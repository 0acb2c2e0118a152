#pragma once

#include "vykSys/memory/Allocator.h"

namespace vyk {

// A pool of equal blocks cut from chunks taken from the default allocator. Each chunk keeps its own
// list of free blocks, linked through their first word, and hands out its never-used blocks in
// address order after them; chunks with a block to give are kept on a list, the latest freed into
// first. A chunk goes back to the default allocator as soon as its last block comes back, except the
// first chunk of a pool made with one, which stays.
class FixedAllocator : public Allocator {
public:
    // A free block holds the link to the next one, so no block is smaller.
    static constexpr size_t kMinBlockSize = sizeof(void*);

    // blockSize below kMinBlockSize gives kMinBlockSize; alignment 0 means the default allocator's;
    // growCount 0 makes a pool that never grows past its first chunk.
    FixedAllocator(size_t blockSize, size_t firstChunkBlocks, size_t growCount, size_t alignment);
    ~FixedAllocator() override;

    int GetType() const override { return kFixed; }
    size_t GetAlignment() const override { return m_alignment; }
    size_t GetMaxAlloc() const override { return m_blockSize; }
    size_t GetTotalSize() const override;
    void GetOverhead(AllocOverhead* overhead) const override;
    bool Owns(const void* address) const override;
    size_t GetBlockSize(const void*) const override { return m_blockSize; }
    void* Alloc(size_t size, AllocTag tag) override;
    void Free(void* block) override;
    bool IsEmpty() const override { return m_chunks == nullptr; }
    void* NextBlock(void*) const override { return nullptr; }
    void* BlockData(void* cursor) const override;

private:
    struct Chunk;
    // A chunk with the bounds of its blocks, so that a free can tell whether it holds a block without
    // reading the chunk's header.
    struct ChunkRange {
        ChunkRange() = default;
        explicit ChunkRange(Chunk* chunk);

        Chunk* chunk = nullptr;
        uintptr_t firstBlock = 0;
        size_t bytes = 0;

        bool Holds(uintptr_t address) const { return address - firstBlock < bytes; }
    };
    // Which chunk holds a page: every page a chunk touches has an entry, so a page where one chunk
    // ends and the next begins has two.
    struct PageEntry {
        uintptr_t page;
        ChunkRange range;  // a null chunk: an empty slot
    };

    bool AddChunk(size_t blocks);
    void ReleaseChunk(Chunk* chunk);
    Chunk* ChunkHolding(const void* address) const;
    bool AddPages(Chunk* chunk);
    void RemovePages(const Chunk* chunk);
    bool GrowPageTable();
    void InsertPage(const PageEntry& entry);
    void LinkAvailable(Chunk* chunk);
    void UnlinkAvailable(Chunk* chunk);

    size_t m_chunkHeaderSize;  // the chunk header and room to align the first block
    size_t m_alignment;
    size_t m_blockSize;
    size_t m_growCount;
    Chunk* m_chunks = nullptr;  // every chunk, newest first
    Chunk* m_available = nullptr;  // chunks with a free or never-used block
    // Tried first when looking a block's chunk up: the first chunk, which a pool made with one keeps,
    // and the chunk a block was last freed into.
    ChunkRange m_pinned;
    ChunkRange m_lastFreedInto;
    PageEntry* m_pages = nullptr;  // open addressing, at most half full
    size_t m_pageCapacity = 0;  // a power of two
    size_t m_pageCount = 0;
};

} // namespace vyk
