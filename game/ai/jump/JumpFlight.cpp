/*
 * Works out and flies the arc of a scripted jump. A caller checks the takeoff angle, gets the
 * speed for it, launches a Flight, sets its timeLeft itself and then calls Advance until it
 * answers true. The two animation steps differ in what moves the creature: the flight, or the
 * animation's root motion.
 */
#include "game/ai/jump/JumpFlight.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace jump {

float SpeedAtAngle(float horizontal, float dz, float angle)
{
    const float c = std::cos(angle);
    const float reach = kGravity * horizontal * horizontal;
    // Over level ground, 100 units at 45 degrees give 7840000 / 100 and so a speed of 280. The
    // negated tests below also turn a NaN into 0.
    const float divisor = horizontal * std::sin(2.0f * angle) - 2.0f * dz * c * c;
    if (!(reach > 0.0f) || !(divisor > 0.0f))
        return 0.0f;
    return std::sqrt(reach / divisor);
}

bool CheckTakeoffAngle(const char* label, const char* name, float angle, float elevation, const vyk::Vec3& from,
                       const vyk::Vec3& target)
{
    if (angle < 0.0f) {
        DebugPrint("%s : %s: desired takeoff angle %.1f is negative\n", name, label, double(angle * kRadiansToDegrees));
        return false;
    }
    // At or below the elevation the divisor in SpeedAtAngle is not positive, so no speed would
    // reach the target.
    if (angle <= elevation) {
        DebugPrint("%s : %s: desired takeoff angle %.1f is lower than target angle %.1f\nlaunch "
                   "point = (%.1f, %.1f, %.1f), target point = (%.1f, %.1f, %.1f)\n",
                   name, label, double(angle * kRadiansToDegrees), double(elevation * kRadiansToDegrees),
                   double(from.x), double(from.y), double(from.z), double(target.x), double(target.y),
                   double(target.z));
        return false;
    }
    if (angle >= kRightAngle) {
        DebugPrint("%s : %s: desired takeoff angle %.1f is greater than 90\n", name, label,
                   double(angle * kRadiansToDegrees));
        return false;
    }
    return true;
}

void Flight::Launch(float speed, float angle, float direction)
{
    const float forward = speed * std::cos(angle);
    velocity = {forward * std::cos(direction), forward * std::sin(direction), speed * std::sin(angle)};
}

bool Flight::Advance(Creature& creature, float dt, const vyk::Vec3& target)
{
    // Gravity acts before the move, so the stepped path runs slightly under the true parabola;
    // placing the creature on the target at the end removes the drift.
    velocity.z -= kGravity * dt;
    creature.SetPosition(creature.Position() + velocity * dt);
    timeLeft -= dt;
    if (timeLeft > 0.0f)
        return false;
    creature.SetPosition(target);
    return true;
}

uint32_t AdvanceAnimationInPlace(Creature& creature, float dt)
{
    vyk::AnimMotion motion;
    const uint32_t flags = uint32_t(creature.AdvanceAnimation(dt, &motion));
    creature.SampleAnimMotion(motion);
    return flags;
}

uint32_t AdvanceAnimationMoving(Creature& creature, float dt)
{
    vyk::AnimMotion motion;
    const uint32_t flags = uint32_t(creature.AdvanceAnimation(dt, &motion));
    // Apply works on copies of the angles and position, which are then written back.
    vyk::Vec3 angles = creature.Rotation();
    vyk::Vec3 position = creature.Position();
    motion.Apply(&angles, &position, nullptr);
    creature.SetPosition(position);
    creature.SetRotation(angles);
    return flags;
}

} // namespace jump
