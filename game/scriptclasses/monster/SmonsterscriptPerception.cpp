// The monster's perception: the interesting events it queues and judges by sight and hearing, what its
// sensor reports, the judgement of each event by the table of its kind and by its script, and its memory.

#include "game/scriptclasses/monster/Smonsterscript.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/messages/AITimingCounters.h"
#include "game/messages/GameDebugFlags.h"
#include "game/scriptclasses/monster/MonsterResponseTable.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/time/Timer.h"

#include <cmath>

namespace {

// An event is judged once it has waited this long, so that its source's state has settled.
constexpr float kEventDelay = 0.25f;
// The summed frame times have to pass this, not just reach it, before distances are reported
// again.
constexpr float kPlayerDistancePeriod = 0.25f;
// The player is reported only within this height of the monster.
constexpr float kPlayerDistanceHeight = 480.0f;
constexpr int32_t kPlayerType = 0;
// A raw creature state, compared before any conversion; the script sees it as 14 through the table
// below.
constexpr int32_t kDyingState = 24;
// The creature states the script sees, by the state's number; -1 for those it does not.
constexpr int32_t kScriptStates[] = {0, 1, -1, 2, 3, -1, 4, -1, 5, 6, 7, -1, -1, -1,
                                     8, 9, 10, 10, 10, 10, 11, 12, 13, -1, 14, 15};

// Compares the creatures themselves, not names. An entry whose creature has gone reads as null, so
// a null argument could match it; pass a live creature.
bool Holds(const vyk::Array<WeakCreature>& list, const Creature* creature)
{
    for (const WeakCreature& entry : list)
        if (entry.Get() == creature)
            return true;
    return false;
}

// Turns the table's symbolic answer into one of the two creatures of the event. A value other than
// Source or Other gives null, which Judge takes as no creature to remember or no target.
Creature* Named(MonsterResponse::Who who, Creature* source, Creature* other)
{
    return who == MonsterResponse::Who::Source ? source : who == MonsterResponse::Who::Other ? other : nullptr;
}

} // namespace

int32_t Smonsterscript::ScriptKind(int32_t kind)
{
    return kind >= 0 && kind <= 3 ? kind : -1;
}

int32_t Smonsterscript::ScriptState(int32_t state)
{
    // The table has 26 entries, so 0 to 25 are looked up and the rest give -1: 16 to 19 all become
    // 10, 25 becomes 15, and the 27 that Judge leaves behind after an event becomes -1.
    return state >= 0 && state < int32_t(std::size(kScriptStates)) ? kScriptStates[state] : -1;
}

bool Smonsterscript::OnInterestingEvent(vyk::Msg& msg)
{
    const auto& event = static_cast<InterestingEventMsg&>(msg);
    const Creature* creature = GetOwnerCreature();
    const Creature* source = event.source;
    // The event is dropped only when both creatures have a home region and the two differ; if
    // either has none, it is queued. The message counts as handled in both cases.
    if (creature && source && creature->HomeRegion() && source->HomeRegion() &&
        creature->HomeRegion() != source->HomeRegion())
        return true;
    QueuedEvent queued;
    // The clock at arrival is what JudgeQueuedEvents measures the delay from. Events are appended
    // in order of arrival, which lets that method test just the front of the queue.
    queued.arrival = clock;
    queued.source.Set(event.source);
    // The message's fields change names here: its reserved word is the source's type, its kind the
    // source's state, and its loudness the level used to build the sight volumes.
    queued.type = event.reserved;
    queued.state = event.kind;
    queued.sightLevel = event.loudness;
    queued.other.Set(event.other);
    eventQueue.push_back(queued);
    return true;
}

bool Smonsterscript::OnQueryAwareness(vyk::Msg& msg)
{
    auto& query = static_cast<QueryAwarenessMsg&>(msg);
    const MonsterStateData* record = MonsterState();
    // An alert monster, or a query that already carries an answer, is left as it stands.
    if ((record && record->alert) || query.awareness != 0)
        return true;
    const int32_t type = SensedCreatures::KindOf(query.asker);
    if (type == kPlayerType)
        return false;
    // The match is by kind, not by identity: a sensed creature of the asker's kind that is in
    // sight is enough to answer 1.
    if (sensor)
        for (const CreatureSensor::Sensed& sensed : sensor->InRange())
            if (sensed.kind == type && sensed.inSight)
                query.awareness = 1;
    return true;
}

