// The monster's voice and its part in conversations: the names of its voice sounds, the sounds it keeps
// loaded, the phrases it speaks and animates; the waypoints it offers and its return from the dead.

#include "game/scriptclasses/monster/Smonsterscript.h"

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/script/natives/ValueTypes.h"
#include "game/scriptclasses/creature/ScriptWaypoints.h"
#include "game/scriptclasses/creature/VoiceSounds.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The letters of a voice code: the first by the tune's first voice index, the second by the monster kind,
// the third by the second voice index.
constexpr char kFirstLetters[] = "MFHA";
constexpr char kKindLetters[] = "FSCCHMAK";
constexpr char kLastLetters[] = "WNH";

// The categories of voice sounds kept loaded, by the monster kinds that speak them; those a fighting
// creature asks for by name are the names its behaviours ask with.
enum class Speakers { Townsfolk, Guards, AllButTownsfolk, All };
constexpr struct {
    Speakers speakers;
    const char* category;
} kVoiceCategories[] = {
    {Speakers::Townsfolk, "fear"},
    {Speakers::Townsfolk, "help"},
    {Speakers::Townsfolk, "scma"},
    {Speakers::Townsfolk, "scmb"},
    {Speakers::Townsfolk, "intm"},
    {Speakers::Townsfolk, "anoy"},
    {Speakers::Guards, "weap"},
    {Speakers::Guards, "warn"},
    {Speakers::AllButTownsfolk, CreatureSound::kComboEnd},
    {Speakers::AllButTownsfolk, "open"},
    {Speakers::AllButTownsfolk, CreatureSound::kSpecialAttack},
    {Speakers::AllButTownsfolk, CreatureSound::kUnstoppable},
    {Speakers::AllButTownsfolk, "lost"},
    {Speakers::All, "sees"},
    {Speakers::All, "hear"},
    {Speakers::All, "deth"},
    {Speakers::All, CreatureSound::kPain},
    {Speakers::All, "skil"},
    {Speakers::All, "body"},
};

bool Speaks(Speakers speakers, int32_t kind)
{
    switch (speakers) {
    case Speakers::Townsfolk:
        return kind == 0;
    case Speakers::Guards:
        return kind == 1;
    case Speakers::AllButTownsfolk:
        return kind != 0;
    case Speakers::All:
        return true;
    }
    return false;
}

// The letter of the index, 0 when the index lies outside the letters.
char LetterAt(const char* letters, size_t count, int32_t index)
{
    return index >= 0 && size_t(index) < count ? letters[index] : '\0';
}

} // namespace

void Smonsterscript::PreloadVoice(const MonsterStateData& record)
{
    voiceSounds.clear();
    voicePrefix = vyk::String();
    const MonsterTune& tune = record.tune;
    if (tune.MindWord(MindBlock::kVoiceOff) == 1)
        return;
    const int32_t kind = tune.MindWord(MindBlock::kKind);
    char code[4] = {};
    const char* text = tune.Text(MonsterTuneLayout::kMind, MindBlock::kVoiceCode);
    if (!text || !*text) {
        code[0] = LetterAt(kFirstLetters, std::size(kFirstLetters) - 1, tune.MindWord(MindBlock::kVoiceFirst));
        code[1] = LetterAt(kKindLetters, std::size(kKindLetters) - 1, kind);
        code[2] = LetterAt(kLastLetters, std::size(kLastLetters) - 1, tune.MindWord(MindBlock::kVoiceSecond));
        // An index outside its letters names no sound: the monster stays voiceless, as one whose voice is off.
        if (!code[0] || !code[1] || !code[2]) {
            const Creature* creature = GetOwnerCreature();
            const CreatureFactory* creatureClass = creature ? creature->GetClass() : nullptr;
            DebugPrint("Smonsterscript::PreloadVoice: a voice index of class '%s' lies outside its letters; the "
                       "monster has no voice\n",
                       creatureClass ? creatureClass->GetClassName().CText() : "");
            return;
        }
        text = code;
    }
    char prefix[128];
    if (tune.MindWord(MindBlock::kVoiceNoNumber) != 0)
        std::snprintf(prefix, sizeof prefix, "%s%s_", VoiceSounds::kFolder, text);
    else
        std::snprintf(prefix, sizeof prefix, "%s%s%2.2d_", VoiceSounds::kFolder, text, record.voiceNumber);
    voicePrefix = vyk::String::FromText(prefix);
    for (const auto& entry : kVoiceCategories) {
        if (!Speaks(entry.speakers, kind) || !*entry.category)
            continue;
        if (vyk::RefCountPtr<vyk::Sound> sound = VoiceSounds::Load(voicePrefix + vyk::String::FromText(entry.category)))
            voiceSounds.push_back(sound);
    }
}

bool Smonsterscript::OnGetSoundName(vyk::Msg& msg)
{
    if (voicePrefix.IsEmpty())
        return false;
    auto& question = static_cast<vyk::GetSoundNameMsg&>(msg);
    question.answer = voicePrefix + question.name;
    return true;
}

bool Smonsterscript::OnPhraseHandshake(vyk::Msg& msg)
{
    const bool done = phrase.Handshake(static_cast<PhraseHandshakeMsg&>(msg).kind);
    const bool talking = aiState == Conversation_aiState || aiState == Cinematic_aiState;
    if (!talking || !done)
        return true;
    // Its part done, the monster leaves the conversation and waits a frame at the highest priority; the
    // state behaviour goes at the next update, as it may be what handed on this message.
    ConversationPart::Leave(conversationObject.Get(), GetOwnerCreature());
    vyk::DeleteBehaviorChain(retiredBehavior);
    retiredBehavior = aiBehavior;
    aiBehavior = vyk::CreateBehavior(GetOwnerCreature(), vyk::CreateWaitOneFrameBehavior, nullptr, this);
    aiPriority = FLT_MAX;
    return true;
}

bool Smonsterscript::OnGetWaypoints(vyk::Msg& msg)
{
    AnswerScriptWaypoints(static_cast<vyk::GetWaypointsMsg&>(msg), *this, GetOwnerCreature(), collectedWaypoints);
    return true;
}

bool Smonsterscript::OnResurrect(vyk::Msg&)
{
    if (aiState != Death_aiState) {
        DebugPrint("monster '%s' can't be resurrected because it's not dead.\n", OwnName());
        return true;
    }
    vyk::DeleteBehaviorChain(retiredBehavior);
    vyk::DeleteBehaviorChain(aiBehavior);
    aiPriority = 0.0f;
    Reset();
    // The creature's top level starts again from its placement's record, with a fresh state record.
    Creature* creature = GetOwnerCreature();
    if (creature && creature->GetTopCreator())
        vyk::CreateBehavior(creature, creature->GetTopCreator(), creature->GetInitData(), nullptr);
    // The script begins again: its data made anew, its start code run until it first waits, then stopped.
    _Smonsterscript::StopObject();
    FreeData();
    InitData();
    _Smonsterscript::StartObject();
    _Smonsterscript::StopObject();
    return true;
}
