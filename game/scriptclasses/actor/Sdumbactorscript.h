#pragma once

#include "game/script/natives/RecordTypes.h"
#include "game/scriptclasses/actor/_Sdumbactorscript.h"
#include "game/scriptclasses/creature/Sactorscript.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

struct ActorStateData;
struct WaypointList;

namespace vyk {
class Msg;
}

// The engine side of "dumbactorscript": a scripted character that neither senses nor fights. Its natives
// walk, jump, turn and look; it takes part in conversations and cinematics as its one AI behaviour. It
// works only on a creature whose top level is "dumbactor". Creatures it keeps are held weakly.
class Sdumbactorscript : public _Sdumbactorscript {
public:
    explicit Sdumbactorscript(vyk::ScriptType* type);
    ~Sdumbactorscript() override;

    // Sets the actor up on its creature; a creature that is no dumb actor is removed and its script not
    // started.
    void StartObject() override;
    // The actor's hook, then the conversation's chain (or the started behaviours); an unanswered
    // CreatureStateMsg gets state 0.
    bool HandleMsg(vyk::Msg& msg) override;

    // The state record of the creature's "dumbactor" top level, null when it runs another.
    ActorStateData* ActorState() const;
    const vyk::Array<vyk::Vec3>& WaypointCache() const { return waypointCache; }

    // Natives.
    vyk::Sequence* WalkWaypointsLite(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> path,
                                     const vyk::String& moveAnimation);
    vyk::Sequence* JumpToWaypointLite(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> target,
                                      float takeoffAngle, const vyk::String& takeoffAnimation,
                                      const vyk::String& landingAnimation);
    vyk::Sequence* JumpToPosLite(vyk::ScriptObject* owner, scriptwords::NativeSlot<vyk::Vec3> target,
                                 float takeoffAngle, const vyk::String& takeoffAnimation,
                                 const vyk::String& landingAnimation, bool setFacing, float facing);
    vyk::Sequence* Teleport(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> place);
    vyk::Sequence* TurnToward(vyk::ScriptObject* owner, scriptwords::NativeSlot<vyk::Vec3> point, float extraDegrees);
    void StopLooking();
    void LookAt(scriptwords::NativeSlot<Creature> target, float seconds);
    void SetLookAngle(float degrees);
    void SetModelShadowFlag(bool on);

private:
    bool Hook(vyk::Msg& msg);
    void Join(int32_t value, Creature* partner, Creature* controlling);
    void OnPhraseHandshake(int32_t kind);
    void Step(float dt);

    vyk::Array<vyk::Vec3> waypointCache{vyk::AllocKind::ScriptInst};
};