int32_t Smonsterscript::TypeOf(Creature* creature) const
{
    // While Judge runs, the event's own values come first, then the sensor's, and only then is the
    // creature asked. A script that asks about the source during judgement so gets the type the
    // event was judged with.
    if (creature && creature == eventSource.Get())
        return eventSourceType;
    if (const CreatureSensor::Sensed* sensed = sensor && creature ? sensor->Find(creature->Name()) : nullptr)
        return sensed->kind;
    // 16 is the value returned when the question leaves it unchanged; Judge resets eventSourceType
    // to the same number.
    int32_t type = 16;
    vyk::AskCreatureType(creature, &type);
    return type;
}

int32_t Smonsterscript::StateOf(Creature* creature) const
{
    // Same order of sources as TypeOf. For a queued event this is the state carried by the event,
    // which may differ from the one the creature has by now.
    if (creature && creature == eventSource.Get())
        return eventSourceState;
    if (const CreatureSensor::Sensed* sensed = sensor && creature ? sensor->Find(creature->Name()) : nullptr)
        return sensed->state;
    vyk::CreatureStateAnswer answer;
    vyk::AskCreatureState(creature, &answer);
    return answer.state;
}

// Fills priority and state from the first matching entry. On false both are left untouched, so
// callers set them beforehand; a null creature is never found.
bool Smonsterscript::Remembered(const Creature* creature, float& priority, int32_t& state) const
{
    for (const Memory& memory : interestMemory)
        if (creature && memory.creature.Get() == creature) {
            priority = memory.priority;
            state = memory.state;
            return true;
        }
    return false;
}

void Smonsterscript::WipeMemory()
{
    corpseNoticed = false;
    MonsterStateData* record = MonsterState();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // Creatures already dead now are listed as reported, so JudgeNewlySeen does not judge them
    // after the wipe. Clearing corpseNoticed alone would let these old bodies draw the monster
    // again.
    if (record && tick) {
        vyk::CreatureListOut bodies;
        // The filter takes a mask with one bit per state, hence the shift.
        vyk::FilterMatchState(&bodies, 1u << vyk::kDeadCreatureState, tick->LiveCreatures().Entries());
        for (Creature* body : bodies)
            if (!Holds(record->reportedBodies, body))
                record->reportedBodies.Add(WeakCreature(body));
    }
    interestMemory.clear();
    calmed = true;
}

void Smonsterscript::EvaluateByScript(Creature* source, int32_t kind, int32_t type, int32_t state, Creature* other,
                                      ActivationInfo& answer)
{
    // The script gets the addresses of these two words, not the creatures directly, so both locals
    // have to live until the call returns.
    vyk::ScriptWord sourceWord = vyk::ScriptWord(source);
    vyk::ScriptWord otherWord = vyk::ScriptWord(other);
    // Kind and state are converted to the script's numbering, while the type goes over as it is.
    // The order has to match the parameters of the script's method.
    vyk::ScriptWord words[] = {vyk::ScriptWord(&sourceWord), scriptwords::Encode(ScriptKind(kind)),
                               scriptwords::Encode(type), scriptwords::Encode(ScriptState(state)),
                               vyk::ScriptWord(&otherWord)};
    // The place starts out pointing at the caller's record, so a script can fill that one
    // directly; the check after the call covers a script that leaves a different pointer there.
    vyk::ScriptWord place = vyk::ScriptWord(&answer);
    CallMethod(scriptbind::DispatchedMethod(*this, boundType.Column(kEvaluateEventDeclaration)),
               int32_t(std::size(words)), words, &place);
    // A script that answers a record of its own hands its value back in the place.
    if (const ActivationInfo* given = vyk::LoadScriptPointer<ActivationInfo>(&place); given && given != &answer)
        answer = *given;
}

