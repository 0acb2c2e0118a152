#pragma once

#include "vykSys/debug/Options.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/String.h"

namespace vyk {

// The regions of the running game: their loading and dumping, queued as requests and worked off once per
// frame. The manager is installed while it exists; while none is installed, no region is requested.
class RegionManager : public Installed<RegionManager> {
public:
    // Works off the request queue.
    virtual void Update() = 0;

    // "-noregion" on the command line: every region is then created empty.
    static bool NoRegionSwitch() { return Args::HasSwitch(String::FromText("-noregion")); }

protected:
    ~RegionManager() = default;
};

} // namespace vyk
