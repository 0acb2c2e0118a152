#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

struct MalrekTuning;

namespace malrek {

// Moving in the combat stance: stepping, strafing and backing off while facing the lock target, sideways
// steps circling it at the distance they reach, each move told to the creature it is made against. The
// last lock target is held by handle, so that one that died or fell keeps the stance table it chose.
class CombatMoveBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 6;
    // The stance states by the stick direction: standing, forward, backward and the two sideways ones.
    static constexpr int32_t kPlainStates[5] = {13, 14, 15, 72, 71};
    static constexpr int32_t kFacingStates[5] = {13, 172, 15, 72, 71};
    static constexpr int32_t kStealthStates[5] = {13, 172, 75, 73, 74};
    // A target that answers this state faces the player; these answers put it out of the fight.
    static constexpr int32_t kFacingAnswer = 20;
    // The stealth walker's clearance and ground masks, and the ground probe below a stealth step.
    static constexpr uint32_t kStealthClearanceMask = 32;
    static constexpr uint32_t kStealthGroundMask = 128;
    // Creatures told about a move without a lock lie within this range and in sight.
    static constexpr float kNudgeViewRange = 72.0f;

    ~CombatMoveBehavior() override = default;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;

    // Chooses the stance table and plays its state for the stick direction; without force only after the
    // direction changed.
    void SelectStanceAnim(bool force);
    // The CombatMoveMsg direction of a stick direction.
    static int32_t MoveKind(int32_t direction);
    // The creature a move is told to: the lock target, else the farthest creature in sight within the
    // nudge range; null for none.
    Creature* MoveReceiver() const;

    uint8_t usingFacingSet = 0;
    uint8_t keepSet = 0;
    WeakCreature targetHandle;

private:
    bool TargetFacesPlayer(Creature* target) const;
};

// The sideways dodge jump: waits a moment for a sideways direction, then jumps, its root motion stretched
// to the lock target's distance; leaving the ground turns it into a fall.
class CombatJumpBehavior final : public MalrekBehavior {
public:
    // The jump states of the stick directions; only the sideways ones jump.
    static constexpr int32_t kJumpStates[5] = {27, 25, 26, 23, 24};
    // How long a jump started without a sideways direction waits for one, seconds.
    static constexpr float kMaxWait = 0.2f;

    // Falls at the top level's kept speed and gravity.
    ~CombatJumpBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;

    // The side jump's scale at the horizontal distance d from the lock target. A far bound not above the
    // near one splits at the near bound, so that no band of interpolation is left to divide by.
    static float SideJumpScale(float d, const MalrekTuning& tune);

    float waitTime = 0.0f;
    uint8_t jumping = 0;

private:
    // Starts the jump of the stick direction when it is a sideways one; whether it did.
    bool StartJump();
};

vyk::Behavior* CreateCombatMoveBehavior();
vyk::Behavior* CreateCombatJumpBehavior();

} // namespace malrek
