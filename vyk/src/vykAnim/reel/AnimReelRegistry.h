#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimReel;

// The reels by name: the part of the animation system that reels reach, since a reel with an owner and
// no scope enters itself here when it is made and leaves when it is destroyed. The registry holds no
// references; an owner that goes first makes its reels forget it.
class AnimReelRegistry {
public:
    AnimReelRegistry(const AnimReelRegistry&) = delete;
    AnimReelRegistry& operator=(const AnimReelRegistry&) = delete;

    RefCountPtr<AnimReel> FindReel(const Symbol& name) const;
    // Points the reel's name at this reel, replacing an entry of that name; scoped reels are never
    // registered.
    void RegisterReel(AnimReel* reel);
    // Erases every entry that points at the reel, scoped reels too: a reel given a scope after it was
    // registered, or registered under its file name as well, must not leave an entry pointing at it.
    void UnregisterReel(AnimReel* reel);
    int32_t GetReelCount() const { return m_reels.Count(); }
    const Map<Symbol, AnimReel*>& GetReels() const { return m_reels; }

protected:
    AnimReelRegistry() = default;
    ~AnimReelRegistry() { ForgetReels(); }

    // Enters the reel under a name of its own choosing as well (a reel that a file of another name held).
    void AddReelName(const Symbol& name, AnimReel* reel) { m_reels[name] = reel; }
    // Empties the registry; the reels in it forget their owner, so that they do not come back to it.
    void ForgetReels();

private:
    Map<Symbol, AnimReel*> m_reels;
};

} // namespace vyk
