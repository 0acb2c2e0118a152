#pragma once

#include "vykAnim/system/Animation.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class AnimReel;
class ResourceInput;

// The animation of a creature without an animation script: only its list of reels, which the runtime
// plays by number. Written as the kind and version texts, the reel count and the reels' names.
class AnimLite : public Animation {
public:
    using ReelList = Array<RefCountPtr<AnimReel>>;

    // Holds a reference to every reel of the list.
    explicit AnimLite(const ReelList& reels);

    bool Write(ChunkOutput& out) const override;
    // The rest of the written form after the kind text: the version text and the reels, found through
    // the system by name. Null, with a message naming the animation, for a wrong version or damaged data;
    // a reel that cannot be found keeps its number with an empty entry.
    static AnimLite* Read(ResourceInput& input, AnimationSystem& system, const char* name);

    const ReelList& GetReels() const { return m_reels; }

private:
    ReelList m_reels;
};

} // namespace vyk
