// The boss's messages: its hook, the fallback behind its behaviours, its reactions, its part in
// conversations and its frame step, which raises the script's events.

#include "game/scriptclasses/actor/Sbossscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/states/InConversationLiteBehavior.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/scriptclasses/creature/EnemyDebugView.h"
#include "game/scriptclasses/creature/ScriptWaypoints.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// The dark gift the script sees for each gift number a message carries.
constexpr int32_t kGiftOfNumber[] = {0, 6, 2, 4, 3, 1, 5};
// An attack whose strength is above this is a heavy one.
constexpr int32_t kHeavyStrength = 2;

// A creature as an argument of an event: the address of a word that holds it.
scriptwords::NativeSlot<Creature> CreatureArgument(vyk::ScriptWord& word, Creature* creature)
{
    // The slot holds only an address, so the word is the caller's and must live until the event
    // has returned.
    word = vyk::ScriptWord(creature);
    return scriptwords::NativeSlot<Creature>{&word};
}

} // namespace

// The number is an index into the table: 1 gives 6, 4 gives 3, and the last valid one, 6, gives 5.
// Both -1 and 7 fall outside and give 255.
int32_t Sbossscript::GiftOf(int32_t number)
{
    return number >= 0 && number < int32_t(std::size(kGiftOfNumber)) ? kGiftOfNumber[number] : kUnknownGift;
}

// The hook sees each message first, but its answer does not stop the message: it still goes to the
// AI behaviour or to the started behaviours. Only what neither of those takes reaches the
// fallback. The result is true if any of the three handled it.
bool Sbossscript::HandleMsg(vyk::Msg& msg)
{
    const bool hooked = Hook(msg);
    bool passed = false;
    // Tested after the hook, which may have replaced the behaviour: a grab starts its reaction in
    // the hook and the same message then goes to it here. A behaviour that has finished but is not
    // yet deleted is passed over.
    if (aiBehavior && !aiBehavior->IsFinished())
        passed = DispatchMsgToBehaviorChain(aiBehavior, msg, GetOwnerCreature());
    else
        passed = _Sbossscript::HandleMsg(msg);
    const bool fallen = !passed && Fallback(msg);
    return hooked || passed || fallen;
}

// Returning true here means only that the message counts as handled. Without a boss record the
// hook does nothing, so the frame step does not run either.
bool Sbossscript::Hook(vyk::Msg& msg)
{
    BossStateData* record = BossState();
    if (!record)
        return false;
    if (auto* process = dynamic_cast<vyk::ProcessMsg*>(&msg)) {
        Step(process->dt);
        return true;
    }
    if (dynamic_cast<vyk::GetWaypointsMsg*>(&msg))
        return OnGetWaypoints(msg);
    if (dynamic_cast<GrabStartingMsg*>(&msg))
        return OnGrabStarting(msg);
    if (dynamic_cast<ConversationHandshakeMsg*>(&msg))
        return OnConversationHandshake(msg);
    if (dynamic_cast<PhraseHandshakeMsg*>(&msg))
        return OnPhraseHandshake(msg);
    // Claimed without any work, so that the message counts as handled.
    if (dynamic_cast<vyk::CollisionPostmortemMsg*>(&msg))
        return true;
    if (auto* caption = dynamic_cast<GetCaptionedNameMsg*>(&msg)) {
        caption->name = DataCaptionedName();
        return true;
    }
    if (dynamic_cast<vyk::DrawMsg*>(&msg)) {
        DrawDebug();
        return false;
    }
    if (auto* hit = dynamic_cast<GetHitMsg*>(&msg)) {
        // The hit is noted before any behaviour sees it, because one that takes it keeps it from
        // reaching OnGetHit. During a hit reaction the hit that started it stays on record.
        if (reactionKind != kHitReaction) {
            lastHit = *hit;
            lastHitAttacker.Set(hit->attacker);
            // The copy must not keep a raw pointer across frames; the attacker lives on only in
            // the weak handle.
            lastHit.attacker = nullptr;
            lastAttack = record->lastAttack;
        }
        return false;
    }
    if (dynamic_cast<ContactDoneMsg*>(&msg)) {
        // Only noted here; Step raises the script's event for it.
        contactDone = true;
        return false;
    }
    if (auto* action = dynamic_cast<DarkGiftActionMsg*>(&msg))
        return OnDarkGift(action->player, action->gift, action->answer, true);
    if (auto* trigger = dynamic_cast<DarkGiftTriggerMsg*>(&msg))
        return OnDarkGift(trigger->player, trigger->gift, trigger->answer, false);
    if (auto* attackable = dynamic_cast<IsAttackableMsg*>(&msg)) {
        attackable->attackable = DataAttackable();
        return true;
    }
    if (auto* jumpable = dynamic_cast<IsSuperjumpTargetableMsg*>(&msg)) {
        jumpable->answer = DataSuperJumpTargetable();
        return true;
    }
    if (dynamic_cast<vyk::GetSoundNameMsg*>(&msg))
        return OnGetSoundName(msg);
    if (dynamic_cast<ReactionMsg*>(&msg))
        return OnReaction(msg);
    return false;
}

