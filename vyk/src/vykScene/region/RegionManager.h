#pragma once

namespace vyk {

// The regions of the running game: their loading and dumping, queued as requests and worked off once per
// frame. The manager installs itself while it exists (not owned); while none is installed no region is
// requested.
class RegionManager {
public:
    static RegionManager* Instance();
    // Null uninstalls.
    static void SetInstance(RegionManager* manager);

    // Works off the request queue.
    virtual void Update() = 0;

protected:
    ~RegionManager() = default;
};

} // namespace vyk
