#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace malrek {

// Pressed flat against a wall the player faces: once the hug has reached the wall the stick shuffles the
// player sideways while the wall goes on to that side, and leans it out past the wall's end where it does
// not, the look point following the lean so that a camera can look round the corner. Leaving turns the
// player away from the wall and starts the step away.
class WallHugBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 32;
    // The animation states: against the wall, shuffling to the -y and +y side, leaning out to the -y and +y
    // side, stepping away.
    static constexpr int32_t kHugAnim = 137;
    static constexpr int32_t kShuffleMinusAnim = 138;
    static constexpr int32_t kShufflePlusAnim = 139;
    static constexpr int32_t kLeanMinusAnim = 140;
    static constexpr int32_t kLeanPlusAnim = 141;
    static constexpr int32_t kStepAwayAnim = 142;
    // The step away starts with one step of this long at once.
    static constexpr float kStepAwayStart = 0.033333f;
    // The event bit of the hug's last clip: the player is against the wall.
    static constexpr int32_t kReachedWall = 2;

    ~WallHugBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Answers the look point and the player's rotation.
    bool HandleGetCameraFocusPosrot(GetCameraFocusPosrotMsg& msg) override;

    // The peek offset moved one step of rate x dt toward the lean's side (direction +1 or -1) up to the
    // limit, or back toward 0 without passing it (direction 0).
    static float StepPeek(float offset, int32_t direction, float limit, float step);

    bool AgainstWall() const { return againstWall != 0; }
    bool WallOnPlusSide() const { return wallOnPlusSide != 0; }
    bool WallOnMinusSide() const { return wallOnMinusSide != 0; }
    float PeekOffset() const { return peekOffset; }
    const vyk::Vec3& LookPoint() const { return lookPoint; }

private:
    // The animation the stick asks for; leanDirection is where it leans (0 for none).
    int32_t ChooseAnim(int32_t* leanDirection) const;
    // The three probes along the wall: the outer two say whether the wall goes on to their side.
    void ProbeWall();

    int32_t hugAnim = kHugAnim;
    uint8_t againstWall = 0;
    uint8_t wallOnPlusSide = 1;
    uint8_t wallOnMinusSide = 1;
    float peekOffset = 0.0f;
    vyk::Vec3 lookPoint;
};

// Stepping away from the wall: a stick to either side turns the player a quarter turn that way at a whole
// turn per second (the first sixtieth of a second of it at once), then it stands ready.
class WallHugOutBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kOutAnim = 136;
    static constexpr float kQuarterTurn = 1.5707964f;
    static constexpr float kTurnRate = 6.2831855f;
    static constexpr float kFirstTurnTime = 0.016666668f;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    float TargetHeading() const { return targetHeading; }
    float TurnRate() const { return turnRate; }

private:
    // Advances the heading by the turn rate over dt, stopping on the target.
    void Turn(float dt);

    float targetHeading = 0.0f;
    float turnRate = 0.0f;
};

vyk::Behavior* CreateWallHugBehavior();
vyk::Behavior* CreateWallHugOutBehavior();

} // namespace malrek
