#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/behaviors/locomotion/JumpBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

namespace malrek {

// The ladder the player holds: a terrain piece, kept while it is held, or a creature, held by weak handle
// so that one deleted meanwhile reads as no ladder at all. Any other collideable is no ladder.
class LadderHold {
public:
    void Set(vyk::Collideable* ladder);
    // Whether there still is a ladder.
    bool Held() const;
    // Whether the collideable a probe hit is the ladder.
    bool Is(const vyk::Collideable* collideable) const;
    // The ladder's world transform; false (and out untouched) without a ladder.
    bool GetTransform(vyk::Matrix* out) const;

private:
    vyk::RefCountPtr<vyk::Terrain> m_terrain;
    WeakCreature m_creature;
};

// The record b_ladder is entered with: the ladder and where the player hangs on it.
struct LadderInitData {
    MalrekState* state;
    int32_t word;
    LadderHold ladder;
    vyk::Matrix mountPoint;
};

// What getting onto a ladder and holding it share: the ladder, the mount point the player hangs at (facing
// away from the player's side), the debug drawing and the creature state answered while on it.
class LadderBaseBehavior : public MalrekBehavior {
public:
    // The animation states of the ladder: grab, hold, climb up and down, climb off the top, step off the
    // bottom.
    static constexpr int32_t kGrabAnim = 116;
    static constexpr int32_t kHoldAnim = 117;
    static constexpr int32_t kClimbUpAnim = 118;
    static constexpr int32_t kClimbDownAnim = 119;
    static constexpr int32_t kClimbOffAnim = 120;
    static constexpr int32_t kStepOffAnim = 121;
    // Rungs are this far apart; the mount point stands this far out along the ladder's own x axis.
    static constexpr float kRungSpacing = 32.0f;
    static constexpr float kMountOffset = 17.0f;
    // The creature state a player on a ladder answers.
    static constexpr int32_t kLadderState = 7;

    // The ladder's transform as the climb reads it: the rotation, and the translation of matrices of the
    // affine and full kinds only (the origin for the others).
    static vyk::Matrix LadderTransform(const vyk::Matrix& ladder);
    // The ladder's transform moved out to where the player hangs.
    static vyk::Matrix MountPoint(const vyk::Matrix& ladder);
    // The height to add to the mount point so that a player grabbing diff units above it hangs on a rung:
    // the nearer of the two rung heights around diff (the upper on a tie), never below the first rung.
    static float RungOffset(float diff);

    // Answers the ladder state, as loud as the player's notice value.
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    // While the ladder pivot debug flag is on: markers at the ladder's origin and the mount point, and the
    // player's facing. Never handled.
    bool HandleDraw(vyk::DrawMsg& msg) override;

    const vyk::Matrix& Mount() const { return mountPoint; }
    const LadderHold& Ladder() const { return ladder; }

protected:
    // The ladder's transform through LadderTransform; false without a ladder.
    bool ReadLadderTransform(vyk::Matrix* out) const;
    // The shared end of the ladder behaviours: the height free again, the combat test back and the
    // ladder-exit timer started.
    void LeaveLadder();

    LadderHold ladder;
    vyk::Matrix mountPoint;
};

// Getting onto the ladder in reach: the player's collideable is off while it moves to the mount point and
// turns its back to the ladder's side; from the air it first catches the nearest rung.
class OntoLadderBehavior final : public LadderBaseBehavior {
public:
    ~OntoLadderBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    bool FromAir() const { return fromAir != 0; }

private:
    uint8_t fromAir = 0;
};

// Holding the ladder and climbing it one cycle at a time: the stick forward climbs up until nothing but
// air is above (over the top), back climbs down until ground is below (stepping off); a climb goes on or
// stops only where its cycle ends.
class LadderBehavior final : public LadderBaseBehavior {
public:
    static constexpr int32_t kReaction = 13;
    // The event bit of a climb cycle's end: its sequence played to the end, one rung climbed. The climbs
    // loop, so that a climb that goes on plays on.
    static constexpr int32_t kCycleOver = 2;
    enum ClimbState : int32_t { kHolding = 0, kClimbingUp = 1, kClimbingDown = 2 };
    // What the probe above the player met.
    enum TopExit : int32_t { kLadderAbove = 0, kOverTheTop = 1, kBlockedAbove = 2 };

    ~LadderBehavior() override;
    // Started without a ladder record, it takes the state's ladder and the mount point getting onto it
    // would have.
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    // Nothing above: changes to "b_offofladder" (kOverTheTop).
    int32_t TryTopExit();
    // Ground below: changes to "b_downoffladder" (true).
    bool TryBottomExit();

    int32_t Climb() const { return climbState; }

private:
    // The frame's climb by the climb state, over the whole frame.
    void StepClimb(vyk::ProcessMsg& msg);
    void SetClimb(int32_t state, int32_t anim);

    int32_t climbState = kHolding;
};

// Climbing off the top: once the animation is over the player falls onto what is there, pushed forward.
class OffOfLadderBehavior final : public MalrekBehavior {
public:
    // The push over the top, units per second along the heading.
    static constexpr float kPushSpeed = 250.0f;

    ~OffOfLadderBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// Stepping off the bottom onto the ground, then standing ready.
class DownOffLadderBehavior final : public MalrekBehavior {
public:
    ~DownOffLadderBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// Jumping off a ladder: no rise, only a push away from the ladder by the stick's direction class at the
// jump profile's full launch speed (none toward the ladder); the jump's frames then hand over to the fall.
class LadderJumpBehavior final : public JumpBehavior {
public:
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
};

vyk::Behavior* CreateOntoLadderBehavior();
vyk::Behavior* CreateLadderBehavior();
vyk::Behavior* CreateOffOfLadderBehavior();
vyk::Behavior* CreateDownOffLadderBehavior();
vyk::Behavior* CreateLadderJumpBehavior();

} // namespace malrek
