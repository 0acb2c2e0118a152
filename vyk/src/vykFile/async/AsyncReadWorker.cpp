/*
 * Shares one queue between the main thread and a worker that reads the head request piece by
 * piece, all under m_lock except the read itself. Work marks the head done or failed, NoteHead
 * publishes that in m_headEnded, and Service pops it and calls it back. While m_reading points to
 * a request the worker is writing to its buffer, so Cancel and Remove wait on m_pieceDone before
 * they delete it. Whatever changes the head must call NoteHead before releasing the lock, or
 * Service would miss an ended request.
 */
#include "vykFile/async/AsyncReadWorker.h"

namespace vyk {

AsyncReadWorker::AsyncReadWorker()
{
    StartThread();
}

AsyncReadWorker::~AsyncReadWorker()
{
    StopThread();
}

void AsyncReadWorker::Enqueue(AsyncLoadRequest* request)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.Append(request);
        // A request with a bad range has failed before it is queued; as the head it raises the
        // flag here, without the worker.
        NoteHead();
        // Behind a head the worker has in hand or has finished, the request waits for Service; waking
        // the worker for it would only put it back to sleep, two thread switches for nothing.
        wake = m_queue.head == request;
    }
    if (wake)
        m_wake.notify_one();
}

void AsyncReadWorker::Service()
{
    // The usual way out, taken without the lock while the head is still being read.
    if (m_servicing || !m_headEnded.load(std::memory_order_acquire))
        return;
    AsyncLoadRequest* finished = nullptr;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        AsyncLoadRequest* head = m_queue.head;
        if (head && (head->status == AsyncLoadRequest::kDone || head->status == AsyncLoadRequest::kFailed))
            finished = m_queue.PopHead();
        // The new head may have ended already, having failed when it was built; the flag then
        // stays up for the next Service, as each call retires one request at most.
        NoteHead();
        wake = HasWork();
    }
    if (!finished)
        return;
    if (wake)
        m_wake.notify_one();
    m_servicing = true;
    Retire(finished, true);
    m_servicing = false;
}

void AsyncReadWorker::Cancel(int32_t group)
{
    Queue cancelled;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (AsyncLoadRequest* request = m_queue.head; request; request = request->next)
            if (request->group == group)
                request->cancelled = true;
        // Waits only when the piece in hand belongs to a cancelled request; a read for another
        // group goes on undisturbed.
        m_pieceDone.wait(lock, [this] { return !m_reading || !m_reading->cancelled; });
        m_queue.TakeCancelled(cancelled);
        NoteHead();
    }
    // The worker sleeps behind an ended or cancelled head, so it must be told that another request
    // may now be first.
    m_wake.notify_one();
    cancelled.DeleteAll();
}

bool AsyncReadWorker::Remove(AsyncRequestId id)
{
    AsyncLoadRequest* request = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        request = m_queue.Find(id);
        if (!request)
            return false;
        // Marked so that the worker starts no further piece of it while the one in hand ends.
        request->cancelled = true;
        m_pieceDone.wait(lock, [this, request] { return m_reading != request; });
        m_queue.Unlink(request);
        NoteHead();
    }
    m_wake.notify_one();
    delete request;
    return true;
}

bool AsyncReadWorker::WaitForRead()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_queue.head)
        return false;
    // The worker signals the end of every piece; the head ends with its last one.
    m_pieceDone.wait(lock, [this] { return !HasWork(); });
    return true;
}

void AsyncReadWorker::NoteHead()
{
    const AsyncLoadRequest* head = m_queue.head;
    const bool ended =
        head && (head->status == AsyncLoadRequest::kDone || head->status == AsyncLoadRequest::kFailed);
    m_headEnded.store(ended, std::memory_order_release);
}

bool AsyncReadWorker::HasWork() const
{
    const AsyncLoadRequest* head = m_queue.head;
    // A cancelled head is no work, which keeps the worker off it until the main thread has
    // unlinked it.
    return head && !head->cancelled &&
           (head->status == AsyncLoadRequest::kNotStarted || head->status == AsyncLoadRequest::kInProgress);
}

void AsyncReadWorker::Work(std::unique_lock<std::mutex>& lock)
{
    AsyncLoadRequest* request = m_queue.head;
    request->status = AsyncLoadRequest::kInProgress;
    const int32_t left = request->count - request->done;
    const int32_t n = left < kPieceSize ? left : kPieceSize;
    uint8_t* to = request->data + request->done;
    const int64_t at = int64_t(request->offset) + request->done;
    const int file = request->file;
    // Set before the lock is released, so that a cancel arriving during the read knows to wait.
    m_reading = request;

    lock.unlock();
    const int32_t got = ReadPiece(file, to, n, at);
    lock.lock();

    m_reading = nullptr;
    // A request of 100000 bytes takes pieces of 65536 and 34464. If the file ends at byte 80000 of
    // the range, the second returns 14464 and the request fails with done at 80000. A count of 0
    // is done after one empty piece.
    request->done += got;
    if (got < n)
        request->status = AsyncLoadRequest::kFailed;
    else if (request->done == request->count)
        request->status = AsyncLoadRequest::kDone;
    NoteHead();
    m_pieceDone.notify_all();
}

} // namespace vyk
