#pragma once

#include "game/ai/states/InConversationLiteBehavior.h"
#include "game/script/binding/ScriptWords.h"
#include "game/scriptclasses/creature/ConversationPart.h"
#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/creature/_Sactorscript.h"
#include "vykScene/creature/WeakCreature.h"

struct ActorStateData;
struct WaypointList;
namespace vyk {
class Behavior;
class Sequence;
class String;
}

// The engine side of "actorscript", the layer the actor and boss scripts share: the AI behaviour the
// script runs and the conversation it takes part in.
class Sactorscript : public _Sactorscript {
public:
    explicit Sactorscript(vyk::ScriptType* type) : _Sactorscript(type) {}

    // A behaviour that goes is no longer the AI behaviour or the retired one.
    void ForgetBehavior(vyk::Behavior* behavior) override;

    vyk::Behavior* AIBehavior() const { return aiBehavior; }
    Creature* ConversationController() const { return conversationController.Get(); }
    bool Speaking() const { return phrase.speaking; }
    bool Animating() const { return phrase.animating; }
    Creature* LookTarget() const { return lookTarget.Get(); }

protected:
    // The light walk along the path that both kinds' "WalkWaypointsLite" start; null for a path with a
    // point that is not finite.
    vyk::Sequence* StartWalkWaypointsLite(scriptwords::NativeSlot<WaypointList> path, const vyk::String& moveAnimation);
    // Takes the conversation's controller and answers the record that joins the creature to it in the
    // idle animation, as a cinematic for value 1.
    InConversationLiteInitData JoinRecord(int32_t value, Creature* partner, Creature* controlling,
                                          const vyk::String& idle);
    // The head's look on the state record by its look mode, at the look target or around; nothing without
    // a look handle or in another mode.
    void UpdateLook(ActorStateData& record, Creature& creature, float dt);
    // The look natives on the state record; nothing without one. A look at a target lasts the seconds, or
    // for ever for none; a null target changes nothing.
    static void StopLookingOn(ActorStateData* record);
    void LookAtFor(ActorStateData* record, Creature* target, float seconds);
    static void SetLookAngleOn(ActorStateData* record, float degrees);

    vyk::Behavior* aiBehavior = nullptr;
    // The AI behaviour given up while it may still be handing on the message that ended it; deleted at the
    // next step.
    vyk::Behavior* retiredBehavior = nullptr;
    WeakCreature conversationController;
    ConversationPart phrase;
    WeakCreature lookTarget;
};
