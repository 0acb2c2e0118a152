/*
 * Hands out equal-sized blocks cut from larger chunks obtained through vyk::Alloc. Alloc takes
 * from the chunk at the head of the available list, preferring a given-back block to an unused
 * one, and adds a chunk when the list is empty and growth is enabled. Free finds the owning chunk
 * through an index sorted by address and releases a chunk once its live count reaches zero.
 * Between calls, a chunk is on the available list exactly while it has a block to give, and both
 * Alloc and Free rely on this when they link and unlink.
 */
#include "vykSys/FixedAllocator.h"

#include "vykSys/DebugLog.h"
#include "vykSys/MemoryPoison.h"

#include <cstring>

namespace vyk {

// The header at the start of every chunk.
struct FixedAllocator::Chunk {
    Chunk* nextAvailable;  // links of the pool's list of chunks with a block to give
    Chunk* previousAvailable;
    char* firstBlock;
    size_t bytes;  // bytes of blocks: block count x block size
    char* freeList;  // blocks given back
    char* unused;  // the first block never handed out; blocks from here on are free too
    size_t liveCount;  // blocks handed out, plus one for the first chunk, which never goes back

    char* End() const { return firstBlock + bytes; }
    bool HasBlock() const { return freeList || unused != End(); }
    // An address below firstBlock wraps to a huge unsigned difference, so one comparison rejects
    // both sides. With 256 bytes, offset 255 is held and 256 is not.
    bool Holds(uintptr_t address) const { return address - reinterpret_cast<uintptr_t>(firstBlock) < bytes; }
};

namespace {

size_t RoundUp(size_t value, size_t alignment)
{
    // Correct only for a power-of-two alignment: 20 rounded to 16 is 35 & ~15 = 32.
    return (value + alignment - 1) & ~(alignment - 1);
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Blocks may be aligned to 4 only, so the link in a free block is copied rather than loaded.
char* LoadLink(const char* block)
{
    char* next;
    memcpy(&next, block, sizeof next);
    return next;
}

void StoreLink(char* block, char* next)
{
    memcpy(block, &next, sizeof next);
}

} // namespace

FixedAllocator::FixedAllocator(size_t blockSize, size_t firstChunkBlocks, size_t growCount, size_t alignment)
    : Allocator("FixedBlock"), m_growCount(growCount)
{
    // A free block keeps the list link in its own first bytes, so it must have room for a pointer.
    if (blockSize < kMinBlockSize)
        blockSize = kMinBlockSize;
    size_t defaultAlignment = Allocator::Default()->GetAlignment();
    if (alignment == 0)
        alignment = defaultAlignment;
    // Adding the lowest set bit repeatedly reaches the next power of two: 20 becomes 24, then 32.
    // The masks used for rounding need this.
    while (!IsPowerOfTwo(alignment))
        alignment += alignment & -alignment;
    // A small power-of-two block is aligned to its own size instead of being padded: 32 bytes with
    // alignment 64 stay 32, while 48 bytes grow to 64.
    if (blockSize < alignment && IsPowerOfTwo(blockSize))
        alignment = blockSize;
    m_alignment = alignment;
    m_blockSize = RoundUp(blockSize, alignment);
    // Chunks start on the default allocator's alignment; a larger one costs the difference.
    if (alignment > defaultAlignment)
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), defaultAlignment) - defaultAlignment + alignment;
    else
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), alignment);
    // The index was empty, so entry 0 is the new chunk. Its extra count keeps Free from bringing
    // it to zero and releasing it.
    if (firstChunkBlocks != 0 && AddChunk(firstChunkBlocks))
        ++m_index[0].chunk->liveCount;
}

FixedAllocator::~FixedAllocator()
{
    for (size_t i = 0; i < m_chunkCount; ++i) {
        UnpoisonMemory(m_index[i].chunk->firstBlock, m_index[i].chunk->bytes);
        vyk::Free(m_index[i].chunk);
    }
    if (m_index != m_inlineIndex)
        vyk::Free(m_index);
}

