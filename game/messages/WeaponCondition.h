#pragma once

// What a weapon's behaviour tells of its wear: its condition and the condition it has when new. The HUD's
// weapon icon reads it from the behaviour of the weapon in the player's hand.
class WeaponCondition {
public:
    virtual ~WeaponCondition() = default;
    virtual float Condition() const = 0;
    virtual float MaxCondition() const = 0;
};
