#pragma once

#include "vykSys/memory/Installed.h"

namespace vyk {

// The regions of the running game: their loading and dumping, queued as requests and worked off once per
// frame. The manager is installed while it exists; while none is installed, no region is requested.
class RegionManager : public Installed<RegionManager> {
public:
    // Works off the request queue.
    virtual void Update() = 0;

protected:
    ~RegionManager() = default;
};

} // namespace vyk
