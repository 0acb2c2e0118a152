#pragma once

#include "vykScene/behavior/Behavior.h"

class Creature;

namespace vyk {
class Msg;
class ScriptObject;
} // namespace vyk

// The engine side of a creature script: a script object whose class derives from "basecreaturescript".
// It acts for one creature, its owner creature, which hands it its messages; it passes each on to the
// behaviours it started, and those tell it when they stop. The script classes' engine side implements it
// beside the object's ScriptObject, and the creature finds it with Of.
class CreatureScript : public vyk::BehaviorOwner {
public:
    // The name of the script class every creature script class derives from.
    static constexpr const char* kBaseClassName = "basecreaturescript";

    // The creature script behind a script object; null for null and for an object of any other class.
    static CreatureScript* Of(vyk::ScriptObject* object);

    // Null while the script acts for no creature.
    virtual void SetOwnerCreature(Creature* creature) = 0;
    virtual Creature* GetOwnerCreature() const = 0;
    // Hands the message to every behaviour the script started, each chain walked by the message's routing
    // mode; true when any of them handled it.
    virtual bool HandleMsg(vyk::Msg& msg) = 0;

protected:
    ~CreatureScript() = default;
};
