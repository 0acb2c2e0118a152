#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Spressureobjectscript.h"

// The engine side of "pressureobjectscript", a pressure plate: the player's top level raises its events
// (kPressedEvent, kReleasedEvent) as the player comes to stand on it and leaves it.
class Spressureobjectscript : public _Spressureobjectscript {
public:
    static constexpr const char* kClassName = "pressureobjectscript";
    static constexpr int32_t kPressedEvent = 22;
    static constexpr int32_t kReleasedEvent = 23;

    explicit Spressureobjectscript(vyk::ScriptType* type) : _Spressureobjectscript(type) {}

    // Natives: the events' default bodies do nothing.
    void onpressed() {}
    void onreleased() {}
};
