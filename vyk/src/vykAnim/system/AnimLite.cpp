#include "vykAnim/system/AnimLite.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/debug/DebugLog.h"

namespace vyk {

namespace {

// A reel's name takes two bytes in the written form: a count beyond what the rest holds is damage.
constexpr uint32_t kBytesPerReel = 2;

} // namespace

AnimLite::AnimLite(const ReelList& reels) : m_reels(AllocKind::Animation)
{
    for (const RefCountPtr<AnimReel>& reel : reels)
        m_reels.Add(reel);
}

bool AnimLite::Write(ChunkOutput& out) const
{
    out.WriteCString(kLiteKind);
    out.WriteCString(kLiteVersion);
    out.WriteInt32(m_reels.Count());
    for (const RefCountPtr<AnimReel>& reel : m_reels)
        out.WriteSymbol(reel ? reel->GetName() : Symbol());
    return true;
}

AnimLite* AnimLite::Read(ResourceInput& input, AnimationSystem& system, const char* name)
{
    String version;
    input.ReadString(version);
    if (!(version == kLiteVersion)) {
        DebugPrint("AnimLite::Read: unknown version \"%s\" in '%s'\n", version.CText(), name);
        return nullptr;
    }
    const int32_t count = input.ReadInt32();
    if (input.Failed() || count < 0 || uint64_t(count) * kBytesPerReel > input.BytesLeft()) {
        DebugPrint("AnimLite::Read: damaged reel list in '%s'\n", name);
        return nullptr;
    }
    ReelList reels(AllocKind::Animation);
    for (int32_t i = 0; i < count; ++i) {
        const Symbol reelName = input.ReadSymbolRef();
        RefCountPtr<AnimReel> reel = reelName.IsEmpty() ? RefCountPtr<AnimReel>() : system.LoadReel(reelName);
        if (!reel)
            DebugPrint("AnimLite::Read: reel %d, '%s', of '%s' is missing\n", i, reelName.CText(), name);
        reels.Add(reel);
    }
    return new AnimLite(reels);
}

} // namespace vyk
