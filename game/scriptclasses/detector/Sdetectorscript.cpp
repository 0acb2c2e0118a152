/*
 * Turns what a CreatureSensor notices around the own creature into script events. OnStart looks at
 * which events the script really handles and builds a sensor for just those; without a handler
 * there is no sensor. The per-frame message then advances the sensor, and at a slower pace its
 * collected changes are raised as events. Detector results arrive by a message of their own and
 * are reported without the sensor.
 */
#include "game/scriptclasses/detector/Sdetectorscript.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/messages/GameDebugFlags.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/text/Symbol.h"

#include <cfloat>
#include <cstring>

namespace {

constexpr const char* kPlayerInRange = "onplayerinrange";
constexpr const char* kCreatureInRange = "oncreatureinrange";
constexpr const char* kCreatureInSight = "oncreatureinsight";
constexpr const char* kCreatureLeftSight = "oncreatureleftsight";

// Fills the settings from the leading bytes of the float array; the assertion keeps the copy from
// reading past its end.
vyk::SenseSettings ToSenseSettings(const std::array<float, Sdetectorscript::kSenseSettingCount>& values)
{
    vyk::SenseSettings settings;
    static_assert(sizeof settings <= sizeof values);
    std::memcpy(&settings, values.data(), sizeof settings);
    return settings;
}

} // namespace

Sdetectorscript::Sdetectorscript(vyk::ScriptType* type) : _Sdetectorscript(type) {}

Sdetectorscript::~Sdetectorscript() = default;

bool Sdetectorscript::HandleMsg(vyk::Msg& msg)
{
    bool handled = false;
    if (auto* process = dynamic_cast<vyk::ProcessMsg*>(&msg)) {
        Process(process->dt);
        handled = true;
    } else if (auto* draw = dynamic_cast<vyk::DrawMsg*>(&msg)) {
        const bool shown = DebugFlags::IsSet(kDebugGame, GameDebugFlag::ShowDetectorDebugStuff);
        if (shown && draw->device)
            DrawDebug(*draw->device);
        // With the debug display off the draw message counts as handled; with it on, the answer is
        // left to the base class.
        handled = !shown;
    } else if (auto* results = dynamic_cast<vyk::DetectorResultsMsg*>(&msg)) {
        ReportDetectorResults(*results);
        handled = true;
    }
    // The base call comes first in the condition so that it runs even for messages handled above.
    return _Sdetectorscript::HandleMsg(msg) || handled;
}

void Sdetectorscript::SetupLighting(bool /*flag*/)
{
    OnStart();
}

// Starts afresh each time: the old sensor goes, and the settings return to their defaults before
// the init record is read, so a missing or short record leaves the defaults in force.
void Sdetectorscript::OnStart()
{
    m_sensor.reset();
    // Any time added to this is still above the event period, so the first Process with a sensor
    // raises events at once instead of waiting a full period.
    m_eventTimer = FLT_MAX;
    m_senseSettings = kDefaultSenseSettings;
    ReadInitRecord();
    m_handlesPlayerInRange = HasEventHandler(kPlayerInRange);
    m_handlesCreatureInRange = HasEventHandler(kCreatureInRange);
    m_handlesCreatureInSight = HasEventHandler(kCreatureInSight);
    m_handlesCreatureLeftSight = HasEventHandler(kCreatureLeftSight);
    const bool ranges = m_handlesPlayerInRange || m_handlesCreatureInRange;
    const bool sight = m_handlesCreatureInSight || m_handlesCreatureLeftSight;
    Creature* creature = GetCreatureOf();
    if (!creature || (!ranges && !sight))
        return;
    // The search is narrowed to the player only if nothing else is asked for. A script with just
    // onplayerinrange gets the player mask and kBands; adding oncreatureinsight widens the mask to
    // kTargetTypeMask and adds kSight.
    const bool playerOnly = m_handlesPlayerInRange && !m_handlesCreatureInRange && !sight;
    const int32_t modes = (ranges ? CreatureSensor::kBands : 0) | (sight ? CreatureSensor::kSight : 0);
    m_sensor = std::make_unique<CreatureSensor>(creature, ToSenseSettings(m_senseSettings), kSensorRange,
                                                playerOnly ? kPlayerOnlyMask : vyk::kTargetTypeMask, modes,
                                                kSensorPeriod);
    // The sensor advances on the per-frame message.
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick)
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
}

void Sdetectorscript::ReadInitRecord()
{
    const Creature* creature = GetCreatureOf();
    const auto* record = creature ? static_cast<const uint8_t*>(creature->GetInitData()) : nullptr;
    constexpr size_t kRecordSize = sizeof(int32_t) + sizeof m_senseSettings;
    // The negative size is tested before the cast, which would turn it into a huge one and let the
    // copy run past the record.
    if (!record || creature->InitDataSize() < 0 || size_t(creature->InitDataSize()) < sizeof(int32_t))
        return;
    int32_t first = 0;
    std::memcpy(&first, record, sizeof first);
    // The record is a 32-bit integer followed by the floats, and the floats are read only if the
    // integer announces them and the record is long enough for the whole array.
    if (first != kInitRecordHasSettings || size_t(creature->InitDataSize()) < kRecordSize)
        return;
    std::memcpy(m_senseSettings.data(), record + sizeof first, sizeof m_senseSettings);
}

