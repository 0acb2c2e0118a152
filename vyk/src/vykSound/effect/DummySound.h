#pragma once

#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

// The sound type "dummy": sounds that play nothing, for definitions that must name a sound.
class DummySoundType : public SoundType {
public:
    DummySoundType() : SoundType("dummy") {}
    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
};

// A silent sound with nothing to load.
class DummySound : public Sound {
public:
    explicit DummySound(const Symbol& name) : Sound(name) {}
    bool LoadData() override { return true; }
    SoundInst* NewInstance() override;
};

// An instance that never plays.
class DummySoundInst : public SoundInst {
public:
    explicit DummySoundInst(DummySound* sound) : SoundInst(false), m_sound(sound) {}

    void OnChange(SoundChange, const SoundParams&) override {}
    void Destroy() override { delete this; }
    Sound* GetSound() override { return m_sound.Get(); }
    void Start() override {}
    void Stop() override {}
    bool IsPlaying() override { return false; }

private:
    RefCountPtr<DummySound> m_sound;
};

} // namespace vyk
