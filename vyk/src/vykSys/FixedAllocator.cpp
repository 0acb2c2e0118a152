#include "vykSys/FixedAllocator.h"

#include "vykSys/DebugLog.h"
#include "vykSys/MemoryPoison.h"

#include <cstring>

namespace vyk {

// The header at the start of every chunk.
struct FixedAllocator::Chunk {
    Chunk* next;
    size_t bytes;  // bytes of blocks: block count x block size
    char* firstBlock;
    size_t liveCount;  // blocks handed out, plus one for the first chunk, which never goes back
};

namespace {

size_t RoundUp(size_t value, size_t alignment)
{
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
    if (blockSize < kMinBlockSize)
        blockSize = kMinBlockSize;
    size_t defaultAlignment = Allocator::Default()->GetAlignment();
    if (alignment == 0)
        alignment = defaultAlignment;
    while (!IsPowerOfTwo(alignment))
        alignment += alignment & -alignment;
    if (blockSize < alignment && IsPowerOfTwo(blockSize))
        alignment = blockSize;
    m_alignment = alignment;
    m_blockSize = RoundUp(blockSize, alignment);
    // Chunks start on the default allocator's alignment; a larger one costs the difference.
    if (alignment > defaultAlignment)
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), defaultAlignment) - defaultAlignment + alignment;
    else
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), alignment);
    if (firstChunkBlocks != 0 && AddChunk(firstChunkBlocks))
        ++m_chunks->liveCount;
}

FixedAllocator::~FixedAllocator()
{
    while (m_chunks) {
        Chunk* next = m_chunks->next;
        UnpoisonMemory(m_chunks, m_chunkHeaderSize + m_chunks->bytes);
        vyk::Free(m_chunks);
        m_chunks = next;
    }
}

bool FixedAllocator::AddChunk(size_t blocks)
{
    if (blocks > (SIZE_MAX - m_chunkHeaderSize) / m_blockSize)
        return false;
    size_t bytes = blocks * m_blockSize;
    char* raw = static_cast<char*>(vyk::Alloc(m_chunkHeaderSize + bytes, AllocKind::Internal));
    if (!raw)
        return false;
    Chunk* chunk = reinterpret_cast<Chunk*>(raw);
    chunk->next = m_chunks;
    chunk->bytes = bytes;
    chunk->liveCount = 0;
    chunk->firstBlock = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(raw) + m_chunkHeaderSize) & ~(uintptr_t(m_alignment) - 1));
    m_chunks = chunk;
    // Pushed last to first, so that the first block is handed out first.
    for (size_t i = blocks; i-- > 0;) {
        char* block = chunk->firstBlock + i * m_blockSize;
        StoreLink(block, m_freeList);
        m_freeList = block;
    }
    PoisonMemory(chunk->firstBlock, bytes);
    return true;
}

FixedAllocator::Chunk* FixedAllocator::FindChunk(const void* block)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    Chunk* chunk = m_lastChunk;
    if (chunk && address - reinterpret_cast<uintptr_t>(chunk->firstBlock) < chunk->bytes)
        return chunk;
    for (chunk = m_chunks; chunk; chunk = chunk->next) {
        if (address - reinterpret_cast<uintptr_t>(chunk->firstBlock) < chunk->bytes) {
            m_lastChunk = chunk;
            return chunk;
        }
    }
    return nullptr;
}

void* FixedAllocator::Alloc(size_t size, AllocTag)
{
    if (size > m_blockSize)
        return nullptr;
    if (!m_freeList && (m_growCount == 0 || !AddChunk(m_growCount)))
        return nullptr;
    char* block = m_freeList;
    UnpoisonMemory(block, m_blockSize);
    m_freeList = LoadLink(block);
    ++FindChunk(block)->liveCount;
    return block;
}

void FixedAllocator::Free(void* block)
{
    if (!block)
        return;
    Chunk* chunk = FindChunk(block);
    if (!chunk) {
        DebugPrint("FixedAllocator::Free: block %p belongs to no chunk of '%s'\n", block, Name());
        return;
    }
    char* freed = static_cast<char*>(block);
    StoreLink(freed, m_freeList);
    m_freeList = freed;
    PoisonMemory(freed, m_blockSize);
    if (--chunk->liveCount == 0)
        ReleaseChunk(chunk);
}

// Unlinks the chunk, takes its blocks off the free list and gives it back to the default allocator.
void FixedAllocator::ReleaseChunk(Chunk* chunk)
{
    Chunk** link = &m_chunks;
    while (*link != chunk)
        link = &(*link)->next;
    *link = chunk->next;
    if (m_lastChunk == chunk)
        m_lastChunk = nullptr;

    uintptr_t first = reinterpret_cast<uintptr_t>(chunk->firstBlock);
    char* previous = nullptr;
    for (char* block = m_freeList; block;) {
        UnpoisonMemory(block, sizeof(char*));
        char* next = LoadLink(block);
        if (reinterpret_cast<uintptr_t>(block) - first < chunk->bytes) {
            if (previous) {
                UnpoisonMemory(previous, sizeof(char*));
                StoreLink(previous, next);
                PoisonMemory(previous, sizeof(char*));
            } else {
                m_freeList = next;
            }
        } else {
            PoisonMemory(block, sizeof(char*));
            previous = block;
        }
        block = next;
    }
    UnpoisonMemory(chunk, m_chunkHeaderSize + chunk->bytes);
    vyk::Free(chunk);
}

bool FixedAllocator::Owns(const void* address) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next) {
        if (a - reinterpret_cast<uintptr_t>(chunk->firstBlock) < chunk->bytes)
            return true;
    }
    return false;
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
        overhead->total += static_cast<uint32_t>(parent->GetBlockSize(chunk) + parentOverhead.perBlock - chunk->bytes);
        overhead->debugTotal += parentOverhead.debugPerBlock;
    }
}

void* FixedAllocator::BlockData(void* cursor) const
{
    return cursor ? static_cast<char*>(cursor) + sizeof(char*) : nullptr;
}

} // namespace vyk
