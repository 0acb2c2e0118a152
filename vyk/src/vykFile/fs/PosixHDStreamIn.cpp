/*
 * Feeds a consumer's ring from a file by queuing asynchronous reads and counting what they bring.
 * Start and Poll both go through Pump, which services the reader and then queues as many reads as
 * the ring has room for; OnRead counts each completion and ends the stream. Positions are counted
 * from the start of the file and turned into ring offsets by masking. After Start, the consumer
 * has to report what it used through SetConsumed, or the stream stays at kRingFull once the ring
 * is full.
 */
#include "vykFile/fs/PosixHDStreamIn.h"

#include "vykFile/async/AsyncRead.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

PosixHDStreamIn* PosixHDStreamIn::Open(const String& hostPath)
{
    return Open(hostPath, AsyncRead::Instance());
}

PosixHDStreamIn* PosixHDStreamIn::Open(const String& hostPath, AsyncRead* reader)
{
    if (!reader)
        return nullptr;
    const int file = AsyncRead::Open(hostPath.CText());
    if (file < 0)
        return nullptr;
    const int32_t length = AsyncRead::FileLength(file);
    if (length < 0) {
        // No stream owns the file yet, so it has to be closed here.
        AsyncRead::Close(file);
        return nullptr;
    }
    return new (AllocKind::VykFile) PosixHDStreamIn(hostPath, reader, file, length);
}

PosixHDStreamIn::PosixHDStreamIn(const String& hostPath, AsyncRead* reader, int file, int32_t length)
    : m_path(hostPath), m_reader(reader), m_file(file), m_length(length), m_group(AsyncRead::NewGroup())
{
}

PosixHDStreamIn::~PosixHDStreamIn()
{
    // Cancelled before the file is closed, because queued reads still use the file and carry this
    // stream as their context.
    m_reader->Cancel(m_group);
    AsyncRead::Close(m_file);
}

void PosixHDStreamIn::Start(void* ring, int32_t ringSize)
{
    // Reads of an earlier run would still write into the old ring and add to the counts reset
    // below.
    if (m_state != kCreated)
        m_reader->Cancel(m_group);
    m_ring = static_cast<uint8_t*>(ring);
    m_ringSize = ringSize;
    m_consumed = m_requested = m_delivered = 0;
    // Request masks offsets with ringSize - 1, which works only for a power of two, and Pump could
    // queue nothing into a ring smaller than one read unit.
    if (!ring || ringSize < kReadUnit || (ringSize & (ringSize - 1)) != 0) {
        DebugPrint("PosixHDStreamIn::Start: a ring of %d bytes cannot stream '%s'\n", ringSize, m_path.CText());
        m_state = kFinished;
        return;
    }
    m_state = m_length > 0 ? kReading : kFinished;
    Pump();
}

int32_t PosixHDStreamIn::Poll()
{
    Pump();
    return m_delivered;
}

void PosixHDStreamIn::SetConsumed(int32_t bytes)
{
    // Nobody can release bytes that have not arrived; a larger count would let reads overwrite them.
    m_consumed = bytes < 0 ? 0 : bytes > m_delivered ? m_delivered : bytes;
}

void PosixHDStreamIn::Stop()
{
    m_reader->Cancel(m_group);
    m_state = kFinished;
}

bool PosixHDStreamIn::WaitForData()
{
    if (m_state != kReading && m_state != kLastReadQueued)
        return false;
    return m_requested > m_delivered && m_reader->WaitForRead();
}

void PosixHDStreamIn::Pump()
{
    m_reader->Service();
    if (m_state == kRingFull && m_consumed + m_ringSize - m_requested >= kReadUnit)
        m_state = kReading;
    while (m_state == kReading) {
        // Counted from the bytes requested, not delivered, so that room promised to a queued read
        // is not given out twice. With a ring of 65536, 65536 requested and 5000 consumed, 5000
        // bytes are free and n is 4096.
        const int32_t free = m_consumed + m_ringSize - m_requested;
        int32_t n = free / kReadUnit * kReadUnit;
        if (n > kLargestRead)
            n = kLargestRead;
        if (n == 0) {
            m_state = kRingFull;
            break;
        }
        // With a length of 70000 and 65536 requested, the last read is cut to 4464 bytes. The new
        // state also ends the loop.
        if (m_requested + n >= m_length) {
            m_state = kLastReadQueued;
            n = m_length - m_requested;
        }
        Request(n);
    }
}

void PosixHDStreamIn::Request(int32_t count)
{
    // In a ring of 8192 with 6144 requested, a count of 4096 becomes 2048 bytes at offset 6144 and
    // 2048 at the ring's start.
    const int32_t at = m_requested & (m_ringSize - 1);
    const int32_t first = count < m_ringSize - at ? count : m_ringSize - at;
    m_reader->Read(m_group, m_file, m_requested, first, OnRead, this, m_ring + at);
    if (count > first)
        m_reader->Read(m_group, m_file, m_requested + first, count - first, OnRead, this, m_ring);
    m_requested += count;
}

int PosixHDStreamIn::OnRead(void*, int32_t bytes, void* context, int32_t status)
{
    PosixHDStreamIn* stream = static_cast<PosixHDStreamIn*>(context);
    // Added before the status is looked at, so that whatever a failed read reports as read still
    // counts.
    stream->m_delivered += bytes;
    if (status != AsyncLoadRequest::kDone) {
        DebugPrint("PosixHDStreamIn: reading '%s' failed after %d of %d bytes\n", stream->m_path.CText(),
                   stream->m_delivered, stream->m_length);
        stream->m_state = kFinished;
        stream->m_reader->Cancel(stream->m_group);
    } else if (stream->m_delivered == stream->m_length) {
        stream->m_state = kFinished;
    }
    return 0;
}

} // namespace vyk
