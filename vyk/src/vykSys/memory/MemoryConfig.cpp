#include "vykSys/memory/Allocator.h"

#include <cstdlib>

namespace {
void ReportLeaksAtExit()
{
    vyk::Allocator::ReportAllLeaks();
}
} // namespace

// The game's size classes: (size, blocks in the first chunk, blocks per further chunk, alignment
// limit). The further-chunk counts are 8192 / size. Where a class of 32-bit builds was limited to
// 4-byte alignment, a 64-bit build allows pointer alignment, so that a node holding a pointer never
// lands on a misaligned block; classes that are not multiples of 8 still get 4. The first call also
// has every allocator report its leaks at process exit.
void ConfigureMemory()
{
    constexpr uint32_t kPointer = alignof(void*);
    struct Row {
        uint32_t size, first, further, alignmentLimit;
    };
    static constexpr Row kRows[] = {
        {8, 5120, 1024, kPointer},  {12, 19797, 682, 4},       {16, 5632, 512, 16},
        {20, 9830, 409, 4},         {24, 25258, 341, kPointer}, {28, 2633, 292, 4},
        {32, 3072, 256, 16},        {36, 3640, 227, 4},        {40, 2048, 204, kPointer},
        {44, 930, 186, 4},          {48, 2048, 170, 16},       {52, 4096, 157, 4},
        {56, 585, 146, kPointer},   {60, 819, 136, 4},         {64, 1024, 128, 16},
    };
    for (const Row& row : kRows)
        vyk::Allocator::AddSizeClass(row.size, row.first, row.further, row.alignmentLimit);
    static bool s_leakReportRegistered = false;
    if (!s_leakReportRegistered) {
        s_leakReportRegistered = true;
        atexit(ReportLeaksAtExit);
    }
}
