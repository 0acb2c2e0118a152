#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

class DebugLog;

// The memory system's debugging aids are driven by these process-wide settings. They start at zero and
// the program never changes them: no block has a header, nothing is traced, no allocation log is
// written and the leak report at exit prints nothing. A developer turns them on by hand (a debugger,
// a test, a tool) before the allocators that should use them are made.

// The fields of a debug header, in front of the caller's data in this order:
// guard word, source tag (file name pointer, then line), serial number, allocation tag word.
enum AllocHeaderFlag : uint8_t {
    kHeaderTag = 0x1,
    kHeaderSerial = 0x2,
    kHeaderGuard = 0x4, // also fills new and freed data and writes a trailer word after the data
    kHeaderSource = 0x8,
};

constexpr uint32_t kHeaderGuardWord = 0x12345678;
constexpr uint32_t kTrailerWord = 0xFDFDFDFD;
constexpr uint8_t kNewDataFill = 0xCD;
constexpr uint8_t kFreedDataFill = 0xDD;

// Where an allocation was made.
struct AllocSourceTag {
    const char* file = nullptr;
    uint32_t line = 0;
};

struct AllocDebugSettings {
    uint8_t headerFlags = 0;
    uint32_t frontSize = 0;   // bytes the header adds in front of the data; follows headerFlags
    uint32_t trailerSize = 0; // bytes the trailer adds after the data; follows headerFlags
    uint32_t serial = 0;      // the serial number of the next header
    uint32_t leakBaseline = 0; // blocks whose serial is at or above it count as leaks
    // Allocation sites copy the current tag into the pending one just before they allocate (when the
    // current one names a file); the next header and the allocation log take it from there.
    AllocSourceTag pendingSource;
    AllocSourceTag currentSource;
    uint32_t dumpThreshold = 0;      // bytes of heap above which the per-kind report runs once
    // That report: the memory statistics' while they exist (they lie above the allocators and set it),
    // else null.
    void (*dumpReport)() = nullptr;
    uint32_t sizeTraceThreshold = 0; // allocations above this size are traced
    const char* logFileName = nullptr; // the allocation log's file (see SetAllocLogTarget)
    // Where leak reports print their lines; null (the default) formats them and prints nothing.
    DebugLog* leakLog = nullptr;
};

// The settings are read on every allocation: the accessor is inline so that, with them at zero, a
// check costs a load and a branch rather than a call.
extern AllocDebugSettings g_allocDebugSettings;
inline AllocDebugSettings& AllocDebug()
{
    return g_allocDebugSettings;
}

// Sets the header flags with the front and trailer sizes that follow from them.
void SetAllocDebugFlags(uint8_t flags);
// Blocks whose headers are written from now on count as leaks; earlier ones do not.
void SetLeakBaseline();
// Copies the current source tag into the pending one when it names a file.
inline void StageAllocSource()
{
    AllocDebugSettings& settings = AllocDebug();
    if (settings.currentSource.file)
        settings.pendingSource = settings.currentSource;
}

} // namespace vyk
