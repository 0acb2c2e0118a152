#pragma once

#include "vykScene/message/Msg.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Behavior;
class EffectType;
class ParticleEffect;

// A behaviour's kind: the function that allocates a new behaviour of one class. Kinds compare by identity.
using BehaviorCreator = Behavior* (*)();

// The creature-level messages: the creature answers them itself, by their ids of their own.

// Answered with the creator of the creature's top-level behaviour.
class GetBehaviorCreateFuncMsg : public Msg {
public:
    String Name() const override;
    int32_t TypeId() const override;

    BehaviorCreator createFunc = nullptr;
};

// Answered by releasing the creature's script and deleting its behaviour chain.
class DeleteBehaviorsMsg : public Msg {
public:
    String Name() const override;
    int32_t TypeId() const override;
};

// Answered by starting the effect it names on the creature.
class StartFxMsg : public Msg {
public:
    String Name() const override;
    int32_t TypeId() const override;

    // The effect to play, or null.
    EffectType* effectType = nullptr;
    // Where on the creature the effect sits, handed on unchanged.
    uint32_t attach = 0;
    // Radians about x, y and z.
    Vec3 rotation;
    Vec3 offset;
    // Written by the creature: the instance it started.
    ParticleEffect* effectInstance = nullptr;
};

// Asks whether the creature is in combat mode. It has no id: receivers match its name.
class IsInCombatModeMsg : public Msg {
public:
    // The name receivers compare with.
    static const String& ClassName();
    String Name() const override { return ClassName(); }

    bool inCombat = false;
};

} // namespace vyk
