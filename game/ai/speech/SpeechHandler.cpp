/*
 * Turns phrase messages into voice, caption, facing and animation on one creature, and reports
 * when each part is over. PhraseStart raises the speaking and animating flags, and Step must be
 * called regularly to notice the ends and lower them. The two flags are independent, so a line
 * with an animation leads to two reports. The caption hooks and the conversation volume are shared
 * by all handlers.
 */
#include "game/ai/speech/SpeechHandler.h"

#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

CaptionHook g_captionHook = nullptr;
CaptionEndHook g_captionEndHook = nullptr;
float g_conversationVolume = 1.0f;


class SoundVoice final : public SpeechVoice {
public:
    ~SoundVoice() override { Stop(); }

    bool Start(Creature* speaker, const vyk::String& name, float volume) override
    {
        // Releases the previous instance first, since its pointer is overwritten below. A failed
        // start therefore leaves the voice silent.
        Stop();
        const vyk::RefCountPtr<vyk::Sound> sound = vyk::FetchVoiceOverSound(name);
        if (!sound || !speaker)
            return false;
        m_sound = sound->CreateInstance();
        if (!m_sound)
            return false;
        m_sound->SetPosition(speaker->Position());
        m_sound->SetVolume(volume);
        // The speaker receives the instance before playback begins. This voice keeps charge of it
        // and destroys it in Stop.
        if (sound->AsLipStream()) {
            vyk::VoiceOverBeginsMsg begins(m_sound, 1);
            speaker->HandleMsg(begins);
        }
        m_sound->Start();
        return true;
    }
    bool IsSpeaking() override { return m_sound && m_sound->IsPlaying(); }
    void Stop() override
    {
        if (!m_sound)
            return;
        m_sound->Stop();
        m_sound->Destroy();
        // Cleared so that a second Stop, such as the one from the destructor, does nothing.
        m_sound = nullptr;
    }

private:
    vyk::SoundInst* m_sound = nullptr;
};

} // namespace

void SetCaptionHook(CaptionHook hook)
{
    g_captionHook = hook;
}

CaptionHook GetCaptionHook()
{
    return g_captionHook;
}

void SetCaptionEndHook(CaptionEndHook hook)
{
    g_captionEndHook = hook;
}

std::unique_ptr<SpeechVoice> MakeSoundVoice()
{
    return std::make_unique<SoundVoice>();
}

SpeechHandler::SpeechHandler(Creature* creature, Creature* reportTo, const char* name, int32_t controllerKind,
                             const char* idleAnimation)
    : m_creature(creature), m_reportTo(reportTo), m_name(vyk::String::FromText(name ? name : "")),
      m_controllerKind(controllerKind), m_idleAnimation(vyk::String::FromText(idleAnimation ? idleAnimation : "")),
      m_voice(MakeSoundVoice())
{
}

SpeechHandler::~SpeechHandler()
{
    // A handler destroyed in the middle of a line still takes its caption down, but sends no
    // report.
    if (m_speaking)
        EndCaption();
}

void SpeechHandler::EndCaption()
{
    if (CaptionEndHook hook = g_captionEndHook)
        hook(m_creature);
}

void SpeechHandler::SetVoice(std::unique_ptr<SpeechVoice> voice)
{
    // The old voice is destroyed here, which stops its sound if it is a SoundVoice. Null is
    // accepted: lines then end at the next step.
    m_voice = std::move(voice);
}

void SpeechHandler::SetConversationVolume(float volume)
{
    // Negative values and NaN become 0, and there is no upper limit. A line already playing keeps
    // the volume it started with.
    g_conversationVolume = volume > 0.0f ? volume : 0.0f;
}

float SpeechHandler::ConversationVolume()
{
    return g_conversationVolume;
}

void SpeechHandler::PlayAnimation(const vyk::String& name)
{
    vyk::AnimationInst* animation = m_creature ? m_creature->GetAnimationInst() : nullptr;
    if (!animation || name.IsEmpty())
        return;
    animation->RequestStateByName(vyk::Symbol::FromString(name), static_cast<vyk::AnimOwner*>(m_creature), 0);
}

bool SpeechHandler::PhraseStart(PhraseHandshakeMsg& msg)
{
    if (!m_creature)
        return false;
    if (msg.kind == PhraseHandshakeMsg::kSpeakingStarts) {
        // A line without a sound ends at the next step.
        if (m_voice)
            m_voice->Start(m_creature, msg.sound, g_conversationVolume);
        m_speaking = true;
        if (CaptionHook hook = g_captionHook)
            if (vyk::VoicePhraseTable* phrases = vyk::VoicePhraseTable::Instance())
                if (vyk::VoicePhrase* phrase = phrases->Find(msg.sound))
                    hook(m_creature, *phrase);
        if (Creature* listener = msg.creature) {
            const vyk::Vec3 d = listener->Position() - m_creature->Position();
            // With the listener at the same x and y there is no direction to face, and atan2 would
            // swing the creature to heading 0. An offset of (0, 5) gives a quarter turn, pi/2.
            if (d.x != 0.0f || d.y != 0.0f) {
                vyk::Vec3 rotation = m_creature->Rotation();
                rotation.z = std::atan2(d.y, d.x);
                m_creature->SetRotation(rotation);
            }
        }
        // Without an animation the flag stays as it was, so the line adds no animation end to wait
        // for.
        if (!msg.animation.IsEmpty()) {
            PlayAnimation(msg.animation);
            m_animating = true;
        }
        return true;
    }
    if (msg.kind == PhraseHandshakeMsg::kAnimatingStarts) {
        PlayAnimation(msg.animation);
        m_animating = true;
        return true;
    }
    return false;
}

void SpeechHandler::Report(int32_t kind)
{
    // With no creature to report to, the end is dropped silently.
    Creature* reportTo = m_reportTo.Get();
    if (!reportTo)
        return;
    PhraseHandshakeMsg done;
    done.kind = kind;
    done.flag = 1;
    reportTo->HandleMsg(done);
}

void SpeechHandler::Step(float, uint32_t animationBits)
{
    if (m_speaking && !(m_voice && m_voice->IsSpeaking())) {
        // Lowered before the report, because the receiver may start the next phrase from inside
        // it, and clearing afterwards would wipe out that new line's flag.
        m_speaking = false;
        EndCaption();
        Report(PhraseHandshakeMsg::kSpeakingEnds);
    }
    if (m_animating && (animationBits & kAnimationEnded)) {
        m_animating = false;
        // The idle animation is requested before the report, so that it cannot replace an
        // animation started in answer to it.
        PlayAnimation(m_idleAnimation);
        Report(PhraseHandshakeMsg::kAnimatingEnds);
    }
}
