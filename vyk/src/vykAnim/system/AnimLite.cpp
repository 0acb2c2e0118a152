/*
 * Turns a list of reels into its written form and back. Write puts the header, the count and one
 * reference per reel. Read starts at the count, with version and kind already consumed, and
 * resolves each reference through the system, which may load reel files on the way. List order is
 * kept both ways, since a reel's place is its number.
 */
#include "vykAnim/system/AnimLite.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// A reel takes two names of two bytes each: a count beyond what the rest holds is damage.
constexpr uint32_t kBytesPerReel = 4;

} // namespace

AnimLite::AnimLite(const ReelList& reels) : m_reels(AllocKind::Animation)
{
    for (const RefCountPtr<AnimReel>& reel : reels)
        m_reels.Add(reel);
}

bool AnimLite::Write(ChunkOutput& out) const
{
    WriteHeader(out, kKindLite);
    out.WriteTextLine("# Array<AnimReel*>");
    out.SetLabel("count").WriteInt32(m_reels.Count());
    for (const RefCountPtr<AnimReel>& reel : m_reels)
        AnimationSystem::WriteReelRef(out, reel.Get());
    return false;
}

AnimLite* AnimLite::Read(ResourceInput& input, AnimationSystem& system, const char* name)
{
    const int32_t count = input.ReadInt32();
    // The product is taken in 64 bits because in 32 a count of 0x40000000 times 4 would wrap to 0
    // and pass; a count of 3 needs at least 12 bytes left.
    if (input.Failed() || count < 0 || uint64_t(count) * kBytesPerReel > input.BytesLeft()) {
        DebugPrint("AnimLite::Read: damaged reel list in '%s'\n", name);
        return nullptr;
    }
    ReelList reels(AllocKind::Animation);
    for (int32_t i = 0; i < count; ++i) {
        AnimationSystem::ReelRef ref = system.ReadReelRef(input);
        if (!ref.reel && !ref.name.IsEmpty())
            DebugPrint("AnimLite::Read: reel %d, '%s', of '%s' is missing\n", i, ref.name.CText(), name);
        reels.Add(ref.reel);
    }
    // A read that fails inside the loop shows up only here, and the references gathered so far go
    // with the local list.
    if (input.Failed()) {
        DebugPrint("AnimLite::Read: damaged reel list in '%s'\n", name);
        return nullptr;
    }
    return new AnimLite(reels);
}

} // namespace vyk
