#pragma once

#include "game/script/NativeTable.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/Scripting.h"

class CameraSetup;

// The engine side of the script class "camerasetup", the script object of one camera setup.
class Scamerasetup : public Sbasescript, public Scripting<CameraSetup> {
public:
    explicit Scamerasetup(vyk::ScriptType* type) : Sbasescript(type) {}
};

// Makes the objects of "camerasetup" and binds its natives by declaration index: 0 GetName, 1-10 the
// setters (focus height, its delay and catch-up duration, range, pitch, tilt, the three accelerations
// and the heading hint; cropped as the setup's setters crop), 11-20 the getters in the same order. Once
// the setup is gone the natives do nothing and answer "" or 0.
class ScamerasetupFactory : public NativeTableFactory<Scamerasetup> {
public:
    static constexpr const char* kClassName = "camerasetup";
    static constexpr int32_t kNativeCount = 21;

    ScamerasetupFactory();
};
