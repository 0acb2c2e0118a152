/*
 * Loads one bigfile as a state machine: each call of Step does one piece of work and returns, so a
 * load can be spread over many calls. Opening reads the file's symbol list; then, for each
 * resource, the chunk head is parsed, a loader context is made and stepped until it finishes, and
 * the chunks are left again. All bytes pass through one process-wide buffer, held from a
 * successful open until Close, so another request stays in its open state meanwhile. Damage and
 * streams that end short go through Fail. StreamStatistics times the loader calls along the way.
 */
#include "vykFile/resource/StreamRequest.h"

#include "vykFile/async/StreamIn.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

using vyk::AllocKind;
using vyk::ChunkHeader;
using vyk::String;
using vyk::Symbol;

namespace {

// Every resource chunk of a bigfile carries a symbol map with the id of the file's symbol list.
constexpr const char* kSymbolListId = vyk::StreamLoader::kSymbolListId;
constexpr const char* kDefaultVariant = "default";
// Resource data starts on a multiple of this from the start of the file.
constexpr uint32_t kDataAlignment = 16;
// The outer chunk is entered while resources are read.
constexpr int32_t kOuterDepth = 1;

// The read window every request uses, one at a time: made on first use, freed at exit.
class SharedStreamBuffer {
public:
    ~SharedStreamBuffer() { vyk::Free(m_block); }

    uint8_t* Get()
    {
        if (!m_block) {
            // One alignment's worth of extra bytes leaves room to move the start up to a boundary.
            m_block = vyk::Alloc(StreamRequest::kStreamBufferSize + StreamRequest::kStreamBufferAlignment,
                                 AllocKind::VykFile);
            uintptr_t address = reinterpret_cast<uintptr_t>(m_block);
            // With an address 48 past a 2048 boundary the pad is 2000. The outer modulo turns the
            // 2048 of an address already on a boundary into 0.
            uintptr_t pad = (StreamRequest::kStreamBufferAlignment - address % StreamRequest::kStreamBufferAlignment) %
                            StreamRequest::kStreamBufferAlignment;
            // m_block keeps the address that Free needs; m_aligned is the one handed out.
            m_aligned = static_cast<uint8_t*>(m_block) + pad;
        }
        return m_aligned;
    }

    bool inUse = false;

private:
    void* m_block = nullptr;
    uint8_t* m_aligned = nullptr;
};

SharedStreamBuffer g_streamBuffer;
StreamRequest::FailureHandler g_failureHandler = nullptr;

} // namespace

void* StreamStatistics::operator new(size_t size)
{
    return vyk::Alloc(size, AllocKind::VykFile);
}

void StreamStatistics::operator delete(void* block)
{
    vyk::Free(block);
}

void StreamStatistics::Count(const char* typeId, int32_t bytes)
{
    // -1 stands for "not found" and also keeps the loop running; the first match ends it.
    m_current = -1;
    for (int32_t i = 0; i < m_records.Count() && m_current < 0; ++i) {
        // Type ids are compared and copied as raw bytes, so the caller's pointer must have eight
        // readable bytes and needs no terminator.
        if (std::memcmp(m_records[i].typeId, typeId, sizeof m_records[i].typeId) == 0)
            m_current = i;
    }
    if (m_current < 0) {
        TypeRecord record{};
        std::memcpy(record.typeId, typeId, sizeof record.typeId);
        m_current = m_records.Count();
        m_records.Add(record);
    }
    TypeRecord& record = m_records[m_current];
    ++record.count;
    record.bytes += bytes;
    record.maxBytes = std::max(record.maxBytes, bytes);
}

void StreamStatistics::StartTimer()
{
    if (m_timing)
        return;
    m_start = ReadPerfCounter();
    m_timing = true;
}

void StreamStatistics::StopTimer()
{
    if (m_timing) {
        m_elapsed += ReadPerfCounter() - m_start;
        m_timing = false;
    }
    // Before the first Count there is no record to charge, and the measured time is dropped.
    if (m_current >= 0) {
        TypeRecord& record = m_records[m_current];
        record.time += m_elapsed;
        // Of several calls that took equally long, the first keeps its name in the record.
        if (m_elapsed > record.maxTime) {
            record.maxTime = m_elapsed;
            record.maxResource = m_currentResource;
        }
    }
    // Cleared for each call, so that maxTime compares single calls and not a running sum.
    m_elapsed = 0;
}

