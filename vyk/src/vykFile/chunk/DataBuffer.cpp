/*
 * Implements a byte buffer as a view, an offset and a size, over a reference-counted block that
 * copies and slices share. Copying a view copies no bytes, and the last view to let go frees the
 * block. Empty buffers point at one static block that is left out of the counting, so m_block is
 * never null. The count is a plain integer, so views of one block must not be copied or dropped on
 * several threads at once.
 */
#include "vykFile/chunk/DataBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vyk {

// The block header; the bytes follow it at the next multiple of 16.
struct alignas(16) DataBuffer::Block {
    uint32_t capacity;
    int32_t refCount;
    AllocKind kind;
};

// Constant-initialised, so buffers built during static initialisation can already point at it.
constinit DataBuffer::Block DataBuffer::s_emptyBlock{0, 1, AllocKind::Misc};

DataBuffer::DataBuffer() : m_block(&s_emptyBlock), m_size(0), m_offset(0) {}

DataBuffer::DataBuffer(uint32_t capacity, AllocKind kind) : m_block(NewBlock(capacity, kind)), m_size(capacity), m_offset(0)
{
}

DataBuffer::DataBuffer(Block* block, uint32_t size, uint32_t offset) : m_block(block), m_size(size), m_offset(offset)
{
    AddRef(block);
}

DataBuffer::DataBuffer(const DataBuffer& other) : DataBuffer(other.m_block, other.m_size, other.m_offset) {}

DataBuffer::DataBuffer(DataBuffer&& other) noexcept : m_block(other.m_block), m_size(other.m_size), m_offset(other.m_offset)
{
    other.m_block = &s_emptyBlock;
    other.m_size = other.m_offset = 0;
}

DataBuffer& DataBuffer::operator=(const DataBuffer& other)
{
    Assign(other);
    return *this;
}

DataBuffer& DataBuffer::operator=(DataBuffer&& other) noexcept
{
    // On a self-move, Release could free the very block being taken.
    if (this != &other) {
        Release(m_block);
        m_block = other.m_block;
        m_size = other.m_size;
        m_offset = other.m_offset;
        other.m_block = &s_emptyBlock;
        other.m_size = other.m_offset = 0;
    }
    return *this;
}

DataBuffer::~DataBuffer()
{
    Release(m_block);
}

DataBuffer::Block* DataBuffer::NewBlock(uint32_t capacity, AllocKind kind)
{
    if (capacity == 0)
        return &s_emptyBlock;
    void* memory = Alloc(sizeof(Block) + capacity, kind);
    return new (memory) Block{capacity, 1, kind};
}

void DataBuffer::AddRef(Block* block)
{
    if (block != &s_emptyBlock)
        ++block->refCount;
}

void DataBuffer::Release(Block* block)
{
    if (block != &s_emptyBlock && --block->refCount == 0)
        Free(block);
}

uint8_t* DataBuffer::Bytes() const
{
    return reinterpret_cast<uint8_t*>(m_block + 1) + m_offset;
}

const uint8_t* DataBuffer::Data() const
{
    return Bytes();
}

uint32_t DataBuffer::Capacity() const
{
    return m_block->capacity;
}

int32_t DataBuffer::ShareCount() const
{
    return m_block->refCount;
}

void DataBuffer::Assign(const DataBuffer& other)
{
    // With the same block on both sides the count stays as it is, which also covers
    // self-assignment.
    if (other.m_block != m_block) {
        AddRef(other.m_block);
        Release(m_block);
        m_block = other.m_block;
    }
    m_size = other.m_size;
    m_offset = other.m_offset;
}

uint8_t* DataBuffer::Reserve(uint32_t n)
{
    bool sole = m_block != &s_emptyBlock && m_block->refCount == 1;
    uint64_t capacity = m_block->capacity;
    // Summed in 64 bits, so that a large n cannot wrap round and seem to fit.
    if (sole && m_offset + uint64_t(n) <= capacity) {
        m_size = std::max(m_size, n);
        return Bytes();
    }
    uint64_t grown;
    // A sole owner of 100 bytes asking for 120, within kDoublingLimit, gets 200, and its size
    // becomes 200 as well; a shared view of 50 bytes asking for 120 gets a private block of 120.
    if (sole)
        grown = n <= kDoublingLimit ? capacity * 2 : capacity + kLargeGrowth;
    else
        grown = m_size;
    grown = std::min<uint64_t>(std::max<uint64_t>(grown, n), UINT32_MAX);
    Reallocate(static_cast<uint32_t>(grown));
    return Bytes();
}

void DataBuffer::Resize(uint32_t n)
{
    if (m_block->capacity < m_offset + uint64_t(n))
        Reallocate(n);
    m_size = n;
}

void DataBuffer::Compact()
{
    if (m_offset != 0 || m_size != m_block->capacity)
        Reallocate(m_size);
}

void DataBuffer::Reallocate(uint32_t n)
{
    AllocKind kind = m_block->kind;
    Block* block = NewBlock(n, kind);
    uint32_t kept = std::min(m_size, n);
    if (kept > 0)
        std::memcpy(reinterpret_cast<uint8_t*>(block + 1), Bytes(), kept);
    // Released only after the copy, since this may free the old bytes.
    Release(m_block);
    m_block = block;
    m_offset = 0;
    m_size = n;
}

DataBuffer DataBuffer::Slice(uint32_t start, uint32_t length) const
{
    // Clamped to this view: 10 bytes sliced at 8 for 5 give 2, and a start past the end gives an
    // empty view that still holds the block.
    start = std::min(start, m_size);
    length = std::min(length, m_size - start);
    return DataBuffer(m_block, length, m_offset + start);
}

} // namespace vyk