bool Sbossscript::OnGetWaypoints(vyk::Msg& msg)
{
    // The static casts in these handlers rest on the dynamic_cast the hook has just made, so they
    // must not be called with another kind of message.
    AnswerScriptWaypoints(static_cast<vyk::GetWaypointsMsg&>(msg), *this, GetOwnerCreature(), waypointCache);
    return true;
}

bool Sbossscript::OnGrabStarting(vyk::Msg& msg)
{
    auto& grab = static_cast<GrabStartingMsg&>(msg);
    // The place where the boss stood goes into the message itself, which HandleMsg passes on to
    // the behaviours after this.
    if (Creature* creature = GetOwnerCreature())
        grab.returnPos = creature->Position();
    React(kGrabReaction, grab.grabber);
    return true;
}

bool Sbossscript::OnConversationHandshake(vyk::Msg& msg)
{
    const auto& handshake = static_cast<ConversationHandshakeMsg&>(msg);
    // 0 joins a conversation and 1 a cinematic. Other values are acknowledged without effect.
    if (handshake.value == 0 || handshake.value == 1)
        Join(handshake.value, handshake.creature, handshake.controlling);
    return true;
}

void Sbossscript::Join(int32_t value, Creature* partner, Creature* controlling)
{
    // The one-frame wait that OnPhraseHandshake leaves behind may be replaced, so a new
    // conversation can begin straight after another. Any other AI behaviour, even a finished one
    // not yet deleted, refuses the join.
    if (aiBehavior && aiBehavior->Kind() != vyk::CreateWaitOneFrameBehavior) {
        DebugPrint("Boss '%s' : trying to spawn another ai behavior\n", OwnName());
        return;
    }
    vyk::DeleteBehaviorChain(aiBehavior);
    const InConversationLiteInitData init = JoinRecord(value, partner, controlling, DataConversationIdle());
    aiBehavior = StartAI(InConversationLiteBehavior::kBehaviorName, &init);
    reactionKind = value == 1 ? kCinematicReaction : kConversationReaction;
}

bool Sbossscript::OnPhraseHandshake(vyk::Msg& msg)
{
    // The phrase gets its handshake whether or not the boss is in a conversation; only what
    // follows depends on that.
    const bool done = phrase.Handshake(static_cast<PhraseHandshakeMsg&>(msg).kind);
    const bool talking = reactionKind == kConversationReaction || reactionKind == kCinematicReaction;
    if (!talking || !done)
        return true;
    // Its part done, the boss leaves and waits a frame before its script goes on; the conversation
    // behaviour goes at the next step, as it may be what handed on this message.
    ConversationPart::Leave(conversationController.Get(), GetOwnerCreature());
    conversationController.Set(nullptr);
    // There is room for one retired chain, so an earlier one goes before the slot is used again.
    vyk::DeleteBehaviorChain(retiredBehavior);
    retiredBehavior = aiBehavior;
    // When this wait has finished, Step deletes it and resumes the started behaviours, just as
    // after a reaction.
    aiBehavior = vyk::CreateBehavior(GetOwnerCreature(), vyk::CreateWaitOneFrameBehavior, nullptr, this);
    return true;
}

