/*
 * Writes and reads the optional debug header in front of each block, and builds the heap's
 * threshold and leak reports from it. The settings' flags decide which fields exist, and Layout
 * turns them into offsets for writer and readers alike. WriteDebugHeader stamps a block, FillFreed
 * goes back from the data to the header, and ReportLeaks walks the blocks and compares their
 * serials with the baseline. Blocks do not record their own flags, so the flags must stay the same
 * while blocks with headers are alive.
 */
#include "vykSys/memory/AllocDebug.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

// Constant-initialised, so allocations made by static constructors already find valid settings.
constinit AllocDebugSettings g_allocDebugSettings{};

namespace {

// True while a threshold check runs, so that the report it starts cannot start another.
bool g_checking = false;

// Where each field of a header lies, from the header's start, for a set of flags. A source tag holds
// a pointer: 4 bytes on a 32-bit build, 8 here.
struct HeaderLayout {
    uint32_t source;
    uint32_t serial;
    uint32_t tag;
    uint32_t front;
};

constexpr uint32_t kWordSize = 4;
// Packed without padding: 8 + 4 = 12 bytes on a 64-bit build.
constexpr uint32_t kSourceSize = sizeof(const char*) + kWordSize;

// An absent field takes no room and its offset equals that of the next one. With all four flags on
// a 64-bit build: guard at 0, source at 4, serial at 16, tag at 20, data at 24.
HeaderLayout Layout(uint8_t flags)
{
    HeaderLayout layout{};
    uint32_t at = (flags & kHeaderGuard) ? kWordSize : 0;
    layout.source = at;
    at += (flags & kHeaderSource) ? kSourceSize : 0;
    layout.serial = at;
    at += (flags & kHeaderSerial) ? kWordSize : 0;
    layout.tag = at;
    at += (flags & kHeaderTag) ? kWordSize : 0;
    layout.front = at;
    return layout;
}

// Header fields need not be aligned for their type: they are copied byte-wise.
template <typename T>
void Store(char* at, T value)
{
    memcpy(at, &value, sizeof value);
}

template <typename T>
T Load(const char* at)
{
    T value;
    memcpy(&value, at, sizeof value);
    return value;
}

const char* HeaderStart(const void* data)
{
    return static_cast<const char*>(data) - Layout(g_allocDebugSettings.headerFlags).front;
}

void CheckThresholds(size_t size, AllocTag tag)
{
    // The report may itself allocate and come back here; g_checking stops that second round.
    if (g_allocDebugSettings.dumpThreshold != 0 && !g_checking) {
        g_checking = true;
        Allocator* heap = Allocator::Heap();
        if (heap && heap->GetTotalSize() > g_allocDebugSettings.dumpThreshold) {
            DebugTrace("Dumping memory at Threshold %d\n", static_cast<int>(g_allocDebugSettings.dumpThreshold));
            if (g_allocDebugSettings.dumpReport)
                g_allocDebugSettings.dumpReport();
            // Cleared after the first crossing, with or without a report function, so this happens
            // once until someone sets it again.
            g_allocDebugSettings.dumpThreshold = 0;
        }
        g_checking = false;
    }
    if (g_allocDebugSettings.sizeTraceThreshold != 0 && size > g_allocDebugSettings.sizeTraceThreshold)
        DebugTrace("Allocating size %d of type %s\n", static_cast<int>(size), AllocKindName(tag));
}

// The leak line: four blanks, "< ", sixteen "00 ", "> ", a quote, sixteen dots, a quote, a line end.
constexpr int kLeakBytes = 16;
constexpr int kLeakHexAt = 6;
// 6 + 16 * 3 hex characters + "> " + the quote = 57.
constexpr int kLeakCharAt = 57;
char g_leakLine[] = "    < 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 > \"................\"\n";
static_assert(sizeof g_leakLine == 76, "the leak line has 75 characters");

} // namespace

// Front and trailer sizes are derived here; writing headerFlags directly would leave them out of
// step with the headers.
void SetAllocDebugFlags(uint8_t flags)
{
    g_allocDebugSettings.headerFlags = flags;
    g_allocDebugSettings.frontSize = Layout(flags).front;
    g_allocDebugSettings.trailerSize = (flags & kHeaderGuard) ? kWordSize : 0;
}

void SetLeakBaseline()
{
    // serial is the number the next header will get, so that block is the first to count.
    g_allocDebugSettings.leakBaseline = g_allocDebugSettings.serial;
}

