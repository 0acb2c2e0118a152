#pragma once

#include "game/script/Scripting.h"
#include "game/camera/exported/_Sexportedcamera.h"
#include "game/camera/exported/_Sexportedcamerainstance.h"

class ExportedCamera;
class Sbasecreaturescript;
class ExportedCameraInstance;

// The engine side of the script class "exportedcamera", the script object of an exported camera: the
// camera creature's script. Scripts listen to the camera through the creature scripts' listener proxy,
// so the class binds no natives.
class Sexportedcamera : public _Sexportedcamera, public Scripting<ExportedCamera> {
public:
    explicit Sexportedcamera(vyk::ScriptType* type) : _Sexportedcamera(type) {}
};

// The engine side of "exportedcamerainstance", the script object of one shot of an exported camera:
// the creature whose bone the shot looks at. Both natives do nothing (and answer Null) once the shot is
// gone.
class Sexportedcamerainstance : public _Sexportedcamerainstance, public Scripting<ExportedCameraInstance> {
public:
    explicit Sexportedcamerainstance(vyk::ScriptType* type) : _Sexportedcamerainstance(type) {}

    void SetCreature(Sbasecreaturescript* creature);
    Sbasecreaturescript* GetCreature();
};
