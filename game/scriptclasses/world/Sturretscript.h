#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Sturretscript.h"

// The engine side of "turretscript": tracking starts the turret's behaviour with the script's target; the
// rest of the turret's ways come from its class's tune.
class Sturretscript : public _Sturretscript {
public:
    explicit Sturretscript(vyk::ScriptType* type) : _Sturretscript(type) {}

    // The creature the script's target member holds; null for none.
    Creature* Target() const;

    // Natives.
    vyk::Sequence* TurretNop(vyk::ScriptObject* /*owner*/) { return nullptr; }
    vyk::Sequence* TrackTarget(vyk::ScriptObject* owner);
};
