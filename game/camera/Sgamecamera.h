#pragma once

#include "game/script/Sbasescript.h"
#include "game/script/Scripting.h"
#include "vykScript/runtime/ScriptFactory.h"

class GameCamera;

// The engine side of the script class "gamecamera", the script object of the game camera.
class Sgamecamera : public Sbasescript, public Scripting<GameCamera> {
public:
    explicit Sgamecamera(vyk::ScriptType* type) : Sbasescript(type) {}

    // Calls method 2 of the object's current state with no argument, when the state has one: the state
    // event the game camera sends when it is made and when it is reset.
    void CallStateEvent2();
};

// Makes the objects of "gamecamera".
class SgamecameraFactory : public vyk::ScriptFactory {
public:
    static constexpr const char* kClassName = "gamecamera";

    int32_t ClassIndex() override;
    bool BindNatives(vyk::ScriptType* type) override;
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override;
};
