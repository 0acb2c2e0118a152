#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/containers/Array.h"

class Creature;

// The script side of a ward gate, which the gate's script class is: whether the gate is active and the
// creatures it watches besides the player, those still alive only. The gate finds it as its creature's
// script.
class WardgateScriptHook {
public:
    virtual ~WardgateScriptHook() = default;
    virtual bool IsGateActive() const = 0;
    virtual vyk::Array<Creature*> DetectedCreatures() const = 0;
};

// A ward gate ("wardgate"): a barrier whose collision follows its script's active flag, and which reacts the
// more strongly the nearer the player or a watched creature comes.
class WardgateBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "wardgate";
    // The reach of the gate's reaction: a creature this far away or farther adds nothing. The gate's class
    // data has no such value, so every gate shares this one.
    static constexpr float kDetectionRadius = 256.0f;

    vyk::String Name() override;
    // Switches the collision when the script's flag changed since the last step, and measures the strength.
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // The reach and each measured creature under "draw wardgate detection fields".
    bool HandleDraw(vyk::DrawMsg& msg) override;

    bool IsActive() const { return m_active; }
    // The largest max(0, 1 - d / radius) over the player and the watched creatures, d each one's distance
    // from the gate; 0 with none of them near.
    float Strength() const;

private:
    // The creature's script as a ward gate's, or null.
    const WardgateScriptHook* Hook() const;
    // The player and the watched creatures that live, the player first.
    vyk::Array<Creature*> Measured() const;

    // The gate is active from its creation, its collision on.
    bool m_active = true;
};
