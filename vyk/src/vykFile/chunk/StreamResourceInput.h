#pragma once

#include "vykFile/chunk/ResourceInput.h"

#include <cstdint>

namespace vyk {

class StreamIn;

// A chunk reader over a stream that fills a ring buffer in the background. Byte n of the stream is at ring
// offset n mod the ring's size. A window is at most an eighth of the ring, so that the stream keeps
// filling the rest while the reader parses. Waiting for data ends when the stream finishes: a stream that
// stops short of its length ends every chunk there and the input fails.
class StreamResourceInput : public ResourceInput {
public:
    static constexpr uint32_t kMinRingSize = 4096;
    static constexpr uint32_t kMaxRingSize = 1u << 28;
    // Rings start on this boundary, as the reads of unbuffered files need.
    static constexpr uint32_t kRingAlignment = 2048;
    // Polls between two yields of the time slice while waiting for data from a stream that cannot wait
    // for it (StreamIn::WaitForData).
    static constexpr int kPollsPerYield = 12;

    // Takes ownership of the stream and starts it into a ring of its own: kMinRingSize bytes, or the
    // smallest kMinRingSize * 2^k not below the request (at most kMaxRingSize).
    StreamResourceInput(StreamIn* stream, uint32_t requestedSize);
    // The same into the caller's ring, which must outlive the input. A ring that is not a power of two of
    // at least kMinRingSize bytes is refused with a message, and a ring of the input's own is used instead.
    StreamResourceInput(StreamIn* stream, void* ring, uint32_t size);
    // Stops and deletes the stream, then frees a ring of its own.
    ~StreamResourceInput() override;

    uint32_t RingSize() const { return m_ringSize; }

    // The ring size for a request.
    static uint32_t RingSizeFor(uint32_t requestedSize);

protected:
    VYK_RESOURCE_INPUT_SOURCE(override)

private:
    void AllocateRing(uint32_t size);
    // Contiguous delivered bytes at the release point, at most maximum; waits until at least one is there
    // or the stream has ended (0).
    int32_t Window(const uint8_t** start, uint32_t maximum);
    // The stream's delivered count, kept between the released count and the length.
    uint32_t PollStream();
    // Tells the stream what it may overwrite: never beyond what it has delivered.
    void ReportConsumed();

    StreamIn* m_stream;
    uint32_t m_length;
    uint8_t* m_ring = nullptr;
    // The allocation behind a ring of the input's own; null for the caller's ring.
    void* m_ownedRing = nullptr;
    uint32_t m_ringSize = 0;
    // Bytes the reader has released (it may run ahead of the stream when it skips), and bytes delivered.
    uint32_t m_released = 0;
    uint32_t m_filled = 0;
};

} // namespace vyk
