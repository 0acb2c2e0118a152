/*
 * Plays out the phrase handshake between a ControllerBehavior on a director, the behaviours of a
 * speaker and a listener, and the speaker's SpeechHandler. The controller sends a start to the
 * speaker and, for a spoken line, to the listener. The handler then uses its voice or an
 * animation, and its Step, called by hand here, reports the matching end to the director, which
 * finishes the controller. A fake voice and recording behaviours let the tests compare each
 * message.
 */
#include "game/ai/speech/ControllerBehavior.h"
#include "game/ai/speech/SpeechHandler.h"

#include "game/ai/tests/ActorFixture.h"
#include "vykSound/voice/VoicePhrase.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace speechtest {

using aitest::ActorFixture;
using vyk::Vec3;

// A voice whose line plays until the test ends it.
class FakeVoice final : public SpeechVoice {
public:
    bool Start(Creature*, const vyk::String& sound, float volume) override
    {
        started.push_back(sound.CText());
        volumes.push_back(volume);
        speaking = true;
        return true;
    }
    bool IsSpeaking() override { return speaking; }
    void Stop() override { speaking = false; }

    std::vector<std::string> started;
    std::vector<float> volumes;
    bool speaking = false;
};

// A creature's behaviour that keeps the phrase steps it hears and, when it speaks, answers the starts with
// a speech handler reporting to its director.
class Phrases final : public ZR2CreatureBehavior {
public:
    // Records the message before answering, so refused phrases are kept too. With a handler,
    // PhraseStart decides the answer; without one, the fixed answer lets a test accept or refuse a
    // phrase with no speech involved.
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override
    {
        heard.push_back({msg.kind, msg.sound.CText(), msg.animation.CText(), msg.creature, msg.flag});
        return speech ? speech->PhraseStart(msg) : answers;
    }
    struct Step {
        int32_t kind;
        std::string sound;
        std::string animation;
        Creature* creature;
        uint8_t flag;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> heard;
    std::unique_ptr<SpeechHandler> speech;
    bool answers = true;
};

// The caption hooks are plain function pointers that carry no context, so what they see goes into
// globals, which the fixture empties before each test.
std::vector<std::pair<Creature*, std::string>> captions;
void KeepCaption(Creature* speaker, const vyk::VoicePhrase& phrase)
{
    captions.push_back({speaker, phrase.GetText().CText()});
}
// The speakers whose lines' captions ended.
std::vector<Creature*> endedCaptions;
void KeepCaptionEnd(Creature* speaker)
{
    endedCaptions.push_back(speaker);
}

class SpeechTest : public ActorFixture {
protected:
    SpeechTest()
    {
        captions.clear();
        endedCaptions.clear();
        speaker = MakeCreature("speaker");
        listener = MakeCreature("listener", {0.0f, 10.0f, 0.0f});
        director = MakeCreature("director");
        speakerLog = Start<Phrases>(speaker, nullptr);
        listenerLog = Start<Phrases>(listener, nullptr);
        speakerLog->speech = std::make_unique<SpeechHandler>(speaker, director, "speaker", 1, "idle");
        auto fake = std::make_unique<FakeVoice>();
        // Taken before the handler receives the voice. The pointer does not own it and must not be
        // used once speech has been reset.
        voice = fake.get();
        speakerLog->speech->SetVoice(std::move(fake));
    }
    ~SpeechTest() override
    {
        // The hooks and the conversation volume are static state that would outlast the test.
        SetCaptionHook(nullptr);
        SetCaptionEndHook(nullptr);
        SpeechHandler::SetConversationVolume(1.0f);
    }
    // The turn values come back as the flags of the start messages: 1 in what the speaker hears, 0
    // in what the listener hears. The record is a local, so the behaviour has to take what it
    // needs during Start.
    ControllerBehavior* Control(int32_t mode, Creature* other = nullptr)
    {
        ControllerInitData record;
        record.mode = mode;
        record.sound = "vo/welcome";
        record.animation = "walk";
        record.creature = speaker;
        record.other = other;
        record.creatureTurn = 1;
        record.otherTurn = 0;
        return Start<ControllerBehavior>(director, &record);
    }

