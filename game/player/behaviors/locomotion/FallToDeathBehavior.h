#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/state/MalrekState.h"

#include <cstdint>
#include <memory>

namespace vyk {
class SoundInst;
}

namespace malrek {

// A fall into a death zone: a scream, the screen cut to black by the time the player would hit the ground,
// then the player's death once the cut is over and the scream has ended (never more than kScreamWait later).
class FallToDeathBehavior : public MalrekBehavior {
public:
    // The longest wait for the scream past the cut.
    static constexpr float kScreamWait = 5.0f;
    // The death this fall ends in: its animation state and flag.
    static constexpr int32_t kDeathAnimState = 182;
    // The creature state the player answers with while it falls to its death.
    static constexpr int32_t kFallingToDeathState = 24;

    // Stops the scream.
    ~FallToDeathBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Death zones met on the way down change nothing.
    bool HandleDetectorResults(vyk::DetectorResultsMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;

    // The seconds until the death: the cut's time, then counting down below 0 while the scream plays.
    float deathTimer = 0.0f;
    std::unique_ptr<vyk::SoundInst, MalrekState::SoundDestroyer> scream;
};

vyk::Behavior* CreateFallToDeathBehavior();

} // namespace malrek
