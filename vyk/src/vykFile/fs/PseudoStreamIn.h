#pragma once

#include "vykFile/async/StreamIn.h"
#include "vykSys/time/Timer.h"

#include <cstdint>

namespace vyk {

class File;

// A stream over a plain file that does all its reading inside Poll, on the caller's thread, into the
// free part of the consumer's ring, optionally no faster than a byte rate. A read that brings nothing
// before the file's end (the file failed or is shorter than it said) finishes the stream short of its
// length, so that nobody waits for bytes that will never come.
class PseudoStreamIn : public StreamIn {
public:
    // Below this much free ring the stream stops reading (kRingFull) until the consumer releases bytes.
    static constexpr int32_t kMinFreeSpace = 2048;

    // Takes ownership of the file.
    explicit PseudoStreamIn(File* file);
    ~PseudoStreamIn() override;

    // Bytes per second; only before Start, and only a rate above 0 limits anything.
    void SetRate(float bytesPerSecond);

    int32_t Length() override { return m_length; }
    void Start(void* ring, int32_t ringSize) override;
    int32_t Poll() override;
    int32_t State() override { return m_state; }
    void SetConsumed(int32_t bytes) override;
    void Stop() override { m_state = kFinished; }

private:
    // Adds to the budget the bytes the time since the last poll allows.
    void AddAllowance();
    int32_t FreeSpace() const { return m_ringSize + m_released - m_filled; }

    int32_t m_state = kCreated;
    File* m_file;
    int32_t m_length;
    // Bytes delivered into the ring, and bytes the consumer has released, since the start.
    int32_t m_filled = 0;
    int32_t m_released = 0;
    uint8_t* m_ring = nullptr;
    int32_t m_ringSize = 0;
    float m_rate = 0.0f;
    bool m_timing = false;
    // Performance-counter ticks not yet turned into bytes of budget.
    PerfTicks m_elapsed = 0;
    PerfTicks m_lastTick;
    // Bytes that may have been delivered so far; the whole file when there is no rate.
    int32_t m_budget;
};

} // namespace vyk
