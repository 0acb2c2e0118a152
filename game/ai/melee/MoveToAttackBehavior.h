#pragma once

#include "game/ai/combat/MeleeCombatBase.h"

// "move_to_attack": walks the creature into an attack's trigger region, facing its target. It ends inside
// the region (at once when the creature stands in it and is not moving), when it crosses the region's
// optimal range inside it, or when the tune's approach time runs out; ending marks the creature's animation
// as ended so that the attack starts on the next frame.
class MoveToAttackBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "move_to_attack";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void Finish() override;

    // The approach animation for the target at the angle off the heading, too close or not.
    const char* ChooseAnimation(float angle, bool tooClose) const;

    // The region to reach, copied from the record.
    AttackRegion region{};
    // Seconds left.
    float timer = 0.0f;
    bool firstFrame = true;
    bool wasTooClose = false;
    bool wasInRegion = false;

protected:
    const char* DebugLabel() const override { return "ATTACK - APPROACH"; }
    // The region to reach, drawn as "attack" draws its hit region.
    void DrawDebugShapes(vyk::RenderDevice& device) const override;
};

// The animations the approach and the maneuver move with.
bool IsHopAnimation(const vyk::String& name);
bool IsReadyAnimation(const vyk::String& name);
bool IsApproachAnimation(const vyk::String& name);
