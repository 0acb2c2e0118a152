#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

namespace malrek {

// Using the selected dark gift ("b_darkgift"): on its first frame it hands over to the behaviour of the
// gift's power (aiming first for charm and telekinesis). Without a selected gift the player is readied.
class DarkGiftBehavior final : public MalrekBehavior {
public:
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// Rupture ("b_rupture"): the cast animation's signal flashes the screen, spawns the rupture emitter on the
// locked target and damages it, unless the target takes the gift itself. The charge is spent at the start;
// while it runs the player ignores hits, missiles and reactions. Without a signal nothing is damaged.
class RuptureBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kCastAnim = 165;
    static constexpr int32_t kRuptureReaction = 22;
    // The reaction the target is told of, and the instance name of the emitter.
    static constexpr int32_t kRupturedReaction = 6;
    static constexpr const char* kEmitterName = "birthed rupture emitter";

    ~RuptureBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAniEventSignal(vyk::AniEventSignalMsg& msg) override;

    bool triggered = false;
    bool animDone = false;
    bool effectDone = false;
    bool signalled = false;
    WeakCreature target;
    bool hadTarget = false;

private:
    void ApplyRupture();
};

vyk::Behavior* CreateDarkGiftBehavior();
vyk::Behavior* CreateRuptureBehavior();

} // namespace malrek
