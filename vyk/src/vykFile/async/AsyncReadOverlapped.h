#pragma once

#include "vykFile/async/ThreadedAsyncRead.h"

namespace vyk {

// The asynchronous reader that starts one request at a time and polls it from Service, as overlapped
// reads are polled. The queue belongs to the main thread alone; Service retires every request that
// has ended, in order, and starts the next one, so a request starts only in the service call that
// retires the one before it. As the system completes an overlapped read at once when its cache holds
// the bytes, a request of at most one piece whose bytes are all in memory is read where it starts, on
// the main thread, which never waits for the disk there. Any other read is done by a reader thread that
// stands in for the system's overlapped read: it takes the one started request's file, buffer and the
// range still to read, reads them in pieces (so that a cancel waits for one piece at most) and posts the
// result.
class AsyncReadOverlapped : public ThreadedAsyncRead {
public:
    AsyncReadOverlapped();
    // Stops a read in flight after its current piece, ends the reader thread and frees the requests left.
    ~AsyncReadOverlapped() override;

    void Service() override;
    void Cancel(int32_t group) override;
    bool Remove(AsyncRequestId request) override;
    bool WaitForRead() override;

private:
    // What the reader thread is given of the started request: it never sees the request itself.
    struct Job {
        int file = -1;
        uint8_t* data = nullptr;
        int32_t count = 0;
        int64_t offset = 0;
    };

    void Enqueue(AsyncLoadRequest* request) override;
    void Start(AsyncLoadRequest* request);
    // Takes the started request's result when the read has ended.
    void Poll(AsyncLoadRequest* request);
    // Stops the read in flight after its current piece and waits for it; its result is dropped.
    void StopJob();
    bool HasWork() const override { return m_jobWaiting; }
    // Reads the started request's range, releasing the lock around each piece.
    void Work(std::unique_lock<std::mutex>& lock) override;

    // The queue belongs to the main thread alone.
    std::condition_variable m_finished;
    // Guarded by m_lock.
    Job m_job;
    bool m_jobWaiting = false;
    bool m_jobFinished = false;
    bool m_jobCancelled = false;
    int32_t m_jobBytes = 0;
};

} // namespace vyk
