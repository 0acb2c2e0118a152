#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {
class Package;
class ScriptType;
} // namespace vyk

class SoundScript;

// The sound type "scripted": sounds made of other sounds that a script of the package 'sounds' plays.
class ScriptedSoundType : public vyk::SoundType {
public:
    ScriptedSoundType() : SoundType("scripted") {}
    vyk::Sound* CreateSound(const vyk::Symbol& name, const vyk::KeywordTable& definition) override;
};

// A sound whose layers (other sounds) a script starts, stops, fades and re-pitches over time. Its
// definition names the script class as "package/class" ("script", which must derive from
// "soundscript"), the layers ("layers"), an optional maximum distance for every layer ("maxdist"), and
// may set any data member of the script class by a key of the member's name. A definition without a
// usable script class or without any layer fails to load, so the sound is not kept; layers that name
// no sound are skipped with a message. Layers may be scripted sounds themselves, but never lead back
// to the sound (each layer is refused that would close a loop), and one instance makes at most
// kMaxInstances instances in all, however deep its layers nest.
class ScriptedSound : public vyk::Sound {
public:
    static constexpr int32_t kMaxInstances = 256;

    ScriptedSound(const vyk::Symbol& name, const vyk::KeywordTable& definition);
    ~ScriptedSound() override;

    // Keeps its own copy of the definition and drops the script type and the layers until loaded.
    void ReadDefinition(const vyk::KeywordTable& definition) override;
    bool LoadData() override;
    vyk::SoundInst* NewInstance() override;

    const vyk::Array<vyk::RefCountPtr<vyk::Sound>>& Layers() const { return m_layers; }
    const vyk::KeywordTable& Definition() const { return m_definition; }
    // The instances one instance of this sound makes, itself included.
    int32_t InstanceCount() const;
    // Whether playing this sound plays the other, as itself or inside a layer.
    bool Plays(const vyk::Sound* other) const;
    // A new, not yet started script object of the sound's class; null without one or when the class's
    // engine side is no sound script.
    vyk::RefCountPtr<vyk::ScriptObject> CreateScript() const;

private:
    // Finds the class named by "script"; null (with its message) when it is missing or unusable.
    vyk::ScriptType* FindScriptType();
    void LoadLayers();

    vyk::Array<vyk::RefCountPtr<vyk::Sound>> m_layers;
    vyk::RefCountPtr<vyk::Package> m_package;
    vyk::RefCountPtr<vyk::ScriptType> m_type;
    // The name keys of the package and the class the type was found by.
    int32_t m_packageKey = -1;
    int32_t m_typeKey = -1;
    vyk::KeywordTable m_definition;
};

// One playing scripted sound: its own script object, which owns the layer instances. The instance's
// own volume, pitch, position, maximum distance and reverb (not combined with its group's) are passed
// on to the layers; its pan is not. It plays while the script is in its playing state or still runs.
// An instance of a sound without a script class never plays. It speaks the line of the first playing
// layer that speaks one, so a voice played as a layer can move a mouth.
class ScriptedSoundInst : public vyk::SoundInst {
public:
    explicit ScriptedSoundInst(ScriptedSound* sound);
    ~ScriptedSoundInst() override;

    void OnChange(vyk::SoundChange kind, const vyk::SoundParams& parent) override;
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return m_sound.Get(); }
    void Start() override;
    void Stop() override;
    bool IsPlaying() override;
    void Update(float dt) override;
    vyk::LipStreamInst* GetLipStream() override;

    vyk::ScriptObject* Script() const { return m_script.Get(); }
    // The sound system's side of the script object; null without one.
    SoundScript* Layers() const { return m_layers; }

private:
    vyk::RefCountPtr<ScriptedSound> m_sound;
    vyk::RefCountPtr<vyk::ScriptObject> m_script;
    SoundScript* m_layers = nullptr;
};
