#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

// What a moving platform plays: the name of its animation state.
struct PlatformMoveInitData {
    vyk::String animationName;
};

// Moves a platform creature along its animation's root motion, from where it stood when the behaviour
// started, and places it at the end of every step; it finishes when the animation reaches its end. The
// platform's script hears when something has pushed the platform off the place it was put (event 22) and
// when it is back within reach of it (event 23). Riders ask it for the step's motion and a velocity to
// keep when they leave.
class PlatformMoveBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "platformmove";
    // How far the platform may stand from where the behaviour put it before its script is told.
    static constexpr float kDisplacedDistance = 6.0f;
    // The platform script's events: pushed beyond the distance, and back within it.
    static constexpr int32_t kDisplacedEvent = 22;
    static constexpr int32_t kReplacedEvent = 23;

    vyk::String Name() override;
    // Takes a PlatformMoveInitData; without a record, an animation or the named state it says so and
    // finishes.
    void Init(const void* initData) override;
    bool HandleMsg(vyk::Msg& msg) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // The change of the last step as a transform that carries the rider, and the platform's velocity.
    bool HandleGetPlatformMotion(GetPlatformMotionMsg& msg) override;

    const vyk::Vec3& Velocity() const { return m_velocity; }
    bool Displaced() const { return m_displaced; }

private:
    // Compares the creature's position with where the last step put it and tells the script of a change.
    void CheckDisplacement(Creature& creature);
    // Advances the animation by dt, moves the platform's own placement by its motion and puts the
    // creature there.
    void Move(Creature& creature, float dt);

    // Where the behaviour holds the platform: the start placement moved by every step's motion.
    vyk::Vec3 m_position;
    vyk::Vec3 m_rotation;
    // The last step's change, from the placement before it to the placement after it.
    vyk::Vec3 m_rotationChange;
    vyk::Vec3 m_translationChange;
    // Units per second over the last step.
    vyk::Vec3 m_velocity;
    // Whether the last comparison found the platform beyond kDisplacedDistance.
    bool m_displaced = false;
};
