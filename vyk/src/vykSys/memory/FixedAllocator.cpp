/*
 * Serves equal blocks from chunks, and finds the chunk of a freed block through a hash table keyed
 * by page number. Alloc takes from the head of the available list and adds a chunk only when that
 * list is empty. Free looks the chunk up, puts the block on its free list, and then relinks or
 * releases the chunk. A chunk must therefore be in step in three places: the list of all chunks,
 * the available list while it has a block to give, and the page table. Free blocks stay poisoned,
 * and are unpoisoned before they are handed out or their chunk is given back.
 */
#include "vykSys/memory/FixedAllocator.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/IntrusiveLinks.h"
#include "vykSys/memory/MemoryPoison.h"

#include <cstring>
#include <new>

namespace vyk {

// The header at the start of every chunk.
struct FixedAllocator::Chunk {
    // The pool's list of every chunk, linked both ways so that a chunk given back leaves it at once
    // however many chunks the pool holds.
    Chunk* next;
    Chunk* previous;
    Chunk* nextAvailable;  // links of the pool's list of chunks with a block to give
    Chunk* previousAvailable;
    // Aligned to the pool's alignment, so there may be a gap between the header and this address.
    char* firstBlock;
    size_t bytes;  // bytes of blocks: block count x block size
    char* freeList;  // blocks given back
    char* unused;  // the first block never handed out; blocks from here on are free too
    size_t liveCount;  // blocks handed out, plus one for the first chunk, which never goes back

    char* End() const { return firstBlock + bytes; }
    bool HasBlock() const { return freeList || unused != End(); }
    // One unsigned comparison tests both ends: an address below firstBlock wraps round to a huge
    // difference and fails too.
    bool Holds(uintptr_t address) const { return address - reinterpret_cast<uintptr_t>(firstBlock) < bytes; }
};

FixedAllocator::ChunkRange::ChunkRange(Chunk* chunk)
    : chunk(chunk), firstBlock(reinterpret_cast<uintptr_t>(chunk->firstBlock)), bytes(chunk->bytes)
{
}

namespace {

// Subtracting one flips the lowest set bit and those below it, so the AND is zero only for a
// single set bit: 8 & 7 is 0, but 12 & 11 is 8.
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

constexpr unsigned kPageShift = 12;
constexpr size_t kFirstPageCapacity = 16;

uintptr_t PageOf(uintptr_t address)
{
    return address >> kPageShift;
}

// The multiplication spreads the page number over the higher bits, which the shift brings down, so
// neighbouring pages tend to scatter. The mask works as a modulo only because the capacity is a
// power of two.
size_t PageSlot(uintptr_t page, size_t capacity)
{
    return static_cast<size_t>((page * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

} // namespace

FixedAllocator::FixedAllocator(size_t blockSize, size_t firstChunkBlocks, size_t growCount, size_t alignment)
    : Allocator("FixedBlock"), m_growCount(growCount)
{
    if (blockSize < kMinBlockSize)
        blockSize = kMinBlockSize;
    size_t defaultAlignment = Allocator::Default()->GetAlignment();
    if (alignment == 0)
        alignment = defaultAlignment;
    // Adds the lowest set bit until one bit is left, which rounds up to a power of two: 20 becomes
    // 24, then 32. The masks in AddChunk depend on it.
    while (!IsPowerOfTwo(alignment))
        alignment += alignment & -alignment;
    // A block of 8 bytes with alignment 16 keeps its size and drops to alignment 8, where rounding
    // up would double it. A 12-byte block is no power of two, so it keeps alignment 16 and grows
    // to 16 bytes.
    if (blockSize < alignment && IsPowerOfTwo(blockSize))
        alignment = blockSize;
    m_alignment = alignment;
    m_blockSize = RoundUp(blockSize, alignment);
    // Chunks start on the default allocator's alignment; a larger one costs the difference.
    if (alignment > defaultAlignment)
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), defaultAlignment) - defaultAlignment + alignment;
    else
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), alignment);
    if (firstChunkBlocks != 0 && AddChunk(firstChunkBlocks)) {
        // The extra count keeps liveCount above zero when all blocks are back, so Free never
        // releases this chunk and m_pinned stays valid for the pool's life.
        ++m_chunks->liveCount;
        m_pinned = ChunkRange(m_chunks);
    }
}

FixedAllocator::~FixedAllocator()
{
    // Chunks go back whether or not blocks in them are still in use, so no block may outlive its
    // pool.
    while (Chunk* chunk = m_chunks) {
        m_chunks = chunk->next;
        UnpoisonMemory(chunk->firstBlock, chunk->bytes);
        vyk::Free(chunk);
    }
    vyk::Free(m_pages);
}

void FixedAllocator::LinkAvailable(Chunk* chunk)
{
    IntrusiveLinks<Chunk, &Chunk::nextAvailable, &Chunk::previousAvailable>::PushFront(m_available, chunk);
}

void FixedAllocator::UnlinkAvailable(Chunk* chunk)
{
    IntrusiveLinks<Chunk, &Chunk::nextAvailable, &Chunk::previousAvailable>::Unlink(m_available, chunk);
}

