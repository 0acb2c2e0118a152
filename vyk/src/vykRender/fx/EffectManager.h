#pragma once

namespace vyk {

// The particle effects of the running game, driven once per frame. The manager installs itself while it
// exists (not owned); while none is installed no effect plays.
class EffectManager {
public:
    static EffectManager* Instance();
    // Null uninstalls.
    static void SetInstance(EffectManager* manager);

    // Moves every playing effect on by the scaled frame time.
    virtual void Update(float seconds) = 0;

protected:
    ~EffectManager() = default;
};

} // namespace vyk
