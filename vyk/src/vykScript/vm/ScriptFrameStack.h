#pragma once

#include <cstddef>

namespace vyk {

// The memory of one script thread's frames: blocks taken and given back in last-in first-out order
// from chunks that never move, so that a frame's locals keep their address while code holds it. A
// chunk left empty is kept for the next push beyond its neighbour's end.
class ScriptFrameStack {
public:
    ScriptFrameStack() = default;
    ~ScriptFrameStack();

    ScriptFrameStack(const ScriptFrameStack&) = delete;
    ScriptFrameStack& operator=(const ScriptFrameStack&) = delete;

    // A block of at least bytes, aligned to kAlignment.
    void* Push(size_t bytes);
    // Gives back the block pushed last.
    void Pop(void* block);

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

    Chunk* m_chunk = nullptr;
    Chunk* m_spare = nullptr;
};

} // namespace vyk
