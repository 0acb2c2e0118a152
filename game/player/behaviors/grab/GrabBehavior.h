#pragma once

#include "game/player/behaviors/combat/BaseAttackBehavior.h"
#include "game/player/behaviors/grab/ThrowPose.h"
#include "game/player/behaviors/grab/TrajectoryBuilder.h"
#include "game/player/classdata/MalrekGrabTune.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Trajectory;

namespace malrek {

// Seizes the creature the player is locked on to, holds it while the player strikes it, and ends by
// releasing it, throwing it along a checked flight or a final attack. While linked the held creature rides
// on the player; whatever ends the grab unlinks it first, the destructor included.
class GrabBehavior : public BaseAttackBehavior, public virtual TrajectoryBuilder {
public:
    enum GrabState : int32_t {
        kMissed = 0,
        kSeizing = 1,
        kHolding = 2,
        kReleasing = 3,
        kLoopAttack = 4,
        kFinalAttack = 5,
        kThrowing = 6,
    };
    // Animation states without a weapon sequence.
    static constexpr int32_t kSeizeState = 60;
    static constexpr int32_t kMissState = 61;
    static constexpr int32_t kHoldState = 62;
    static constexpr int32_t kHoldIdleState = 63;
    static constexpr int32_t kLoopAttackState = 64;
    static constexpr int32_t kFinalLoopAttackState = 65;
    static constexpr int32_t kEndAttackState = 66;
    static constexpr int32_t kReleaseState = 67;
    static constexpr int32_t kThrowState = 68;
    static constexpr int32_t kGrabEvent = 17;
    static constexpr int32_t kGrabMusicRegister = 28;
    static constexpr int32_t kThrowMusicRegister = 29;
    static constexpr uint32_t kWalkerMask = 0x200000;
    static constexpr uint32_t kGroundProbeMask = 32;
    // The react rules' actions the hold answers.
    static constexpr int32_t kThrowAction = 7;
    static constexpr int32_t kAttackAction = 8;

    // Where the throw's pose comes from: the pose data of the player's animation state "st_" + key
    // (ReadThrowPose unless a test sets another). Returns the source it replaces.
    using PoseSource = ThrowPose::Status (*)(Creature* player, const char* key, ThrowPose* pose);
    static PoseSource SetPoseSource(PoseSource source);

    ~GrabBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    vyk::BehaviorCreator ClassKind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;
    bool HandleThrowEnemy(ThrowEnemyMsg& msg) override;
    bool HandleNotifyEnemyOfGrabAttack(NotifyEnemyOfGrabAttackMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;

    // Ends the hold with the end type: 0 release, 1 and 2 throws, 3 and above attacks.
    void EndGrab(int32_t endType);
    // The launch velocity of the tune's entry for the end type, in the player's frame.
    vyk::Vec3 ThrowDirection(int32_t endType) const;

    vyk::TargetTest grabAlign;
    int32_t grabState = kMissed;
    float holdTime = 0.0f;
    float holdTimeReset = 0.0f;
    int32_t loopAttacks = 0;
    int32_t loopAttacksAllowed = 0;
    WeakCreature weapon;
    vyk::Vec3 returnPos;
    Trajectory* trajectory = nullptr;
    bool fatal = false;
    vyk::Vec3 lastGoodPos;
    uint8_t linked = 0;
    vyk::Matrix throwFrom;
    vyk::Matrix throwTo;
    uint8_t poseRead = 0;
    MalrekGrabTune tune{};

private:
    // Builds the throw for the end type; false when the creature got no trajectory.
    bool BuildThrow(int32_t endType, const char* key, const vyk::Vec3& direction, bool fallback);
    // The end animation: the weapon's sequence for an attack, or after a loop attack with a weapon; else the
    // state.
    void PlayEnd(const char* key, int32_t state);
    // Plays the weapon's sequence for the key, else the animation state.
    void PlayKeyOrState(const char* key, int32_t state);
    // Keeps lastGoodPos while there is ground below the player, puts the player back there when there is none.
    void KeepOnGround();
    // Detaches the held creature and sends it falling: along the trajectory, else with the velocity.
    void ReleaseHeld(const char* dropAnim, const char* landAnim, const vyk::Vec3& velocity);
    void Unlink();
    vyk::Matrix PlayerTransform() const;
    int32_t loopAttacksMade = 0;
    // Where the thrown creature is put: its origin placed so that its root, the pose's `from` away from it,
    // lies at throwTo. (The product of throwFrom's inverse and throwTo, both placed in the world, would put
    // it near the world's origin.)
    vyk::Matrix throwStart;
};

// The empty-handed grab: its animation, then back to moving in combat.
class GrabMissBehavior : public MalrekBehavior {
public:
    ~GrabMissBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
};

vyk::Behavior* CreateGrabBehavior();
vyk::Behavior* CreateGrabMissBehavior();

} // namespace malrek