String StreamStatistics::FormatRow(const TypeRecord& record)
{
    // One byte more than the id, which may fill all eight places without a terminator.
    char typeId[sizeof record.typeId + 1];
    for (size_t i = 0; i < sizeof record.typeId; ++i)
        typeId[i] = record.typeId[i] ? record.typeId[i] : ' ';
    typeId[sizeof record.typeId] = '\0';
    const double seconds = PerfTicksToSeconds(record.time);
    // 500000 bytes in 0.25 seconds give 2000000; a type with no measured time gets 0 instead of a
    // division by zero.
    const int64_t rate = seconds > 0.0 ? int64_t(double(record.bytes) / seconds) : 0;
    String row;
    // The column widths match the heading that Report prints, so both must change together.
    row.Format(256, "%s  %8d  %8d  %8d  %8" PRId64 "  %8" PRId64 "  %8" PRId64 "  %s\n", typeId, record.count,
               record.bytes, record.maxBytes, PerfTicksToMicroseconds(record.time),
               PerfTicksToMicroseconds(record.maxTime), rate, record.maxResource.CText());
    return row;
}

void StreamStatistics::Report(const String& fileName) const
{
    DebugOut << "\n*** " << fileName << " Stream Loader Stats ***\n\n";
    DebugOut << "Type      Count     Bytes     MaxBytes  Time      MaxTime   DataRate  MaxRsrc\n";
    DebugOut << "--------  --------  --------  --------  --------  --------  --------  -------\n";
    for (const TypeRecord& record : m_records)
        DebugTrace("%s", FormatRow(record).CText());
}

StreamRequest::FailureHandler StreamRequest::SetFailureHandler(FailureHandler handler)
{
    FailureHandler previous = g_failureHandler;
    g_failureHandler = handler;
    return previous;
}

void* StreamRequest::operator new(size_t size)
{
    return vyk::Alloc(size, AllocKind::VykFile);
}

void StreamRequest::operator delete(void* block)
{
    vyk::Free(block);
}

StreamRequest::StreamRequest(const String& fileName, vyk::StreamManager* manager)
    : m_fileName(fileName), m_manager(manager), m_statistics(new StreamStatistics)
{
    // The request is queued even when the stream cannot be opened; StepOpen then raises the
    // failure.
    if (m_manager)
        m_manager->AddRequest(this);
    if (vyk::FileSystem* fileSystem = vyk::FileSystem::Default())
        m_stream = fileSystem->OpenStream(fileName);
}

StreamRequest::~StreamRequest()
{
    if (!m_closed)
        Close();
}

void StreamRequest::Close()
{
    // The context was made on the input, so it is freed first.
    m_context.reset();
    m_input.reset();
    // False once StepOpen has given the stream to the input, which was freed just above; deleting
    // it here as well would free it twice.
    if (m_ownsStream)
        delete m_stream;
    m_stream = nullptr;
    // Only the holder clears the flag. A request closed while it waits for the buffer must not
    // release it under the request that is using it.
    if (m_holdsBuffer)
        g_streamBuffer.inUse = false;
    m_holdsBuffer = false;
    if (m_manager)
        m_manager->RemoveRequest(this);
    m_manager = nullptr;
    // The set is kept, so GetResult still answers after a finished request is closed.
    m_statistics.reset();
    m_closed = true;
}

void StreamRequest::ReportStatistics() const
{
    if (m_statistics)
        m_statistics->Report(m_fileName);
}

bool StreamRequest::Fail(const char* reason)
{
    // Set before the handler is called, so the request already counts as finished when the handler
    // runs.
    m_state = kFailed;
    // FatalError ends the program, so the lines below run only with a handler installed.
    if (!g_failureHandler)
        FatalError("*** Error loading chunk file %s: %s\n", m_fileName.CText(), reason);
    String message;
    message.Format(1024, "*** Error loading chunk file %s: %s\n", m_fileName.CText(), reason);
    g_failureHandler(message.CText());
    return false;
}

bool StreamRequest::StreamEndedShort() const
{
    // A finished stream brings nothing more. The steps ask this when bytes are lacking, to tell a
    // wait that will end from one that never would.
    return m_stream && m_stream->State() == vyk::StreamIn::kFinished && m_stream->Poll() < m_stream->Length();
}

