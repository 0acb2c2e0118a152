/*
 * Builds each request on the caller's thread, hands it to the reader's Enqueue, and runs the loop
 * that sleeps until HasWork or the stop and then takes one Work step.
 */
#include "vykFile/async/ThreadedAsyncRead.h"

#include "vykSys/memory/Allocator.h"

namespace vyk {

void ThreadedAsyncRead::StartThread()
{
    m_thread = std::thread(&ThreadedAsyncRead::Run, this);
}

void ThreadedAsyncRead::StopThread()
{
    {
        // Set under the lock, so the thread cannot miss the wake-up between its test and its
        // sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_queue.DeleteAll();
}

AsyncRequestId ThreadedAsyncRead::Read(int32_t group, int file, int32_t offset, int32_t count,
                                       AsyncReadCallback callback, void* context, void* destination)
{
    AsyncLoadRequest* request =
        new (AllocKind::VykFile) AsyncLoadRequest(group, file, offset, count, callback, context, destination);
    // Taken before Enqueue, since the request belongs to the queue afterwards.
    const AsyncRequestId id = request->id;
    Enqueue(request);
    return id;
}

void ThreadedAsyncRead::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || HasWork(); });
        if (m_stop)
            return;
        Work(lock);
    }
}

} // namespace vyk
