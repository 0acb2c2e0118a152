/*
 * Makes sound effects and does their shared upkeep. Instances enter and leave the playing and
 * waiting lists through the methods here, and Update visits a limited number from both lists, so a
 * culled or waiting instance may react some frames late. The count of starts gathers between two
 * showings of the debug page.
 */
#include "vykSound/effect/SoundEffectType.h"

#include "vykApp/frame/FrameDevice.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/effect/SoundEffect.h"

#include <cstdio>

namespace vyk {

SoundEffectType::SoundEffectType() : ListedInstanceType("effect", Cursor::kLastVisited) {}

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
    // Both visits can change the lists under way: CheckRange may stop an instance and move it to
    // the waiting list, and CheckWaiting may start one.
    m_playing.VisitSome(kVisitsPerFrame, [](SoundEffectInst* instance) { instance->CheckRange(); });
    m_waiting.VisitSome(kWaitingVisitsPerFrame, [](SoundEffectInst* instance) { instance->CheckWaiting(); });
}

void SoundEffectType::AddPlaying(SoundEffectInst* instance)
{
    m_playing.Add(instance);
}

void SoundEffectType::RemovePlaying(SoundEffectInst* instance)
{
    m_playing.Remove(instance);
}

void SoundEffectType::AddWaiting(SoundEffectInst* instance)
{
    // Keeps an instance that waits again from being listed twice.
    RemoveWaiting(instance);
    m_waiting.Add(instance);
}

void SoundEffectType::RemoveWaiting(SoundEffectInst* instance)
{
    m_waiting.Remove(instance);
}

void SoundEffectType::ShowDebugPage(FrameDevice& device)
{
    // A voice names its effect only when its owner is on the playing list: the music synthesizer's
    // voices carry owners of their own.
    auto waveOf = [this](int32_t voice) -> const char* {
        void* owner = SND_GetVoiceData(voice);
        // The owner is only compared as an address, since it may be an object of another class.
        for (SoundEffectInst* instance : m_playing.Items())
            if (instance == owner)
                return static_cast<SoundEffect*>(instance->GetSound())->Wave().CText();
        return "";
    };
    char line[96];
    // Two voices share a line and voice + 1 is read unchecked, so kSndVoices must be even.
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
