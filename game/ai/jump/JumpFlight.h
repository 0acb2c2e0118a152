#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

// The ballistic arc the scripted jumps of AI creatures share: the launch speed for a takeoff angle, the
// flight under gravity and the animation steps in the air and after landing. A jump never tests collision
// in flight: the creature passes through whatever lies on the arc and is placed on the target at the end.
namespace jump {

// Units a second squared, pulling along -z.
inline constexpr float kGravity = 392.0f + 392.0f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
inline constexpr float kRightAngle = 1.5707964f;

// The speed that carries a launch at the angle (radians above the horizontal) over the horizontal
// distance to a point dz higher: sqrt(g h^2 / (h sin 2a - 2 dz cos^2 a)). 0 when no such speed exists
// (either side of the quotient 0 or less, as straight up).
float SpeedAtAngle(float horizontal, float dz, float angle);
// Whether a jump may take off at the angle (radians above the horizontal) toward a target at the elevation
// (the angle of the line to it): not below the horizontal, above the elevation and short of straight up.
// A refusal prints one message with the creature's name and the jump's label, and for a target above the
// angle the launch and target points.
bool CheckTakeoffAngle(const char* label, const char* name, float angle, float elevation, const vyk::Vec3& from,
                       const vyk::Vec3& target);

// The flight of a launched creature.
struct Flight {
    // Units a second, and the seconds of flight left.
    vyk::Vec3 velocity;
    float timeLeft = 0.0f;

    // The velocity of the speed at the angle, turned about z to the direction (radians).
    void Launch(float speed, float angle, float direction);
    // Moves the creature by the velocity after gravity's pull over dt, and counts the time down. When it
    // runs out the creature is put exactly on the target and the answer is true: it has landed.
    bool Advance(Creature& creature, float dt, const vyk::Vec3& target);
};

// Advances the creature's animation by dt and keeps its root motion for those who ask, without moving the
// creature; the animation's flags.
uint32_t AdvanceAnimationInPlace(Creature& creature, float dt);
// Advances the creature's animation by dt and applies its root motion straight to the creature's position
// (turned by its angles) and angles; the animation's flags.
uint32_t AdvanceAnimationMoving(Creature& creature, float dt);

} // namespace jump
