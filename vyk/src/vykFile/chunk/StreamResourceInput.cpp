#include "vykFile/chunk/StreamResourceInput.h"

#include "vykFile/async/StreamIn.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace vyk {

namespace {

uint32_t LengthOf(StreamIn* stream)
{
    return stream ? static_cast<uint32_t>(std::max(stream->Length(), 0)) : 0;
}

bool IsRingSize(uint32_t size)
{
    return size >= StreamResourceInput::kMinRingSize && size <= StreamResourceInput::kMaxRingSize &&
           (size & (size - 1)) == 0;
}

} // namespace

uint32_t StreamResourceInput::RingSizeFor(uint32_t requestedSize)
{
    uint32_t size = kMinRingSize;
    while (size < requestedSize && size < kMaxRingSize)
        size *= 2;
    return size;
}

StreamResourceInput::StreamResourceInput(StreamIn* stream, uint32_t requestedSize)
    : ResourceInput(LengthOf(stream)), m_stream(stream), m_length(LengthOf(stream))
{
    AllocateRing(RingSizeFor(requestedSize));
    if (m_stream)
        m_stream->Start(m_ring, static_cast<int32_t>(m_ringSize));
}

StreamResourceInput::StreamResourceInput(StreamIn* stream, void* ring, uint32_t size)
    : ResourceInput(LengthOf(stream)), m_stream(stream), m_length(LengthOf(stream))
{
    if (IsRingSize(size) && ring) {
        m_ring = static_cast<uint8_t*>(ring);
        m_ringSize = size;
    } else {
        DebugPrint("StreamResourceInput::StreamResourceInput: a ring of %u bytes is not a power of two of at "
                   "least %u bytes; using a ring of its own\n",
                   size, kMinRingSize);
        AllocateRing(RingSizeFor(size));
    }
    if (m_stream)
        m_stream->Start(m_ring, static_cast<int32_t>(m_ringSize));
}

StreamResourceInput::~StreamResourceInput()
{
    if (m_stream) {
        m_stream->Stop();
        delete m_stream;
    }
    Free(m_ownedRing);
}

void StreamResourceInput::AllocateRing(uint32_t size)
{
    m_ownedRing = Alloc(size + kRingAlignment, AllocKind::VykFile);
    uintptr_t address = reinterpret_cast<uintptr_t>(m_ownedRing);
    m_ring = static_cast<uint8_t*>(m_ownedRing) + ((kRingAlignment - address % kRingAlignment) % kRingAlignment);
    m_ringSize = size;
}

uint32_t StreamResourceInput::PollStream()
{
    if (!m_stream)
        return m_filled;
    int32_t delivered = m_stream->Poll();
    m_filled = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(delivered, 0)), m_filled, m_length);
    return m_filled;
}

void StreamResourceInput::ReportConsumed()
{
    if (m_stream)
        m_stream->SetConsumed(static_cast<int32_t>(std::min(m_released, m_filled)));
}

int32_t StreamResourceInput::Window(const uint8_t** start, uint32_t maximum)
{
    // The stream is asked for more once less than half a ring lies ahead of the reader: it then has
    // room for large reads, and an asynchronous stream still reads while the reader parses.
    uint32_t filled = m_filled;
    if (filled < m_released + m_ringSize / 2)
        filled = PollStream();
    for (int polls = 1; filled <= m_released; ++polls) {
        if (!m_stream || filled >= m_length || m_stream->State() == StreamIn::kFinished) {
            *start = nullptr;
            return 0;
        }
        // A stream read in the background is waited for until its read ends; one that cannot say when
        // more comes is polled, giving up the time slice now and then.
        if (!m_stream->WaitForData() && polls % kPollsPerYield == 0)
            std::this_thread::yield();
        ReportConsumed();
        filled = PollStream();
    }
    uint32_t offset = m_released & (m_ringSize - 1);
    *start = m_ring + offset;
    return static_cast<int32_t>(std::min({m_ringSize - offset, filled - m_released, maximum}));
}

int32_t StreamResourceInput::GetWindow(const uint8_t** start)
{
    return Window(start, m_ringSize / 8);
}

void StreamResourceInput::Consume(int32_t n)
{
    m_released += static_cast<uint32_t>(std::max(n, 0));
    ReportConsumed();
}

DataBuffer StreamResourceInput::ReadBlock(int32_t n)
{
    uint32_t size = static_cast<uint32_t>(std::max(n, 0));
    DataBuffer block(size, AllocKind::VykFile);
    uint8_t* out = block.Reserve(size);
    uint32_t got = 0;
    while (got < size) {
        const uint8_t* window = nullptr;
        uint32_t length = static_cast<uint32_t>(Window(&window, size - got));
        if (length == 0) {
            block.Resize(got);
            break;
        }
        std::memcpy(out + got, window, length);
        got += length;
        Consume(static_cast<int32_t>(length));
    }
    return block;
}

int32_t StreamResourceInput::BytesAvailable()
{
    uint32_t filled = PollStream();
    // A full ring waits for the reader: everything counts as there, so that nobody waits for a chunk
    // larger than the ring.
    if (m_stream && m_stream->State() == StreamIn::kRingFull)
        return static_cast<int32_t>(m_length - std::min(m_released, m_length));
    return static_cast<int32_t>(filled > m_released ? filled - m_released : 0);
}

} // namespace vyk
