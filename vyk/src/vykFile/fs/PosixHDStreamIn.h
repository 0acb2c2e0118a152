#pragma once

#include "vykFile/async/StreamIn.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class AsyncRead;

// A hard-disk file streamed into the consumer's ring through the asynchronous reader. Every pump
// services the reader, then queues reads into the free part of the ring: the first read is as large as
// a read may be (64 KB), later ones whole multiples of 2 KB, none larger than 64 KB, and the last one
// the rest of the file exactly, so that the bytes delivered never pass the length. A read that wraps
// past the ring's end is split in two. A read that fails ends the stream (kFinished short of its
// length) and drops the reads queued after it. Stop and the destructor cancel the stream's reads, so
// nothing calls back into a stopped stream or writes into its ring afterwards.
class PosixHDStreamIn : public StreamIn {
public:
    static constexpr int32_t kReadUnit = 2048;
    static constexpr int32_t kLargestRead = 65536;

    // A stream of the host file through the program's reader; null when there is no reader or the
    // file cannot be opened.
    static PosixHDStreamIn* Open(const String& hostPath);
    // The same through the reader given, which must outlive the stream.
    static PosixHDStreamIn* Open(const String& hostPath, AsyncRead* reader);
    ~PosixHDStreamIn() override;

    int32_t Length() override { return m_length; }
    void Start(void* ring, int32_t ringSize) override;
    int32_t Poll() override;
    int32_t State() override { return m_state; }
    void SetConsumed(int32_t bytes) override;
    void Stop() override;
    // Waits for the reader's read in flight; false when the stream has nothing queued to wait for.
    bool WaitForData() override;

private:
    PosixHDStreamIn(const String& hostPath, AsyncRead* reader, int file, int32_t length);

    void Pump();
    // Queues count bytes from the next file offset to read.
    void Request(int32_t count);
    static int OnRead(void* data, int32_t bytes, void* context, int32_t status);

    String m_path;
    AsyncRead* m_reader;
    int m_file;
    int32_t m_length;
    int32_t m_ringSize = 0;
    uint8_t* m_ring = nullptr;
    // Bytes the consumer has released, bytes whose reads are queued, bytes whose reads have completed;
    // all counted from the start of the file.
    int32_t m_consumed = 0;
    int32_t m_requested = 0;
    int32_t m_delivered = 0;
    int32_t m_group;
    int32_t m_state = kCreated;
};

} // namespace vyk
