#pragma once

#include "game/ai/actor/ActorStateData.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

namespace vyk {
class AnimSeqHandle;
class LipSyncSource;
struct TargetTest;
class VoiceOverBeginsMsg;
} // namespace vyk

// The base of every AI creature behaviour: the creature's state record, borrowed from its top-level
// behaviour, and the primitives that play animations, move over static collision and turn the head. It adds
// no virtual operation.
class ActorBehavior : public ZR2CreatureBehavior {
public:
    // The lip-sync state machine of a creature's animation.
    static constexpr int32_t kLipSyncMachine = 10;

    ActorBehavior();
    ~ActorBehavior() override;

    void SetSubBehavior(vyk::Behavior* behavior, const void* initData) override;
    void ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData) override;
    bool IsSubBehaviorOfKind(vyk::BehaviorCreator creator) override;

    // Takes the record's state.
    void InitActor(const ActorInitData& record) { state = record.state; }
    Creature* GetActorCreature() const { return static_cast<Creature*>(GetCreature()); }

    // Actor::PlayAnimation on the creature; clears animFlags when it starts.
    bool PlayAnimation(const char* name);
    // Nothing, and no message, for a name the animation does not have.
    bool PlayAnimationIfPresent(const char* name);
    // Starts the sequence on the creature's animation and releases it; animName is emptied.
    void PlayAnimationSequence(vyk::RefCountPtr<vyk::AnimSeqHandle> sequence);
    // Advances the animation by dt and moves the creature by its root motion, over the walker when there
    // is one; a target test corrects the move. blocked, when given, tells whether less than half the move
    // was made. The animation's flags.
    uint32_t UpdateAnimation(float dt, vyk::TargetTest* targetTest = nullptr, Creature* target = nullptr,
                             int32_t* blocked = nullptr);
    // Makes the walker when there is none and places it at the creature's position.
    bool StartWalker();
    // Walks the walker by the translation and puts the creature at its end; nothing without a walker.
    void MoveBy(const vyk::Vec3& translation);

    // Head look through the record; the mode and angle setters change nothing while lookLock is set.
    void SetLookMode(int32_t mode);
    void SetLookAngle(float radians);
    void SetLookBlendTime(float seconds);
    void StopLook();
    void LookInDirection(const vyk::Quat& direction);
    void LookAtCreature(Creature* target, int32_t value);

    // A voice line began: lip sync follows its stream on machine 10 ("lipsync"); a message without a
    // sound ends lip sync.
    void PlayLipSync(const vyk::VoiceOverBeginsMsg& msg);
    // What the creature's lip-sync states follow: the line it speaks now.
    const vyk::LipSyncSource* GetLipSyncSource() const { return m_lipSync.Get(); }

    ActorStateData* state = nullptr;

private:
    vyk::RefCountPtr<vyk::LipSyncSource> m_lipSync;
};

// The combat view of the actor: the same record as a CombatActorStateData.
class CombatActorBehavior : public ActorBehavior {
public:
    void ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData) override;
    bool IsSubBehaviorOfKind(vyk::BehaviorCreator creator) override;

    void InitCombatActor(const CombatActorInitData& record);
    CombatActorStateData* GetCombatState() const { return combatState; }
    // Starts a sub-behaviour whose record is the state alone.
    void StartCombatSub(vyk::BehaviorCreator creator);

    CombatActorStateData* combatState = nullptr;
};
