#pragma once

#include "vykFile/async/AsyncRead.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyk {

// The frame of the readers that read on a thread of their own: the thread, its lock, the wake-up it
// sleeps on, the stop that ends it, and the queue of requests. The thread sleeps until HasWork answers
// yes or the reader stops, and then does one step of Work; both run with the lock held, and a step may
// release it around its read. Which thread may touch the queue is each reader's own rule.
class ThreadedAsyncRead : public AsyncRead {
public:
    // Makes the request and hands it to Enqueue.
    AsyncRequestId Read(int32_t group, int file, int32_t offset, int32_t count, AsyncReadCallback callback,
                        void* context, void* destination) final;

protected:
    // Starts the thread. A reader calls it last in its constructor, once HasWork and Work may run.
    void StartThread();
    // Stops the thread after its current step and waits for it to end, then frees the requests left
    // without calling them back. A reader calls it in its destructor, while its own members still stand.
    void StopThread();
    // Takes a new request into the queue, on the main thread.
    virtual void Enqueue(AsyncLoadRequest* request) = 0;

    // On the reader thread, lock held.
    virtual bool HasWork() const = 0;
    virtual void Work(std::unique_lock<std::mutex>& lock) = 0;

    std::mutex m_lock;
    // Wakes the thread: work to do, or the stop.
    std::condition_variable m_wake;
    Queue m_queue;
    // Main thread only: a Service call is under way.
    bool m_servicing = false;

private:
    void Run();

    // Guarded by m_lock.
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vyk
