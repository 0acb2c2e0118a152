#pragma once

#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

// Called on the main thread, inside AsyncRead::Service, when a request ends. bytes counts the bytes
// read into data; status is AsyncLoadRequest::kDone when every byte asked for was read, and kFailed
// after a read error or when the file ended first. The result is not used. A cancelled request is
// never called back.
using AsyncReadCallback = int (*)(void* data, int32_t bytes, void* context, int32_t status);

// Names one request for AsyncRead::Remove. Numbers count up from 1 and are never reused, so a number
// kept after its request has gone names nothing rather than some later request.
using AsyncRequestId = uint64_t;

// One read of a byte range of an open file, from AsyncRead::Read until the service call that retires
// it. A request made without a destination reads into a block of its own, which the callback may use
// until it returns. Plain record owned by the reader; the fields a reader's thread changes are guarded
// by that reader.
struct AsyncLoadRequest {
    enum Status { kInProgress = 0, kDone = 1, kFailed = 2, kNotStarted = 3 };

    AsyncLoadRequest(int32_t group, int file, int32_t offset, int32_t count, AsyncReadCallback callback,
                     void* context, void* destination);
    ~AsyncLoadRequest();
    AsyncLoadRequest(const AsyncLoadRequest&) = delete;
    AsyncLoadRequest& operator=(const AsyncLoadRequest&) = delete;

    AsyncLoadRequest* next = nullptr;
    AsyncRequestId id;
    bool cancelled = false;
    AsyncReadCallback callback;
    void* context;
    uint8_t* data;
    int32_t count;
    int32_t offset;
    int32_t done = 0;     // bytes read so far
    bool ownsData;
    int32_t group;
    int32_t status = kNotStarted;
    int file;
};

// Reads byte ranges of open files in the background and completes them in the order they were asked
// for, one read in flight at a time, calling each request's callback on the main thread inside Service.
// Two forms: a worker thread that reads each request in pieces of at most kPieceSize bytes
// (AsyncReadWorker), and one that hands each request whole to the system, standing in for an
// overlapped read, and polls it from Service (AsyncReadOverlapped).
//
// Cancel retires a group's requests, and Remove one request, without calling them back; when one of
// them is being read they wait for the piece in hand: once they return, no byte is written into the
// buffers of the requests they took.
// Everything but the readers' own threads runs on the main thread.
class AsyncRead : public vyk::Service<AsyncRead, AllocKind::VykFile, "AsyncRead"> {
public:
    static constexpr int32_t kPieceSize = 65536;

    virtual ~AsyncRead() = default;

    // Opens a file for requests; -1 when it is missing or no regular file.
    static int Open(const char* path);
    static void Close(int file);
    // The file's size; -1 when it cannot be told or reaches 2 GB.
    static int32_t FileLength(int file);

    // Queues a read of count bytes from offset into destination, or into a block of the request's own
    // when destination is null, and answers the request's number. A negative offset or count fails the
    // request.
    virtual AsyncRequestId Read(int32_t group, int file, int32_t offset, int32_t count,
                                AsyncReadCallback callback, void* context, void* destination) = 0;
    // Starts and retires requests, calling back the ones that ended. Called once per frame and by every
    // stream that waits for data; a call from inside a callback does nothing.
    virtual void Service() = 0;
    virtual void Cancel(int32_t group) = 0;
    // Takes the request out of the queue and deletes it without calling it back. False when it is not
    // queued any more: retired, cancelled or removed before, or being called back right now.
    virtual bool Remove(AsyncRequestId request) = 0;
    // Blocks until the read in flight has ended, so that the next Service retires it, without spinning
    // or polling meanwhile. True when there was a request to wait for or to retire; false, at once, when
    // the queue is empty, or for a reader that cannot wait (then the caller polls).
    virtual bool WaitForRead() { return false; }

    // The next request group: 1, 2, 3 ... for all users; never reused.
    static int32_t NewGroup();

protected:
    // Bytes read at offset into to, up to n; fewer at the end of the file or on an error. Safe on any
    // thread: it touches nothing but the file and the buffer.
    static int32_t ReadPiece(int file, uint8_t* to, int32_t n, int64_t offset);
    // The same, but only the bytes the system holds in memory already, without waiting for the disk: the
    // leading bytes of the range that are there; 0 when the first is not.
    static int32_t ReadCachedPiece(int file, uint8_t* to, int32_t n, int64_t offset);
    // Calls the request back (unless asked not to) and deletes it.
    static void Retire(AsyncLoadRequest* request, bool callBack);

    // A FIFO of requests linked through their next fields.
    struct Queue {
        AsyncLoadRequest* head = nullptr;
        AsyncLoadRequest* tail = nullptr;

        void Append(AsyncLoadRequest* request);
        AsyncLoadRequest* PopHead();
        // Moves the requests marked cancelled into out.
        void TakeCancelled(Queue& out);
        // The request of that number, or null.
        AsyncLoadRequest* Find(AsyncRequestId id) const;
        // Takes the request out of the queue; it must be in it.
        void Unlink(AsyncLoadRequest* request);
        // Deletes every request without calling it back.
        void DeleteAll();
    };
};

// Makes the program's reader: the worker-thread form when useWorkerThread (the start-up passes whether
// the setting "Use9xFileSys" is not 0), else the overlapped form. Replaces (and deletes) a reader made
// before.
AsyncRead* CreateAsyncReader(bool useWorkerThread);
// Stops and deletes the program's reader; requests still queued are freed without being called back.
void DeleteAsyncReader();

} // namespace vyk