// An unknown number is reported but still raised, as gift 255, so the script has the last word on
// it.
bool Sbossscript::OnDarkGift(Creature* creature, int32_t number, bool& answer, bool action)
{
    const int32_t gift = GiftOf(number);
    if (gift == kUnknownGift)
        DebugPrint("'%s': got illegal dark gift number '%d'\n", OwnName(), number);
    vyk::ScriptWord word = 0;
    if (action) {
        // The answer passes through the script's data: cleared here, perhaps set by the event,
        // then read back. Without the clearing, an earlier gift's answer would be given again by
        // an event that sets none.
        SetDataGiftActionAnswer(false);
        Invokeondarkgiftaction(CreatureArgument(word, creature), gift);
        answer = DataGiftActionAnswer();
    } else {
        SetDataGiftTriggerAnswer(false);
        Invokeondarkgifttrigger(CreatureArgument(word, creature), gift);
        answer = DataGiftTriggerAnswer();
    }
    return true;
}

bool Sbossscript::OnGetSoundName(vyk::Msg& msg)
{
    // A class that names no voice leaves the question to others.
    if (voicePrefix.IsEmpty())
        return false;
    auto& question = static_cast<vyk::GetSoundNameMsg&>(msg);
    // The name "pain" yields the same text that PreloadVoice loaded.
    question.answer = voicePrefix + question.name;
    return true;
}

bool Sbossscript::OnReaction(vyk::Msg& msg)
{
    auto& reaction = static_cast<ReactionMsg&>(msg);
    // The message's numbers are not those of Reaction: 6 here is a rupture, which is 5 there, and
    // 7 is a jump attack, which is 6 there. Other kinds count as handled, but accepted is left as
    // it came.
    if (reaction.kind == 6 || reaction.kind == 7) {
        React(reaction.kind == 6 ? kRuptureReaction : kJumpAttackReaction, reaction.source);
        reaction.accepted = true;
    }
    return true;
}

// Reached from HandleMsg only when no behaviour took the message, so a behaviour that answers one
// of these replaces the boss's own answer.
bool Sbossscript::Fallback(vyk::Msg& msg)
{
    if (auto* hit = dynamic_cast<GetHitMsg*>(&msg))
        return OnGetHit(*hit);
    if (auto* fall = dynamic_cast<FallMsg*>(&msg))
        return OnFall(*fall);
    if (auto* notice = dynamic_cast<NotifyEnemyOfAttackMsg*>(&msg))
        return OnNotifyEnemyOfAttack(*notice);
    if (auto* state = dynamic_cast<CreatureStateMsg*>(&msg)) {
        state->state = 0;
        return true;
    }
    return false;
}

bool Sbossscript::OnGetHit(GetHitMsg& hit)
{
    BossStateData* record = BossState();
    // A dead boss, or one still in a hit reaction, refuses the blow with result 0. True is
    // returned all the same, as the message has been answered.
    if (!record || record->dead || reactionKind == kHitReaction) {
        hit.result = 0;
        return true;
    }
    // Set before the copy, so that lastHit carries the 2 that Step later hands to the contact
    // event.
    hit.result = 2;
    lastHit = hit;
    lastHitAttacker.Set(hit.attacker);
    lastHit.attacker = nullptr;
    lastAttack = record->lastAttack;
    // React must come first: it deletes the old behaviour and starts the one that is given the hit
    // below. That hand-over goes straight to the chain, so the hook does not see the hit twice.
    React(kHitReaction, hit.attacker);
    // The reaction takes the hit itself.
    if (aiBehavior)
        DispatchMsgToBehaviorChain(aiBehavior, hit, GetOwnerCreature());
    return true;
}

bool Sbossscript::OnFall(FallMsg& fall)
{
    // Only mode 1 throws the boss; other falls are acknowledged and change nothing.
    if (fall.fallMode != 1)
        return true;
    React(kThrowReaction, nullptr);
    // The throw's flight belongs to the message, which the reaction takes up.
    if (aiBehavior)
        DispatchMsgToBehaviorChain(aiBehavior, fall, GetOwnerCreature());
    return true;
}

bool Sbossscript::OnNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& notice)
{
    // The notice is rewritten in place before the player gets it, so its sender sees these changes
    // too.
    notice.attack.attacker = nullptr;
    notice.attack.weapon = GetOwnerCreature();
    notice.attack.active = 0;
    if (Creature* player = vyk::FindPlayerCreature())
        player->HandleMsg(notice);
    return true;
}

