#pragma once

#include "game/script/classes/Sbasescript.h"
#include "game/script/classes/_Ssoundscript.h"
#include "vykSound/scripted/SoundScript.h"

// The engine side of "soundscript", the script of one playing scripted sound: the sound system's part
// holds the layers, built when the object starts and released when it stops; the natives play, wait on
// and shape them.
class Ssoundscript : public _Ssoundscript, public SoundScript {
public:
    explicit Ssoundscript(vyk::ScriptType* type) : _Ssoundscript(type) {}

    void StartObject() override;
    void StopObject() override;

    // Natives.
    int32_t GetLayerCount() { return Layers().Count(); }
    // The object's state 1, which the engine calls stopped.
    bool IsActive() { return CurrentState() == kStateStopped; }
    bool IsLayerPlaying(int32_t layer);
    vyk::Sequence* WaitForLayers(vyk::ScriptObject* owner);
    vyk::Sequence* WaitForLayer(vyk::ScriptObject* owner, int32_t layer);
    vyk::Sequence* PlayLayerAndWait(vyk::ScriptObject* owner, int32_t layer);
    void PlayLayer(int32_t layer);
    void StopLayer(int32_t layer);
    void SetVolume(float volume) { SetVolumeFactor(volume); }
    void SetPitch(float pitch) { SetPitchOffset(pitch); }
    void SetLayerPitch(int32_t layer, float pitch);
    void SetLayerVolume(int32_t layer, float volume);
    void SetMusicRegisterValue(int32_t index, int32_t value);
};
