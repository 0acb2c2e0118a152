#include "vykAnim/system/AnimationSystem.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelLoader.h"
#include "vykAnim/system/Animation.h"
#include "vykSys/debug/DebugLog.h"

namespace vyk {

AnimationSystem::AnimationSystem()
    : m_reelLoader(new (AllocKind::VykAnim) AnimReelLoader(this)),
      m_animationLoader(new (AllocKind::VykSys) AnimationLoader(this))
{
}

AnimationSystem::~AnimationSystem()
{
    for (auto& entry : m_reels) {
        DebugTrace("AnimReel %s wasn't removed before exit.\n", entry.first.CText());
        entry.second->ForgetOwner();
    }
    delete m_animationLoader;
    delete m_reelLoader;
}

RefCountPtr<AnimReel> AnimationSystem::FindReel(const Symbol& name) const
{
    auto found = m_reels.Find(name);
    return found != m_reels.end() ? RefCountPtr<AnimReel>(found->second) : RefCountPtr<AnimReel>();
}

void AnimationSystem::RegisterReel(AnimReel* reel)
{
    if (!reel->GetScope().IsEmpty())
        return;
    m_reels[reel->GetName()] = reel;
}

void AnimationSystem::UnregisterReel(AnimReel* reel)
{
    for (auto entry = m_reels.begin(); entry != m_reels.end(); ++entry) {
        if (entry->second == reel) {
            m_reels.Erase(entry);
            return;
        }
    }
}

int32_t AnimationSystem::GetReelCount() const
{
    return m_reels.Count();
}

Animation* AnimationSystem::FindAnimation(const Symbol& name) const
{
    auto found = m_animations.Find(name);
    return found != m_animations.end() ? found->second : nullptr;
}

void AnimationSystem::RegisterAnimation(Animation* animation, const Symbol& name)
{
    m_animations[name] = animation;
}

void AnimationSystem::UnregisterAnimation(Animation* animation)
{
    for (auto entry = m_animations.begin(); entry != m_animations.end(); ++entry) {
        if (entry->second == animation) {
            m_animations.Erase(entry);
            return;
        }
    }
}

} // namespace vyk
