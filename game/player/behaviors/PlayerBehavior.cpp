/*
 * Carries the player from one behaviour to the next and shares a frame's time among them. A change
 * request, react-driven or direct, creates the next behaviour and parks it with its entry record
 * in the behaviour that asked. The owner's dispatch installs it after the message has returned, so
 * the asking behaviour is not destroyed in the middle of its own handler. The record passes from
 * the request to the pending slot and is freed once the replacement has been entered. One flag,
 * shared by all behaviours here, turns away requests made while another is being applied.
 */
#include "game/player/behaviors/PlayerBehavior.h"

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/state/MalrekState.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstring>

namespace {

// Guards the application of a change against the changes its own handlers request (the new behaviour's
// entering, the stealth messages).
bool g_changeInProgress = false;
int32_t g_liveRecords = 0;

// Searches the react tables from the start and returns the first entry whose name matches exactly,
// case included.
vyk::BehaviorCreator NamedCreator(const char* name)
{
    for (int32_t i = 0; i < ReactTables::kBehaviorCount; ++i)
        if (std::strcmp(ReactTables::BehaviorName(i), name) == 0)
            return ReactTables::BehaviorCreator(i);
    return nullptr;
}

// The behaviours whose start ends stealth.
bool EndsStealth(vyk::BehaviorCreator creator)
{
    static const char* const kNames[] = {"b_falldownhitreact", "b_bloodsuck", "b_grab", "b_hitreact",
                                         "b_incinematic", "b_ontoladder", "b_pickupweapon", "b_preparetopush",
                                         "b_reaction", "b_waterdeath"};
    for (const char* name : kNames)
        if (creator == NamedCreator(name))
            return true;
    return false;
}

// Tells the message by its common index, which is what makes the cast to ProcessMsg in
// DispatchSliced valid.
bool IsProcessMsg(const vyk::Msg& msg)
{
    return Creature::CommonIndexOf(msg) == vyk::ProcessMsg::kCommonIndex;
}

} // namespace

namespace {

// Ahead of every record: what lets it go and the record's size. Its size keeps the record as aligned as
// the allocation.
struct alignas(16) RecordHeader {
    void (*release)(void*);
    size_t size;
};

} // namespace

// The caller gets the address just past the header, so a record must go back through
// FreePlayerInitData: vyk::Free needs the header's address.
void* AllocPlayerInitData(size_t size, void (*release)(void*))
{
    ++g_liveRecords;
    // Raising short requests to a full PlayerInitData lets Init read the state word from whatever
    // record it is given.
    const size_t body = size < sizeof(PlayerInitData) ? sizeof(PlayerInitData) : size;
    auto* header = static_cast<RecordHeader*>(vyk::Alloc(sizeof(RecordHeader) + body, vyk::AllocKind::Player));
    header->release = release;
    header->size = body;
    return header + 1;
}

// Steps back one header from the record, so it holds only for pointers that AllocPlayerInitData
// returned.
size_t PlayerInitDataSize(const void* record)
{
    return record ? (static_cast<const RecordHeader*>(record) - 1)->size : 0;
}

PlayerInitData* NewPlayerInitData(malrek::MalrekState* state)
{
    auto* record = static_cast<PlayerInitData*>(AllocPlayerInitData(sizeof(PlayerInitData)));
    record->state = state;
    record->word = 0;
    return record;
}

void FreePlayerInitData(void* record)
{
    if (!record)
        return;
    --g_liveRecords;
    RecordHeader* header = static_cast<RecordHeader*>(record) - 1;
    // The release function runs while the record's memory is still valid, because it destroys the
    // object inside it.
    if (header->release)
        header->release(record);
    vyk::Free(header);
}

int32_t LivePlayerInitDataCount()
{
    return g_liveRecords;
}

PlayerBehavior::~PlayerBehavior()
{
    if (m_replacement) {
        vyk::Behavior* replacement = m_replacement;
        vyk::DeleteBehaviorChain(replacement);
    }
    FreePlayerInitData(m_replacementInitData);
}

// Takes over the record in every case, so the caller must not free or reuse it afterwards.
int32_t PlayerBehavior::SetReplacementBehavior(vyk::BehaviorCreator creator, void* record)
{
    if (m_replacement) {
        if (m_replacement->Kind() != creator)
            DebugPrint("SetReplacementBehavior already has a replacement behavior.  %s being replaced with %s\n",
                       malrek::GetBehaviorName(m_replacement->Kind()).CText(),
                       malrek::GetBehaviorName(creator).CText());
        // The superseded behaviour is entered before it goes, as if it had been installed.
        m_replacement->Init(m_replacementInitData);
        vyk::Behavior* old = m_replacement;
        vyk::DeleteBehaviorChain(old);
        FreePlayerInitData(m_replacementInitData);
        m_replacement = nullptr;
        m_replacementInitData = nullptr;
    }
    vyk::Behavior* made = creator ? creator() : nullptr;
    // A creator can make any vyk::Behavior, but only a PlayerBehavior can hold a replacement of
    // its own, so another kind is reported and destroyed.
    auto* behavior = dynamic_cast<PlayerBehavior*>(made);
    if (made && !behavior) {
        DebugPrint("SetReplacementBehavior: %s is no player behavior\n", malrek::GetBehaviorName(creator).CText());
        vyk::DeleteBehaviorChain(made);
    }
    m_replacementInitData = record;
    m_replacement = behavior;
    if (behavior) {
        // The creature is set before the behaviour can be entered, since MalrekBehavior::Init
        // looks the player up through it. The kind serves later comparisons and messages.
        behavior->SetCreature(GetCreature());
        behavior->SetKind(creator);
    }
    malrek::MalrekState* state = ChangeState();
    return state ? state->RecordBehaviorChange(creator) : 0;
}

