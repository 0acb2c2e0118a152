#pragma once

#include "vykAnim/system/Animation.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class AnimReel;
class ResourceInput;

// The animation of a creature without an animation script: only its list of reels, which the runtime
// plays by number. Its body in the written form is the reel count, then each reel as its name and the
// name of the cell group that holds it (empty for a reel of its own file).
class AnimLite : public Animation {
public:
    using ReelList = Array<RefCountPtr<AnimReel>>;

    // Holds a reference to every reel of the list.
    explicit AnimLite(const ReelList& reels);

    // A light-weight instance playing reel 0 (the runtime defines it).
    AnimationInst* CreateInstance(const Skeleton* skeleton) override;
    bool Write(ChunkOutput& out) const override;
    // The body, after version and kind, reels found through the system. Null, with a message naming
    // the animation, for damaged data; a reel that cannot be found keeps its number with an empty entry.
    static AnimLite* Read(ResourceInput& input, AnimationSystem& system, const char* name);

    const ReelList& GetReels() const { return m_reels; }

private:
    ReelList m_reels;
};

} // namespace vyk
