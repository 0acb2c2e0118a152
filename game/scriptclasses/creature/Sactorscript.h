#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/creature/_Sactorscript.h"

// The engine side of "actorscript", the layer the actor and boss scripts share; nothing of its own.
class Sactorscript : public _Sactorscript {
public:
    explicit Sactorscript(vyk::ScriptType* type) : _Sactorscript(type) {}
};
