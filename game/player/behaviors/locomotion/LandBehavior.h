#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// The record "b_land" is entered with: the default words, what the player landed from and whether a
// forward jump may land running. A shorter record (the react rules', the jump's hand-over) reads as a
// landing after a fall that may land running.
struct LandingRecord {
    MalrekState* state;
    int32_t word;
    // 0 after a fall, 1 after a glide, 2 after a slide.
    int32_t landingKind;
    uint8_t checkRunLanding;
};

// Touching ground after a fall, a glide or a slide: a landing animation picked by what came before and by
// the ground ahead, the landing timer started and the jumps restored; back to standing, or to running
// after a forward jump that lands running. It keeps the kind its creator was given.
class LandBehavior : public MalrekBehavior {
public:
    // The landing animations: standing after a fall or a glide, standing after a slide, running after a
    // slide, running after a glide, and running after a fall (the one that turns with the stick).
    static constexpr int32_t kStandLanding = 86;
    static constexpr int32_t kStandSlideLanding = 83;
    static constexpr int32_t kRunSlideLanding = 84;
    static constexpr int32_t kRunGlideLanding = 85;
    static constexpr int32_t kRunLanding = 87;
    // The ground probes of a run landing start this far above the feet.
    static constexpr float kRunProbeHeight = 64.0f;
    // The noise a landing makes, and the reaction each frame runs.
    static constexpr int32_t kLandingEvent = 4;
    static constexpr int32_t kLandingReaction = 14;

    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    // Whether a forward jump lands running: always without the check, else when there is ground ahead
    // (straight down from the probe distance ahead) or a wall in the way of that probe's start.
    bool CheckRunLanding();

    bool checkRunLanding = true;
};

vyk::Behavior* CreateLandBehavior();

} // namespace malrek
