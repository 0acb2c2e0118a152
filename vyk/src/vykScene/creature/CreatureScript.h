#pragma once

#include "vykScene/behavior/Behavior.h"

#include <cstdint>

class Creature;

namespace vyk {
class Msg;
class ScriptObject;
} // namespace vyk

// The engine side of a creature script: a script object whose class derives from "basecreaturescript".
// It acts for one creature, its owner creature, which hands it its messages; it passes each on to the
// behaviours it started, and those tell it when they stop. The script classes' engine side implements it
// beside the object's ScriptObject, and the creature finds it with Of. It also carries what an animation
// that a script plays shares with the script: the engine's playing flag, the script's switches and the
// call that tells the script the animation reached its end.
class CreatureScript : public vyk::BehaviorOwner {
public:
    // The name of the script class every creature script class derives from.
    static constexpr const char* kBaseClassName = "basecreaturescript";
    // The script's animation switches, bytes 1 to 3 of the script class's instance data (byte 0 is its
    // state), which that class's engine side reads.
    enum AnimSwitch : int32_t {
        kApplyRootMotion = 1,
        kSuppressMotion = 2,
        kHoldAnimation = 3,
    };
    // The dispatch index of the script's method told that its animation reached its end.
    static constexpr int32_t kAnimationEndedMethod = 13;

    // The creature script behind a script object; null for null and for an object of any other class.
    static CreatureScript* Of(vyk::ScriptObject* object);

    // Null while the script acts for no creature.
    virtual void SetOwnerCreature(Creature* creature) = 0;
    virtual Creature* GetOwnerCreature() const = 0;
    // Hands the message to every behaviour the script started, each chain walked by the message's routing
    // mode; true when any of them handled it.
    virtual bool HandleMsg(vyk::Msg& msg) = 0;
    // Whether the script sets the switch; a script class whose engine side does not read them sets none.
    virtual bool AnimSwitchSet(AnimSwitch) const { return false; }
    // Calls the method kAnimationEndedMethod of the script object's current state synchronously, when the
    // state has one.
    virtual void AnimationEnded();

    // Set while a behaviour plays an animation for the script.
    bool AnimationPlaying() const { return m_animationPlaying != 0; }
    void SetAnimationPlaying(bool playing) { m_animationPlaying = playing ? 1 : 0; }

protected:
    ~CreatureScript() = default;

private:
    // The script object this is the engine side of; null when it is none.
    vyk::ScriptObject* Object() const;

    uint8_t m_animationPlaying = 0;
};
