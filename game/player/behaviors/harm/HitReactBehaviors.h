#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// What a stagger and a knock-down share: the blow's weight and direction, whether it left the player
// without health, the action lock that keeps new hits off, the hit walker that keeps the blow's root
// motion on walkable ground, and no air control. Never made by itself.
class HitReactBaseBehavior : public MalrekBehavior {
public:
    // The faces the hit walker keeps to.
    static constexpr uint32_t kHitWalkerFilter = 0x200000;

    // The camera back to the combat or the normal setup, the action lock released.
    ~HitReactBaseBehavior() override;
    void Init(const void* initData) override;

    uint8_t dead = 0;
    // The attacker stands in front of the player; no attacker counts as in front.
    uint8_t fromFront = 1;
    uint8_t heavy = 0;
    // The animation state to play by name; null for the numbered ones.
    const char* animName = nullptr;

protected:
    // Changes to b_death with the kind, turning to dust.
    void Die(int32_t kind);
    // Knocked into the air: a fall that lands lying when asked to, face down when hit from behind.
    void FallLying(bool landLying);
    // The incoming attack's kind and level.
    int32_t AttackKind() const;
    int32_t AttackLevel() const;
};

// A stagger: a numbered stagger by weight and direction (or the weapon's own, or a named one), which the
// react rules may cut short once the hold-off has passed.
class HitReactBehavior : public HitReactBaseBehavior {
public:
    static constexpr int32_t kReaction = 12;
    static constexpr int32_t kHeavyFrontAnim = 97;
    static constexpr int32_t kHeavyBehindAnim = 96;
    static constexpr int32_t kFrontAnim = 92;
    static constexpr int32_t kBehindAnim = 94;
    // Attacks of these kinds stagger one state lower.
    static constexpr int32_t kLowerKindFirst = 1;
    static constexpr int32_t kLowerKindLast = 3;
    // Knocked into the air by a blow above this level, the fall lands lying.
    static constexpr int32_t kLyingLevel = 2;
    static constexpr const char* kWeaponSequence = "HITREACT::MALREK";

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // A second hit of the same attacker lets the base handler start a new reaction.
    bool HandleGetHit(GetHitMsg& msg) override;
    // The death this stagger ends in, by weight and direction; sets or clears FaceDown to match.
    int32_t DeathKind();

    float reactTimer = 0.0f;
};

// A knock-down: the player turned to the blow and thrown to the ground, then lying.
class FallDownHitReactBehavior : public HitReactBaseBehavior {
public:
    // The light attack kind that knocks the player down where it stands, as it stands.
    static constexpr int32_t kInPlaceKind = 6;
    static constexpr int32_t kHeavyFrontAnim = 102;
    static constexpr int32_t kHeavyFrontDeath = 128;
    static constexpr int32_t kLyingState = 18;
    static constexpr int32_t kDyingState = 24;

    ~FallDownHitReactBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
};

// Lying on the ground, until the animation ends or enough presses of the get-up buttons.
class OnGroundBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kFaceDownAnim = 103;
    static constexpr int32_t kFaceUpAnim = 104;
    static constexpr int32_t kLyingState = 18;
    // The buttons whose presses count toward getting up.
    static constexpr int32_t kGetUpButtons[] = {92, 93, 99};

    ~OnGroundBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
};

// Getting up: slowly, or quickly after enough presses.
class GetupBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kSlowFaceDownAnim = 105;
    static constexpr int32_t kSlowFaceUpAnim = 106;
    static constexpr int32_t kQuickFaceDownAnim = 107;
    static constexpr int32_t kQuickFaceUpAnim = 108;

    ~GetupBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
};

// A creature's special effect on the player (a zap): the animation it names or the sequence it sent,
// standing still. Kinds 1 and 4 throw the player down; hits meanwhile only hurt.
class ReactionBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kThrownDownKind = 1;
    static constexpr int32_t kZapKind = 4;
    static constexpr int32_t kFaceDownDeath = 103;
    static constexpr int32_t kFaceUpDeath = 104;
    // The hit of an event creatures notice, and the hit results of a knock-down and a kill.
    static constexpr int32_t kHitEvent = 21;
    static constexpr int32_t kKnockedDown = 3;
    static constexpr int32_t kKilled = 4;
    // The last-hit record of a hit during a reaction: no attack, and the source of an animation.
    static constexpr int32_t kReactionHitSource = 8;

    ~ReactionBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleReaction(ReactionMsg& msg) override;

    int32_t reactionKind = 0;
};

vyk::Behavior* CreateHitReactBehavior();
vyk::Behavior* CreateFallDownHitReactBehavior();
vyk::Behavior* CreateOnGroundBehavior();
vyk::Behavior* CreateGetupBehavior();
vyk::Behavior* CreateReactionBehavior();

} // namespace malrek
