/*
 * Cuts blocks from a newest-first list of chunks by advancing a cursor, and takes them back in
 * bulk by rewinding it. Alloc rounds the size and lets Take cut it from m_current; when that chunk
 * lacks room, AddChunk puts a new one in front. PushMark stores the position in the stack itself,
 * and PopMark releases the chunks added since and rewinds the one that was current. Take unpoisons
 * the bytes it hands out, and rewinding poisons them again.
 */
#include "vykSys/memory/StackAllocator.h"

#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/MemoryPoison.h"

namespace vyk {

struct StackAllocator::Chunk {
    uintptr_t link;  // the older chunk, with kCallerBuffer in bit 0
    char* cursor;
    size_t free;  // bytes left after the cursor
    char* dataStart;

    static constexpr uintptr_t kCallerBuffer = 1;
    // Chunk addresses are aligned for pointers, so their low two bits are zero and can be masked
    // off to recover the older chunk.
    static constexpr uintptr_t kFlagBits = 3;

    Chunk* Older() const { return reinterpret_cast<Chunk*>(link & ~kFlagBits); }
    bool IsCallerBuffer() const { return (link & kCallerBuffer) != 0; }
};

struct StackAllocator::Mark {
    Chunk* chunk;  // current when the mark was pushed; null when there was none
    // Bytes left in that chunk before the mark itself was cut, so a pop gives back the mark's own
    // bytes too.
    size_t free;
    Mark* next;
};

namespace {

size_t StackAlignment(size_t alignment)
{
    if (alignment == 0)
        alignment = Allocator::Default()->GetAlignment();
    // Doubling from the pointer size yields a power of two, which the address masks rely on: with
    // 8-byte pointers, 24 becomes 32.
    size_t a = sizeof(void*);
    while (a < alignment)
        a <<= 1;
    return a;
}

} // namespace

StackAllocator::StackAllocator(size_t firstChunkSize, size_t furtherChunkSize, size_t alignment)
    : Allocator("Stack"), m_alignment(StackAlignment(alignment)), m_firstChunkSize(firstChunkSize),
      m_furtherChunkSize(furtherChunkSize)
{
    // Chunks start on the default allocator's alignment; a larger one costs the difference.
    size_t defaultAlignment = Allocator::Default()->GetAlignment();
    // AddChunk rounds the data start down, so the header needs slack. With a 32-byte Chunk,
    // default alignment 16 and m_alignment 64 this gives 32 - 16 + 64 = 80: a block at 0x1020 puts
    // its data at 0x1040, just past the header.
    if (m_alignment > defaultAlignment)
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), defaultAlignment) - defaultAlignment + m_alignment;
    else
        m_chunkHeaderSize = RoundUp(sizeof(Chunk), m_alignment);
    if (firstChunkSize != 0)
        AddChunk(firstChunkSize);
}

StackAllocator::StackAllocator(CallerBuffer buffer, size_t alignment)
    : Allocator("Stack"), m_alignment(StackAlignment(alignment)), m_firstChunkSize(0), m_furtherChunkSize(0),
      m_chunkHeaderSize(RoundUp(sizeof(Chunk), m_alignment))
{
    // The data starts at the first aligned address after the header and ends with the buffer, so
    // that nothing, not even a reset, reaches past the caller's bytes.
    uintptr_t start = RoundUp(reinterpret_cast<uintptr_t>(buffer.start), alignof(Chunk));
    uintptr_t end = reinterpret_cast<uintptr_t>(buffer.start) + buffer.size;
    uintptr_t data = RoundUp(start + sizeof(Chunk), m_alignment);
    // A buffer too small for the header leaves m_current null; as m_furtherChunkSize is 0, each
    // Alloc then returns null.
    if (data > end)
        return;
    Chunk* chunk = reinterpret_cast<Chunk*>(start);
    chunk->link = Chunk::kCallerBuffer;
    chunk->dataStart = chunk->cursor = reinterpret_cast<char*>(data);
    chunk->free = m_firstChunkSize = end - data;
    m_current = chunk;
    PoisonMemory(chunk->dataStart, chunk->free);
}

StackAllocator::~StackAllocator()
{
    ReleaseNewerThan(nullptr);
}

bool StackAllocator::AddChunk(size_t dataSize)
{
    // The sum requested below would wrap around and give a block smaller than the chunk claims to
    // be.
    if (dataSize > SIZE_MAX - m_chunkHeaderSize)
        return false;
    char* raw = static_cast<char*>(vyk::Alloc(m_chunkHeaderSize + dataSize, AllocKind::Internal));
    if (!raw)
        return false;
    Chunk* chunk = reinterpret_cast<Chunk*>(raw);
    // A plain address leaves bit 0 clear, which is what lets ReleaseChunk free this chunk.
    chunk->link = reinterpret_cast<uintptr_t>(m_current);
    chunk->dataStart = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(raw) + m_chunkHeaderSize) & ~(uintptr_t(m_alignment) - 1));
    chunk->cursor = chunk->dataStart;
    chunk->free = dataSize;
    m_current = chunk;
    PoisonMemory(chunk->dataStart, dataSize);
    return true;
}

// A caller's buffer is only unpoisoned: it goes back to its owner as it came.
void StackAllocator::ReleaseChunk(Chunk* chunk)
{
    // Cursor distance plus free is the whole data area, however much was handed out. It is
    // unpoisoned before the free, so the memory's next user does not inherit the poison.
    UnpoisonMemory(chunk->dataStart, static_cast<size_t>(chunk->cursor - chunk->dataStart) + chunk->free);
    if (!chunk->IsCallerBuffer())
        vyk::Free(chunk);
}

