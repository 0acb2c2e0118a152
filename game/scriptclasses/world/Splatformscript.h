#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Splatformscript.h"

// The engine side of "platformscript", a moving platform: its animations play as a platform move that the
// calling thread waits on, and it answers the riders' platform questions even when no behaviour does.
class Splatformscript : public _Splatformscript {
public:
    explicit Splatformscript(vyk::ScriptType* type) : _Splatformscript(type) {}

    // After the inherited handling, the two questions a rider asks a platform are answered.
    bool HandleMsg(vyk::Msg& msg) override;
    // Marks the creature's collision as a platform's in place of lighting it.
    void SetupLighting(bool flag) override;

    // Natives.
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& animation, int32_t unused);
    void StartAnimation(const vyk::String& stateName);
    void PlatformNop1() {}
    void PlatformNop2() {}
};
