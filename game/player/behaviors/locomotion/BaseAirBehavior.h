#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// What every airborne player behaviour shares: steering in the air with the stick, the air speed pulled
// toward the stick's target within the active jump's limits, the terminal fall speed, and the wall probe
// that weakens the stick against a wall.
class BaseAirBehavior : public MalrekBehavior {
public:
    // MalrekBehavior's entering, then no jump kind applied yet.
    void Init(const void* initData) override;

    // One frame of air control over dt seconds.
    void StepAirControl(float dt);
    // Applies the jump kind's air-speed limits to the root's active jump (once per behaviour): 0 none,
    // 1 forward, 2 backward, 3 and 4 sideways; other kinds change nothing.
    void SetJumpKind(int32_t kind);
    // Moves the local velocity (x forward, y to the side) toward the targets: the accelerations scaled by
    // dt, the drags applied once whatever dt is.
    static void Accelerate(vyk::Vec3* velocity, float dt, float forwardAccel, float backwardDecel, float sideAccel,
                           float forwardDrag, float backwardDrag, float sideDrag, float forwardTarget,
                           float sideTarget);
    // One line probe ahead at the wall-probe height and reach: sets the state's WallAhead on a hit, clears
    // it otherwise.
    void ProbeWallAhead();

    int32_t AppliedJumpKind() const { return appliedJumpKind; }

protected:
    // The jump kind whose air-speed limits were applied; 0 for none yet.
    int32_t appliedJumpKind = 0;
};

} // namespace malrek
