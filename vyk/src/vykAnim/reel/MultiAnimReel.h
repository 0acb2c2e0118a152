#pragma once

#include "vykAnim/reel/AnimReel.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

// A reel layered over another: its index merges the two indexes in key order, the layered reel winning
// where both have a key. It owns only the merged index; its entries point into the objects and data of
// the two source reels, which it holds. It plays as long as the shorter of them.
class MultiAnimReel : public AnimReel {
public:
    // Named "<base name>+<layered name>".
    MultiAnimReel(AnimReel* base, AnimReel* layered, AnimReelRegistry* owner);

    // The channels' duration, never beyond the frame count.
    float GetDuration() const override;

    AnimReel* GetBase() const { return m_base.Get(); }
    AnimReel* GetLayered() const { return m_layered.Get(); }

private:
    RefCountPtr<AnimReel> m_base;
    RefCountPtr<AnimReel> m_layered;
};

} // namespace vyk
