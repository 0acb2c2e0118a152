#pragma once

#include <cstddef>

namespace vyk {

// The memory of one script thread's frames: blocks taken and given back in last-in first-out order
// from chunks that never move, so that a frame's locals keep their address while code holds it. A
// chunk left empty is kept for the next push beyond its neighbour's end. The first chunk lives inside
// the stack itself, so that a thread of a few small frames (an engine call, a latent call) allocates
// nothing for them.
class ScriptFrameStack {
public:
    ScriptFrameStack()
    {
        m_chunk = reinterpret_cast<Chunk*>(m_first);
        m_chunk->previous = nullptr;
        m_chunk->size = kFirstChunkSize;
        m_chunk->used = 0;
    }
    ~ScriptFrameStack();

    ScriptFrameStack(const ScriptFrameStack&) = delete;
    ScriptFrameStack& operator=(const ScriptFrameStack&) = delete;

    // A block of at least bytes, aligned to kAlignment.
    void* Push(size_t bytes)
    {
        bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
        if (m_chunk->size - m_chunk->used < bytes)
            StartChunk(bytes);
        char* block = DataOf(m_chunk) + m_chunk->used;
        m_chunk->used += bytes;
        return block;
    }
    // Gives back the block pushed last.
    void Pop(void* block)
    {
        m_chunk->used = size_t(static_cast<char*>(block) - DataOf(m_chunk));
        if (m_chunk->used == 0 && m_chunk->previous)
            EndChunk();
    }

    static constexpr size_t kAlignment = 16;

private:
    struct Chunk {
        Chunk* previous;
        size_t size;
        size_t used;
    };
    static constexpr size_t kHeader = (sizeof(Chunk) + kAlignment - 1) / kAlignment * kAlignment;
    static constexpr size_t kFirstChunkSize = 512;

    static char* DataOf(Chunk* chunk) { return reinterpret_cast<char*>(chunk) + kHeader; }
    Chunk* NewChunk(size_t bytes);
    // A new current chunk with room for bytes.
    void StartChunk(size_t bytes);
    // The current chunk is empty: its previous one becomes current, and it is kept as the spare.
    void EndChunk();

    // The chunk pushed into; the built-in one at the bottom.
    Chunk* m_chunk;
    Chunk* m_spare = nullptr;
    alignas(kAlignment) unsigned char m_first[kHeader + kFirstChunkSize];
};

} // namespace vyk
