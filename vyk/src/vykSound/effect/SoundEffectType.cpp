#include "vykSound/effect/SoundEffectType.h"

#include "vykSound/core/SoundSource.h"
#include "vykSound/effect/SoundEffect.h"

#include <algorithm>

namespace vyk {

namespace {

SoundEffectType* g_type = nullptr;

} // namespace

SoundEffectType::SoundEffectType() : SoundType("effect"), m_playing(AllocKind::Sound)
{
    g_type = this;
}

SoundEffectType::~SoundEffectType()
{
    if (g_type == this)
        g_type = nullptr;
}

SoundEffectType* SoundEffectType::Instance()
{
    return g_type;
}

Sound* SoundEffectType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    SoundEffect* sound = new SoundEffect(name);
    sound->ReadDefinition(definition);
    return sound;
}

void SoundEffectType::Update(float)
{
    const int32_t visits = std::min(kVisitsPerFrame, m_playing.Count());
    for (int32_t i = 0; i < visits && !m_playing.IsEmpty(); ++i) {
        m_cursor = (m_cursor + 1) % m_playing.Count();
        m_playing[m_cursor]->CheckRange();
    }
}

void SoundEffectType::SetGroupPaused(bool paused, SoundGroup* group)
{
    for (int32_t i = 0; i < m_playing.Count(); ++i) {
        SoundEffectInst* instance = m_playing[i];
        if (instance->Parent() && group->Contains(instance->Parent()))
            instance->SetPaused(paused);
    }
}

void SoundEffectType::StopAll()
{
    while (!m_playing.IsEmpty())
        m_playing[0]->Stop();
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
