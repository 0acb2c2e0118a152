#pragma once

#include <cstdint>

// A jump as the class data tunes it (little-endian, packed): the gravities (negative, units per second
// squared) and the largest fall speeds, the apex heights of a tapped and of a held jump, how long the
// button is held before the boost may start and when the boost must have ended (seconds after take-off).
struct JumpTuneBlock {
    float gravityUp;
    float gravityDown;
    float gravityGlide;
    float maxFallSpeed;
    float maxGlideFallSpeed;
    float minHeight;
    float maxHeight;
    float holdTime;
    float maxTime;
};
static_assert(sizeof(JumpTuneBlock) == 36);

// The horizontal shape of one jump direction as the class data tunes it (little-endian, packed): the
// distances of a tapped and of a held jump, the window (seconds after take-off) in which it accelerates,
// the drag in percent kept each frame without stick input, and the air speed the stick may steer to.
struct JumpProfileBlock {
    float minDistance;
    float maxDistance;
    float accelStart;
    float accelEnd;
    float drag;
    float airSpeed;
};
static_assert(sizeof(JumpProfileBlock) == 24);

// The vertical jump solved from its tune block: a launch speed that rises to minHeight when the button is
// let go at once, and a boost after holdTime, ending at maxTime, that carries a held jump to maxHeight.
// Gravities are negative; speeds and times are in units and seconds.
struct JumpController {
    // Solves the controller from the block; the name labels its messages. Heights that no boost can
    // reach (and a block without a downward gravityUp or a minHeight above 0) are said with the name and
    // give rough defaults: false. A controller that holds no gravity yet takes the block's gravities and
    // fall speeds even then; one that does keeps them, and its times, as they were. No block at all is
    // said and changes nothing.
    bool Solve(const JumpTuneBlock* block, const char* name);

    float gravityUp = 0.0f;
    float gravityDown = 0.0f;
    float gravityGlide = 0.0f;
    float maxGlideFallSpeed = 0.0f;
    float maxFallSpeed = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    // The hold ends here, never after the apex of a tapped jump.
    float holdTime = 0.0f;
    // The boost's end.
    float maxTime = 0.0f;
    float launchSpeed = 0.0f;
    float boostAccel = 0.0f;
    // A tapped jump from take-off back to take-off height.
    float minJumpTime = 0.0f;
    // A held jump's rise plus its fall from maxHeight under gravityDown, and under gravityGlide.
    float maxJumpTime = 0.0f;
    float maxGlideTime = 0.0f;
    // Take-off to the apex of a held jump.
    float riseTime = 0.0f;
};
static_assert(sizeof(JumpController) == 60);

// The jump directions that have a profile of their own, in the order the profiles are kept.
enum JumpDirection : int32_t {
    kJumpForward,
    kJumpBackward,
    kJumpSideways,
    kJumpDirectionCount,
};

// The horizontal motion of one jump direction, computed against a solved controller: a launch speed that
// covers minDistance in a tapped jump, an acceleration in [accelStart, accelEnd] that stretches a held
// jump to maxDistance, and the glide speed that covers the rest of maxDistance after the apex.
struct JumpProfile {
    // A zero divisor (a controller with no jump times, an empty window) gives the speed it divides 0.
    void Compute(const JumpProfileBlock& block, const JumpController& controller);

    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float accelStart = 0.0f;
    float accelEnd = 0.0f;
    // The factor the air speed keeps in each frame without stick input.
    float drag = 0.0f;
    float airSpeed = 0.0f;
    float minJumpTime = 0.0f;
    float maxJumpTime = 0.0f;
    float launchSpeed = 0.0f;
    float accel = 0.0f;
    float topSpeed = 0.0f;
    float glideSpeed = 0.0f;
};
static_assert(sizeof(JumpProfile) == 48);