// Probes from the page's home slot until an empty one, which exists because the table is at most
// half full. The page alone does not decide, since two chunks can share it, so the bounds are
// checked as well. An address in a chunk's header yields null.
FixedAllocator::Chunk* FixedAllocator::ChunkHolding(const void* address) const
{
    if (m_pageCount == 0)
        return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    uintptr_t page = PageOf(a);
    for (size_t slot = PageSlot(page, m_pageCapacity);; slot = (slot + 1) & (m_pageCapacity - 1)) {
        const PageEntry& entry = m_pages[slot];
        if (!entry.range.chunk)
            return nullptr;
        if (entry.page == page && entry.range.Holds(a))
            return entry.range.chunk;
    }
}

void FixedAllocator::InsertPage(const PageEntry& entry)
{
    size_t slot = PageSlot(entry.page, m_pageCapacity);
    while (m_pages[slot].range.chunk)
        slot = (slot + 1) & (m_pageCapacity - 1);
    m_pages[slot] = entry;
    ++m_pageCount;
}

// Goes from 0 to 16 slots, then doubles. Entries are inserted afresh because their slots depend on
// the capacity. When the allocation fails, the old table is left as it was.
bool FixedAllocator::GrowPageTable()
{
    size_t capacity = m_pageCapacity ? m_pageCapacity * 2 : kFirstPageCapacity;
    auto* pages = static_cast<PageEntry*>(vyk::Alloc(capacity * sizeof(PageEntry), AllocKind::Internal));
    if (!pages)
        return false;
    for (size_t i = 0; i < capacity; ++i)
        new (&pages[i]) PageEntry{};
    PageEntry* old = m_pages;
    size_t oldCapacity = m_pageCapacity;
    m_pages = pages;
    m_pageCapacity = capacity;
    m_pageCount = 0;
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].range.chunk)
            InsertPage(old[i]);
    }
    vyk::Free(old);
    return true;
}

bool FixedAllocator::AddPages(Chunk* chunk)
{
    uintptr_t first = PageOf(reinterpret_cast<uintptr_t>(chunk->firstBlock));
    // The last byte, not the end, picks the last page, so a chunk that stops exactly on a page
    // boundary makes no entry for the next page. Blocks from 0x10F80 over 512 bytes end at 0x1117F
    // and take two entries, pages 0x10 and 0x11.
    uintptr_t last = PageOf(reinterpret_cast<uintptr_t>(chunk->firstBlock) + chunk->bytes - 1);
    size_t needed = m_pageCount + static_cast<size_t>(last - first + 1);
    // All growth happens before the first insertion, so a failure leaves no entry of this chunk
    // behind. With 16 slots, 8 entries fit and a ninth doubles the table.
    while (needed * 2 > m_pageCapacity) {
        if (!GrowPageTable())
            return false;
    }
    for (uintptr_t page = first; page <= last; ++page)
        InsertPage(PageEntry{page, ChunkRange(chunk)});
    return true;
}

// Each removal shifts later entries of the same probe run back, so that lookups never meet a gap.
void FixedAllocator::RemovePages(const Chunk* chunk)
{
    size_t mask = m_pageCapacity - 1;
    uintptr_t first = PageOf(reinterpret_cast<uintptr_t>(chunk->firstBlock));
    uintptr_t last = PageOf(reinterpret_cast<uintptr_t>(chunk->firstBlock) + chunk->bytes - 1);
    for (uintptr_t page = first; page <= last; ++page) {
        size_t hole = PageSlot(page, m_pageCapacity);
        // The chunk is compared too, because a neighbour may have an entry for the same page. The
        // loop has no other end, so the chunk must have been entered by AddPages.
        while (m_pages[hole].page != page || m_pages[hole].range.chunk != chunk)
            hole = (hole + 1) & mask;
        for (size_t next = (hole + 1) & mask; m_pages[next].range.chunk; next = (next + 1) & mask) {
            // Distances are taken modulo the capacity, so runs that wrap past the last slot work
            // too. With the hole at 5 and an entry at 7, a home of 5 gives 2 >= 2 and the entry
            // moves; a home of 6 gives 1 >= 2 and it stays, as a lookup starting at 6 would miss
            // it in slot 5.
            size_t home = PageSlot(m_pages[next].page, m_pageCapacity);
            // The entry may move back into the hole unless its home lies after the hole.
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_pages[hole] = m_pages[next];
                hole = next;
            }
        }
        m_pages[hole] = PageEntry{};
        --m_pageCount;
    }
}