void FixedAllocator::LinkAvailable(Chunk* chunk)
{
    chunk->previousAvailable = nullptr;
    chunk->nextAvailable = m_available;
    if (m_available)
        m_available->previousAvailable = chunk;
    m_available = chunk;
}

void FixedAllocator::UnlinkAvailable(Chunk* chunk)
{
    if (chunk->previousAvailable)
        chunk->previousAvailable->nextAvailable = chunk->nextAvailable;
    else
        m_available = chunk->nextAvailable;
    if (chunk->nextAvailable)
        chunk->nextAvailable->previousAvailable = chunk->previousAvailable;
}

// The position of the first chunk that starts above the address. Free looks up random addresses,
// so the search is written without branches on the comparison.
size_t FixedAllocator::IndexAfter(uintptr_t address) const
{
    // The search below reads base even when no comparison succeeds, so an empty index must leave
    // here.
    if (m_chunkCount == 0)
        return 0;
    const IndexEntry* base = m_index;
    size_t count = m_chunkCount;
    // If any entry starts at or below the address, the last such entry stays within the count
    // entries from base. Five entries narrow to 3, 2 and 1.
    while (count > 1) {
        size_t half = count / 2;
        base = base[half].firstBlock <= address ? base + half : base;
        count -= half;
    }
    // The remaining entry may still start above the address, which happens when the address lies
    // below every chunk; the result is then 0.
    return static_cast<size_t>(base - m_index) + (base->firstBlock <= address ? 1 : 0);
}

FixedAllocator::Chunk* FixedAllocator::ChunkHolding(const void* address) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    size_t after = IndexAfter(a);
    return after > 0 && m_index[after - 1].chunk->Holds(a) ? m_index[after - 1].chunk : nullptr;
}

bool FixedAllocator::InsertIntoIndex(Chunk* chunk)
{
    if (m_chunkCount == m_indexCapacity) {
        size_t capacity = m_indexCapacity * 2;
        // The old index stays in use until the new one exists, so a failed allocation leaves the
        // pool unchanged.
        auto* index = static_cast<IndexEntry*>(vyk::Alloc(capacity * sizeof(IndexEntry), AllocKind::Internal));
        if (!index)
            return false;
        memcpy(index, m_index, m_chunkCount * sizeof(IndexEntry));
        if (m_index != m_inlineIndex)
            vyk::Free(m_index);
        m_index = index;
        m_indexCapacity = capacity;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(chunk->firstBlock);
    size_t at = IndexAfter(start);
    memmove(&m_index[at + 1], &m_index[at], (m_chunkCount - at) * sizeof(IndexEntry));
    m_index[at] = IndexEntry{start, chunk};
    ++m_chunkCount;
    return true;
}

bool FixedAllocator::AddChunk(size_t blocks)
{
    // Keeps the block bytes plus the header from overflowing size_t.
    if (blocks > (SIZE_MAX - m_chunkHeaderSize) / m_blockSize)
        return false;
    size_t bytes = blocks * m_blockSize;
    char* raw = static_cast<char*>(vyk::Alloc(m_chunkHeaderSize + bytes, AllocKind::Internal));
    if (!raw)
        return false;
    Chunk* chunk = reinterpret_cast<Chunk*>(raw);
    // Up to the default alignment the mask changes nothing. Above it, rounding down still clears
    // the header: a 56-byte Chunk, default 16 and alignment 64 give a header size of 112, so a
    // chunk at 1040 has its blocks at 1152, and one at 1024 has them at 1088.
    chunk->firstBlock = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(raw) + m_chunkHeaderSize) & ~(uintptr_t(m_alignment) - 1));
    chunk->bytes = bytes;
    chunk->freeList = nullptr;
    chunk->unused = chunk->firstBlock;
    chunk->liveCount = 0;
    if (!InsertIntoIndex(chunk)) {
        vyk::Free(raw);
        return false;
    }
    LinkAvailable(chunk);
    PoisonMemory(chunk->firstBlock, bytes);
    return true;
}

