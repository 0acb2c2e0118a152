/*
 * Carries out a sound script's natives on the layers the object holds. The natives that take a
 * layer number go through Layer and treat null as nothing to do, so such a number starts no sound
 * and gives no sequence to wait on.
 */
#include "game/script/classes/Ssoundscript.h"

#include "game/script/natives/SoundTypes.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"

void Ssoundscript::StartObject()
{
    // Built before the base start, so the layers are there for whatever it sets going.
    BuildLayers();
    _Ssoundscript::StartObject();
}

void Ssoundscript::StopObject()
{
    // The base stops first, while the layers still exist.
    _Ssoundscript::StopObject();
    ReleaseLayers();
}

bool Ssoundscript::IsLayerPlaying(int32_t layer)
{
    vyk::SoundInst* sound = Layer(layer);
    return sound && sound->IsPlaying();
}

vyk::Sequence* Ssoundscript::WaitForLayers(vyk::ScriptObject* /*owner*/)
{
    return new SoundMultiLayerSequence(this, false);
}

vyk::Sequence* Ssoundscript::WaitForLayer(vyk::ScriptObject* /*owner*/, int32_t layer)
{
    vyk::SoundInst* sound = Layer(layer);
    return sound ? new SoundLayerSequence(sound, false) : nullptr;
}

vyk::Sequence* Ssoundscript::PlayLayerAndWait(vyk::ScriptObject* /*owner*/, int32_t layer)
{
    vyk::SoundInst* sound = Layer(layer);
    return sound ? new SoundLayerSequence(sound, true) : nullptr;
}

void Ssoundscript::PlayLayer(int32_t layer)
{
    if (vyk::SoundInst* sound = Layer(layer))
        sound->Start();
}

void Ssoundscript::StopLayer(int32_t layer)
{
    if (vyk::SoundInst* sound = Layer(layer))
        sound->StopSoft();
}

void Ssoundscript::SetLayerPitch(int32_t layer, float pitch)
{
    // Pitch adds to the base, where volume multiplies.
    if (vyk::SoundInst* sound = Layer(layer))
        sound->SetPitch(pitch + PitchBase());
}

void Ssoundscript::SetLayerVolume(int32_t layer, float volume)
{
    // A volume of 0.5 under a scale of 0.5 is set as 0.25.
    if (vyk::SoundInst* sound = Layer(layer))
        sound->SetVolume(volume * VolumeScale());
}

void Ssoundscript::SetMusicRegisterValue(int32_t index, int32_t value)
{
    SetScriptMusicRegister(index, value);
}
