/*
 * Appends bytes to a growable memory block and patches chunk sizes into it afterwards. A write
 * asks Grow for writable bytes up to its own end, copies at m_position and only then advances it;
 * Grow may move the block, so pointers into it hold only until the next call. WriteBuffer can skip
 * the copy and take over a whole view.
 */
#include "vykFile/chunk/MemChunkOutput.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kSmallestCapacity = 16;

} // namespace

MemChunkOutput::MemChunkOutput(Mode mode, int32_t capacity, AllocKind kind)
    : ChunkSink(mode), m_buffer(static_cast<uint32_t>(capacity < 1 ? kSmallestCapacity : capacity), kind)
{
}

MemChunkOutput::MemChunkOutput(Mode mode, const DataBuffer& buffer) : ChunkSink(mode), m_buffer(buffer) {}

uint8_t* MemChunkOutput::Grow(uint32_t count)
{
    // Summed in 64 bits so that the test sees the true end: 0x7FFFFFF0 + 0x20 gives 0x80000010,
    // one the int32 position could not hold.
    uint64_t end = uint64_t(m_position) + count;
    if (end > INT32_MAX)
        FatalError("MemChunkOutput::Grow: %llu bytes are more than a memory output can hold\n",
                   static_cast<unsigned long long>(end));
    return m_buffer.Reserve(static_cast<uint32_t>(end));
}

int32_t MemChunkOutput::WriteBytes(const void* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    uint8_t* data = Grow(static_cast<uint32_t>(count));
    std::memcpy(data + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void MemChunkOutput::WriteBuffer(const DataBuffer& buffer)
{
    // With nothing written there are no bytes to keep, so the view replaces the buffer; the
    // position moves to its end and later writes append.
    if (m_position == 0) {
        m_buffer.Assign(buffer);
        m_position = static_cast<int32_t>(buffer.Size());
        return;
    }
    WriteBytes(buffer.Data(), static_cast<int32_t>(buffer.Size()));
}

void MemChunkOutput::CopyFrom(ResourceInput& input)
{
    uint32_t count = input.BytesLeft();
    uint8_t* data = Grow(count);
    // Advances by the bytes delivered, not by those asked for, so an input that ends early leaves
    // no gap.
    m_position += static_cast<int32_t>(input.Read(data + m_position, count));
}

void MemChunkOutput::StoreSize(int32_t offset, uint32_t value)
{
    uint8_t* data = m_buffer.Reserve(static_cast<uint32_t>(offset) + 4);
    StoreLE32(data + offset, value);
}

void MemChunkOutput::WriteTo(ChunkOutput& other)
{
    // Closing comes first because it stores the sizes, and doing so can move the block that Data
    // points into.
    CloseAll();
    other.WriteBytes(m_buffer.Data(), m_position);
}

} // namespace vyk