void Sbossscript::SendToStarted(vyk::Msg& msg)
{
    // The qualified call goes past this class's own HandleMsg. Suspend and resume messages
    // therefore reach neither the hook nor the AI behaviour that takes the place of the started
    // ones.
    Sbasecreaturescript::HandleMsg(msg);
}

// Answers null when there is no manager, no creature or no behaviour of that name. Callers must
// allow for a reaction that did not start.
vyk::Behavior* Sbossscript::StartAI(const char* name, const void* record)
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    vyk::BehaviorCreator creator = behaviors ? behaviors->FindName(name) : nullptr;
    Creature* creature = GetOwnerCreature();
    return creator && creature ? vyk::CreateBehavior(creature, creator, record, this) : nullptr;
}

void Sbossscript::React(int32_t kind, Creature* creature, const vyk::String& text)
{
    BossStateData* record = BossState();
    if (!record)
        return;
    const bool existed = aiBehavior != nullptr;
    vyk::DeleteBehaviorChain(aiBehavior);
    // The kind is stored only at the end of this method, so here it is still the former one. That
    // is how the death event is kept from being raised again when one death reaction follows
    // another.
    if (kind == kDeathReaction && reactionKind != kDeathReaction)
        Invokeondeath();
    // Sent only when no AI behaviour was there before, so a reaction that replaces another does
    // not suspend the started behaviours a second time.
    if (!existed) {
        SuspendMsg suspend;
        SendToStarted(suspend);
    }
    aiBehavior = StartReaction(kind, *record, creature, text);
    // Step resumes the started behaviours when it deletes a finished AI behaviour. Here one was
    // deleted and none took its place, so no finish will come and the message must be sent now.
    if (existed && !aiBehavior) {
        ResumeMsg resume;
        SendToStarted(resume);
    }
    reactionCreature.Set(creature);
    reactionKind = kind;
}

// Conversations and cinematics are not started here but in Join; their kinds fall to the default
// and give null.
vyk::Behavior* Sbossscript::StartReaction(int32_t kind, BossStateData& record, Creature* creature,
                                          const vyk::String& text)
{
    switch (kind) {
    case kHitReaction: {
        // The behaviour borrows the block through a pointer, so it has to be the member and not a
        // local.
        combatTune = record.bossTune.Combat();
        GetHitInitData init(&record);
        init.target = creature;
        init.tune = &combatTune;
        return StartAI(GetHitBehavior::kBehaviorName, &init);
    }
    case kGrabReaction: {
        const GrabbedInitData init(&record, creature);
        return StartAI(GrabbedBehavior::kBehaviorName, &init);
    }
    case kThrowReaction: {
        const CombatActorInitData init(&record);
        return StartAI(TKedBehavior::kBehaviorName, &init);
    }
    case kRuptureReaction: {
        const RupturedInitData init(&record);
        return StartAI(RupturedBehavior::kBehaviorName, &init);
    }
    case kJumpAttackReaction: {
        JumpAttackGetHitInitData init(&record);
        init.attacker = creature;
        return StartAI(JumpAttackGetHitBehavior::kBehaviorName, &init);
    }
    case kDeathReaction: {
        // A class without this block plays no death behaviour; React has already raised the death
        // event by then.
        if (!record.bossTune.DeathLite())
            return nullptr;
        DeathLiteInitData init(&record);
        init.deathAnim = text;
        return StartAI(DeathLiteBehavior::kBehaviorName, &init);
    }
    default:
        return nullptr;
    }
}

