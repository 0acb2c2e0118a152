#pragma once

#include "game/script/NativeTable.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/Scripting.h"

class PlayingExportedCamera;

// The engine side of "playingexportedcamera", the script object of a running exported camera shot.
// Natives by declaration index: 0 GetSequence() (latent: waits until the shot is over), 1 GetInstance()
// -> the shot's ExportedCameraInstance object. Once the shot's object is gone the wait ends at once and
// the instance is Null.
class Splayingexportedcamera : public Sbasescript, public Scripting<PlayingExportedCamera> {
public:
    explicit Splayingexportedcamera(vyk::ScriptType* type) : Sbasescript(type) {}
};

class SplayingexportedcameraFactory : public NativeTableFactory<Splayingexportedcamera> {
public:
    static constexpr const char* kClassName = "playingexportedcamera";
    static constexpr int32_t kNativeCount = 2;

    SplayingexportedcameraFactory();
};