void StackAllocator::ReleaseNewerThan(const Chunk* keep)
{
    while (m_current && m_current != keep) {
        // The link is read first because the chunk holding it may be freed on the next line. A
        // null keep releases the whole list.
        Chunk* older = m_current->Older();
        ReleaseChunk(m_current);
        m_current = older;
    }
}

void* StackAllocator::Take(size_t size)
{
    // The caller has checked that free covers size and has rounded size to m_alignment, which
    // keeps the cursor aligned for the next block.
    char* block = m_current->cursor;
    m_current->cursor += size;
    m_current->free -= size;
    UnpoisonMemory(block, size);
    return block;
}

void* StackAllocator::Alloc(size_t size, AllocTag)
{
    // An empty request still takes one aligned unit, so it gets an address of its own.
    if (size == 0)
        size = 1;
    if (size > SIZE_MAX - m_alignment)
        return nullptr;
    size = RoundUp(size, m_alignment);
    if (m_current && m_current->free >= size)
        return Take(size);
    if (m_furtherChunkSize == 0)
        return nullptr;
    // What is left of the current chunk stays unused until a pop.
    if (!AddChunk(size > m_furtherChunkSize ? size : m_furtherChunkSize))
        return nullptr;
    // The new chunk has room for certain: with m_furtherChunkSize 4096, a request of 10000 gets a
    // chunk of 10000 and fills it.
    return Take(size);
}

bool StackAllocator::PushMark()
{
    // The position is read before Alloc, which moves the cursor and may make another chunk
    // current.
    Chunk* chunk = m_current;
    size_t free = chunk ? chunk->free : 0;
    Mark* mark = static_cast<Mark*>(Alloc(sizeof(Mark), MakeAllocTag(AllocKind::Internal)));
    if (!mark)
        return false;
    mark->chunk = chunk;
    mark->free = free;
    mark->next = m_marks;
    m_marks = mark;
    return true;
}

void StackAllocator::PopMark()
{
    if (Mark* mark = m_marks) {
        // The mark lives in the memory being released: read it first.
        Chunk* chunk = mark->chunk;
        size_t free = mark->free;
        m_marks = mark->next;
        ReleaseNewerThan(chunk);
        if (chunk) {
            // The difference is what was cut since the mark: 1000 bytes free then and 700 now
            // moves the cursor back by 300.
            chunk->cursor -= static_cast<ptrdiff_t>(free - chunk->free);
            chunk->free = free;
            PoisonMemory(chunk->cursor, free);
        }
        return;
    }
    if (!m_current)
        return;
    Chunk* oldest = m_current;
    while (oldest->Older())
        oldest = oldest->Older();
    ReleaseNewerThan(oldest);
    // No first chunk was asked for, so the oldest one came from a later Alloc and goes as well.
    if (m_firstChunkSize == 0) {
        ReleaseNewerThan(nullptr);
        return;
    }
    oldest->cursor = oldest->dataStart;
    oldest->free = m_firstChunkSize;
    PoisonMemory(oldest->dataStart, oldest->free);
}

size_t StackAllocator::GetMaxAlloc() const
{
    size_t parentMax = Allocator::Default()->GetMaxAlloc();
    // The header shares the parent's block with the data; the test keeps the unsigned subtraction
    // from wrapping.
    return parentMax > m_chunkHeaderSize ? parentMax - m_chunkHeaderSize : 0;
}

size_t StackAllocator::GetTotalSize() const
{
    Allocator* parent = Allocator::Default();
    AllocOverhead overhead;
    parent->GetOverhead(&overhead);
    size_t total = 0;
    for (const Chunk* chunk = m_current; chunk; chunk = chunk->Older()) {
        if (chunk->IsCallerBuffer())
            total += static_cast<size_t>(chunk->cursor - reinterpret_cast<const char*>(chunk)) + chunk->free;
        else
            total += parent->GetBlockSize(chunk) + overhead.perBlock + overhead.debugPerBlock;
    }
    return total;
}

void StackAllocator::GetOverhead(AllocOverhead* overhead) const
{
    Allocator* parent = Allocator::Default();
    AllocOverhead parentOverhead;
    parent->GetOverhead(&parentOverhead);
    *overhead = AllocOverhead{};
    for (const Chunk* chunk = m_current; chunk; chunk = chunk->Older()) {
        size_t data = static_cast<size_t>(chunk->cursor - chunk->dataStart) + chunk->free;
        if (chunk->IsCallerBuffer()) {
            overhead->total += static_cast<uint32_t>(chunk->dataStart - reinterpret_cast<const char*>(chunk));
            continue;
        }
        // Everything in the parent's block that is not data: header, alignment slack and the
        // parent's own rounding.
        overhead->total += static_cast<uint32_t>(parent->GetBlockSize(chunk) + parentOverhead.perBlock - data);
        overhead->debugTotal += parentOverhead.debugPerBlock;
    }
}

bool StackAllocator::Owns(const void* address) const
{
    const char* a = static_cast<const char*>(address);
    for (const Chunk* chunk = m_current; chunk; chunk = chunk->Older()) {
        // Stopping at the cursor leaves out the unused tail, and headers are outside the range
        // too.
        if (a >= chunk->dataStart && a < chunk->cursor)
            return true;
    }
    return false;
}

bool StackAllocator::IsEmpty() const
{
    // The newest chunk is enough to look at: Alloc cuts from a chunk as soon as it adds it, so
    // only the oldest can be current and empty.
    return !m_current || m_current->cursor == m_current->dataStart;
}

void* StackAllocator::BlockData(void* cursor) const
{
    return cursor ? static_cast<char*>(cursor) + sizeof(char*) : nullptr;
}

} // namespace vyk
