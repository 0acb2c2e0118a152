#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// The stealth gift's behaviours share the stealth movement animations, one per direction class of the
// stick (none, forward, backward and the two sideways).
class StealthBaseBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kStealthAnims[5] = {171, 172, 173, 171, 171};
};

// The player hidden ("b_stealth"): entering from outside stealth starts the cues, tells the creatures and
// fades the player to the stealth colour; entering again only refreshes the animation. The stealth mode
// stays on until it is left explicitly.
class StealthBehavior final : public StealthBaseBehavior {
public:
    static constexpr int32_t kStealthReaction = 26;
    // The interesting event of the player going into stealth, and how loud it is.
    static constexpr int32_t kEnteredStealthEvent = 11;
    static constexpr float kStealthEventStrength = 0.5f;
    // The creature state the player answers while hidden.
    static constexpr int32_t kHiddenState = 12;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    // Requests the animation of the stick's direction class when forced or when the class changed.
    virtual void UpdateStealthAnim(bool force);

private:
    void EnterStealth();
};

// Leaves stealth ("b_stealthexit") without the exit animation, then readies the player; the gift's use
// ends whatever the stealth mode was.
class StealthExitBehavior final : public StealthBaseBehavior {
public:
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateStealthBehavior();
vyk::Behavior* CreateStealthExitBehavior();

} // namespace malrek
