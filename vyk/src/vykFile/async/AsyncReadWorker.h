#pragma once

#include "vykFile/async/ThreadedAsyncRead.h"

#include <atomic>

namespace vyk {

// The asynchronous reader with a worker thread of its own. The worker reads the head request of the
// queue in pieces of at most kPieceSize bytes, releasing the lock around each piece so that the main
// thread can queue, cancel and retire requests meanwhile. The main thread retires a request only once
// the worker has marked it done or failed, and calls it back after taking it out of the queue, with the
// lock released, so a callback may queue or cancel requests itself.
//
// Service is called every frame and by every stream that waits for data, often far more often than a
// request ends; it reads a flag the worker raises when the head request has ended before it takes the
// lock, so that a loop waiting for data does not fight the worker for the lock around every piece.
//
// The worker uses nothing of the memory system: it works on the requests' raw buffers alone.
class AsyncReadWorker : public ThreadedAsyncRead {
public:
    AsyncReadWorker();
    // Stops the worker after its current piece, waits for it to end, and frees the requests left.
    ~AsyncReadWorker() override;

    void Service() override;
    void Cancel(int32_t group) override;
    bool Remove(AsyncRequestId request) override;
    bool WaitForRead() override;

private:
    void Enqueue(AsyncLoadRequest* request) override;
    // Whether the head request has bytes left to read: the one thing the worker is woken for. Lock held.
    bool HasWork() const override;
    // Reads one piece of the head request, with the lock released around the read.
    void Work(std::unique_lock<std::mutex>& lock) override;
    // Sets m_headEnded from the head request; called with the lock held whenever the head or its
    // status changes.
    void NoteHead();

    // The worker finished a piece.
    std::condition_variable m_pieceDone;
    // Guarded by m_lock: the queue, every field of its requests and m_reading.
    // The head request is done or failed. Written with the lock held, read without it by Service.
    std::atomic<bool> m_headEnded{false};
    // The request whose piece the worker is reading with the lock released, or null.
    AsyncLoadRequest* m_reading = nullptr;
};

} // namespace vyk
