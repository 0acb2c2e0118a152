#pragma once

#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

#include <cstddef>
#include <cstdint>

namespace vyk {
class SoundInst;
}

class ScriptedSound;

// The engine side of the script class "soundscript", which plays the layers of a scripted sound. Its
// Start makes one instance of every layer sound (each in its own sound's group); its Stop releases
// them softly and hands them to the sound manager, which deletes them once they are silent. The
// natives take layer indices from the script: an index outside the layers makes a native do nothing.
class Ssoundscript : public vyk::ScriptObject {
public:
    // The script states the engine moves the object between.
    static constexpr int32_t kStateStopped = 1;
    static constexpr int32_t kStatePlaying = 2;

    explicit Ssoundscript(vyk::ScriptType* type);
    ~Ssoundscript() override;

    void StartObject() override;
    void StopObject() override;

    void SetSound(ScriptedSound* sound);
    // Sets the data members named by keys of the sound's definition.
    void FillMembersFromDefinition();

    const vyk::Array<vyk::SoundInst*>& Layers() const { return m_layers; }
    // The layer at the index, or null outside the layers.
    vyk::SoundInst* Layer(int64_t index) const;
    float InstanceVolume() const { return m_volume; }
    float InstancePitch() const { return m_pitch; }
    void SetInstanceVolume(float volume) { m_volume = volume; }
    void SetInstancePitch(float pitch) { m_pitch = pitch; }

private:
    // Soft-stops the layers and hands them to the sound manager (deletes them without one).
    void ReleaseLayers();

    vyk::RefCountPtr<ScriptedSound> m_sound;
    vyk::Array<vyk::SoundInst*> m_layers;
    float m_volume = 1.0f;
    float m_pitch = 0.0f;
};

// Makes Ssoundscript objects and binds the natives of "soundscript" in the order they are declared:
//  0 layer count, 1 is stopped, 2 is layer playing (i), 3 wait for all layers, 4 wait for layer (i),
//  5 play layer and wait (i), 6 play layer (i), 7 stop layer (i), 8 apply volume, 9 apply pitch,
// 10 set layer pitch (i, semitones), 11 set layer volume (i, v), 12 set music register (index, value);
// 3 to 5 are latent.
class SsoundscriptFactory : public vyk::ScriptFactory {
public:
    static constexpr int32_t kNativeCount = 13;

    int32_t ClassIndex() override;
    bool BindNatives(vyk::ScriptType* type) override;
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override;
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
    SoundMultiLayerSequence(Ssoundscript* script, bool start);
    bool IsRunning() override;

private:
    // Through the handle: the sequence reads no layers once the object has gone.
    vyk::RefCountPtr<vyk::ScriptHandle> m_script;
};