PlayerBehavior* PlayerBehavior::TakeSubReplacement(void** record)
{
    auto* sub = dynamic_cast<PlayerBehavior*>(SubBehavior());
    if (!sub)
        return nullptr;
    *record = sub->m_replacementInitData;
    return sub->m_replacement;
}

bool PlayerBehavior::InstallSubReplacement()
{
    void* record = nullptr;
    PlayerBehavior* replacement = TakeSubReplacement(&record);
    if (!replacement)
        return false;
    // The old sub-behaviour gives the replacement up before it is destroyed, so that it does not take it
    // along.
    static_cast<PlayerBehavior*>(SubBehavior())->ReleaseReplacement();
    // The record is freed only after the new behaviour has been entered with it. A behaviour must
    // therefore copy what it needs in Init and keep no pointer into the record.
    SetSubBehavior(replacement, record);
    FreePlayerInitData(record);
    return true;
}

bool PlayerBehavior::DispatchSliced(vyk::Msg& msg, const SliceRules& rules)
{
    // A routing mode registered with MsgDelivery takes precedence over the one the message reports
    // itself.
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    const int32_t mode = known ? known->routingMode : msg.RoutingMode();
    if (mode == vyk::kRouteInnermostFirst) {
        if (SubBehavior() && SubBehavior()->DispatchMsg(msg))
            return true;
        return HandleMsg(msg);
    }
    if (mode != vyk::kRouteToEveryRunning)
        return false;
    const bool handled = HandleMsg(msg);
    // Looked up only after this behaviour's own handling, which may itself have changed the
    // sub-behaviour.
    if (!SubBehavior())
        return handled;
    if (!IsProcessMsg(msg)) {
        const bool subResult = SubBehavior()->DispatchMsg(msg);
        if (!(rules.drawInstallsNone && msg.Name() == "draw_msg"))
            InstallSubReplacement();
        return handled || subResult;
    }
    auto& process = static_cast<vyk::ProcessMsg&>(msg);
    vyk::ProcessMsg copy(process.rawDt, process.timeScale);
    // The time step is copied on its own, as the handling above may already have changed it.
    copy.dt = process.dt;
    vyk::ProcessMsg& frame = rules.ownCopy ? copy : process;
    bool subResult = false;
    int32_t handOvers = 0;
    // With 0.033 s to share, a behaviour that uses 0.020 s and asks for a successor leaves 0.013
    // s, which the successor gets in the next round of this loop.
    while (frame.dt > 0.0f && SubBehavior()) {
        const float before = frame.dt;
        // The name is fetched before the dispatch because the installation below destroys the
        // behaviour it belongs to, while the messages still need it.
        const vyk::String name = malrek::GetBehaviorName(SubBehavior()->Kind());
        subResult = SubBehavior()->DispatchMsg(frame) || subResult;
        SliceConsumed(before - frame.dt);
        bool replaced = false;
        // Every installation counts towards the frame's limit, since the counter is raised before
        // installEvery is tested. With installEvery the loop also takes a successor that a
        // behaviour asked for while being entered.
        while (InstallSubReplacement()) {
            replaced = true;
            if (++handOvers >= kMaxHandOvers || !rules.installEvery)
                break;
        }
        // A behaviour that neither spends time nor hands over, and replacements without end, would hold
        // the frame forever: the rest of the frame is given up.
        if (!replaced && frame.dt == before) {
            DebugPrint("%s left the frame's time unchanged; the rest of the frame is skipped\n", name.CText());
            break;
        }
        if (handOvers >= kMaxHandOvers) {
            DebugPrint("%s and its replacements handed the frame over %d times; the rest of the frame is skipped\n",
                       name.CText(), handOvers);
            break;
        }
    }
    return handled || subResult;
}

