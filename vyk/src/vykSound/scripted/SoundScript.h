#pragma once

#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

#include <cstddef>
#include <cstdint>

namespace vyk {
class LipStreamInst;
class SoundInst;
} // namespace vyk

class ScriptedSound;

// What the sound system keeps of a scripted sound's script object: the sound it plays and one instance of
// every layer sound. The script class's engine side holds it beside its ScriptObject and builds the
// layers when the object starts; stopping the object or dropping it releases them softly and hands them
// to the sound manager, which deletes them once they are silent. The sound finds it with Of. A layer's
// volume is the instance's volume scale times the script's factor (or the value a script gives that one
// layer), its pitch the instance's pitch base plus the script's offset.
class SoundScript {
public:
    // The script states the engine moves the object between.
    static constexpr int32_t kStateStopped = 1;
    static constexpr int32_t kStatePlaying = 2;

    // The sound script behind a script object; null for null and for an object of any other class.
    static SoundScript* Of(vyk::ScriptObject* object);

    void SetSound(ScriptedSound* sound);
    // Sets the object's data members named by keys of the sound's definition.
    void FillMembersFromDefinition(vyk::ScriptObject& object) const;

    const vyk::Array<vyk::SoundInst*>& Layers() const { return m_layers; }
    // The layer at the index, or null outside the layers.
    vyk::SoundInst* Layer(int64_t index) const;
    // The lip stream of the first playing layer, in layer order, that speaks one: a layer that plays
    // without a line (music under the voice, say) is passed over. Null when none does.
    vyk::LipStreamInst* GetLipStream() const;

    // The script's own factor and offset, applied to every layer.
    void SetVolumeFactor(float factor);
    void SetPitchOffset(float offset);
    // The playing instance's own volume and pitch, applied to every layer.
    void SetVolumeScale(float scale);
    void SetPitchBase(float base);
    float VolumeFactor() const { return m_volumeFactor; }
    float PitchOffset() const { return m_pitchOffset; }
    float VolumeScale() const { return m_volumeScale; }
    float PitchBase() const { return m_pitchBase; }

protected:
    SoundScript();
    ~SoundScript();

    // One instance per layer sound, each with the definition's "maxdist" when it has one; the script
    // object's start calls it before the object's own.
    void BuildLayers();
    // Soft-stops the layers and hands them to the sound manager (deletes them without one).
    void ReleaseLayers();

private:
    void ApplyVolume() const;
    void ApplyPitch() const;

    vyk::RefCountPtr<ScriptedSound> m_sound;
    vyk::Array<vyk::SoundInst*> m_layers;
    float m_volumeFactor = 1.0f;
    float m_pitchOffset = 0.0f;
    float m_volumeScale = 1.0f;
    float m_pitchBase = 0.0f;
};

// A latent native's wait on layers: it runs while IsRunning says so, needs no updates, and deletes itself
// when stopped. Allocation kind SoundInst.
class SoundWaitSequence : public vyk::Sequence {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);
    void Stop() override { delete this; }
    void Update(uintptr_t) override {}
};

// Waits while a layer plays, starting it first when asked to.
class SoundLayerSequence : public SoundWaitSequence {
public:
    SoundLayerSequence(vyk::SoundInst* layer, bool start);
    bool IsRunning() override;

private:
    vyk::SoundInst* m_layer;
};

// The same over every layer of a script object: runs while any of them plays.
class SoundMultiLayerSequence : public SoundWaitSequence {
public:
    SoundMultiLayerSequence(vyk::ScriptObject* script, bool start);
    bool IsRunning() override;

private:
    // Through the handle: the sequence reads no layers once the object has gone.
    vyk::RefCountPtr<vyk::ScriptHandle> m_script;
};