// header must have room for the front fields, size bytes of data and, with the guard flag, the
// trailer word. Returns the address of the data, which is what the Header functions and FillFreed
// expect back.
void* Allocator::WriteDebugHeader(void* header, size_t size, AllocTag tag)
{
    CheckThresholds(size, tag);
    uint8_t flags = g_allocDebugSettings.headerFlags;
    HeaderLayout layout = Layout(flags);
    char* start = static_cast<char*>(header);
    if (flags & kHeaderGuard)
        Store(start, kHeaderGuardWord);
    if (flags & kHeaderSource) {
        Store(start + layout.source, g_allocDebugSettings.pendingSource.file);
        Store(start + layout.source + sizeof(const char*), g_allocDebugSettings.pendingSource.line);
    }
    // The counter advances only while serials are being written.
    if (flags & kHeaderSerial)
        Store(start + layout.serial, g_allocDebugSettings.serial++);
    if (flags & kHeaderTag)
        Store(start + layout.tag, tag);
    // Cleared even when no source field is written, so that a later allocation without a tag of
    // its own does not inherit this one.
    g_allocDebugSettings.pendingSource = AllocSourceTag();

    char* data = start + layout.front;
    if (flags & kHeaderGuard) {
        memset(data, kNewDataFill, size);
        // The trailer follows the last data byte directly, at whatever alignment size leaves.
        Store(data + size, kTrailerWord);
    }
    return data;
}

// Overwrites the data but leaves the header fields as they were, and returns the address
// WriteDebugHeader was given.
void* Allocator::FillFreed(void* data, size_t size)
{
    if (g_allocDebugSettings.headerFlags & kHeaderGuard)
        memset(data, kFreedDataFill, size);
    return static_cast<char*>(data) - Layout(g_allocDebugSettings.headerFlags).front;
}

const char* Allocator::HeaderFile(const void* data)
{
    if (!(g_allocDebugSettings.headerFlags & kHeaderSource))
        return nullptr;
    return Load<const char*>(HeaderStart(data) + Layout(g_allocDebugSettings.headerFlags).source);
}

uint32_t Allocator::HeaderLine(const void* data)
{
    if (!(g_allocDebugSettings.headerFlags & kHeaderSource))
        return 0;
    return Load<uint32_t>(HeaderStart(data) + Layout(g_allocDebugSettings.headerFlags).source + sizeof(const char*));
}

uint32_t Allocator::HeaderSerial(const void* data)
{
    if (!(g_allocDebugSettings.headerFlags & kHeaderSerial))
        return 0;
    return Load<uint32_t>(HeaderStart(data) + Layout(g_allocDebugSettings.headerFlags).serial);
}

AllocTag Allocator::HeaderTag(const void* data)
{
    if (!(g_allocDebugSettings.headerFlags & kHeaderTag))
        return 0;
    return Load<AllocTag>(HeaderStart(data) + Layout(g_allocDebugSettings.headerFlags).tag);
}

// Shows up to the first 16 bytes of a block. The result is one shared buffer that the next call
// overwrites, so use it before then. Without an allocator the size counts as 0 and data is not
// read.
const char* Allocator::FormatLeakLine(const char*, const void* data, const Allocator* allocator)
{
    size_t size = allocator ? allocator->GetBlockSize(data) : 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < kLeakBytes; ++i) {
        char* hex = g_leakLine + kLeakHexAt + 3 * i;
        char* shown = g_leakLine + kLeakCharAt + i;
        if (static_cast<size_t>(i) >= size) {
            // Both columns are rewritten even past the end of the block, since the buffer still
            // holds the previous line.
            hex[0] = hex[1] = ' ';
            *shown = '.';
            continue;
        }
        unsigned char b = bytes[i];
        hex[0] = kHexDigits[b >> 4];
        hex[1] = kHexDigits[b & 0xF];
        *shown = (b >= 0x20 && b <= 0x7F) ? static_cast<char>(b) : '.';
    }
    return g_leakLine;
}

// Returns true only when the heap validates and no block counts as a leak. Without headers every
// block reads as serial 0: all of them are leaks while the baseline is 0, and none once it is
// higher.
bool Allocator::ReportLeaks()
{
    if (!Validate())
        return false;
    static constexpr const char* kLabel = "Memory leak";
    // Only blocks with debug headers have serial numbers; the others read as serial 0.
    AllocOverhead overhead;
    GetOverhead(&overhead);
    bool clean = true;
    for (void* cursor = NextBlock(nullptr); cursor; cursor = NextBlock(cursor)) {
        void* data = BlockData(cursor);
        uint32_t serial = overhead.debugPerBlock != 0 ? HeaderSerial(data) : 0;
        if (serial < g_allocDebugSettings.leakBaseline)
            continue;
        const char* line = FormatLeakLine(kLabel, data, this);
        // A missing log silences the lines but does not change the result.
        if (g_allocDebugSettings.leakLog)
            g_allocDebugSettings.leakLog->Printf("%s%s", kLabel, line);
        clean = false;
    }
    return clean;
}

} // namespace vyk