namespace malrek {

// Reading the state through PlayerInitData works for longer records too, because they begin with
// the same state pointer. A null record leaves the behaviour without a state.
void MalrekBehavior::Init(const void* initData)
{
    m_state = initData ? static_cast<const PlayerInitData*>(initData)->state : nullptr;
    if (Creature* player = GetPlayer())
        player->customDispatch = true;
    m_alignTest = nullptr;
    m_alignTarget = nullptr;
    m_alignTargetValid = true;
}

Creature* MalrekBehavior::GetPlayer() const
{
    return dynamic_cast<Creature*>(GetCreature());
}

bool MalrekBehavior::DispatchMsg(vyk::Msg& msg)
{
    // The default rules slice the message itself, so after the call its time step holds only what
    // the behaviours left unused.
    return DispatchSliced(msg, {});
}

bool MalrekBehavior::RunReaction(int32_t index)
{
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    if (!rules || !m_state)
        return false;
    return ChangeBehavior(rules->RunReaction(index, *m_state, this));
}

// Evaluates a given list of entries, so unlike RunReaction it needs no rule set instance.
bool MalrekBehavior::RunReactionObject(const ReactEntry* entries)
{
    if (!m_state)
        return false;
    return ChangeBehavior(ReactRuleSet::RunReactionList(entries, *m_state, this));
}

// True means that a change was asked for, not that it was applied: a request made during another
// change is counted and still answers true.
bool MalrekBehavior::ChangeBehavior(vyk::BehaviorCreator creator)
{
    if (!creator || creator == NamedCreator("b_nobehaviorchange") || !m_state)
        return false;
    // Ten changes fill the slots 0 to 9; the next request finds the count at 10 and stops here
    // with the list of changes, before anything is written past them.
    if (m_state->reactChangeCount >= kMaxReactChanges) {
        vyk::String text = vyk::String::FromText("Infinite loop in testreact\n");
        for (vyk::BehaviorCreator changed : m_state->reactChanges) {
            const vyk::String name = GetBehaviorName(changed);
            // Skips creators that the tables do not know, a null one included.
            if (name == "UnknownBehavior")
                continue;
            text += name;
            text.AppendCText("\n");
        }
        FatalError("%s", text.CText());
    }
    m_state->reactChanges[m_state->reactChangeCount++] = creator;
    void* record = ReactRecord();
    if (g_changeInProgress) {
        // Recorded, not applied: its record has no taker.
        FreePlayerInitData(record);
        return true;
    }
    // The flag stays up over both calls, since entering a superseded behaviour or leaving stealth
    // can lead back here with a new request.
    g_changeInProgress = true;
    SetReplacementBehavior(creator, record);
    ApplyStealthRules(creator, m_state);
    g_changeInProgress = false;
    return true;
}

void* MalrekBehavior::ReactRecord()
{
    return NewPlayerInitData(m_state);
}

// Owns the record whether or not the request is applied. Unlike ChangeBehavior it does not count
// towards the limit on react-driven changes.
void MalrekBehavior::ChangeBehaviorNow(vyk::BehaviorCreator creator, void* record)
{
    // A dropped request's record has no taker.
    if (g_changeInProgress) {
        FreePlayerInitData(record);
        return;
    }
    g_changeInProgress = true;
    if (!record)
        record = NewPlayerInitData(m_state);
    SetReplacementBehavior(creator, record);
    ApplyStealthRules(creator, m_state);
    g_changeInProgress = false;
}

int32_t MalrekBehavior::AnimateStep(vyk::ProcessMsg& msg)
{
    float consumed = 0.0f;
    const int32_t events = Animate(msg, &consumed, true);
    // Only the time used is taken off, so a state that ends in mid-frame leaves the rest for the
    // next behaviour.
    msg.dt -= consumed;
    return events;
}

void MalrekBehavior::PlayOutThen(vyk::ProcessMsg& msg, const char* next)
{
    if (FrameWithoutPlayer(msg))
        return;
    // The change only parks the next behaviour; the owner installs it after this slice and gives
    // it the time left.
    if (AnimateStep(msg) & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator(next), nullptr);
}

bool MalrekBehavior::FrameWithoutPlayer(vyk::ProcessMsg& msg)
{
    if (m_state && GetPlayer())
        return false;
    // Zero time ends the owner's slicing loop at once, without the message about unchanged time.
    msg.dt = 0.0f;
    return true;
}

bool MalrekBehavior::TryStealthKill(MalrekState* state)
{
    Creature* target = state->engageTarget.Get();
    return target && state->CanStealthKill(target);
}

void MalrekBehavior::ApplyStealthRules(vyk::BehaviorCreator creator, MalrekState* state)
{
    if (!state)
        return;
    if (EndsStealth(creator)) {
        state->LeaveStealth(nullptr, false);
        return;
    }
    // A combo keeps stealth only when there is an engage target and the state allows a stealth
    // kill on it.
    if (creator == NamedCreator("b_combo") && !TryStealthKill(state))
        state->LeaveStealth(nullptr, false);
}

vyk::BehaviorCreator GetBehaviorCreator(const char* name)
{
    return NamedCreator(name);
}

vyk::String GetBehaviorName(vyk::BehaviorCreator creator)
{
    // Null goes straight to the fallback name. A creator listed under several names gets the first
    // one.
    if (creator)
        for (int32_t i = 0; i < ReactTables::kBehaviorCount; ++i)
            if (ReactTables::BehaviorCreator(i) == creator)
                return vyk::String::FromText(ReactTables::BehaviorName(i));
    return vyk::String::FromText("UnknownBehavior");
}

bool IsBehaviorChangeInProgress()
{
    return g_changeInProgress;
}

} // namespace malrek
