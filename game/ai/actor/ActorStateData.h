#pragma once

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class BoneOrientHandle;
class CreatureWeaponSet;
class Polywalker;

namespace vyk {
class CollisionModel;
}

// The state of one AI creature that its behaviours share: kept by its top-level behaviour and lent to every
// sub-behaviour through its init record. Creatures it refers to across frames are held weakly.
struct ActorStateData {
    static constexpr int32_t kTuneBlockCount = 10;
    // Look modes.
    static constexpr int32_t kLookNone = 0;
    static constexpr int32_t kLookAtTarget = 2;
    static constexpr int32_t kLookNearest = 3;
    static constexpr int32_t kLookAround = 5;
    // The animation reached its end in the last update.
    static constexpr uint32_t kAnimEnded = 4;

    ActorStateData();
    // Frees the walker and the look handle.
    virtual ~ActorStateData();
    ActorStateData(const ActorStateData&) = delete;
    ActorStateData& operator=(const ActorStateData&) = delete;

    // Blocks of the class's tune record, set by the top-level start: 0 perception, 1 reactions, 2 the
    // target-loss range as its second word, 7 the dark-gift highlight, 8 the head-look bones.
    const void* tuneBlocks[kTuneBlockCount] = {};
    // 3 until the top-level start, 0 after.
    int32_t startPhase = 3;
    // The answer to CreatureTypeMsg.
    int32_t creatureType = 16;
    // The animation last started through the actor layer.
    vyk::String animName;
    // The animation's flags at the last update (kAnimEnded); 0 whenever one is started.
    uint32_t animFlags = 0;
    // Made by the first StartWalker, kept for the creature's life.
    std::unique_ptr<Polywalker> walker;
    // Made by the creature's script.
    std::unique_ptr<BoneOrientHandle> lookHandle;
    // The class's head-tracking table (Actor::HeadTrackingEntry rows) inside its class record, empty when
    // the class has none; set by the top-level start.
    vyk::StructImageView headTable;
    int32_t lookMode = kLookNone;
    // While non-zero the behaviours' look mode and angle setters change nothing.
    int32_t lookLock = 0;
    WeakCreature lookTarget;
    float lookTimer = 0.0f;
    // The side of the next glance when looking around: +1 or -1.
    int32_t lookDirection = 1;
    // The widest angle from the heading at which a creature may be looked at, radians.
    float lookAngle = 1.5707964f;
    // When set, a resumed animation play writes its saved machine values back.
    bool restoreAnimVars = false;
    // The kind word of the class's shadow description, copied by the top-level start.
    int32_t shadowKind = 0;
    // The creature's own collision spheres when its model has no geometry (Actor::SetDefaultCollision); the
    // top level takes the creature's collideable out before they go.
    std::unique_ptr<vyk::CollisionModel> ownCollision;
};

// The hit a creature reacts to: its attack id (-1 none), the attacker and the weapon class (8 none) that
// picks the hit-reaction sound.
struct HitReactSound {
    int32_t attackId = -1;
    WeakCreature attacker;
    int32_t weaponClass = 8;
};

// The combat view of the same record.
struct CombatActorStateData : ActorStateData {
    CombatActorStateData();
    // Deletes the weapon set.
    ~CombatActorStateData() override;

    float maxHealth = 0.0f;
    float health = 0.0f;
    bool dead = false;
    vyk::String deathKind;
    // Hits lower health while set.
    bool vulnerable = true;
    bool secondFlag = true;
    std::unique_ptr<CreatureWeaponSet> weaponSet;
    // The player's latest attack.
    AttackStartingMsg lastAttack;
    HitReactSound hitReactSound;
    // The targets that died in a fight of this creature: a fight whose target dies adds it to both.
    vyk::Set<WeakCreature> deadTargets[2];
    // Counted by the melee attack choice.
    int16_t attackChoiceCount = 0;
};

// The init records of the actor behaviours: their first field is the state record, which the behaviour
// borrows.
struct ActorInitData {
    explicit ActorInitData(ActorStateData* state = nullptr) : state(state) {}
    virtual ~ActorInitData() = default;
    ActorStateData* state;
};

// A separate root, not an ActorInitData.
struct CombatActorInitData {
    explicit CombatActorInitData(CombatActorStateData* state = nullptr) : state(state) {}
    virtual ~CombatActorInitData() = default;
    CombatActorStateData* state;
};
