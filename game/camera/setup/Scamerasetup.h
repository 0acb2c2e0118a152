#pragma once

#include "game/script/Sbasescript.h"
#include "game/script/Scripting.h"
#include "vykScript/runtime/ScriptFactory.h"

class CameraSetup;

// The engine side of the script class "camerasetup", the script object of one camera setup.
class Scamerasetup : public Sbasescript, public Scripting<CameraSetup> {
public:
    explicit Scamerasetup(vyk::ScriptType* type) : Sbasescript(type) {}
};

// Makes the objects of "camerasetup". The class declares no natives: a declaration of one is out of step
// with the engine.
class ScamerasetupFactory : public vyk::ScriptFactory {
public:
    static constexpr const char* kClassName = "camerasetup";

    int32_t ClassIndex() override;
    bool BindNatives(vyk::ScriptType* type) override;
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override;
};
