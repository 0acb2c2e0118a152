#pragma once

#include "vykSys/memory/Installed.h"

namespace vyk {

// The blend of the world's environment (ambient light, fog, background) toward the targets the cells and
// regions set. The blend is installed while it exists; while none is installed, there is no target to
// move toward.
class EnvironmentBlend : public Installed<EnvironmentBlend> {
public:
    // Moves the blend toward its targets over the frame time.
    virtual void Update(float seconds) = 0;

protected:
    ~EnvironmentBlend() = default;
};

} // namespace vyk