bool StreamRequest::Step()
{
    // Close leaves the state as it was, so a request closed halfway would otherwise step a context
    // or input that is gone.
    if (m_closed)
        return false;
    switch (m_state) {
    case kOpen:
        return StepOpen();
    case kNextResource:
        return StepNextResource();
    case kLoad:
        return StepLoad();
    case kLeave:
        return StepLeave();
    default:
        return false;
    }
}

bool StreamRequest::StepOpen()
{
    // Done once; later calls that still wait for the file head find the input in place and skip
    // this block.
    if (!m_input) {
        if (!m_stream)
            return Fail("Unable to open stream");
        // Streams open at once: one that has started already, or has no length, is no file to read.
        if (m_stream->State() != vyk::StreamIn::kCreated || m_stream->Length() < 0)
            return Fail("Unable to open file");
        // Nothing has been changed yet, so the next Step simply repeats these checks.
        if (g_streamBuffer.inUse)
            return false;
        m_input.reset(new (AllocKind::VykFile)
                          vyk::StreamResourceInput(m_stream, g_streamBuffer.Get(), kStreamBufferSize));
        m_ownsStream = false;
        if (!m_input)
            return Fail("Unable to create ResourceInput wrapper");
        // Taken only once the input exists, so a failed creation does not leave the buffer marked
        // as used.
        g_streamBuffer.inUse = true;
        m_holdsBuffer = true;
        m_input->SetSymbolTableShared(&m_fileSymbols);
    }
    // The head of the file, as the head of each resource, is read once it is there, so that no step waits.
    const uint32_t length = static_cast<uint32_t>(m_stream->Length());
    if (static_cast<uint32_t>(m_input->GetAvailable()) < std::min(length, kResourceLookAhead))
        return StreamEndedShort() ? Fail("Unable to read file") : false;

    // EnterFileHead answers null when the head is good, else the reason for the failure.
    if (const char* reason = vyk::StreamLoader::EnterFileHead(*m_input, vyk::StreamLoader::kBigFileVersion, length))
        return Fail(reason);
    if (!m_fileSymbols.Read(*m_input, nullptr, false))
        return Fail(StreamEndedShort() ? "Unable to read file" : "Damaged Symbol Table");
    m_input->LeaveChunk();

    // Made before any resource is read, so a bigfile without resources still ends with an empty
    // set, not a null one.
    m_set = new vyk::StreamLoader::ResSet;
    m_state = kNextResource;
    return true;
}

bool StreamRequest::StepNextResource()
{
    const uint32_t left = m_input->BytesLeft();
    if (left == 0) {
        m_state = kDone;
        return true;
    }
    // Near the end less than the look-ahead remains: with 300 bytes left it waits for 300, as 4096
    // would never arrive.
    if (static_cast<uint32_t>(m_input->GetAvailable()) < std::min(left, kResourceLookAhead))
        return StreamEndedShort() ? Fail("Unable to read file") : false;

    // A loader that met data it could not use may have left the input failed; this resource starts afresh.
    m_input->ClearFailed();
    ChunkHeader header;
    if (!m_input->ReadHeader(header) || !m_input->EnterChunkHeader(header) ||
        header.PayloadSize() > m_input->BytesLeft())
        return Fail(StreamEndedShort() ? "Unable to read file" : "Damaged resource chunk");
    // Both references are resolved in the file's symbol table, which is still the input's table
    // here; ReadSymbolMap switches to the resource's own.
    const Symbol name = m_input->ReadSymbolRef();
    const Symbol variant = m_input->ReadSymbolRef();
    if (m_input->Failed())
        return Fail(StreamEndedShort() ? "Unable to read file" : "Damaged resource chunk");
    m_statistics->SetCurrentResource(name);

    const vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    // An empty variant and "default" are loaded for everyone, any other only when it equals the
    // current locale. Without a resource manager just the first two pass.
    if (!variant.IsEmpty() && std::strcmp(variant.CText(), kDefaultVariant) != 0 &&
        (!resources || variant != resources->GetCurrentLocale())) {
        // A variant for another locale.
        m_input->LeaveChunk();
        // The state stays kNextResource, so the next step reads the following chunk. The input's
        // symbol table was not switched yet and needs no restoring.
        return true;
    }

    if (!ReadSymbolMap())
        return false;
    const int32_t dataSize = m_input->ReadInt32();
    // The padding lies between the size field and the data: from position 37 the input moves on to
    // 48. The size is checked afterwards, so that the padding is not counted as room for data.
    m_input->Align(kDataAlignment);
    if (m_input->Failed() || dataSize < 0 || static_cast<uint32_t>(dataSize) > m_input->BytesLeft())
        return Fail(StreamEndedShort() ? "Unable to read file" : "Damaged resource chunk");
    // The data becomes a chunk of its own, so that BytesLeft tells a loader how much belongs to
    // it.
    m_input->EnterChunk(static_cast<uint32_t>(dataSize));

    // Counted before the loader is looked up, so types without a loader appear in the report too,
    // with no time.
    m_statistics->Count(header.id, dataSize);
    vyk::ResourceLoader* loader = m_manager ? m_manager->FindLoader(header.id) : nullptr;
    if (!loader) {
        m_state = kLeave;
        return true;
    }
    m_statistics->StartTimer();
    m_context.reset(loader->CreateContext(*m_input, name));
    m_statistics->StopTimer();
    // Without a context there is nothing to step, and the resource is passed over like one without
    // a loader.
    m_state = m_context ? kLoad : kLeave;
    return true;
}

