#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

// A view {block, size, offset} of a counted, growable byte block: the buffer behind memory outputs and
// memory inputs. Copies share the block. A block held by more than one view is never written: Reserve,
// the only way to get writable bytes, first gives its view a private copy of a shared block.
class DataBuffer {
public:
    // Growth of a block held by one view: doubling for requests up to kDoublingLimit bytes, then steps
    // of kLargeGrowth bytes.
    static constexpr uint32_t kDoublingLimit = 0x40000;
    static constexpr uint32_t kLargeGrowth = 0x20000;

    // The empty view (of the one static empty block, which is never counted or freed).
    DataBuffer();
    // A new block of capacity bytes labelled with kind; the view spans it.
    DataBuffer(uint32_t capacity, AllocKind kind);
    DataBuffer(const DataBuffer& other);
    DataBuffer(DataBuffer&& other) noexcept;
    DataBuffer& operator=(const DataBuffer& other);
    DataBuffer& operator=(DataBuffer&& other) noexcept;
    ~DataBuffer();

    // Shares the other's block and takes its size and offset.
    void Assign(const DataBuffer& other);
    // Makes the first n bytes of the view writable by this view alone and answers them; the view grows
    // to n bytes when smaller. Reallocates when the block is shared or too small; bytes of the view
    // beyond the written ones are then not data: holders set the final size with Resize.
    uint8_t* Reserve(uint32_t n);
    // Sets the view's size; reallocates (copying the view) when the block cannot hold it.
    void Resize(uint32_t n);
    // Copies the view into a block of exactly its size unless it already spans a whole block.
    void Compact();
    // A new block of n bytes holding the first min(size, n) bytes of the view; the view spans it.
    void Reallocate(uint32_t n);
    // length bytes from start of this view, sharing the block; cut at this view's end.
    DataBuffer Slice(uint32_t start, uint32_t length) const;

    uint32_t Size() const { return m_size; }
    uint32_t Offset() const { return m_offset; }
    uint32_t Capacity() const;
    // Views that share the block; the empty block reads 1.
    int32_t ShareCount() const;
    // The view's first byte.
    const uint8_t* Data() const;

private:
    struct Block;
    // The block of every empty view: capacity 0, never counted, never freed.
    static Block s_emptyBlock;

    explicit DataBuffer(Block* block, uint32_t size, uint32_t offset);
    static Block* NewBlock(uint32_t capacity, AllocKind kind);
    static void AddRef(Block* block);
    static void Release(Block* block);
    uint8_t* Bytes() const;

    Block* m_block;
    uint32_t m_size;
    uint32_t m_offset;
};

} // namespace vyk