// The order matters: the retired conversation goes first, death is noticed before the sensor and
// the look are updated, and the script's events come last, when the frame's state is settled.
// HandleMsg passes the same message on to the behaviours only after this.
void Sbossscript::Step(float dt)
{
    BossStateData* record = BossState();
    Creature* creature = GetOwnerCreature();
    if (!record || !creature)
        return;
    vyk::DeleteBehaviorChain(retiredBehavior);
    // The flag makes the death a single event however long the health stays at 0. A health of -12
    // is brought back to 0 before the reaction starts.
    if (record->health <= 0.0f && !deathReported) {
        deathReported = true;
        record->health = 0.0f;
        React(kDeathReaction, nullptr, record->deathKind);
    }
    if (sensor)
        sensor->Update(dt);
    Look(*record, *creature, dt);
    // A behaviour that finishes after this step is found here in the next one; only then do the
    // started behaviours get their resume message.
    if (aiBehavior && aiBehavior->IsFinished()) {
        vyk::DeleteBehaviorChain(aiBehavior);
        reactionKind = kReactionDone;
        ResumeMsg resume;
        SendToStarted(resume);
    }
    RaiseSensorEvents(*creature, dt);
    while (!signalQueue.empty()) {
        const int32_t value = signalQueue.front();
        // Removed before its event is raised. A signal pushed by that event joins the end of the
        // queue and is raised in this same loop.
        signalQueue.pop_front();
        Invokeonbehaviorsignal(value);
    }
    if (contactDone) {
        // Cleared before the event, so a contact reported while the event runs is kept for the
        // next step.
        contactDone = false;
        vyk::ScriptWord word = 0;
        // The attacker may be null if it has gone since the hit. Strength 3 counts as heavy, 2
        // does not.
        Invokeoncontact(CreatureArgument(word, lastHitAttacker.Get()), lastHit.result,
                        lastAttack.strength > kHeavyStrength);
    }
}

void Sbossscript::Look(BossStateData& record, Creature& creature, float dt)
{
    if (record.lookMode != ActorStateData::kLookNearest)
        UpdateLook(record, creature, dt);
    else if (record.lookHandle && sensor)
        Actor::UpdateLookNearest(record, creature, *sensor, dt);
}

void Sbossscript::RaiseSensorEvents(Creature& creature, float dt)
{
    if (!sensor)
        return;
    // The sets are copied first: an event may change what the sensor holds.
    const vyk::Array<CreatureSensor::Sensed> seen = sensor->IntoSight();
    // Emptied before the events are raised, so each entry is reported once and whatever an event
    // adds stays for the next frame.
    sensor->IntoSight().Clear();
    for (const CreatureSensor::Sensed& sensed : seen)
        if (Creature* other = sensed.creature.Get())
            Invokeoncreatureinsight(other->Name(), (other->Position() - creature.Position()).Length());
    const vyk::Array<CreatureSensor::Sensed> gone = sensor->OutOfSight();
    sensor->OutOfSight().Clear();
    for (const CreatureSensor::Sensed& sensed : gone)
        if (Creature* other = sensed.creature.Get())
            Invokeoncreatureleftsight(other->Name(), sensed.distance);
    distanceTimer += dt;
    // The time must exceed the period and the excess is dropped. With frames of 0.03 s the sum
    // passes 0.1 at the fourth frame, 0.12, so the event comes every 0.12 s. As this returns
    // early, work due each frame belongs above it.
    if (distanceTimer <= kDistancePeriod)
        return;
    distanceTimer = 0.0f;
    const vyk::Array<CreatureSensor::Sensed> tracked = sensor->InRange();
    for (const CreatureSensor::Sensed& sensed : tracked) {
        const Creature* other = sensed.creature.Get();
        // Only entries of kind 0 are reported, and only when the height difference is below 480:
        // 479 up or down still counts, 480 does not.
        if (other && sensed.kind == 0 && std::fabs(other->Position().z - creature.Position().z) < kDistanceHeight)
            Invokeonplayerdistance(sensed.distance);
    }
}

// No flag is tested here for the name and health; each of the other parts has its own. It changes
// nothing in the boss.
void Sbossscript::DrawDebug()
{
    Creature* creature = GetOwnerCreature();
    const BossStateData* record = BossState();
    if (!creature || !record)
        return;
    EnemyDebugView::DrawNameAndHealth(*creature, record->health);
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Behaviors))
        DrawScriptThreads(creature->Position(), aiBehavior);
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Polywalk)) {
        // A missing walker is spelled out on screen, so that it is not taken for a point drawn out
        // of view.
        if (record->walker)
            EnemyDebugView::DrawWalkerPoint(*creature, *record->walker);
        else
            DrawCreatureDebugTextAtBone(creature, EnemyDebugView::kColour, -1, "no polywalker");
    }
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Position))
        EnemyDebugView::DrawPosition(*creature);
}
