#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// The player on its feet: standing, running and walking back. The animation moves the player by its root
// motion; these behaviours only steer, choose the animation state and, running, set its blend and speed.
// Each runs until the react rules replace it: a frame whose reaction replaced it touches nothing more.
class BaseGroundMoveBehavior : public MalrekBehavior {
public:
    // The animation machine that leans the body, and its bone controller.
    static constexpr int32_t kLeanMachine = 3;
    static constexpr int32_t kLeanController = 1;

    // The whole of the frame's work; never made by itself.
    void HandleProcess(vyk::ProcessMsg& msg) override { StepGroundMove(msg); }
    // One frame on the ground; msg.dt is lowered by the time the step used.
    virtual void StepGroundMove(vyk::ProcessMsg& msg) = 0;

    // Moves *lean (radians) toward the stick's sideways lean over dt, by at most the tuning's runLeanRate
    // per second, and puts it on the lean controller: back toward upright while speedEstimate is not
    // above runLeanSpeed.
    void UpdateLean(float dt, float speedEstimate, float* lean);
};

// Standing: turns on the spot with the stick, and the head may track what interests it.
class ReadyBehavior final : public BaseGroundMoveBehavior {
public:
    static constexpr int32_t kReaction = 19;
    static constexpr int32_t kAnimState = 0;

    // Head tracking ends with standing.
    ~ReadyBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    // The standing state is asked for on the first frame the rules leave to this behaviour, so that a
    // replacement in that frame leaves the animation as it was.
    void StepGroundMove(vyk::ProcessMsg& msg) override;

    bool FirstFrame() const { return firstFrame != 0; }

private:
    uint8_t firstFrame = 1;
};

// Running: the stick's deflection blends a slow and a full run and sets their speeds; the body leans into
// turns at speed. Sets the state's Running flag in each frame it keeps.
class RunBehavior final : public BaseGroundMoveBehavior {
public:
    static constexpr int32_t kReaction = 21;
    static constexpr int32_t kAnimState = 1;
    // The machine whose blend and animation function the deflection drives.
    static constexpr int32_t kBlendMachine = 2;
    // Ground speeds of the slow and the full run at a playback rate of 1, units per second.
    static constexpr float kSlowRunSpeed = 93.75f;
    static constexpr float kFullRunSpeed = 250.0f;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void StepGroundMove(vyk::ProcessMsg& msg) override;
    // The deflection m (the raw stick's length, at most 1) weights the full run by m and the slow run by
    // 1 - m, plays them at runAnimRate times (0.5 m + 0.5) and (m + 1), and estimates the speed they give.
    void UpdateRunBlend();

    float SpeedEstimate() const { return speedEstimate; }
    float Lean() const { return lean; }

private:
    // Units per second.
    float speedEstimate = 0.0f;
    // Radians.
    float lean = 0.0f;
};

// Walking back, steered by the stick. Keeps the base's kind: the creator that made it.
class WalkBackBehavior final : public BaseGroundMoveBehavior {
public:
    static constexpr int32_t kReaction = 31;
    static constexpr int32_t kAnimState = 59;

    void Init(const void* initData) override;
    void StepGroundMove(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateReadyBehavior();
vyk::Behavior* CreateRunBehavior();
vyk::Behavior* CreateWalkBackBehavior();

} // namespace malrek
