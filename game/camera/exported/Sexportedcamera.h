#pragma once

#include "game/script/Scripting.h"
#include "game/camera/exported/_Sexportedcamera.h"
#include "game/camera/exported/_Sexportedcamerainstance.h"

class ExportedCamera;
class Sbasecreaturescript;
class Screaturescript;
class ExportedCameraInstance;

// The engine side of the script class "exportedcamera", the script object of an exported camera: the
// camera creature's script. Creature scripts listen to the camera through their listener handles; the
// natives do nothing once the camera is gone.
class Sexportedcamera : public _Sexportedcamera, public Scripting<ExportedCamera> {
public:
    static constexpr const char* kAlreadyListening =
        "ExportedCamera.AddListener(CreatureScript listener): the camera already has this listener\n";
    static constexpr const char* kNotListening =
        "ExportedCamera.RemoveListener(CreatureScript listener): the camera has no this listener\n";

    explicit Sexportedcamera(vyk::ScriptType* type) : _Sexportedcamera(type) {}

    bool HasListener(Screaturescript* listener);
    void AddListener(Screaturescript* listener);
    void RemoveListener(Screaturescript* listener);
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
