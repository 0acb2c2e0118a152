/*
 * Implements a file over an owned byte array with one position shared by Read, Write and Seek.
 * Seek may leave the position past the end; Read then gives 0 and Write grows the array to reach
 * it.
 */
#include "vykFile/fs/MemoryFile.h"

#include <climits>
#include <cstring>

namespace vyk {

MemoryFile::MemoryFile(const void* bytes, int32_t size, AllocKind kind) : m_bytes(kind)
{
    if (bytes && size > 0)
        std::memcpy(m_bytes.AddUninitialized(size), bytes, size_t(size));
}

int32_t MemoryFile::Read(int32_t count, void* destination)
{
    const int32_t left = m_bytes.Count() - m_position;
    const int32_t n = count < left ? count : left;
    if (n <= 0)
        return 0;
    std::memcpy(destination, m_bytes.begin() + m_position, size_t(n));
    m_position += n;
    return n;
}

int32_t MemoryFile::Write(int32_t count, const void* source)
{
    if (count <= 0)
        return 0;
    // The size stays within what Size can answer.
    const int32_t n = count < INT32_MAX - m_position ? count : INT32_MAX - m_position;
    if (n <= 0)
        return 0;
    const int32_t end = m_position + n;
    if (end > m_bytes.Count()) {
        // With 4 bytes held, a write of 3 at position 6 ends at 9, so 5 zeroed bytes are added and
        // the last 3 are then overwritten; bytes 4 and 5 stay zero.
        const int32_t added = end - m_bytes.Count();
        std::memset(m_bytes.AddUninitialized(added), 0, size_t(added));
    }
    std::memcpy(m_bytes.begin() + m_position, source, size_t(n));
    m_position = end;
    return n;
}

int32_t MemoryFile::Seek(int32_t origin, int32_t offset)
{
    if (origin < kFromStart || origin > kFromEnd)
        return -1;
    // 64-bit arithmetic keeps base plus offset from overflowing before the range check.
    const int64_t base = origin == kFromStart ? 0 : origin == kFromCurrent ? m_position : m_bytes.Count();
    const int64_t position = base + offset;
    if (position < 0 || position > INT32_MAX)
        return -1;
    m_position = int32_t(position);
    return 0;
}

} // namespace vyk
