#include "vykFile/fs/PseudoStreamIn.h"

#include "vykFile/fs/File.h"

#include <algorithm>
#include <cmath>

namespace vyk {

PseudoStreamIn::PseudoStreamIn(File* file)
    : m_file(file), m_length(file ? std::max(file->ReadableSize(), 0) : 0), m_lastTick(ReadPerfCounter()), m_budget(m_length)
{
}

PseudoStreamIn::~PseudoStreamIn()
{
    delete m_file;
}

void PseudoStreamIn::SetRate(float bytesPerSecond)
{
    if (m_state != kCreated || !(bytesPerSecond > 0.0f))
        return;
    m_rate = bytesPerSecond;
    m_budget = 0;
}

void PseudoStreamIn::Start(void* ring, int32_t ringSize)
{
    m_ring = static_cast<uint8_t*>(ring);
    m_ringSize = ringSize;
    m_state = kReading;
    if (m_rate > 0.0f && !m_timing) {
        m_lastTick = ReadPerfCounter();
        m_timing = true;
    }
}

// Whole bytes of the elapsed time become budget; the fraction of a byte stays in m_elapsed for the next
// poll, so that polls faster than one byte's time still add up. Time in which the ring had no room for
// more is not saved up.
void PseudoStreamIn::AddAllowance()
{
    PerfTicks now = ReadPerfCounter();
    if (m_timing)
        m_elapsed += now - m_lastTick;
    m_lastTick = now;
    m_timing = true;
    double bytes = std::floor(PerfTicksToSeconds(m_elapsed) * m_rate);
    int64_t room = std::max<int64_t>(std::min<int64_t>(FreeSpace(), m_length - m_budget), 0);
    if (bytes >= double(room)) {
        m_budget += static_cast<int32_t>(room);
        m_elapsed = 0;
        return;
    }
    m_budget += static_cast<int32_t>(bytes);
    m_elapsed -= static_cast<PerfTicks>(bytes / m_rate / SecondsPerTick());
}

int32_t PseudoStreamIn::Poll()
{
    if (m_rate > 0.0f && m_budget < m_length)
        AddAllowance();
    while (m_state == kReading) {
        if (m_filled >= m_length) {
            m_state = kFinished;
            break;
        }
        int32_t free = FreeSpace();
        if (free < kMinFreeSpace) {
            m_state = kRingFull;
            break;
        }
        if (m_budget <= m_filled)
            break;
        int32_t offset = m_filled & (m_ringSize - 1);
        int32_t count = std::min({free, m_budget - m_filled, m_ringSize - offset, m_length - m_filled});
        int32_t read = m_file ? m_file->Read(count, m_ring + offset) : 0;
        if (read <= 0) {
            m_state = kFinished;
            break;
        }
        m_filled += std::min(read, count);
    }
    return m_filled;
}

void PseudoStreamIn::SetConsumed(int32_t bytes)
{
    m_released = bytes;
    if (m_state == kRingFull && FreeSpace() >= kMinFreeSpace)
        m_state = kReading;
}

} // namespace vyk
