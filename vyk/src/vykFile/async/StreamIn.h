#pragma once

#include <cstdint>

namespace vyk {

// A file read in the background into a consumer's ring buffer. The consumer gives the ring with Start,
// asks Poll how many bytes have arrived in all, and tells SetConsumed how many it has finished with, so
// that their space can be read into again. Byte n of the file lands at ring offset n mod the ring size.
//
// A stream in state kFinished that has delivered fewer bytes than its length failed or was stopped:
// nothing more will arrive.
class StreamIn {
public:
    enum State {
        kCreated = 1,
        kReading = 2,
        kRingFull = 3,
        kLastReadQueued = 4,
        kFinished = 5,
    };

    virtual ~StreamIn() = default;

    virtual int32_t Length() = 0;
    // ringSize is a power of two of at least 2048 bytes; the ring must outlive the stream.
    virtual void Start(void* ring, int32_t ringSize) = 0;
    // Moves the reading on and answers the bytes delivered so far.
    virtual int32_t Poll() = 0;
    virtual int32_t State() = 0;
    // bytes: everything the consumer has released since the start.
    virtual void SetConsumed(int32_t bytes) = 0;
    // Stops reading; no byte is written into the ring after it returns.
    virtual void Stop() = 0;
    // Blocks until Poll may answer more than it did, without spinning. True when it waited or more may
    // be there now; false, at once, for a stream that cannot wait that way (its Poll does the reading,
    // or it knows no end of a read to wait for): its consumer then polls.
    virtual bool WaitForData() { return false; }
};

} // namespace vyk
