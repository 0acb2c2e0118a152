/*
 * Keeps the map from names to reels that reels enter and leave by themselves; it holds bare
 * pointers, so an entry must go before its reel does.
 */
#include "vykAnim/reel/AnimReelRegistry.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

void AnimReelRegistry::ForgetReels()
{
    for (auto& entry : m_reels) {
        DebugTrace("AnimReel %s wasn't removed before exit.\n", entry.first.CText());
        // Otherwise the reel's destructor would call back into a registry that is gone.
        entry.second->ForgetOwner();
    }
    m_reels.Clear();
}

RefCountPtr<AnimReel> AnimReelRegistry::FindReel(const Symbol& name) const
{
    auto found = m_reels.Find(name);
    return found != m_reels.end() ? RefCountPtr<AnimReel>(found->second) : RefCountPtr<AnimReel>();
}

void AnimReelRegistry::RegisterReel(AnimReel* reel)
{
    if (!reel->GetScope().IsEmpty())
        return;
    m_reels[reel->GetName()] = reel;
}

void AnimReelRegistry::UnregisterReel(AnimReel* reel)
{
    for (auto entry = m_reels.begin(); entry != m_reels.end();) {
        // Erase gives the following entry, so the loop steps on only when nothing was erased.
        if (entry->second == reel)
            entry = m_reels.Erase(entry);
        else
            ++entry;
    }
}

} // namespace vyk
