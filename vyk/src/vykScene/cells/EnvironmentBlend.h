#pragma once

namespace vyk {

// The blend of the world's environment (ambient light, fog, background) toward the targets the cells and
// regions set. The blend installs itself while it exists (not owned); while none is installed there is no
// target to move toward.
class EnvironmentBlend {
public:
    static EnvironmentBlend* Instance();
    // Null uninstalls.
    static void SetInstance(EnvironmentBlend* blend);

    // Moves the blend toward its targets over the frame time.
    virtual void Update(float seconds) = 0;

protected:
    ~EnvironmentBlend() = default;
};

} // namespace vyk