void* FixedAllocator::Alloc(size_t size, AllocTag)
{
    if (size > m_blockSize)
        return nullptr;
    if (!m_available && (m_growCount == 0 || !AddChunk(m_growCount)))
        return nullptr;
    Chunk* chunk = m_available;
    char* block = chunk->freeList;
    if (block) {
        // The link lies inside the block, so the block is unpoisoned before the link is read.
        UnpoisonMemory(block, m_blockSize);
        chunk->freeList = LoadLink(block);
    } else {
        block = chunk->unused;
        chunk->unused += m_blockSize;
        UnpoisonMemory(block, m_blockSize);
    }
    ++chunk->liveCount;
    // Giving out the last block takes the chunk off the list, so the head always has a block for
    // the next call.
    if (!chunk->HasBlock())
        UnlinkAvailable(chunk);
    return block;
}

void FixedAllocator::Free(void* block)
{
    if (!block)
        return;
    // Successive frees into the same chunk skip the index search.
    Chunk* chunk = m_lastFreedInto;
    if (!chunk || !chunk->Holds(reinterpret_cast<uintptr_t>(block))) {
        chunk = ChunkHolding(block);
        if (!chunk) {
            DebugPrint("FixedAllocator::Free: block %p belongs to no chunk of '%s'\n", block, Name());
            return;
        }
        m_lastFreedInto = chunk;
    }
    // Must be read before the block joins the free list, since after that the chunk no longer
    // looks full.
    bool wasFull = !chunk->HasBlock();
    char* freed = static_cast<char*>(block);
    StoreLink(freed, chunk->freeList);
    chunk->freeList = freed;
    PoisonMemory(freed, m_blockSize);
    if (--chunk->liveCount == 0) {
        // A full chunk is not on the list. This occurs when a chunk of one block gets that block
        // back.
        if (!wasFull)
            UnlinkAvailable(chunk);
        ReleaseChunk(chunk);
    } else if (wasFull) {
        LinkAvailable(chunk);
    }
}

// Takes an empty chunk, already off the available list, out of the index and gives it back.
void FixedAllocator::ReleaseChunk(Chunk* chunk)
{
    // The chunk's own start counts as not above the address, so the entry before the result is the
    // chunk itself.
    size_t at = IndexAfter(reinterpret_cast<uintptr_t>(chunk->firstBlock)) - 1;
    memmove(&m_index[at], &m_index[at + 1], (m_chunkCount - at - 1) * sizeof(IndexEntry));
    --m_chunkCount;
    // Otherwise the next Free would read the header of a released chunk.
    if (m_lastFreedInto == chunk)
        m_lastFreedInto = nullptr;
    UnpoisonMemory(chunk->firstBlock, chunk->bytes);
    vyk::Free(chunk);
}

bool FixedAllocator::Owns(const void* address) const
{
    return ChunkHolding(address) != nullptr;
}

size_t FixedAllocator::GetTotalSize() const
{
    Allocator* parent = Allocator::Default();
    AllocOverhead overhead;
    parent->GetOverhead(&overhead);
    size_t total = 0;
    for (size_t i = 0; i < m_chunkCount; ++i)
        total += parent->GetBlockSize(m_index[i].chunk) + overhead.perBlock + overhead.debugPerBlock;
    return total;
}

void FixedAllocator::GetOverhead(AllocOverhead* overhead) const
{
    Allocator* parent = Allocator::Default();
    AllocOverhead parentOverhead;
    parent->GetOverhead(&parentOverhead);
    *overhead = AllocOverhead{};
    for (size_t i = 0; i < m_chunkCount; ++i) {
        const Chunk* chunk = m_index[i].chunk;
        // Counts whatever the parent spends beyond the blocks, which includes the chunk header and
        // alignment room: a parent block of 1100 bytes with 8 per block and 1024 bytes of blocks
        // adds 84.
        overhead->total += static_cast<uint32_t>(parent->GetBlockSize(chunk) + parentOverhead.perBlock - chunk->bytes);
        overhead->debugTotal += parentOverhead.debugPerBlock;
    }
}

void* FixedAllocator::BlockData(void* cursor) const
{
    return cursor ? static_cast<char*>(cursor) + sizeof(char*) : nullptr;
}

} // namespace vyk
