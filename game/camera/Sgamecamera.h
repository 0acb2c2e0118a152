#pragma once

#include "game/script/NativeTable.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/Scripting.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

class CameraSetup;
class GameCamera;

// The engine side of the script class "gamecamera", the script object of the game camera. Its natives
// act on the game camera through the back-pointer; once the camera is gone they do nothing and answer
// Null, 0 or false.
class Sgamecamera : public Sbasescript, public Scripting<GameCamera> {
public:
    explicit Sgamecamera(vyk::ScriptType* type);

    // Calls method 2 of the object's current state with no argument, when the state has one: the state
    // event the game camera sends when it is made and when it is reset.
    void CallStateEvent2();
    // Keeps a setup the script made without adding it to the camera, for as long as the object lives.
    void KeepSetup(CameraSetup* setup);

private:
    vyk::Array<vyk::RefCountPtr<CameraSetup>> m_madeSetups;
};

// Makes the objects of "gamecamera" and binds its natives by declaration index (48 declarations; 7, 8
// and 45 are written in script).
class SgamecameraFactory : public NativeTableFactory<Sgamecamera> {
public:
    static constexpr const char* kClassName = "gamecamera";
    static constexpr int32_t kDeclarationCount = 48;

    SgamecameraFactory();
};