// Finds the method by name, then looks through its dispatch column in every state. One body
// written in script is enough, whichever state it is in; a native body doesn't count. With three
// states and a script body only in the last, the answer is true.
bool Sdetectorscript::HasEventHandler(const char* name) const
{
    const vyk::ScriptType* type = Type();
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!type || !scripts)
        return false;
    const int32_t id = scripts->Names().Find(name, uint32_t(std::strlen(name)));
    if (id < 0)
        return false;
    const vyk::ScriptMethod* found = nullptr;
    // The walk doesn't stop at a match, so the last method of the name is the one used.
    for (const vyk::ScriptMethod& method : type->Methods())
        if (method.declaration && method.declaration->name.canonical == id)
            found = &method;
    if (!found)
        return false;
    const int32_t column = found->declaration->dispatch;
    for (int32_t state = 0; state < type->NumStates(); ++state)
        if (const vyk::ScriptMethod* body = type->GetMethod(state, column); body && !body->IsNative())
            return true;
    return false;
}

// The sensor is advanced on each message, but events are raised only once more than kEventPeriod
// has gathered. The timer then restarts from zero, so time beyond the period is not carried over.
void Sdetectorscript::Process(float dt)
{
    if (!m_sensor)
        return;
    m_sensor->Update(dt);
    m_eventTimer += dt;
    if (m_eventTimer > kEventPeriod) {
        RaiseSensorEvents();
        m_eventTimer = 0.0f;
    }
}

void Sdetectorscript::RaiseSensorEvents()
{
    // The script may end the sensor meanwhile: each set is taken before its walk.
    vyk::Array<CreatureSensor::Sensed> into(vyk::AllocKind::ScriptInst);
    vyk::Array<CreatureSensor::Sensed> outOf(vyk::AllocKind::ScriptInst);
    vyk::Array<CreatureSensor::Sensed> changed(vyk::AllocKind::ScriptInst);
    // The sensor's sets are emptied as they are copied, so each entry is reported once, and
    // anything noticed while the events run waits for the next round.
    for (const auto& [from, to] : {std::pair{&m_sensor->IntoSight(), &into}, std::pair{&m_sensor->OutOfSight(), &outOf},
                                   std::pair{&m_sensor->Changed(), &changed}}) {
        for (const CreatureSensor::Sensed& sensed : *from)
            to->Add(sensed);
        from->Clear();
    }
    for (const CreatureSensor::Sensed& sensed : into)
        if (const Creature* creature = sensed.creature.Get())
            Invokeoncreatureinsight(creature->Name(), sensed.distance);
    for (const CreatureSensor::Sensed& sensed : outOf)
        if (const Creature* creature = sensed.creature.Get())
            Invokeoncreatureleftsight(creature->Name(), sensed.distance);
    for (const CreatureSensor::Sensed& sensed : changed) {
        Creature* creature = sensed.creature.Get();
        if (!creature)
            continue;
        // Raised for the player as well, who then also gets the player event below.
        Invokeoncreatureinrange(creature->Name(), sensed.distance);
        // The creature is asked for again, since the event just raised may have removed it.
        if (sensed.kind != kPlayerType || !sensed.creature.Get())
            continue;
        // The slot refers to this local word, so it holds only for the length of the call.
        vyk::ScriptWord word = vyk::ScriptWord(creature);
        Invokeonplayerinrange(scriptwords::NativeSlot<Creature>{&word}, sensed.distance);
    }
}

void Sdetectorscript::ReportDetectorResults(const vyk::DetectorResultsMsg& msg)
{
    if (!msg.reports)
        return;
    // Reports on things that are not creatures are skipped, and a creature listed twice raises the
    // event twice.
    for (uint32_t i = 0; i < msg.results; ++i)
        if (const Creature* creature = Creature::AsCreature(msg.reports[i].other.collideable))
            Invokeoncreaturedetected(creature->Name());
}

void Sdetectorscript::DrawDebug(vyk::RenderDevice& device) const
{
    const Creature* creature = GetCreatureOf();
    // The view is drawn only for scripts that handle a sight event; one that handles only range
    // events shows nothing.
    if (m_sensor && creature && (m_handlesCreatureInSight || m_handlesCreatureLeftSight))
        DrawSenseView(device, *creature, m_sensor->Settings());
}

void Sdetectorscript::ClearDistanceMarks()
{
    if (m_sensor)
        m_sensor->ClearMarks();
}

// Marks go to the present sensor, which OnStart replaces, so they have to be added after it;
// without a sensor the call does nothing.
void Sdetectorscript::AddDistanceMark(float distance)
{
    if (m_sensor)
        m_sensor->AddMark(distance);
}