    Creature* speaker = nullptr;
    Creature* listener = nullptr;
    Creature* director = nullptr;
    Phrases* speakerLog = nullptr;
    Phrases* listenerLog = nullptr;
    FakeVoice* voice = nullptr;
};

TEST_F(SpeechTest, AControllerStartsItsPhraseAndFinishesWhenItsEndComesBack)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool withListener;
        std::vector<Phrases::Step> speakerHeard;
        size_t listenerHeard;
        bool finishedAtOnce;
        int32_t ending;
    };
    // Kind 0 carries sound, animation and listener. Kind 2 carries the animation alone, and the
    // listener hears nothing even though one is given. A mode that is neither sends nothing and
    // leaves the controller finished.
    const std::vector<Case> cases = {
        {"speaking to a listener", ControllerBehavior::kSpeak, true, {{0, "vo/welcome", "walk", listener, 1}}, 1,
         false, PhraseHandshakeMsg::kSpeakingEnds},
        {"speaking alone", ControllerBehavior::kSpeak, false, {{0, "vo/welcome", "walk", nullptr, 1}}, 0, false,
         PhraseHandshakeMsg::kSpeakingEnds},
        {"playing an animation", ControllerBehavior::kPlayAnimation, true, {{2, "", "walk", nullptr, 1}}, 0, false,
         PhraseHandshakeMsg::kAnimatingEnds},
        {"an unknown mode", 5, true, {}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speakerLog->heard.clear();
        listenerLog->heard.clear();
        // Without the handler the speaker accepts starts by its fixed answer and reports no end
        // itself, so the ends sent below are the only ones.
        speakerLog->speech.reset();
        ControllerBehavior* controller = Control(c.mode, c.withListener ? listener : nullptr);
        EXPECT_EQ(speakerLog->heard, c.speakerHeard);
        ASSERT_EQ(listenerLog->heard.size(), c.listenerHeard);
        if (c.listenerHeard) {
            EXPECT_EQ(listenerLog->heard[0], (Phrases::Step{PhraseHandshakeMsg::kListeningStarts, "", "", speaker, 0}));
        }
        EXPECT_EQ(controller->IsFinished(), c.finishedAtOnce);
        if (c.finishedAtOnce)
            continue;
        // The other end is not the controller's; its own ends it.
        PhraseHandshakeMsg other;
        other.kind = c.ending == PhraseHandshakeMsg::kSpeakingEnds ? PhraseHandshakeMsg::kAnimatingEnds
                                                                    : PhraseHandshakeMsg::kSpeakingEnds;
        EXPECT_FALSE(director->HandleMsg(other));
        EXPECT_FALSE(controller->IsFinished());
        PhraseHandshakeMsg end;
        end.kind = c.ending;
        // Sent by hand in the handler's place. The controller passes the end on to the speaker
        // with no creature and flag 0.
        EXPECT_TRUE(director->HandleMsg(end));
        EXPECT_TRUE(controller->IsFinished());
        ASSERT_FALSE(speakerLog->heard.empty());
        EXPECT_EQ(speakerLog->heard.back(), (Phrases::Step{c.ending, "", "", nullptr, 0})) << "the speaker hears its end";
    }
}

TEST_F(SpeechTest, AControllerWhoseSpeakerDoesNotTakeThePhraseFinishesAtOnce)
{
    speakerLog->speech.reset();
    // The listener is told only once the speaker has accepted, so a refusal leaves it without a
    // message.
    speakerLog->answers = false;
    EXPECT_TRUE(Control(ControllerBehavior::kSpeak, listener)->IsFinished());
    EXPECT_TRUE(listenerLog->heard.empty()) << "no listening without a speaker";
}

