#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace malrek {

// The player's defence: a block pose that follows where the announced blows will land, blocks the hits
// that come from the front once the guard is up, recoils from each blocked blow and sparks where the
// weapons meet at the end of the tick. The attacker is held by handle: one deleted meanwhile is none.
class EvadeBehavior final : public MalrekBehavior {
public:
    // The react rules this behaviour tests every frame, by their place in the r_ table, and the block press.
    static constexpr int32_t kDefendReaction = 8;
    static constexpr int32_t kEasyDefendReaction = 9;
    static constexpr int32_t kBlockPressedAction = 6;
    // The walker's clearance and ground masks.
    static constexpr uint32_t kWalkerMask = 0x200000;
    // The knock-back's animation state, the music register a block sets and the creatures' event kind.
    static constexpr int32_t kKnockBackState = 95;
    static constexpr int32_t kBlockMusicRegister = 20;
    static constexpr int32_t kBlockEvent = 21;
    // The announced location no block covers, and the class no block stops.
    static constexpr int32_t kNoBlockLocation = 7;
    static constexpr int32_t kUnblockableClass = 5;
    static constexpr int32_t kKnockBackImpact = 3;
    // The blocking bones: a weapon's segment, the left and the right hand's.
    static constexpr int32_t kWeaponBones[2] = {2, 3};
    // The pivot of a weapon's segment that the weapon's tracker follows.
    static constexpr int32_t kWeaponPivotBone = 1;
    static constexpr int32_t kLeftHandBones[2] = {30, 31};
    static constexpr int32_t kRightHandBones[2] = {43, 44};

    enum Mode : int32_t { kHolding = 1, kUsedUp = 2, kBlocking = 3, kRecoiling = 4, kFumbled = 5 };

    // The side of the player the attacker stands on: 0 in front (also without an attacker), 1 and -1
    // front right and left, 2 and -2 back right and left, 3 behind.
    static int32_t AttackerSide(Creature* player, Creature* attacker);
    // The pose of an announced location and the hand that blocks it (1 centre, 0.5 right, -0.5 left, 0 idle).
    struct Pose {
        const char* name;
        float side;
    };
    static Pose PoseFor(int32_t location);

    ~EvadeBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;

    // Chooses and shows the pose for the last announced attack; whether the player blocks it from the front.
    bool UpdateBlockPose(bool force);
    // Where the blocking bones and the attacker's meet: the middle of their closest approach.
    vyk::Vec3 SparkPoint() const;

    float recoilTimer = 0.0f;
    float recoilTimerReset = 0.0f;
    int32_t attackLocation = 0;
    WeakCreature attacker;
    float blockSide = 0.0f;
    float readyTimer = 0.0f;
    float readyTimerReset = 0.0f;
    float holdTimer = 0.0f;
    float holdTimerReset = 0.0f;
    float pressTimer = 0.0f;
    float pressTimerReset = 0.0f;
    uint8_t inCombatAtEnter = 0;
    uint8_t recoiling = 0;
    uint8_t pressHeld = 0;
    int32_t pressesQueued = 0;
    vyk::String blockAnim;
    int32_t mode = kHolding;
    uint8_t attackIncoming = 0;
    uint8_t easyDefend = 0;
    uint8_t sparkPending = 0;
    int32_t sparkSource = 0;

private:
    // The pose by its name: the weapon's sequence of it on the player, else the player's state of it.
    // Whether the state was used.
    bool ShowPose(const char* name);
    void ShowRecoil();
    void BlockRecoil(GetHitMsg& msg);
    void SetRecoilMarker(bool on);
    // Uses a queued press and resets the named timers.
    void UsePress(bool resetHold);
    void CountPress();
    // The pose chosen again, and the drawn weapon's tracker set to follow the blow when one can be blocked.
    void ChoosePoseAndTrack();
    void TrackAttacker();
    void StopTracking();
    // The time the animation step used, taken off every timer that runs.
    void RunTimers(float used, bool press);
};

vyk::Behavior* CreateEvadeBehavior();

} // namespace malrek
