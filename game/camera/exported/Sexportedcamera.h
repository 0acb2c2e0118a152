#pragma once

#include "game/script/NativeTable.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/Scripting.h"

class ExportedCamera;
class ExportedCameraInstance;

// The engine side of the script class "exportedcamera", the script object of an exported camera: the
// camera creature's script. Scripts listen to the camera through the creature scripts' listener proxy,
// so the class binds no natives.
class Sexportedcamera : public Sbasescript, public Scripting<ExportedCamera> {
public:
    explicit Sexportedcamera(vyk::ScriptType* type) : Sbasescript(type) {}
};

class SexportedcameraFactory : public NativeTableFactory<Sexportedcamera> {
public:
    static constexpr const char* kClassName = "exportedcamera";

    SexportedcameraFactory() : NativeTableFactory(kClassName) {}
};

// The engine side of "exportedcamerainstance", the script object of one shot of an exported camera.
// Natives by declaration index: 0 SetCreature(Creature), the creature whose bone the shot looks at;
// 1 GetCreature() -> Creature. Both do nothing (and answer Null) once the shot is gone.
class Sexportedcamerainstance : public Sbasescript, public Scripting<ExportedCameraInstance> {
public:
    explicit Sexportedcamerainstance(vyk::ScriptType* type) : Sbasescript(type) {}
};

class SexportedcamerainstanceFactory : public NativeTableFactory<Sexportedcamerainstance> {
public:
    static constexpr const char* kClassName = "exportedcamerainstance";
    static constexpr int32_t kNativeCount = 2;

    SexportedcamerainstanceFactory();
};
