#pragma once

#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class MusicBank;
class MusicInst;

// A sound of type "music": the bank named by the definition's key "music", played from its music slot
// by the sequencer. It has one instance at most, which every request hands out again with one more
// reference.
class Music : public Sound {
public:
    explicit Music(const Symbol& name);

    void ReadDefinition(const KeywordTable& definition) override;
    // Finds or loads the bank; false when there is none.
    bool LoadData() override;
    SoundInst* NewInstance() override;

    const Symbol& BankName() const { return m_bankName; }
    MusicBank* Bank() const { return m_bank.Get(); }
    // Called by the instance as it goes.
    void InstanceGone(MusicInst* instance);

private:
    Symbol m_bankName;
    RefCountPtr<MusicBank> m_bank;
    MusicInst* m_instance = nullptr;
};

// The one instance of a music: starts and stops its bank's slot. It counts its own references, one for
// each time it was handed out; it goes with the last. It stays "playing" until stopped, even after the
// music inside the slot has ended.
class MusicInst : public SoundInst {
public:
    // slot: the bank's slot, -1 when the bank was not loaded.
    MusicInst(Music* music, int32_t slot);
    ~MusicInst() override;

    void OnChange(SoundChange, const SoundParams&) override {}
    void Destroy() override;
    void HandOver() override;
    Sound* GetSound() override { return m_music.Get(); }
    void Start() override;
    void Stop() override;
    bool IsPlaying() override;

    void AddReference() { ++m_references; }
    int32_t References() const { return m_references; }

private:
    RefCountPtr<Music> m_music;
    int32_t m_slot;
    bool m_playing = false;
    int32_t m_references = 1;
};

} // namespace vyk
