/*
 * Serves the chunk reader from one memory block by moving m_readPos through it. GetWindow shows
 * everything from there on without moving it; Consume and ReadBlock advance it. Lengths are
 * measured against ReadableSize, so m_readPos stays within it and the subtractions cannot wrap.
 */
#include "vykFile/chunk/MemResourceInput.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

DataBuffer CopyOf(const void* bytes, int32_t length)
{
    uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;
    DataBuffer copy(size, AllocKind::VykSys);
    if (size > 0)
        std::memcpy(copy.Reserve(size), bytes, size);
    return copy;
}

// Windows and positions are int32: a larger buffer is read as its first 2 GB.
uint32_t ReadableSize(const DataBuffer& data)
{
    return std::min<uint32_t>(data.Size(), INT32_MAX);
}

} // namespace

MemResourceInput::MemResourceInput(const void* bytes, int32_t length) : MemResourceInput(CopyOf(bytes, length)) {}

MemResourceInput::MemResourceInput(const DataBuffer& data) : ResourceInput(ReadableSize(data)), m_data(data) {}

void MemResourceInput::Rewind()
{
    // Restart drops the reader's window without consuming it, so the source's position has to be
    // set back here as well.
    m_readPos = 0;
    Restart(ReadableSize(m_data));
}

int32_t MemResourceInput::GetWindow(const uint8_t** start)
{
    *start = m_data.Data() + m_readPos;
    return BytesAvailable();
}

void MemResourceInput::Consume(int32_t n)
{
    m_readPos = std::min(m_readPos + static_cast<uint32_t>(std::max(n, 0)), ReadableSize(m_data));
}

DataBuffer MemResourceInput::ReadBlock(int32_t n)
{
    // Cut to what is left: at position 5 of 20 bytes, a request for 30 gives a view of 15.
    uint32_t size = std::min(static_cast<uint32_t>(std::max(n, 0)), ReadableSize(m_data) - m_readPos);
    DataBuffer block = m_data.Slice(m_readPos, size);
    m_readPos += size;
    return block;
}

int32_t MemResourceInput::BytesAvailable()
{
    return static_cast<int32_t>(ReadableSize(m_data) - m_readPos);
}

} // namespace vyk
