#include "vykFile/async/AsyncRead.h"

#include "vykFile/fs/HostFiles.h"
#include "vykSys/memory/Allocator.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk {

namespace {

int32_t g_lastGroup = 0;

} // namespace

AsyncLoadRequest::AsyncLoadRequest(int32_t group, int file, int32_t offset, int32_t count,
                                   AsyncReadCallback callback, void* context, void* destination)
    : callback(callback), context(context), data(static_cast<uint8_t*>(destination)), count(count),
      offset(offset), ownsData(destination == nullptr), group(group), file(file)
{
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
    if (file >= 0)
        close(file);
}

int32_t AsyncRead::FileLength(int file)
{
    struct stat info;
    if (fstat(file, &info) != 0 || info.st_size < 0 || info.st_size > INT32_MAX)
        return -1;
    return int32_t(info.st_size);
}

int32_t AsyncRead::NewGroup()
{
    return ++g_lastGroup;
}

int32_t AsyncRead::ReadPiece(int file, uint8_t* to, int32_t n, int64_t offset)
{
    int32_t done = 0;
    while (done < n) {
        ssize_t got = pread(file, to + done, size_t(n - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += int32_t(got);
    }
    return done;
}

void AsyncRead::Retire(AsyncLoadRequest* request, bool callBack)
{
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

void AsyncRead::Queue::DeleteAll()
{
    while (AsyncLoadRequest* request = PopHead())
        delete request;
}

} // namespace vyk