TEST_F(SpeechTest, ASpokenLineEndsWithKindOneAndAnAnimationWithKindThree)
{
    vyktest::ScopedService<vyk::VoicePhraseTable> phrases;
    // The entry's name has to equal the sound in the controller's record for its text to become
    // the caption. The length passed leaves out the terminating zero.
    const char text[] = "vo/welcome \"WARDEN\"\nWelcome to the crypt.\n\n";
    vyk::VoicePhraseTable::Instance()->LoadText(text, sizeof text - 1);
    SetCaptionHook(&KeepCaption);
    SetCaptionEndHook(&KeepCaptionEnd);
    SpeechHandler::SetConversationVolume(0.5f);
    ControllerBehavior* controller = Control(ControllerBehavior::kSpeak, listener);

    EXPECT_EQ(voice->started, (std::vector<std::string>{"vo/welcome"}));
    EXPECT_EQ(voice->volumes, (std::vector<float>{0.5f}));
    EXPECT_EQ(captions, (std::vector<std::pair<Creature*, std::string>>{{speaker, "Welcome to the crypt."}}));
    // The listener stands 10 along +y, so facing it is a heading of pi/2, about 1.5707964.
    EXPECT_NEAR(speaker->Rotation().z, 1.5707964f, 1e-5f) << "turned to the listener";
    EXPECT_TRUE(speakerLog->speech->IsSpeaking());
    EXPECT_TRUE(speakerLog->speech->IsAnimating()) << "the line's animation";

    speakerLog->speech->Step(0.1f, 0);
    EXPECT_FALSE(controller->IsFinished()) << "the line still plays";
    EXPECT_TRUE(endedCaptions.empty());
    // The voice tells nobody that it has stopped. The handler learns it by asking in the next
    // Step, which then reports the end and closes the caption.
    voice->speaking = false;
    speakerLog->speech->Step(0.1f, 0);
    EXPECT_FALSE(speakerLog->speech->IsSpeaking());
    EXPECT_TRUE(controller->IsFinished());
    EXPECT_EQ(endedCaptions, std::vector<Creature*>{speaker}) << "the caption ends with the line";

    // Play an animation: its end (the step's end bits) reports kind 3, and the idle animation follows.
    controller = Control(ControllerBehavior::kPlayAnimation);
    // Emptied so that the request checked below can only have come after the animation was
    // started.
    Animation(speaker).requests.clear();
    // 0x1 leaves the animation running and 0x4 ends it, so not every end bit counts.
    speakerLog->speech->Step(0.1f, 0x1);
    EXPECT_FALSE(controller->IsFinished());
    speakerLog->speech->Step(0.1f, 0x4);
    EXPECT_TRUE(controller->IsFinished());
    EXPECT_FALSE(speakerLog->speech->IsAnimating());
    ASSERT_FALSE(Animation(speaker).requests.empty());
    EXPECT_EQ(Animation(speaker).requests.back().first, 1) << "idle";

    // A handler that goes while its creature speaks ends the line's caption.
    Control(ControllerBehavior::kSpeak, listener);
    // No Step follows, so the end has to come from the handler's destruction. The list then holds
    // the speaker twice, once for each line spoken.
    speakerLog->speech.reset();
    EXPECT_EQ(endedCaptions, (std::vector<Creature*>{speaker, speaker}));
}

TEST_F(SpeechTest, OnlyTheStartsOfSpeakingAndAnimatingAreTheHandlers)
{
    for (int32_t kind : {int32_t(PhraseHandshakeMsg::kSpeakingEnds), int32_t(PhraseHandshakeMsg::kAnimatingEnds),
                         int32_t(PhraseHandshakeMsg::kListeningStarts), 9}) {
        PhraseHandshakeMsg msg;
        msg.kind = kind;
        EXPECT_FALSE(speakerLog->speech->PhraseStart(msg)) << kind;
    }
    EXPECT_TRUE(voice->started.empty());
    // A volume below 0 is raised to 0, so -2 reads back as 0.
    SpeechHandler::SetConversationVolume(-2.0f);
    EXPECT_EQ(SpeechHandler::ConversationVolume(), 0.0f);
}

} // namespace speechtest
