/*
 * Grows and shrinks the chain of chunks: a push that doesn't fit starts a chunk, from the spare if
 * that is large enough, and a chunk emptied by a pop becomes the spare.
 */
#include "vykScript/vm/ScriptFrameStack.h"

#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <utility>

namespace vyk {

ScriptFrameStack::~ScriptFrameStack()
{
    while (Chunk* chunk = m_chunk) {
        m_chunk = chunk->previous;
        // The built-in chunk is part of this object and must not be freed.
        if (static_cast<void*>(chunk) != m_first)
            Free(chunk);
    }
    if (m_spare)
        Free(m_spare);
}

ScriptFrameStack::Chunk* ScriptFrameStack::NewChunk(size_t bytes)
{
    if (m_spare && m_spare->size >= bytes)
        return std::exchange(m_spare, nullptr);
    // With a current chunk of 512, a request for 600 gets 1024 and one for 3000 gets 3000.
    const size_t size = std::max({bytes, kFirstChunkSize, m_chunk ? m_chunk->size * 2 : 0});
    auto* chunk = static_cast<Chunk*>(Alloc(kHeader + size, AllocKind::ScriptInst));
    chunk->size = size;
    return chunk;
}

void ScriptFrameStack::StartChunk(size_t bytes)
{
    Chunk* chunk = NewChunk(bytes);
    chunk->previous = m_chunk;
    chunk->used = 0;
    m_chunk = chunk;
}

void ScriptFrameStack::EndChunk()
{
    Chunk* empty = m_chunk;
    m_chunk = empty->previous;
    if (m_spare)
        Free(m_spare);
    m_spare = empty;
}

} // namespace vyk
