#include "game/player/classdata/MalrekTuneRecord.h"

#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

// The jump blocks of the record, runs of blocks of one size.
struct JumpBlockRun {
    size_t offset;
    size_t size;
    int32_t count;
};
constexpr JumpBlockRun kJumpBlockRuns[] = {
    {offsetof(MalrekTuneRecord, normalJump), sizeof(JumpTuneBlock), 1},
    {offsetof(MalrekTuneRecord, sideVertJump), sizeof(JumpTuneBlock), 1},
    {offsetof(MalrekTuneRecord, normalProfiles), sizeof(JumpProfileBlock), kJumpDirectionCount},
    {offsetof(MalrekTuneRecord, combatJumps), sizeof(JumpTuneBlock), 6},
    {offsetof(MalrekTuneRecord, combatProfiles), sizeof(JumpProfileBlock), 5},
};

// A jump block the image holds only in part reads as no block at all, not as a jump whose last values are 0.
void ClearCutJumpBlock(MalrekTuneRecord& tune, int64_t held)
{
    for (const JumpBlockRun& run : kJumpBlockRuns) {
        for (int32_t i = 0; i < run.count; ++i) {
            const int64_t start = int64_t(run.offset + size_t(i) * run.size);
            if (held > start && held < start + int64_t(run.size))
                std::memset(reinterpret_cast<uint8_t*>(&tune) + start, 0, run.size);
        }
    }
}

} // namespace

MalrekTuneRecord ReadMalrekTune(const void* image, int32_t size, const char* className)
{
    MalrekTuneRecord tune{};
    const vyk::StructImageView view(image, size);
    const int64_t held = int64_t(view.Size()) - kMalrekTuneOffset;
    if (held >= int64_t(sizeof(MalrekTuneRecord))) {
        view.Read(kMalrekTuneOffset, tune);
        return tune;
    }
    DebugPrint("MalrekTune: class '%s' holds %lld of the %d bytes of its tuning values; the rest read 0\n",
               className ? className : "", held > 0 ? (long long)held : 0LL, int32_t(sizeof(MalrekTuneRecord)));
    if (held > 0) {
        std::memcpy(&tune, view.Bytes() + kMalrekTuneOffset, size_t(held));
        ClearCutJumpBlock(tune, held);
    }
    return tune;
}
