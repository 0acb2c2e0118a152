#pragma once

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/DataBuffer.h"

#include <cstdint>

namespace vyk {

// An output into a growing memory buffer. Sizes are stored in place as entries close, so the buffer
// holds a complete chunk tree as soon as every entry is closed. Writing into a buffer that others share
// gives this output a private copy first.
class MemChunkOutput : public ChunkSink {
public:
    // A new buffer of capacity bytes (16 when below 1) labelled with kind.
    MemChunkOutput(Mode mode, int32_t capacity, AllocKind kind);
    // Shares buffer; the first write overwrites it from its start.
    MemChunkOutput(Mode mode, const DataBuffer& buffer);

    int32_t WriteBytes(const void* bytes, int32_t count) override;
    // Shares the view instead of copying it when nothing was written yet.
    void WriteBuffer(const DataBuffer& buffer) override;
    void CopyFrom(ResourceInput& input) override;
    int32_t Tell() const override { return m_position; }
    const char* Name() const override { return "memory"; }

    // Closes every open entry, then writes the bytes written so far into other.
    void WriteTo(ChunkOutput& other);
    // The bytes written so far, as a view sharing the buffer.
    DataBuffer Written() const { return m_buffer.Slice(0, static_cast<uint32_t>(m_position)); }

protected:
    void StoreSize(int32_t offset, uint32_t value) override;

private:
    // Writable bytes up to position + count; fatal beyond the 2 GB that positions can count.
    uint8_t* Grow(uint32_t count);

    DataBuffer m_buffer;
    // The bytes written so far are the first m_position bytes of the buffer; the view may be longer.
    int32_t m_position = 0;
};

} // namespace vyk
