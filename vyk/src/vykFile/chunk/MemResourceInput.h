#pragma once

#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/ResourceInput.h"

#include <cstdint>

namespace vyk {

// A chunk reader over a memory buffer: its one window is the whole unread rest of the buffer, and
// ReadChunkData hands out views of the same storage instead of copies.
class MemResourceInput : public ResourceInput {
public:
    // Copies the bytes into a buffer of its own.
    MemResourceInput(const void* bytes, int32_t length);
    // Shares the buffer.
    explicit MemResourceInput(const DataBuffer& data);

    // Back to the buffer's first byte, outside every chunk.
    void Rewind();

protected:
    VYK_RESOURCE_INPUT_SOURCE(override)

private:
    DataBuffer m_data;
    uint32_t m_readPos = 0;
};

} // namespace vyk