// The map holds a 16-bit count, a 16-bit value that is skipped, and that many positions in the
// file's symbol list. Positions 7 and 2 make file symbol 7 the record's symbol 0 and file symbol 2
// its symbol 1.
bool StreamRequest::ReadSymbolMap()
{
    // The map's id is checked before it is entered, as the file's list is.
    ChunkHeader map;
    if (!m_input->ReadHeader(map) || !map.IdEquals(kSymbolListId))
        return Fail(StreamEndedShort() ? "Unable to read file" : "Missing Symbol Table");
    if (!m_input->EnterChunkHeader(map) || map.PayloadSize() > m_input->BytesLeft())
        return Fail("Damaged Symbol Table");
    m_recordSymbols.Clear();
    const uint32_t count = m_input->ReadUInt16();
    m_input->ReadInt16();
    // Two bytes per position; a 16-bit count doubled is at most 131070 and cannot overflow.
    if (m_input->Failed() || count * 2 > m_input->BytesLeft())
        return Fail(StreamEndedShort() ? "Unable to read file" : "Damaged Symbol Table");
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t position = m_input->ReadUInt16();
        // Every entry must name a symbol of the file, each once, or the positions of the data would shift.
        const Symbol& symbol = m_fileSymbols.SymbolAt(position);
        if (position >= m_fileSymbols.Count() || m_recordSymbols.Find(symbol) >= 0)
            return Fail("Damaged Symbol Table");
        m_recordSymbols.IndexOf(symbol);
    }
    m_input->LeaveChunk();
    // From here until StepLeave the symbol references that a loader reads are resolved in the
    // record's table.
    m_input->SetSymbolTableShared(&m_recordSymbols);
    return true;
}

bool StreamRequest::StepLoad()
{
    m_statistics->StartTimer();
    const int32_t result = m_context->Step();
    bool progressed = true;
    // Waiting keeps the state and the context but reports no progress; kMoreWork keeps both and
    // reports progress; every other result ends the resource.
    if (result == vyk::ResourceLoaderContext::kWaiting) {
        progressed = false;
    } else if (result != vyk::ResourceLoaderContext::kMoreWork) {
        // A context may finish without a resource, and then nothing is added. The result is
        // fetched before the context that hands it out is freed.
        if (vyk::RefCount* resource = m_context->GetResult())
            m_set->Add(resource);
        m_context.reset();
        m_state = kLeave;
    }
    m_statistics->StopTimer();
    // Waiting on a stream that has already ended would go on forever.
    if (!progressed && StreamEndedShort())
        return Fail("Unable to read file");
    return progressed;
}

bool StreamRequest::StepLeave()
{
    // The data chunk and the resource chunk, and whatever a loader left entered inside them.
    while (m_input->ChunkDepth() > kOuterDepth)
        m_input->LeaveChunk();
    // The name and variant of the next resource are references into the file's table.
    m_input->SetSymbolTableShared(&m_fileSymbols);
    m_state = kNextResource;
    return true;
}