// Judges one event: gathers the facts, asks the response table and then the script, keeps the
// stronger answer and compares it with the current priority. Returns true only when it called
// SetAIState, which JudgeNewlySeen uses to decide whether a body was noticed. Without a state
// record or an owner nothing is judged or remembered.
bool Smonsterscript::Judge(Creature* source, int32_t kind, int32_t type, int32_t state, Creature* other)
{
    const MonsterStateData* record = MonsterState();
    Creature* creature = GetOwnerCreature();
    if (!record || !creature)
        return false;
    // Set before the script runs, because TypeOf and StateOf answer from these fields for the
    // source; they are put back at the end.
    eventSource.Set(source);
    eventSourceType = type;
    eventSourceState = state;
    // Cleared so that a creature left from an earlier event is not remembered with this one's
    // score.
    rememberedCreature.Set(nullptr);
    ActivationInfo answer;
    // With enemies disabled neither the table nor the script is asked, and the answer keeps its
    // defaults.
    if (!DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::DisableEnemies)) {
        MonsterResponse::Facts facts;
        facts.monsterKind = record->tune.MindWord(MindBlock::kKind);
        facts.sense = kind;
        facts.type = type;
        facts.state = state;
        facts.distance = source ? (source->Position() - creature->Position()).Length() : 0.0f;
        facts.ignoreEverything = record->tune.MindWord(MindBlock::kIgnoreEverything) != 0;
        // The type is a bit number in the two masks, so type 3 tests the bit worth 8. The range
        // check comes first because a shift by 32 or more, or by a negative count, is undefined
        // for a 32-bit value.
        facts.hostileType = type >= 0 && type < 32 && ((record->searchedTypes | hostileTypes) & (1u << type)) != 0;
        facts.hasOther = other != nullptr;
        facts.otherIsSelf = other == creature;
        // What is known of the other creature comes from the sensor alone: if the sensor does not
        // hold it, it counts as neither in sight nor down.
        const CreatureSensor::Sensed* otherSensed = sensor ? sensor->Find(other) : nullptr;
        facts.otherInSight = otherSensed && otherSensed->inSight;
        facts.otherDown = otherSensed && (otherSensed->state == kDyingState || otherSensed->state == vyk::kDeadCreatureState);
        facts.otherProtected = other && source &&
                               (other->Position() - source->Position()).Length() <
                                   record->tune.MindFloat(MindBlock::kProtectRadius);
        const CreatureSensor::Sensed* sourceSensed = sensor ? sensor->Find(source) : nullptr;
        // Unseen means held by the sensor but out of sight. A source the sensor does not hold
        // leaves this false.
        facts.sourceUnseen = sourceSensed && !sourceSensed->inSight;
        const MonsterResponse::Answer table = MonsterResponse::Respond(facts);
        if (Creature* remember = Named(table.remember, source, other))
            rememberedCreature.Set(remember);
        EvaluateByScript(source, kind, type, state, other, answer);
        // The table wins ties. With a table priority of 5, a script score of 5 is replaced and a
        // script score of 6 stands.
        if (table.valid && table.priority >= answer.score) {
            answer.valid = 1;
            answer.kind = table.aiState;
            answer.subject = Named(table.target, source, other);
            answer.score = table.priority;
            answer.flag = table.force ? 1 : 0;
        }
    }
    // Three ways let a valid answer through: a higher score, a forced one that at least equals the
    // priority and whose source is not the present target, or a behaviour that has finished. At
    // priority 5, a score of 5 passes only if forced or finished; after a finished behaviour even
    // a score of 1 passes.
    const float effective = EffectivePriority();
    const bool forced = answer.flag && answer.score >= effective && source != aiTarget.Get();
    const bool finished = aiBehavior && aiBehavior->IsFinished();
    bool changed = false;
    if (answer.valid && (answer.score > effective || forced || finished)) {
        SetAIState(answer.kind, static_cast<Creature*>(answer.subject), answer.score, vyk::String(), nullptr, state,
                   kind);
        changed = true;
    }
    // Memory is kept whether or not the state changed, so an answer too weak for now can be taken
    // up when the creature comes into sight again.
    if (Creature* remember = rememberedCreature.Get()) {
        float priority = 0.0f;
        int32_t remembered = 0;
        if (!Remembered(remember, priority, remembered)) {
            Memory memory;
            memory.creature.Set(remember);
            memory.priority = answer.score;
            memory.state = answer.kind;
            interestMemory.push_back(memory);
        } else if (priority <= answer.score) {
            // A stored answer gives way to an equal or stronger one: with 4 remembered, a score of
            // 3 changes nothing, while 4 or 6 replaces both priority and state.
            for (Memory& memory : interestMemory)
                if (memory.creature.Get() == remember) {
                    memory.priority = answer.score;
                    memory.state = answer.kind;
                }
        }
    }
    // Outside a judgement there is no source, so TypeOf and StateOf go on to the sensor or the
    // creature itself.
    eventSource.Set(nullptr);
    eventSourceType = 16;
    eventSourceState = 27;
    return changed;
}

