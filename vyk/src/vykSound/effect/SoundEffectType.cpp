#include "vykSound/effect/SoundEffectType.h"

#include "vykApp/frame/FrameDevice.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/effect/SoundEffect.h"

#include <algorithm>
#include <cstdio>

namespace vyk {

SoundEffectType::SoundEffectType() : SoundType("effect"), m_playing(AllocKind::Sound), m_waiting(AllocKind::Sound) {}

SoundEffectType::~SoundEffectType() = default;

SoundEffectType* SoundEffectType::Instance()
{
    const SoundManager* sounds = SoundManager::Instance();
    return sounds ? sounds->EffectType() : nullptr;
}

Sound* SoundEffectType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    return MakeSound<SoundEffect>(name, definition);
}

void SoundEffectType::Update(float)
{
    const int32_t visits = std::min(kVisitsPerFrame, m_playing.Count());
    for (int32_t i = 0; i < visits && !m_playing.IsEmpty(); ++i) {
        m_cursor = (m_cursor + 1) % m_playing.Count();
        m_playing[m_cursor]->CheckRange();
    }
    // A waiting instance that starts leaves the list, so the cursor may point past its end.
    const int32_t waits = std::min(kWaitingVisitsPerFrame, m_waiting.Count());
    for (int32_t i = 0; i < waits && !m_waiting.IsEmpty(); ++i) {
        if (m_waitingCursor >= m_waiting.Count())
            m_waitingCursor = 0;
        m_waiting[m_waitingCursor++]->CheckWaiting();
    }
}

void SoundEffectType::SetGroupPaused(bool paused, SoundGroup* group)
{
    // Waiting instances too: one that starts later starts silenced.
    for (const Array<SoundEffectInst*>* list : {&m_playing, &m_waiting}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            SoundEffectInst* instance = (*list)[i];
            if (instance->Parent() && group->Contains(instance->Parent()))
                instance->SetPaused(paused);
        }
    }
}

void SoundEffectType::StopAll()
{
    while (!m_playing.IsEmpty() || !m_waiting.IsEmpty())
        (m_playing.IsEmpty() ? m_waiting[0] : m_playing[0])->Stop();
}

void SoundEffectType::AddPlaying(SoundEffectInst* instance)
{
    m_playing.Add(instance);
}

void SoundEffectType::RemovePlaying(SoundEffectInst* instance)
{
    for (int32_t i = 0; i < m_playing.Count(); ++i) {
        if (m_playing[i] == instance) {
            m_playing.RemoveAt(i);
            if (m_cursor >= i && m_cursor > 0)
                --m_cursor;
            return;
        }
    }
}

} // namespace vyk

namespace vyk {

void SoundEffectType::AddWaiting(SoundEffectInst* instance)
{
    RemoveWaiting(instance);
    m_waiting.Add(instance);
}

void SoundEffectType::RemoveWaiting(SoundEffectInst* instance)
{
    for (int32_t i = 0; i < m_waiting.Count(); ++i) {
        if (m_waiting[i] == instance) {
            m_waiting.RemoveAt(i);
            if (m_waitingCursor > i)
                --m_waitingCursor;
            return;
        }
    }
}

void SoundEffectType::ShowDebugPage(FrameDevice& device)
{
    // A voice names its effect only when its owner is on the playing list: the music synthesizer's
    // voices carry owners of their own.
    auto waveOf = [this](int32_t voice) -> const char* {
        void* owner = SND_GetVoiceData(voice);
        for (SoundEffectInst* instance : m_playing)
            if (instance == owner)
                return static_cast<SoundEffect*>(instance->GetSound())->Wave().CText();
        return "";
    };
    char line[96];
    for (int32_t voice = 0; voice < kSndVoices; voice += 2) {
        std::snprintf(line, sizeof line, "%2d: %-20.20s %2d: %-20.20s\n", voice, waveOf(voice), voice + 1,
                      waveOf(voice + 1));
        device.PrintLine(line);
    }
    std::snprintf(line, sizeof line, "Sound starts: %d\n", m_starts);
    device.PrintLine(line);
    m_starts = 0;
}

} // namespace vyk
