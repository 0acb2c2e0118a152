#pragma once

#include "game/script/Scripting.h"
#include "game/camera/exported/_Splayingexportedcamera.h"

class PlayingExportedCamera;

class Sexportedcamerainstance;

// The engine side of "playingexportedcamera", the script object of a running exported camera shot: a
// wait until the shot is over and the shot's ExportedCameraInstance object. Once the shot's object is
// gone there is no wait and the instance is Null.
class Splayingexportedcamera : public _Splayingexportedcamera, public Scripting<PlayingExportedCamera> {
public:
    explicit Splayingexportedcamera(vyk::ScriptType* type) : _Splayingexportedcamera(type) {}

    vyk::Sequence* GetSequence(vyk::ScriptObject* owner);
    Sexportedcamerainstance* GetInstance();
};