// Runs one pass of perception. Queued events are judged first and need no sensor; the sensor's
// lists follow in a fixed order, newly seen creatures before those that left sight, then players
// in range. The time of the whole pass, scripts included, goes to the sensing counter.
void Smonsterscript::Perceive(float dt)
{
    const uint64_t stamp = ReadCycleCounter64();
    JudgeQueuedEvents();
    if (sensor) {
        JudgeNewlySeen();
        RaiseLeftSight();
        JudgeInRange();
        RaisePlayerDistances(dt);
    }
    AITimingFrame::Add(AITimingCounter::Sensing, uint32_t(ElapsedMicroseconds64(stamp)));
}

void Smonsterscript::JudgeQueuedEvents()
{
    // Leaves before the settings are read when nothing is due. An event that arrived at 10.0 waits
    // until the clock is past 10.25.
    if (eventQueue.empty() || clock <= eventQueue.front().arrival + kEventDelay)
        return;
    Creature* creature = GetOwnerCreature();
    const MonsterStateData* record = MonsterState();
    const vyk::SenseSettings settings = record ? record->tune.Perception() : vyk::SenseSettings{};
    while (!eventQueue.empty() && clock > eventQueue.front().arrival + kEventDelay) {
        // Copied, because removing the front entry would end a reference to it. It is removed
        // before the checks below, so an event without a source, owner or record is discarded and
        // not tried again.
        const QueuedEvent event = eventQueue.front();
        eventQueue.pop_front();
        Creature* source = event.source.Get();
        if (!source || !creature || !record)
            continue;
        vyk::ViewVolumeList volumes;
        // Built anew for each event, since the volumes depend on that event's sight level.
        vyk::BuildSightVolumes(&volumes, creature, settings, 0, event.sightLevel);
        if (vyk::CanSeeInViewVolumes(creature, source, volumes))
            Judge(source, MonsterResponse::kSeen, event.type, event.state, event.other.Get());
        // Hearing is tested apart from sight, so one event can be judged twice, first as seen and
        // then as heard. The range follows from the event's state.
        const float range = vyk::NoiseHearingRange(event.state, settings);
        const bool drawn = DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::SoundPaths);
        if (drawn)
            debugPath.Clear();
        // The source may have gone while the sight judgement ran.
        if ((source = event.source.Get()) &&
            vyk::CanHearCreature(creature, source, range, drawn ? &debugPath : nullptr))
            Judge(source, MonsterResponse::kHeard, event.type, event.state, event.other.Get());
    }
}

