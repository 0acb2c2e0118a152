/*
 * Plays a music bank through a single shared instance. LoadData fetches the bank, NewInstance
 * creates the instance with the bank's slot or adds a reference to the present one, and the
 * instance starts and stops that slot. Load before asking for an instance, since the slot is fixed
 * when it is made.
 */
#include "vykSound/music/Music.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSound/music/MusicManager.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

Music::Music(const Symbol& name) : Sound(name) {}

void Music::ReadDefinition(const KeywordTable& definition)
{
    definition.GetSymbol(Symbol::FromText("music"), m_bankName);
    Sound::ReadDefinition(definition);
}

bool Music::LoadData()
{
    MusicManager* manager = MusicManager::Instance();
    MusicBank* bank = manager ? manager->GetBank(m_bankName) : nullptr;
    // Assigned even when null, so a failed load does not leave an earlier bank in place.
    m_bank = bank;
    return bank != nullptr;
}

SoundInst* Music::NewInstance()
{
    if (!m_instance) {
        m_instance = new MusicInst(this, m_bank ? m_bank->Slot() : -1);
        return m_instance;
    }
    // An instance the sound manager was to destroy once finished is kept again.
    if (m_instance->Flags() & SoundInst::kHandedOver)
        m_instance->TakeBack();
    m_instance->AddReference();
    return m_instance;
}

// The music holds its instance by plain pointer, because the instance holds a reference to the
// music and a second one back would keep both alive.
void Music::InstanceGone(MusicInst* instance)
{
    if (m_instance == instance)
        m_instance = nullptr;
}

MusicInst::MusicInst(Music* music, int32_t slot) : SoundInst(false), m_music(music), m_slot(slot) {}

MusicInst::~MusicInst()
{
    Stop();
    if (m_music)
        m_music->InstanceGone(this);
}

void MusicInst::Destroy()
{
    // Three NewInstance calls need three releases; the third deletes.
    if (--m_references > 0)
        return;
    delete this;
}

void MusicInst::HandOver()
{
    // While others hold the instance, only the caller's reference is dropped.
    if (m_references > 1) {
        --m_references;
        return;
    }
    SoundInst::HandOver();
}

void MusicInst::Start()
{
    MusicBank* bank = m_music ? m_music->Bank() : nullptr;
    if (m_slot < 0 || !bank) {
        DebugTrace("MusicInst::Start() called on the unloaded MusicBank \"%s\".\n", m_music->Name().CText());
        DebugTrace("Tried to start an unloaded music, \"%s\".\n", m_music->Name().CText());
        return;
    }
    if (!m_playing) {
        MUSIC_Start(m_slot);
        m_playing = true;
    }
}

void MusicInst::Stop()
{
    if (!m_playing)
        return;
    MUSIC_Stop(m_slot);
    m_playing = false;
}

bool MusicInst::IsPlaying()
{
    return m_slot >= 0 && m_playing;
}

} // namespace vyk
