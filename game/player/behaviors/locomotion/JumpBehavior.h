#pragma once

#include "game/player/behaviors/locomotion/BaseAirBehavior.h"

#include <cstdint>

namespace malrek {

class MalrekTopLevelBehavior;

// The player's jump: a take-off in the direction the react rules chose, rising at the active jump's launch
// speed, boosted while the button stays held past the hold time, steered in the air, until the rise ends
// (the fall follows) or the ground is met after the lead-in (the landing follows). While it runs the
// player stays airborne whatever the ground probe finds.
class JumpBehavior : public BaseAirBehavior {
public:
    // The seconds after take-off in which ground met does not end the jump.
    static constexpr float kLeadIn = 0.2f;
    // The button that holds the jump, and its held bit.

    JumpBehavior();
    ~JumpBehavior() override = default;
    // The take-off: the stance and flags of a fresh jump, the platform's velocity taken over, the jump
    // camera, the take-off speed by the jump kind and the rise begun.
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    float LeadIn() const { return leadIn; }
    float HoldLeft() const { return holdLeft; }
    float BoostLeft() const { return boostLeft; }
    bool TakingOff() const { return takingOff != 0; }

protected:
    // What every take-off starts with: the take-off animation, the flags and counters of a fresh jump, the
    // normal jump restored and no velocity.
    void BeginTakeoff(MalrekTopLevelBehavior* root);

    float leadIn = 0.0f;
    float holdLeft = 0.0f;
    float boostLeft = 0.0f;
    // The behaviours that follow the jump on landing and once it stops rising.
    vyk::BehaviorCreator landCreator = nullptr;
    vyk::BehaviorCreator fallCreator = nullptr;
    int32_t takeoffAnim = 76;
    int32_t riseAnim = 78;
    // Until the take-off animation has finished.
    uint8_t takingOff = 0;

private:
    // The platform's velocity, which the take-off keeps; zero without a platform that answers.
    vyk::Vec3 TakePlatformVelocity();
    // The take-off's speed in the heading's frame by the jump kind, the kind's limits applied.
    vyk::Vec3 TakeoffVelocity(float x, float y);
    // The hold and then the boost over the frame's dt.
    void HoldAndBoost(float dt);
};

vyk::Behavior* CreateJumpBehavior();

} // namespace malrek