void Smonsterscript::JudgeNewlySeen()
{
    MonsterStateData* record = MonsterState();
    // The list is copied and emptied before judging, so creatures added while scripts run wait for
    // the next pass and the loop is not disturbed.
    vyk::Array<CreatureSensor::Sensed> seen = sensor->IntoSight();
    sensor->IntoSight().Clear();
    for (const CreatureSensor::Sensed& sensed : seen) {
        Creature* seenCreature = sensed.creature.Get();
        // Ignored creatures are passed over entirely: no judgement, no return to a remembered
        // state and no call to the script.
        if (!seenCreature || !record || Holds(record->ignoredCreatures, seenCreature))
            continue;
        if (sensed.state == vyk::kDeadCreatureState) {
            if (!Holds(record->reportedBodies, seenCreature)) {
                // A body is judged at most once and then listed, whatever came of it. Once one has
                // changed the monster's state, further bodies are listed without judgement until
                // WipeMemory clears the flag.
                if (!corpseNoticed && Judge(seenCreature, MonsterResponse::kSeen, sensed.kind, vyk::kDeadCreatureState, nullptr))
                    corpseNoticed = true;
                record->reportedBodies.Add(WeakCreature(seenCreature));
            }
        } else {
            float priority = 0.0f;
            int32_t state = 0;
            // A remembered answer stronger than the present priority is taken up first; the fresh
            // judgement below then has to compete with it.
            if (Remembered(seenCreature, priority, state) && priority > EffectivePriority())
                SetAIState(state, seenCreature, priority);
            Judge(seenCreature, MonsterResponse::kSeen, sensed.kind, sensed.state, sensed.other.Get());
        }
        // Fetched again because the judgement may have removed the creature. The script hears of
        // bodies too, including those already reported.
        if ((seenCreature = sensed.creature.Get()))
            Invokeoncreatureinsight(seenCreature->Name(), sensed.kind, ScriptState(sensed.state), sensed.distance);
    }
}

void Smonsterscript::RaiseLeftSight()
{
    vyk::Array<CreatureSensor::Sensed> left = sensor->OutOfSight();
    sensor->OutOfSight().Clear();
    // Unlike JudgeNewlySeen, this does not consult the ignored list; only creatures that are gone
    // are skipped.
    for (const CreatureSensor::Sensed& sensed : left)
        if (const Creature* gone = sensed.creature.Get())
            Invokeoncreatureleftsight(gone->Name(), sensed.kind, ScriptState(sensed.state), sensed.distance);
}

void Smonsterscript::JudgeInRange()
{
    const MonsterStateData* record = MonsterState();
    vyk::Array<CreatureSensor::Sensed> changed = sensor->Changed();
    sensor->Changed().Clear();
    const float sensingRange = record ? record->tune.MindFloat(MindBlock::kSensingRange) : 0.0f;
    for (const CreatureSensor::Sensed& sensed : changed) {
        Creature* near = sensed.creature.Get();
        // Only a player who is neither dying nor dead is judged here, up to and including the
        // sensing range.
        if (near && sensed.kind == kPlayerType && sensed.state != kDyingState && sensed.state != vyk::kDeadCreatureState &&
            sensed.distance <= sensingRange)
            Judge(near, MonsterResponse::kInRange, sensed.kind, sensed.state, sensed.other.Get());
    }
}

void Smonsterscript::RaisePlayerDistances(float dt)
{
    distanceTimer += dt;
    if (distanceTimer <= kPlayerDistancePeriod)
        return;
    // Set to zero, not reduced by the period, so the excess is lost: with frames of 0.1 the report
    // comes at every third frame, at 0.3.
    distanceTimer = 0.0f;
    const Creature* creature = GetOwnerCreature();
    if (!creature)
        return;
    vyk::Array<float> distances(vyk::AllocKind::ScriptInst);
    for (const CreatureSensor::Sensed& sensed : sensor->InRange()) {
        const Creature* player = sensed.creature.Get();
        // The height limit looks at z alone, but the distance reported is the full one: a player
        // 300 above and 400 across is reported at 500, one 480 above not at all.
        if (player && sensed.kind == kPlayerType &&
            std::fabs(player->Position().z - creature->Position().z) < kPlayerDistanceHeight)
            distances.Add((player->Position() - creature->Position()).Length());
    }
    // The script may change what the sensor holds: the distances are taken first.
    for (float distance : distances)
        Invokeonplayerdistance(distance);
}
