/*
 * Runs one read at a time as a job copied out of the head request, so the queue itself needs no
 * lock. Service starts the head, Poll moves the posted result into it, and the request is then
 * popped and called back. The main thread and the reader thread meet only in the m_job fields
 * under m_lock: m_wake announces a job, m_finished its end. A request in flight must be stopped
 * with StopJob before it is deleted, because the thread still writes to its buffer.
 */
#include "vykFile/async/AsyncReadOverlapped.h"

namespace vyk {

AsyncReadOverlapped::AsyncReadOverlapped()
{
    StartThread();
}

AsyncReadOverlapped::~AsyncReadOverlapped()
{
    // Without this the thread would go on to the end of the job's range before it could stop.
    if (m_queue.head && m_queue.head->status == AsyncLoadRequest::kInProgress)
        StopJob();
    StopThread();
}

void AsyncReadOverlapped::Enqueue(AsyncLoadRequest* request)
{
    m_queue.Append(request);
}

void AsyncReadOverlapped::Service()
{
    // A callback that calls Service returns here, so requests are not retired out of turn from
    // inside one another.
    if (m_servicing)
        return;
    m_servicing = true;
    while (AsyncLoadRequest* head = m_queue.head) {
        if (head->status == AsyncLoadRequest::kNotStarted)
            Start(head);
        if (head->status == AsyncLoadRequest::kInProgress)
            Poll(head);
        if (head->status == AsyncLoadRequest::kInProgress)
            break;
        // Popped before the callback, so a Cancel or Remove made there cannot delete the request
        // being called back.
        Retire(m_queue.PopHead(), true);
    }
    m_servicing = false;
}

void AsyncReadOverlapped::Cancel(int32_t group)
{
    Queue cancelled;
    for (AsyncLoadRequest* request = m_queue.head; request; request = request->next)
        request->cancelled = request->group == group;
    if (m_queue.head && m_queue.head->cancelled && m_queue.head->status == AsyncLoadRequest::kInProgress)
        StopJob();
    m_queue.TakeCancelled(cancelled);
    cancelled.DeleteAll();
}

bool AsyncReadOverlapped::Remove(AsyncRequestId id)
{
    AsyncLoadRequest* request = m_queue.Find(id);
    if (!request)
        return false;
    // Only the head is ever in flight.
    if (request->status == AsyncLoadRequest::kInProgress)
        StopJob();
    m_queue.Unlink(request);
    delete request;
    return true;
}

bool AsyncReadOverlapped::WaitForRead()
{
    const AsyncLoadRequest* head = m_queue.head;
    if (!head)
        return false;
    // A request not started yet starts, and mostly ends, in the next Service.
    if (head->status == AsyncLoadRequest::kInProgress) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_finished.wait(lock, [this] { return m_jobFinished; });
    }
    return true;
}

void AsyncReadOverlapped::Start(AsyncLoadRequest* request)
{
    // Leading bytes found in memory count as done. With 4096 of 10000 bytes cached, the job below
    // reads the other 5904 from offset + 4096.
    if (request->count <= kPieceSize)
        request->done = ReadCachedPiece(request->file, request->data, request->count, request->offset);
    if (request->done == request->count) {
        request->status = AsyncLoadRequest::kDone;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_job = {request->file, request->data + request->done, request->count - request->done,
                 int64_t(request->offset) + request->done};
        m_jobWaiting = true;
        m_jobFinished = false;
        m_jobCancelled = false;
    }
    request->status = AsyncLoadRequest::kInProgress;
    m_wake.notify_one();
}

void AsyncReadOverlapped::Poll(AsyncLoadRequest* request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_jobFinished)
        return;
    // Cleared so that one result is taken once only; a job that came up short fails the request
    // but keeps its byte count.
    m_jobFinished = false;
    request->done += m_jobBytes;
    request->status = request->done == request->count ? AsyncLoadRequest::kDone : AsyncLoadRequest::kFailed;
}

void AsyncReadOverlapped::StopJob()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_jobCancelled = true;
    // A job the thread has not picked up yet ends too: Work sees the cancel before its first piece
    // and posts 0 bytes.
    m_finished.wait(lock, [this] { return m_jobFinished; });
    m_jobFinished = false;
}

void AsyncReadOverlapped::Work(std::unique_lock<std::mutex>& lock)
{
    m_jobWaiting = false;
    // Copied under the lock, as the loop uses it while the lock is released.
    const Job job = m_job;
    int32_t done = 0;
    while (done < job.count && !m_jobCancelled) {
        const int32_t left = job.count - done;
        // A job of 150000 bytes goes in pieces of 65536, 65536 and 18928, with the cancel flag
        // checked before each.
        const int32_t n = left < kPieceSize ? left : kPieceSize;
        lock.unlock();
        const int32_t got = ReadPiece(job.file, job.data + done, n, job.offset + done);
        lock.lock();
        done += got;
        if (got < n)
            break;
    }
    m_jobBytes = done;
    m_jobFinished = true;
    m_finished.notify_all();
}

} // namespace vyk
