#pragma once

#include "game/script/classes/Screaturescript.h"
#include "game/script/classes/_Slightscript.h"

// The engine side of "lightscript", the script of a light creature: a creature script whose one native
// does nothing.
class Slightscript : public _Slightscript {
public:
    explicit Slightscript(vyk::ScriptType* type) : _Slightscript(type) {}

    void LightNop() {}
};
