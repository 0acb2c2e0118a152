#pragma once

#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/time/Timer.h"

#include <cstdint>
#include <memory>

namespace vyk {
class ResourceLoaderContext;
class StreamIn;
class StreamManager;
class StreamResourceInput;
} // namespace vyk

// What one bigfile load cost, per resource type in the order the types were first met: how many
// resources, how many data bytes, and the performance-counter time spent making and stepping their load
// contexts, with the longest single call and the resource it was for.
class StreamStatistics {
public:
    struct TypeRecord {
        char typeId[8];
        int32_t count;
        int32_t bytes;
        int32_t maxBytes;
        PerfTicks time;
        PerfTicks maxTime;
        vyk::Symbol maxResource;
    };

    StreamStatistics() : m_records(vyk::AllocKind::VykFile) {}

    // One resource of the type with that many data bytes; its type's record becomes the current one.
    void Count(const char* typeId, int32_t bytes);
    // The resource being loaded, named by the longest call it makes.
    void SetCurrentResource(const vyk::Symbol& name) { m_currentResource = name; }
    // Times one call into a loader; the time goes to the current record. Starting a running timer does
    // nothing.
    void StartTimer();
    void StopTimer();

    const vyk::Array<TypeRecord>& Records() const { return m_records; }
    // The heading through DebugOut; the rows, which go to the trace, by FormatRow.
    void Report(const vyk::String& fileName) const;
    // One row of the report: type id (NUL bytes as blanks), count, bytes, max bytes, time and max time
    // in microseconds, bytes per second, the name of the max resource.
    static vyk::String FormatRow(const TypeRecord& record);

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    vyk::Array<TypeRecord> m_records;
    int32_t m_current = -1;
    bool m_timing = false;
    PerfTicks m_elapsed = 0;
    PerfTicks m_start = 0;
    vyk::Symbol m_currentResource;
};

// The load of one bigfile, a step at a time. StreamManager::RequestFile makes it and queues it;
// StreamManager::Update steps the request at the head of the queue, so requests load one after another.
// Every request reads through the one shared stream buffer, which only one request holds at a time. When
// the request is done, its set holds a reference to every resource it loaded; the owner takes its own
// reference to the set, then deletes the request.
//
// A file that is missing, is no bigfile or is damaged ends the program with "*** Error loading chunk
// file <name>: <reason>", raised before anything past the damage is read. Tools that must survive
// such a file (the fuzz target) install a failure handler: the request then ends in kFailed instead.
class StreamRequest {
public:
    enum State : int32_t {
        kOpen = 0,
        kNextResource = 1,
        kLoad = 2,
        kLeave = 3,
        kDone = 4,
        kFailed = 5,
    };

    // The shared stream buffer: its size and the boundary it starts on.
    static constexpr uint32_t kStreamBufferSize = 1u << 20;
    static constexpr uint32_t kStreamBufferAlignment = 2048;
    // Between resources a request waits until this much of the next resource chunk (or all of it, when it
    // is smaller) can be read without waiting.
    static constexpr uint32_t kResourceLookAhead = 4096;

    // Receives the failure message of a request ("*** Error loading chunk file ...", ending with a line
    // end); a handler returns, and the request fails instead of the program ending.
    using FailureHandler = void (*)(const char* message);
    // Installs a handler (null: FatalError, the program's own); answers the one before.
    static FailureHandler SetFailureHandler(FailureHandler handler);

    // Queues itself with the manager and opens the file as a stream (null when the file system refuses).
    StreamRequest(const vyk::String& fileName, vyk::StreamManager* manager);
    // Closes the request when it is still open and drops its reference to the set.
    ~StreamRequest();
    StreamRequest(const StreamRequest&) = delete;
    StreamRequest& operator=(const StreamRequest&) = delete;

    const vyk::String& FileName() const { return m_fileName; }
    int32_t GetState() const { return m_state; }
    bool IsFinished() const { return m_state >= kDone; }
    // The set when done, else null; no reference is handed over.
    vyk::StreamLoader::ResSet* GetResult() const { return m_state == kDone ? m_set.Get() : nullptr; }
    // Null once the request is closed.
    const StreamStatistics* GetStatistics() const { return m_statistics.get(); }

    // Runs the step of the current state: true when it made progress and can go on at once, false when it
    // waits for bytes or for the shared buffer.
    bool Step();
    // Frees the context, the input with its stream and the shared buffer, leaves the queue and frees the
    // statistics. Done by the stream manager when the request finishes.
    void Close();
    void ReportStatistics() const;

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    friend class vyk::StreamLoader;

    bool StepOpen();
    bool StepNextResource();
    bool StepLoad();
    bool StepLeave();
    // Reads the resource chunk's symbol map into the record table; false when the map is damaged.
    bool ReadSymbolMap();
    // The request fails for the reason: the handler hears of it, or the program ends. Answers false.
    bool Fail(const char* reason);
    // The stream ended before delivering all of the file: what is missing will not come.
    bool StreamEndedShort() const;

    vyk::String m_fileName;
    int32_t m_state = kOpen;
    // Null once the request has left the queue, or once the manager has gone (its stream loader clears it).
    vyk::StreamManager* m_manager;
    // Owned until the input takes it over; the input's afterwards.
    vyk::StreamIn* m_stream = nullptr;
    bool m_ownsStream = true;
    bool m_holdsBuffer = false;
    bool m_closed = false;
    vyk::SymbolTable m_fileSymbols;
    // The table of the resource chunk being read, rebuilt for each.
    vyk::SymbolTable m_recordSymbols;
    std::unique_ptr<vyk::StreamResourceInput> m_input;
    std::unique_ptr<vyk::ResourceLoaderContext> m_context;
    vyk::RefCountPtr<vyk::StreamLoader::ResSet> m_set;
    std::unique_ptr<StreamStatistics> m_statistics;
};
