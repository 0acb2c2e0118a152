#pragma once

#include "vykSys/memory/Installed.h"

namespace vyk {

// The particle effects of the running game, driven once per frame. The manager is installed while it
// exists; while none is installed, no effect plays.
class EffectManager : public Installed<EffectManager> {
public:
    // Moves every playing effect on by the scaled frame time.
    virtual void Update(float seconds) = 0;

protected:
    ~EffectManager() = default;
};

} // namespace vyk