bool FixedAllocator::AddChunk(size_t blocks)
{
    // Divides instead of multiplying, so that the size computed below cannot overflow.
    if (blocks > (SIZE_MAX - m_chunkHeaderSize) / m_blockSize)
        return false;
    size_t bytes = blocks * m_blockSize;
    char* raw = static_cast<char*>(vyk::Alloc(m_chunkHeaderSize + bytes, AllocKind::Internal));
    if (!raw)
        return false;
    Chunk* chunk = reinterpret_cast<Chunk*>(raw);
    // Rounds down, which the room in m_chunkHeaderSize allows for, so the blocks never run past
    // the allocation. With 8-byte pointers, default alignment 16 and pool alignment 64, the header
    // size is 80 - 16 + 64 = 128: raw 0x1030 gives 0x10B0, rounded to 0x1080, which is 80 bytes on
    // and clear of the 72-byte header.
    chunk->firstBlock = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(raw) + m_chunkHeaderSize) & ~(uintptr_t(m_alignment) - 1));
    chunk->bytes = bytes;
    chunk->freeList = nullptr;
    chunk->unused = chunk->firstBlock;
    chunk->liveCount = 0;
    // Done before the chunk joins either list, so that a failure has only the memory to undo.
    if (!AddPages(chunk)) {
        vyk::Free(raw);
        return false;
    }
    chunk->next = m_chunks;
    chunk->previous = nullptr;
    if (m_chunks)
        m_chunks->previous = chunk;
    m_chunks = chunk;
    LinkAvailable(chunk);
    PoisonMemory(chunk->firstBlock, bytes);
    return true;
}

void* FixedAllocator::Alloc(size_t size, AllocTag)
{
    if (size > m_blockSize)
        return nullptr;
    // Null when the pool may not grow or the new chunk fails; otherwise AddChunk has put a chunk
    // at the head of the list.
    if (!m_available && (m_growCount == 0 || !AddChunk(m_growCount)))
        return nullptr;
    Chunk* chunk = m_available;
    char* block = chunk->freeList;
    if (block) {
        // Must precede LoadLink, which reads the link out of the block itself.
        UnpoisonMemory(block, m_blockSize);
        chunk->freeList = LoadLink(block);
    } else {
        block = chunk->unused;
        chunk->unused += m_blockSize;
        UnpoisonMemory(block, m_blockSize);
    }
    ++chunk->liveCount;
    if (!chunk->HasBlock())
        UnlinkAvailable(chunk);
    return block;
}

void FixedAllocator::Free(void* block)
{
    if (!block)
        return;
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    Chunk* chunk;
    // The two remembered ranges spare most lookups in the table when frees cluster. An unset range
    // has zero bytes and so holds no address.
    if (m_pinned.Holds(address)) {
        chunk = m_pinned.chunk;
    } else if (m_lastFreedInto.Holds(address)) {
        chunk = m_lastFreedInto.chunk;
    } else {
        chunk = ChunkHolding(block);
        if (!chunk) {
            DebugPrint("FixedAllocator::Free: block %p belongs to no chunk of '%s'\n", block, Name());
            return;
        }
        m_lastFreedInto = ChunkRange(chunk);
    }
    // Read before the block joins the free list, since afterwards the chunk always has one. It
    // tells whether the chunk is missing from the available list.
    bool wasFull = !chunk->HasBlock();
    char* freed = static_cast<char*>(block);
    StoreLink(freed, chunk->freeList);
    chunk->freeList = freed;
    PoisonMemory(freed, m_blockSize);
    // A chunk of a single block goes straight from full to empty; it was not on the available list
    // then, so it must not be unlinked.
    if (--chunk->liveCount == 0) {
        if (!wasFull)
            UnlinkAvailable(chunk);
        ReleaseChunk(chunk);
    } else if (wasFull) {
        LinkAvailable(chunk);
    }
}

// Takes an empty chunk, already off the available list, out of the pool and gives it back.
void FixedAllocator::ReleaseChunk(Chunk* chunk)
{
    (chunk->previous ? chunk->previous->next : m_chunks) = chunk->next;
    if (chunk->next)
        chunk->next->previous = chunk->previous;
    // Needs the bounds in the chunk's header, so it has to run before the chunk is freed.
    RemovePages(chunk);
    // Otherwise a later block at the same addresses would be matched to a chunk that no longer
    // exists.
    if (m_lastFreedInto.chunk == chunk)
        m_lastFreedInto = ChunkRange();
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
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next)
        total += parent->GetBlockSize(chunk) + overhead.perBlock + overhead.debugPerBlock;
    return total;
}

void FixedAllocator::GetOverhead(AllocOverhead* overhead) const
{
    Allocator* parent = Allocator::Default();
    AllocOverhead parentOverhead;
    parent->GetOverhead(&parentOverhead);
    *overhead = AllocOverhead{};
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next) {
        // What remains after the blocks are taken off is the chunk header, its alignment room, the
        // parent's rounding and the parent's own bookkeeping. With an 80-byte header size and 100
        // blocks of 16 bytes, a parent block of 1680 leaves 80 plus perBlock.
        overhead->total += static_cast<uint32_t>(parent->GetBlockSize(chunk) + parentOverhead.perBlock - chunk->bytes);
        overhead->debugTotal += parentOverhead.debugPerBlock;
    }
}

void* FixedAllocator::BlockData(void* cursor) const
{
    return cursor ? static_cast<char*>(cursor) + sizeof(char*) : nullptr;
}

} // namespace vyk
