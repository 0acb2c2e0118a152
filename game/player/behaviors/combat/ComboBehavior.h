#pragma once

#include "game/player/behaviors/combat/BaseAttackBehavior.h"

#include <cstdint>

namespace vyk {
class AnimCheckpointMsg;
}

namespace malrek {

// The player's melee attack: a chain of blows, each an animation whose events announce the blow, land it
// and name the blow a further press links to. It also opens the stealth kill (an unaware creature killed
// from behind) and the ground attack (a blow at a creature lying down). Every blow is announced to the hit
// list, lands on those of it in reach and can shake the camera.
class ComboBehavior final : public CanHitMultipleBehavior,
                            public KeepsAnnouncementAttackBehavior,
                            public ShakeCamAttackBehavior {
public:
    static constexpr int32_t kComboReaction = 7;
    static constexpr int32_t kStealthKillReaction = 27;
    // The attack control, and the state bit of a press.
    static constexpr int32_t kAttackControl = 93;
    static constexpr int32_t kPressBit = 8;
    // The bit of the animation step that says the playing sequence's last clip ended.
    static constexpr int32_t kSequenceEnded = 2;
    // The bare-handed states: a blow, the blocked reaction, the ground attack and the stealth kills from
    // standing and while moving (each with its part on the weapon layer).
    static constexpr int32_t kBlowState = 28;
    static constexpr int32_t kBlockedState = 32;
    static constexpr int32_t kGroundState = 40;
    static constexpr int32_t kStillKillState = 41;
    static constexpr int32_t kStillKillLayerState = 42;
    static constexpr int32_t kMoveKillState = 43;
    static constexpr int32_t kMoveKillLayerState = 44;
    // The machine of the stealth kill's second part.
    static constexpr int32_t kLayerMachine = 6;
    // Where a combo's hit comes from, as the receivers read it.
    static constexpr int32_t kComboSource = -3;
    // The sensor's fallback search for a target: its kind mask, radius and the kind it takes besides.
    static constexpr uint32_t kSensorKindMask = 255;
    static constexpr float kSensorRadius = 96.0f;
    static constexpr int32_t kSensorExtraKind = 25;
    // The weapon answering this type shoots instead.
    static constexpr int32_t kRangedWeaponType = 9;
    // The interesting event of a finished stealth kill.
    static constexpr int32_t kStealthKillEvent = 19;
    // The next blow's key, with its end mark.
    static constexpr int32_t kNextAnimSize = 256;

    ComboBehavior();
    // Tells the hit list the attack stopped (unless "end" did), lifts a stealth kill's lock and fades, and
    // resumes the root's combat check.
    ~ComboBehavior() override;
    // Finds the target and hit list, then plays the opening (see the algorithm in the source).
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    vyk::BehaviorCreator ClassKind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    // Lands the blow on every creature of the hit list in reach.
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;

    // The blow's animation: "end" stops the attack for the hit list, another name queues that blow after
    // a press; "shake camera" shakes the camera when the target is in reach.
    bool HandleAttackComboTest(AttackComboTestMsg& msg) override;
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    // -1 stops aligning, 0 lines the player up for the stealth kill; others are refused.
    bool HandleAlignMe(AlignMeMsg& msg) override;
    bool HandleNotifyEnemyOfStealthKillFinish(NotifyEnemyOfStealthKillFinishMsg& msg) override;
    // Passed to the weapon in hand, or to the player, once a creature was struck.
    bool HandleAttackHitStartFX(AttackHitStartFXMsg& msg) override;

    // The rumble effect of a hit's answer for a blow of the strength; null for an answer of 0.
    static const vyk::String* RumbleKey(int32_t result, int32_t strength);

    int32_t attackPresses = -1;
    int32_t linkPending = -1;
    char nextAnim[kNextAnimSize] = {};
    AttackHitList struckList{vyk::AllocKind::Player};
    uint8_t onGround = 0;
    uint8_t stopSent = 0;
    // The flag of the target's type answer: the stealth kill's layer part plays.
    uint8_t targetFlag = 0;

private:
    // Chooses and plays the opening; false when it changed behaviour instead.
    bool StartOpening();
    // A stealth kill's victim is asked to die; false when it refused and the player moved on to next.
    bool StartStealthKill(Creature* victim, const char* next);
    // The bare-handed opening; false when it changed behaviour instead.
    bool StartBareHanded(bool moving);
    // The queued blow, when there is one; true when one was started.
    bool StartQueuedBlow();
    // The weapon's sequence of the key on the player's machine; false with the message when it has none.
    bool PlayWeaponKey(const char* key, int32_t machine);
    // The state of the name on the player's machine 0, and kept as the state's animation state.
    void RequestNamedState(const char* name);
    void ShowBlocked();
    void StartBloodEffect();
    void SendStopping();

    vyk::TargetTest m_stealthAlign;
};

vyk::Behavior* CreateComboBehavior();

} // namespace malrek
