/*
 * Puts a creature into a conversation: Init turns it to its partner and creates a SpeechHandler,
 * which then receives the phrases and is stepped from HandleProcess. The handler exists only after
 * a successful Init, so both later paths test for it.
 */
#include "game/ai/states/InConversationLiteBehavior.h"

#include "game/ai/speech/SpeechHandler.h"
#include "game/messages/ZR2Msg.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/TurnToFaceBehavior.h"

namespace {

// How fast the creature turns to its partner, radians a second.
constexpr float kPartnerTurnRate = 3.0f;
constexpr const char* kDefaultIdle = "idle";

} // namespace

// The constructor and destructor are defined here because the header only declares SpeechHandler,
// and deleting it through the unique_ptr needs the full type.
InConversationLiteBehavior::InConversationLiteBehavior() = default;

InConversationLiteBehavior::~InConversationLiteBehavior() = default;

vyk::String InConversationLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void InConversationLiteBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const InConversationLiteInitData*>(initData);
    Creature* self = GetActorCreature();
    if (!record || !self) {
        Finish();
        return;
    }
    m_controlling.Set(record->controlling);
    // The idle must be settled first, as both the handler and the first animation take its text.
    m_idle = record->idle.IsEmpty() ? vyk::String::FromText(kDefaultIdle) : record->idle;
    m_cinematic = record->cinematic;
    m_speech.reset(new (vyk::AllocKind::Game)
                       SpeechHandler(self, record->controlling, kBehaviorName, m_cinematic ? 1 : 0, m_idle.CText()));
    PlayAnimationIfPresent(m_idle.CText());
    // The partner's position is read once, so the turn aims at where it stood. A creature that is
    // its own partner gives no direction to turn to.
    if (record->partner && record->partner != self) {
        vyk::TurnToFaceInitData face;
        face.targetX = record->partner->Position().x;
        face.targetY = record->partner->Position().y;
        face.faceTarget = 1;
        face.turnRate = kPartnerTurnRate;
        ChangeSubBehavior(vyk::CreateBehaviorOf<vyk::TurnToFaceBehavior>, &face);
    }
}

void InConversationLiteBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    // The turn to the partner steps the creature itself; the animation is stepped here otherwise.
    const uint32_t bits = GetSubBehavior() ? 0u : UpdateAnimation(msg.dt);
    // The handler is stepped during the turn as well, with no animation bits, so its speech keeps
    // being followed.
    if (m_speech)
        m_speech->Step(msg.dt, bits);

}

bool InConversationLiteBehavior::HandlePhraseHandshake(PhraseHandshakeMsg& msg)
{
    return m_speech && m_speech->PhraseStart(msg);
}

void RegisterInConversationLiteBehavior()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(InConversationLiteBehavior::kBehaviorName,
                            vyk::CreateBehaviorOf<InConversationLiteBehavior>);
}
