#pragma once

#include "vykFile/fs/File.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// A file over bytes in memory, which it owns: reads and writes at its position, and a write past the end
// grows the bytes. Records are put together in one first and then handed to the disc in one piece, or read
// from bytes that came from elsewhere.
class MemoryFile : public File {
public:
    explicit MemoryFile(AllocKind kind = AllocKind::VykFile) : m_bytes(kind) {}
    // A file holding a copy of the bytes, positioned at its start.
    MemoryFile(const void* bytes, int32_t size, AllocKind kind = AllocKind::VykFile);

    int32_t Tell() override { return m_position; }
    int64_t Size() override { return m_bytes.Count(); }
    int32_t Read(int32_t count, void* destination) override;
    int32_t Write(int32_t count, const void* source) override;
    // A position past the end is allowed: the next write fills the gap with zeros.
    int32_t Seek(int32_t origin, int32_t offset) override;

    const Array<uint8_t>& Bytes() const { return m_bytes; }

private:
    Array<uint8_t> m_bytes;
    int32_t m_position = 0;
};

} // namespace vyk
