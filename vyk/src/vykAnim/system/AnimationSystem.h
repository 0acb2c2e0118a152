#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimReel;
class AnimReelLoader;
class Animation;
class AnimationLoader;
class ResourceInput;

// The registries of animation data by name and the loaders that fill them: reels, which enter and leave
// the reel registry themselves, and compiled animations. The registries hold no references. Reels still
// registered when the system goes forget it, so that their later destruction does not reach it.
class AnimationSystem {
public:
    // Reads a compiled animation from the input (version -1: read from the data); null when it cannot.
    using AnimationReader = Animation* (*)(ResourceInput& input, int32_t version);

    // Creates the "animreel" and "animatio" loaders bound to this system.
    AnimationSystem();
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    RefCountPtr<AnimReel> FindReel(const Symbol& name) const;
    // Points the reel's name at this reel, replacing an entry of that name; scoped reels are never
    // registered.
    void RegisterReel(AnimReel* reel);
    // Erases the first entry, in name order, that points at the reel. Scoped reels too: a reel given a
    // scope after it was registered must not leave its entry pointing at a destroyed reel.
    void UnregisterReel(AnimReel* reel);
    int32_t GetReelCount() const;

    Animation* FindAnimation(const Symbol& name) const;
    void RegisterAnimation(Animation* animation, const Symbol& name);
    void UnregisterAnimation(Animation* animation);

    // The reader of compiled animations that the animation loader uses; none until the runtime sets one.
    void SetAnimationReader(AnimationReader reader) { m_animationReader = reader; }
    AnimationReader GetAnimationReader() const { return m_animationReader; }

    AnimReelLoader& GetReelLoader() { return *m_reelLoader; }
    AnimationLoader& GetAnimationLoader() { return *m_animationLoader; }

private:
    Map<Symbol, AnimReel*> m_reels;
    Map<Symbol, Animation*> m_animations;
    AnimReelLoader* m_reelLoader;
    AnimationLoader* m_animationLoader;
    AnimationReader m_animationReader = nullptr;
};

} // namespace vyk
