#pragma once

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
namespace vyk {
class VoicePhrase;
}

// Where a phrase's caption is shown: a function the caption display installs. It is given the speaker and
// the phrase of the spoken line; nothing is shown while none is installed.
using CaptionHook = void (*)(Creature* speaker, const vyk::VoicePhrase& phrase);
void SetCaptionHook(CaptionHook hook);
CaptionHook GetCaptionHook();
// Where a line's caption ends: a function the caption display installs, given the speaker whose line has
// ended, or was cut short by the handler's end.
using CaptionEndHook = void (*)(Creature* speaker);
void SetCaptionEndHook(CaptionEndHook hook);

// How a speaker's voice lines sound: started by name, then asked whether the line still plays.
class SpeechVoice {
public:
    virtual ~SpeechVoice() = default;
    // Starts the line of the sound name on the speaker at the volume factor; false when it has no sound.
    virtual bool Start(Creature* speaker, const vyk::String& sound, float volume) = 0;
    virtual bool IsSpeaking() = 0;
    virtual void Stop() = 0;
};

// The voice of the sound manager: the line's voice-over sound at the speaker, lip sync following a lip
// stream.
std::unique_ptr<SpeechVoice> MakeSoundVoice();

// What a creature taking part in a conversation or cinematic does when it is told to speak or to play an
// animation (PhraseStart), and when it has finished: a 1 to the creature it reports to once the spoken line
// ends, a 3 once the animation ends. Stepped by its owner every frame.
class SpeechHandler {
public:
    // The animation step's bits that say the playing state or sequence ended.
    static constexpr uint32_t kAnimationEnded = 0x2 | 0x4;

    // The creature speaks and animates; reportTo (the controller or the script owner) hears of the ends.
    // name is the handler's name for messages; controllerKind the kind of controller that drives it; the
    // idle animation is played once an animation has ended.
    SpeechHandler(Creature* creature, Creature* reportTo, const char* name, int32_t controllerKind,
                  const char* idleAnimation);
    ~SpeechHandler();
    SpeechHandler(const SpeechHandler&) = delete;
    SpeechHandler& operator=(const SpeechHandler&) = delete;

    // Kind 0: the line of the sound name is spoken (with its caption and the animation when named) facing
    // the listener; kind 2: the animation plays. Other kinds are not handled.
    bool PhraseStart(PhraseHandshakeMsg& msg);
    // The ends of the line and of the animation (the creature's animation step bits) are reported.
    void Step(float dt, uint32_t animationBits);

    bool IsSpeaking() const { return m_speaking; }
    bool IsAnimating() const { return m_animating; }
    const vyk::String& Name() const { return m_name; }
    int32_t ControllerKind() const { return m_controllerKind; }
    // In place of the sound manager's voice; the handler owns it.
    void SetVoice(std::unique_ptr<SpeechVoice> voice);

    // The factor conversation speech is played at; 1 by default.
    static void SetConversationVolume(float volume);
    static float ConversationVolume();

private:
    void Report(int32_t kind);
    // The caption of the line the creature spoke goes with the line.
    void EndCaption();
    void PlayAnimation(const vyk::String& name);

    Creature* m_creature;
    WeakCreature m_reportTo;
    vyk::String m_name;
    int32_t m_controllerKind;
    vyk::String m_idleAnimation;
    std::unique_ptr<SpeechVoice> m_voice;
    bool m_speaking = false;
    bool m_animating = false;
};
