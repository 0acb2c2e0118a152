/*
 * Holds what both readers share: setting up a request, reading through HostFiles, retiring, and a
 * queue linked through the requests themselves. A request enters by Append, leaves by PopHead,
 * Unlink or TakeCancelled, and is then deleted, after its callback or without one. Having a single
 * next field, it can sit in only one queue at a time. Nothing here locks, so a reader whose thread
 * touches the queue must hold its lock around these calls.
 */
#include "vykFile/async/AsyncRead.h"

#include "platform/files/HostFiles.h"
#include "vykSys/memory/Allocator.h"

#include <climits>

namespace vyk {

namespace {

int32_t g_lastGroup = 0;
// Counted up without a lock, so requests must be built on one thread.
AsyncRequestId g_lastRequestId = 0;

} // namespace

AsyncLoadRequest::AsyncLoadRequest(int32_t group, int file, int32_t offset, int32_t count,
                                   AsyncReadCallback callback, void* context, void* destination)
    : id(++g_lastRequestId), callback(callback), context(context), data(static_cast<uint8_t*>(destination)),
      count(count), offset(offset), ownsData(destination == nullptr), group(group), file(file)
{
    // A bad range leaves an empty request that has failed already; the readers start only requests
    // still to be read, so this one reads nothing and is called back in its turn.
    if (offset < 0 || count < 0) {
        this->count = 0;
        status = kFailed;
    }
    if (ownsData)
        data = static_cast<uint8_t*>(Alloc(this->count > 0 ? size_t(this->count) : 1, AllocKind::VykFile));
}

AsyncLoadRequest::~AsyncLoadRequest()
{
    if (ownsData)
        Free(data);
}

int AsyncRead::Open(const char* path)
{
    return HostFiles::OpenForReading(path);
}

void AsyncRead::Close(int file)
{
    HostFiles::CloseFile(file);
}

int32_t AsyncRead::FileLength(int file)
{
    const int64_t length = HostFiles::FileLength(file);
    return length >= 0 && length <= INT32_MAX ? int32_t(length) : -1;
}

int32_t AsyncRead::NewGroup()
{
    return ++g_lastGroup;
}

int32_t AsyncRead::ReadPiece(int file, uint8_t* to, int32_t n, int64_t offset)
{
    return HostFiles::ReadAt(file, to, n, offset);
}

int32_t AsyncRead::ReadCachedPiece(int file, uint8_t* to, int32_t n, int64_t offset)
{
    return HostFiles::ReadCachedAt(file, to, n, offset);
}

void AsyncRead::Retire(AsyncLoadRequest* request, bool callBack)
{
    // The callback comes before the delete, which frees the block when the request owns it.
    if (callBack && request->callback)
        request->callback(request->data, request->done, request->context, request->status);
    delete request;
}

void AsyncRead::Queue::Append(AsyncLoadRequest* request)
{
    request->next = nullptr;
    if (tail)
        tail->next = request;
    else
        head = request;
    tail = request;
}

AsyncLoadRequest* AsyncRead::Queue::PopHead()
{
    AsyncLoadRequest* request = head;
    if (request) {
        head = request->next;
        if (!head)
            tail = nullptr;
        request->next = nullptr;
    }
    return request;
}

void AsyncRead::Queue::TakeCancelled(Queue& out)
{
    AsyncLoadRequest* kept = head;
    // Emptied first because Append rebuilds this queue from the requests kept; both queues keep
    // the old order.
    head = tail = nullptr;
    while (kept) {
        AsyncLoadRequest* request = kept;
        kept = kept->next;
        if (request->cancelled)
            out.Append(request);
        else
            Append(request);
    }
}

AsyncLoadRequest* AsyncRead::Queue::Find(AsyncRequestId id) const
{
    AsyncLoadRequest* request = head;
    while (request && request->id != id)
        request = request->next;
    return request;
}

void AsyncRead::Queue::Unlink(AsyncLoadRequest* request)
{
    // Stays null when the request is the head; removing the only request then leaves head and tail
    // null.
    AsyncLoadRequest* before = nullptr;
    for (AsyncLoadRequest* at = head; at != request; at = at->next)
        before = at;
    (before ? before->next : head) = request->next;
    if (tail == request)
        tail = before;
    request->next = nullptr;
}

void AsyncRead::Queue::DeleteAll()
{
    while (AsyncLoadRequest* request = PopHead())
        delete request;
}

} // namespace vyk
