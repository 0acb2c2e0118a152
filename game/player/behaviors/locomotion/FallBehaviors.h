#pragma once

#include "game/player/behaviors/locomotion/BaseAirBehavior.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace malrek {

// What falling and sliding share: both are steered in the air's way and both end on the ground.
class BaseFallBehavior : public BaseAirBehavior {
public:
    // The reaction a fall's and a slide's frames run, by their place in the r_ table.
    static constexpr int32_t kFallingReaction = 11;
    static constexpr int32_t kSlidingReaction = 24;
    // The landing record a fall or a slide hands to "b_land": the landing kind and a checked run landing.
    void LandAs(int32_t landingKind);
    // A ledge within reach, once the lockout is over, starts the edge grab; whether it did.
    bool GrabLedge();
};

// Falling after a jump or off an edge. Holding the jump button again while falling (after letting it go
// once) opens a glide; letting it go ends the glide and blocks the next for a second.
class FallBehavior : public BaseFallBehavior {
public:
    // Animation states: falling while still rising, falling, the two falls that end lying, gliding.
    static constexpr int32_t kRisingAnim = 78;
    static constexpr int32_t kFallingAnim = 79;
    static constexpr int32_t kLyingFaceDownAnim = 99;
    static constexpr int32_t kLyingAnim = 100;
    static constexpr int32_t kGlideAnim = 88;
    // Seconds after a glide before the next may start.
    static constexpr float kGlideCooldown = 1.0f;
    // The creature state a gliding player answers with, and the event creatures hear at a glide's start.
    static constexpr int32_t kGlidingState = 8;
    static constexpr int32_t kGlideEvent = 8;

    // Restores the camera, the gravity and the root's air switches, and lets combat be tested again.
    ~FallBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // While gliding the player answers the gliding state, as loud as its notice value; otherwise unhandled.
    bool HandleCreatureState(CreatureStateMsg& msg) override;

    // The animation state shown while falling.
    int32_t fallAnim = 0;
    // Seconds until a glide may start again.
    float glideCooldown = 0.0f;
    // Where the current glide began.
    vyk::Vec3 glideStart;

private:
    // Starts, ends and limits a glide while falling.
    void UpdateGlide(bool held);
};

// Sliding down ground too steep to stand on, until it levels out (a landing) or drops away (a fall).
// It keeps the kind its creator was given.
class SlideBehavior : public BaseFallBehavior {
public:
    static constexpr int32_t kSlideAnim = 81;

    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateFallBehavior();
vyk::Behavior* CreateSlideBehavior();

} // namespace malrek
