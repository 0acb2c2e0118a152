/*
 * Drives a monster through AI states, each carried out by a behaviour chain that SetAIState swaps
 * in and ChooseNextState follows up once it finishes. Messages enter through HandleMsg, which
 * consults a handler table shared by the monsters, then the state's chain or the script's own
 * behaviours, then the default handlers. The frame message runs Update, which senses, handles
 * death and contacts and moves between states by priority. Reset must succeed before messages are
 * taken, and the working record is borrowed from the creature's top-level AI behaviour. Leaving
 * the None state suspends the script's own behaviours; returning to it resumes them.
 */
#include "game/scriptclasses/monster/Smonsterscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/movement/GotoCreatureBehavior.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/movement/WalkwaypointsBehavior.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/AITimingCounters.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "game/save/CheckpointID.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/script/probes/GroundProbes.h"
#include "game/scriptclasses/creature/EnemyDebugView.h"
#include "game/scriptclasses/monster/MonsterResponseTable.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/MsgTypeRegistry.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"


#include <cfloat>
#include <cstdint>
#include <cmath>

namespace {

// Indexed by the kind word of the mind block, giving the creature type the monster is registered
// under: kind 0 gives type 2 and kind 7 gives type 0. Reset checks the index against the eight
// entries here.
constexpr int32_t kMonsterKindTypes[] = {2, 1, 3, 4, 5, 6, 7, 0};
constexpr int32_t kUnknownType = 16;
// The monster kind that senses nothing.
constexpr int32_t kSenselessKind = 6;
constexpr float kSensorRange = 800.0f;
constexpr float kSensorPeriod = 0.25f;
// What go home waits before walking.
constexpr float kHomeWait = 0.5f;
// The highlight's colours and the material layer it colours.
const vyk::Vec4 kNormalColour{0.3f, 0.3f, 0.3f, 1.0f};
const vyk::Vec4 kLitColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kHighlightColourKind = 8;
constexpr int32_t kHighlightLayer = 4;
// The creature state of a dead creature, which the highlight looks past.
constexpr int32_t kDeadState = 25;
// The bones of the head-look block.
constexpr int32_t kHeadBones = 4;
// The frame texture key 2 never draws.
constexpr int32_t kExcludedFrame = 11;
// The state a contact is judged as.
constexpr int32_t kContactState = 16;

// Indexed by the kill number of the finish message. OnStealthKillFinish checks that number against
// MindBlock::kStealthKills, so the count must not exceed the twelve names listed.
const char* const kStealthDeaths[] = {
    "stealth_killed_claw_neck_snap",    "stealth_killed_claw_heart_rip",     "stealth_killed_dagger_throat_cut",
    "stealth_killed_dagger_skull_stab", "stealth_killed_sword_entrail_spill", "stealth_killed_sword_throat_stab",
    "stealth_killed_mace_decap",        "stealth_killed_mace_cleave_spine",  "stealth_killed_huge_head_cleave",
    "stealth_killed_huge_waist_cleave", "stealth_killed_polearm_belly_stab", "stealth_killed_polearm_head_stab",
};
constexpr const char* kUnknownStealthDeath = "death_fall_to_knees";

float ViewsDistance(const vyk::Vec3& point)
{
    const vyk::CreatureSimLod* lod = vyk::CreatureSimLod::Instance();
    // With no level-of-detail instance the monster counts as endlessly far away, so nothing is
    // built for its being near a view.
    return lod ? lod->NearestViewDistance(point) : FLT_MAX;
}

// One function for all monsters; SetViewDistance replaces it and puts this default back when given
// null.
Smonsterscript::ViewDistance s_viewDistance = ViewsDistance;

// The all-zero range go home walks with.
const GotoposRange kHomeRange{0.0f, 0.0f};

// Builds a default message just to read its type id. Messages that are built with arguments, such
// as the frame and draw messages, are written out in FillTable.
template <class M>
int32_t IdOf()
{
    return M().TypeId();
}

} // namespace

void Smonsterscript::SetViewDistance(ViewDistance distance)
{
    s_viewDistance = distance ? distance : ViewsDistance;
}

Smonsterscript::Smonsterscript(vyk::ScriptType* type) : _Smonsterscript(type) {}

Smonsterscript::~Smonsterscript()
{
    // The chains are deleted while the sensor and the highlight still exist, so a behaviour being
    // torn down does not find them gone. The owner may already be null here; SetOwnerCreature has
    // then done the unregistering.
    pathCache.clear();
    if (Creature* creature = GetOwnerCreature())
        SensedCreatures::Unregister(creature);
    vyk::DeleteBehaviorChain(retiredBehavior);
    vyk::DeleteBehaviorChain(aiBehavior);
    sensor.reset();
    highlight.reset();
}

// A function-local static, so it is built at first use and shared by the monster scripts.
vyk::Array<Smonsterscript::TableEntry>& Smonsterscript::Table()
{
    static vyk::Array<TableEntry> table(vyk::AllocKind::ScriptInst);
    return table;
}

// Rebuilds the shared table at each successful Reset. The first group of handlers sees a message
// before the behaviours do, whatever they make of it; the second is a fallback for messages the
// behaviours leave unhandled.
void Smonsterscript::FillTable()
{
    vyk::Array<TableEntry>& table = Table();
    // Every id the process has registered has an entry, so that no handled message is dropped for its id.
    const vyk::MsgTypeRegistry& registry = vyk::MsgTypeRegistry::Process();
    const int32_t size = registry.NextId() > kMinTableSize ? registry.NextId() : kMinTableSize;
    table.Clear();
    for (int32_t i = 0; i < size; ++i)
        table.Add(TableEntry());
    const struct {
        int32_t id;
        Handler handler;
    } rows[] = {
        {vyk::ProcessMsg(0.0f, 1.0f).TypeId(), &Call<&Smonsterscript::OnProcess>},
        {IdOf<ReactionMsg>(), &Call<&Smonsterscript::OnReaction>},
        {IdOf<ConversationHandshakeMsg>(), &Call<&Smonsterscript::OnConversationHandshake>},
        {IdOf<StealthKillStartMsg>(), &Call<&Smonsterscript::OnStealthKillStart>},
        {IdOf<StealthKillFinishMsg>(), &Call<&Smonsterscript::OnStealthKillFinish>},
        {IdOf<GrabStartingMsg>(), &Call<&Smonsterscript::OnGrabStarting>},
        {IdOf<CinematicFinishingMsg>(), &Call<&Smonsterscript::OnCinematicFinishing>},
        {IdOf<StringMsg>(), &Call<&Smonsterscript::OnString>},
        {IdOf<ContactDoneMsg>(), &Call<&Smonsterscript::OnContactDone>},
        {IdOf<GetCaptionedNameMsg>(), &Call<&Smonsterscript::OnGetCaptionedName>},
        {IdOf<vyk::PostUnHibernationMsg>(), &Call<&Smonsterscript::OnPostUnHibernation>},
        {IdOf<IsSuperjumpTargetableMsg>(), &Call<&Smonsterscript::OnIsSuperjumpTargetable>},
        {IdOf<InterestingEventMsg>(), &Call<&Smonsterscript::OnInterestingEvent>},
        {IdOf<vyk::GetSoundNameMsg>(), &Call<&Smonsterscript::OnGetSoundName>},
        {IdOf<PhraseHandshakeMsg>(), &Call<&Smonsterscript::OnPhraseHandshake>},
        {IdOf<vyk::GetWaypointsMsg>(), &Call<&Smonsterscript::OnGetWaypoints>},
        {IdOf<ResurrectCreatureMsg>(), &Call<&Smonsterscript::OnResurrect>},
        {vyk::DrawMsg(nullptr).TypeId(), &Call<&Smonsterscript::OnDraw>},
    };
    // An id outside the table is skipped instead of being written past its end.
    for (const auto& row : rows)
        if (row.id >= 0 && row.id < table.Count())
            table[row.id].handler = row.handler;
    // These go in the byDefault slot, so a state's behaviour gets the first chance to answer a
    // hit, a missile, an alignment or a query.
    const struct {
        int32_t id;
        Handler handler;
    } defaults[] = {
        {IdOf<GetHitMsg>(), &Call<&Smonsterscript::OnGetHit>},
        {IdOf<MissileImpactMsg>(), &Call<&Smonsterscript::OnMissileImpact>},
        {IdOf<StealthKillAlignMsg>(), &Call<&Smonsterscript::OnStealthKillAlign>},
        {IdOf<CreatureStateMsg>(), &Call<&Smonsterscript::OnCreatureState>},
        {IdOf<QueryAwarenessMsg>(), &Call<&Smonsterscript::OnQueryAwareness>},
    };
    for (const auto& row : defaults)
        if (row.id >= 0 && row.id < table.Count())
            table[row.id].byDefault = row.handler;
    // HandleMsg reads through this pointer and count and not through the array, so both must be
    // taken again once the array has been refilled and may have moved.
    s_entries = table.begin();
    s_entryCount = table.Count();
}

// Looked up at each call and not kept, because the record belongs to the top behaviour. It is null
// without an owner or when the top behaviour is of another class.
MonsterStateData* Smonsterscript::MonsterState() const
{
    Creature* creature = GetOwnerCreature();
    auto* top = creature ? dynamic_cast<TopLevelAIBehavior*>(creature->TopBehavior()) : nullptr;
    return top ? &top->MonsterState() : nullptr;
}

// Builds the monster's working state from its record: type, sensor, highlight, weapons, head
// tracking, collision, walker, look and health. The order matters in places: the ground snap comes
// before the walker is placed, and the started flag is raised last.
void Smonsterscript::Reset()
{
    Creature* creature = GetOwnerCreature();
    MonsterStateData* record = MonsterState();
    // Leaving here on a first start keeps the started flag false, so StartObject skips the
    // inherited start and HandleMsg refuses messages until the creature is deleted.
    if (!record) {
        DebugPrint("Creature '%s' running monsterscript must also be running toplevelai behavior.\n", OwnName());
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && creature)
            tick->ScheduleCreatureForDeletion(creature);
        return;
    }
    FillTable();
    // The script's own copy; CreateStateBehavior passes its address to the hunting and hit states.
    combatTune = record->tune.Combat();

    const int32_t kind = record->tune.MindWord(MindBlock::kKind);
    // Kind 2 gives type 3, while a kind of 9 or -1 gives type 16.
    record->creatureType = kind >= 0 && kind < 8 ? kMonsterKindTypes[kind] : kUnknownType;
    SensedCreatures::Register(creature, record->creatureType);

    const float sensingRange = record->tune.MindFloat(MindBlock::kSensingRange);
    // Sight is asked for in any case; the range bands join it when the mind block gives a positive
    // sensing range, which SetRange then receives.
    const int32_t modes = CreatureSensor::kSight | (sensingRange > 0.0f ? CreatureSensor::kBands : 0);
    sensor.reset(new (vyk::AllocKind::ScriptInst) CreatureSensor(creature, record->tune.Perception(), kSensorRange,
                                                                 vyk::kTargetTypeMask, modes, kSensorPeriod));
    if (sensingRange > 0.0f)
        sensor->SetRange(sensingRange);

    pathCache.clear();
    RemoveHighlight();
    // The highlight needs the sensing range as well as its own switch: UpdateHighlight searches
    // the sensor's in-range list and uses the range as its radius.
    if (record->tune.MindWord(MindBlock::kHighlight) != 0 && sensingRange > 0.0f) {
        highlight = std::make_unique<Highlight>();
        highlight->radius = sensingRange;
        if (vyk::RenderContext* context = creature->GetModelInstance().GetRenderContext())
            context->OverrideMaterialLayer(0, kHighlightLayer);
        SetHighlightLit(false);
    }

    PreloadVoice(*record);

    creature->timeScaleIndex = 3;
    distanceTimer = 0.0f;
    clock = 0.0f;
    calmTimer = 0.0f;
    // Starting out as calmed keeps Update from wiping the memory of a monster that nothing has
    // stirred yet.
    calmed = true;
    corpseNoticed = false;
    rememberedCreature.Set(nullptr);
    eventSource.Set(nullptr);
    eventSourceType = kUnknownType;
    eventSourceState = kNoEventState;
    aiBehavior = nullptr;
    allowCharmedReturn = true;
    allowModeReturn = true;
    homePosition = creature->Position();
    suspendAnswer = true;
    // A full timer makes the first view check due at once instead of after a whole period.
    viewTimer = FLT_MAX;

    // A monster that starts near a view gets its weapons and head tracking here, because
    // CheckViewDistance acts just when a limit is crossed and would see no crossing.
    lastViewDistance = s_viewDistance(creature->Position());
    if (lastViewDistance <= kWeaponViewDistance && record->weaponSet)
        record->weaponSet->MakeWeapons();
    if (lastViewDistance <= kHeadViewDistance)
        BuildHeadTracking(*record);

    Actor::SetDefaultCollision(creature, *record);
    Actor::SetStandardCollisionMasks(creature);
    vyk::Vec3 grounded = creature->Position();
    // When no ground is found the creature stays where it was put.
    if (SnapToGround(grounded, creature))
        creature->SetPosition(grounded);
    // A walker left from an earlier Reset is reused, but it is placed afresh, at the position the
    // ground snap has just settled.
    if (!record->walker)
        record->walker = std::make_unique<Polywalker>();
    Actor::PlaceWalker(*record->walker, *creature, creature->Position());

    // The texture frames that give the monster its look: those asked for, or drawn (key 2 never frame 11).
    SetDataChosenFrame1(ChooseTextureFrame(DataTextureFrame1(), 1));
    SetDataChosenFrame2(ChooseTextureFrame(DataTextureFrame2(), 2, {kExcludedFrame}));
    SetDataChosenFrame3(ChooseTextureFrame(DataTextureFrame3(), 3));

    // A positive health in the script data replaces the record's, and the result is written back
    // so that both agree: data 80 over record 50 gives 80 in both, data 0 gives 50 in both.
    if (DataHealth() > 0.0f)
        record->health = DataHealth();
    SetDataHealth(record->health);

    // Set before the call below, which therefore goes from None to None: no suspend or resume
    // message is sent and no behaviour starts, but the start priority is recorded.
    aiState = None_aiState;
    aiStateMode = 0;
    if (record->startActive)
        SetAIState(None_aiState, nullptr, kStartActivePriority);
    started = true;
}

void Smonsterscript::StartObject()
{
    Reset();
    if (started)
        _Smonsterscript::StartObject();
}

void Smonsterscript::StopObject()
{
    vyk::DeleteBehaviorChain(retiredBehavior);
    vyk::DeleteBehaviorChain(aiBehavior);
    _Smonsterscript::StopObject();
}

// Runs up to three steps and answers true when one of them handled the message. The table handler
// does not hold the message back from the behaviours; the default handler runs just when the
// behaviours did not take it. A GetHitMsg, for example, has no first handler, so it goes to the
// state's chain and reaches OnGetHit if the chain declines.
bool Smonsterscript::HandleMsg(vyk::Msg& msg)
{
    if (!started)
        return false;
    const int32_t id = msg.TypeId();
    static const TableEntry kNoEntry;
    const TableEntry& entry = id >= 0 && id < s_entryCount ? s_entries[id] : kNoEntry;
    const bool first = entry.handler && entry.handler(*this, msg);
    bool second = false;
    // Read after the first handler, which may have changed the state. A reaction that starts a
    // state is therefore also delivered to the new state's chain, and a frame message reaches the
    // behaviour that Update has just left in place.
    if (aiBehavior)
        second = DispatchMsgToBehaviorChain(aiBehavior, msg, GetOwnerCreature());
    else if (Behaviors().Head())
        second = Sbasecreaturescript::HandleMsg(msg);
    const bool third = !second && entry.byDefault && entry.byDefault(*this, msg);
    return first || second || third;
}

void Smonsterscript::SetOwnerCreature(Creature* creature)
{
    // The clean-up happens while the old owner is still known, since unregistering needs it. With
    // the flag down, messages are refused until a Reset succeeds for the next owner.
    if (!creature && GetOwnerCreature()) {
        vyk::DeleteBehaviorChain(retiredBehavior);
        vyk::DeleteBehaviorChain(aiBehavior);
        SensedCreatures::Unregister(GetOwnerCreature());
        started = false;
    }
    _Smonsterscript::SetOwnerCreature(creature);
}

void Smonsterscript::Resume(uintptr_t argument)
{
    // While a state's behaviour is in charge the resume is not passed on, so the script's own
    // thread does not run on beside it.
    if (!aiBehavior)
        _Smonsterscript::Resume(argument);
}

// Drops the script's pointers to a behaviour that is going away. The AI state and its priority
// keep their values; with no behaviour to finish, Update does not call ChooseNextState for it.
void Smonsterscript::ForgetBehavior(vyk::Behavior* behavior)
{
    if (behavior == commandBehavior) {
        commandBehavior = nullptr;
        commandPriority = 0.0f;
    }
    if (behavior == aiBehavior)
        aiBehavior = nullptr;
    Sbasecreaturescript::ForgetBehavior(behavior);
}

void Smonsterscript::PushSignal(int32_t code)
{
    // The code waits until the end of an Update, which hands the queue to the script in the order
    // of pushing.
    signalQueue.push_back(code);
}

// Calls the inherited handler directly, past the table and the AI chain. Suspend and resume
// messages are thereby meant for the script's own behaviours and not for the state being swapped.
void Smonsterscript::SendToListened(vyk::Msg& msg)
{
    Sbasecreaturescript::HandleMsg(msg);
}

void Smonsterscript::ResetSensorEvents()
{
    // The sensor reports every tracked creature anew at its next update.
    if (sensor)
        sensor->ResetEvents();
}

// Finds the behaviour by its registered name and creates it with this script as the last argument.
// The callers pass a local init record, which is valid just for the length of this call. An
// unregistered name is reported and gives null.
vyk::Behavior* Smonsterscript::StartState(const char* name, const void* record)
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    vyk::BehaviorCreator creator = behaviors ? behaviors->FindName(name) : nullptr;
    if (!creator) {
        DebugPrint("%s : the AI state behavior '%s' is not registered\n", OwnName(), name);
        return nullptr;
    }
    return vyk::CreateBehavior(GetOwnerCreature(), creator, record, this);
}

// Maps a state to its behaviour and the init record that goes with it. The text, the object and
// the event values are used by the states that need them and ignored by the others. States without
// a behaviour, None among them, give null, and HandleMsg then sends messages to the script's own
// behaviours.
vyk::Behavior* Smonsterscript::CreateStateBehavior(int32_t state, Creature* target, const vyk::String& text,
                                                   Creature* object, int32_t eventState, int32_t eventKind)
{
    MonsterStateData* record = MonsterState();
    if (!record)
        return nullptr;
    const MeleeCombatTune* combat = &combatTune;
    switch (state) {
    case Watch_aiState: {
        const WatchInitData init(record, target, 10.0f, eventState, eventKind);
        return StartState(WatchBehavior::kBehaviorName, &init);
    }
    case Investigate_aiState: {
        const InvestigateInitData init(record, target, vyk::String());
        return StartState(InvestigateBehavior::kBehaviorName, &init);
    }
    case Cower_aiState:
    case Flee_aiState:
    case TownsfolkWatchFight_aiState:
    case Challenge_aiState: {
        // The index is the distance from Cower_aiState, so these four states must stay numbered
        // consecutively in the order of the names.
        static const char* const kNames[] = {CowerBehavior::kBehaviorName, FleeBehavior::kBehaviorName,
                                             TownsfolkWatchFightBehavior::kBehaviorName,
                                             ChallengeBehavior::kBehaviorName};
        const MonsterTargetInitData init(record, target);
        return StartState(kNames[state - Cower_aiState], &init);
    }
    case Hunt_aiState:
    case HuntAlerted_aiState: {
        // The last value is what tells an alerted hunt (1) from a plain one (0); both run the same
        // behaviour.
        const HuntInitData init(record, target, combat, state == HuntAlerted_aiState ? 1 : 0);
        return StartState(HuntBehavior::kBehaviorName, &init);
    }
    case RangeHunt_aiState:
    case Assassinate_aiState: {
        const HuntInitData init(record, target, combat, 0);
        return StartState(state == RangeHunt_aiState ? "range_hunt" : AssassinateBehavior::kBehaviorName, &init);
    }
    case GotoBody_aiState: {
        // Meant for the way back: SetAIState has just put "walk" here, and the go-home state that
        // follows leaves the value alone, so a monster that ran to a body also runs home.
        moveAnimation = vyk::String::FromText("run");
        const GotoBodyInitData init(record, target);
        return StartState(GotoBodyBehavior::kBehaviorName, &init);
    }
    case GetHit_aiState: {
        GetHitInitData init(record);
        init.target = target;
        init.tune = combat;
        return StartState(GetHitBehavior::kBehaviorName, &init);
    }
    case Grabbed_aiState: {
        const GrabbedInitData init(record, target);
        return StartState(GrabbedBehavior::kBehaviorName, &init);
    }
    case Charmed_aiState: {
        moveAnimation = vyk::String::FromText("run");
        const CharmedInitData init(record, text, target);
        return StartState(CharmedBehavior::kBehaviorName, &init);
    }
    case Ruptured_aiState: {
        const RupturedInitData init(record);
        return StartState(RupturedBehavior::kBehaviorName, &init);
    }
    case JumpAttackGetHit_aiState: {
        JumpAttackGetHitInitData init(record);
        init.attacker = target;
        return StartState(JumpAttackGetHitBehavior::kBehaviorName, &init);
    }
    case Death_aiState: {
        const MonsterDeathInitData init(record, text);
        return StartState(DeathBehavior::kBehaviorName, &init);
    }
    case StealthKilled_aiState: {
        // The state itself is plain idling; what sets it apart is the other set of collision
        // masks.
        Actor::SetAlternateCollisionMasks(GetOwnerCreature());
        const ActorInitData init(record);
        return StartState(IdleBehavior::kBehaviorName, &init);
    }
    case GoHome_aiState: {
        // Creatures already tracked are reported again during the walk home, so their presence is
        // not lost as old news.
        ResetSensorEvents();
        const GotoposInitData walk(record, homePosition, moveAnimation, suspendAnswer ? 1u : 0u, 0.0f, kHomeRange,
                                   0);
        // The answer to the suspend message counts for one walk home, then falls back to true.
        suspendAnswer = true;
        const GoHomeInitData init(walk, kHomeWait);
        return StartState(GoHomeBehavior::kBehaviorName, &init);
    }
    case Conversation_aiState:
    case Cinematic_aiState: {
        const InConversationInitData init(record, target, object, vyk::String::FromText("idle"),
                                          state == Cinematic_aiState ? 1 : 0);
        return StartState(InConversationBehavior::kBehaviorName, &init);
    }
    default:
        return nullptr;
    }
}

// Leaves the current state and enters another in a fixed order: a broken-off conversation is
// ended, the old chain deleted, the script told of death, its own behaviours suspended or resumed,
// and the new behaviour created. The state fields are written last, so aiState still names the old
// state in the steps before. No priority is compared here; callers must do that themselves.
void Smonsterscript::SetAIState(int32_t state, Creature* target, float priority, const vyk::String& text,
                                Creature* object, int32_t eventState, int32_t eventKind)
{
    MonsterStateData* record = MonsterState();
    Creature* creature = GetOwnerCreature();
    Creature* talked = conversationObject.Get();
    // A conversation cut short by another state, such as a hit, must be called off at the creature
    // controlling it. Going to None or into another talk sends nothing, and neither does a
    // cinematic, whose kind is 1.
    if (talked && conversationKind == 0 && state != None_aiState && state != Conversation_aiState &&
        state != Cinematic_aiState) {
        ConversationHandshakeMsg end;
        end.value = 2;
        talked->HandleMsg(end);
    }
    // The old chain is gone before the new one is made, so two states do not act on the creature
    // together.
    vyk::DeleteBehaviorChain(aiBehavior);
    // Entering death again from death does not call the script's ondeath a second time.
    if (state == Death_aiState && aiState != Death_aiState) {
        RemoveHighlight();
        Invokeondeath();
    }
    // Home, animation and look mode are taken when the monster leaves None and not at later
    // changes. Going from None to Watch at point A and on to Hunt at point B keeps A as home.
    if (aiState == None_aiState && state != None_aiState) {
        SuspendMsg suspend;
        SendToListened(suspend);
        suspendAnswer = suspend.answer != 0;
        if (record) {
            savedAnimation = record->animName.IsEmpty() ? vyk::String::FromText("idle") : record->animName;
            savedLookMode = record->lookMode;
            savedValid = true;
        }
        if (creature)
            homePosition = creature->Position();
    } else if (aiState != None_aiState && state == None_aiState) {
        ResumeMsg resume;
        SendToListened(resume);
        // What was saved is put back once; the flag keeps a stale copy from overwriting the record
        // later.
        if (savedValid && record) {
            savedValid = false;
            record->animName = savedAnimation;
            Actor::SetLookMode(*record, savedLookMode);
        }
    }
    // Each new state starts with walking as its way home, which GotoBody and Charmed then change
    // to running. GoHome is left out because it is about to use the value.
    if (state != GoHome_aiState)
        moveAnimation = vyk::String::FromText("walk");
    // This local hides the member flag of the same name for the rest of the function.
    vyk::Behavior* started = CreateStateBehavior(state, target, text, object, eventState, eventKind);
    aiTarget.Set(target);
    aiState = state;
    aiPriority = priority;
    aiBehavior = started;
    aiStateMode = 0;
}

// Follows up a finished state: first the script event or memory wipe that belongs to its end, then
// the next state. A hunt that ends at priority 7.5 leads to GoHome at priority 0, and the end of
// that walk leads to None.
void Smonsterscript::ChooseNextState()
{
    if (aiState == Conversation_aiState) {
        vyk::String name = GetConversationName(aiBehavior);
        // A monster that left once its part was said waits a frame in place of the state's behaviour: the
        // conversation it left gives the name, and its release later finds the monster gone.
        if (Creature* talked = conversationObject.Get(); name.IsEmpty() && talked) {
            name = talked->Name();
            conversationObject.Set(nullptr);
            conversationKind = -1;
        }
        Invokeonconversationended(name);
    } else if (aiState == Charmed_aiState)
        Invokeoncharmended();
    else if (aiState == Flee_aiState)
        WipeMemory();

    // The highest priority keeps lesser events from starting a state while the AI is switched off;
    // OnConversationHandshake has its own branch for this case.
    if (!aiEnabled) {
        SetAIState(None_aiState, nullptr, FLT_MAX);
        return;
    }
    // At zero priority just the walk home leads on to None. Without this test GoHome would follow
    // itself without end.
    if (aiPriority <= 0.0f) {
        if (aiState == GoHome_aiState)
            SetAIState(None_aiState, nullptr, 0.0f);
        return;
    }
    // A charmed state, or one in mode 1, can be barred from going home by its flag; the monster
    // then drops straight to None where it stands.
    const bool mayReturn = (aiState != Charmed_aiState || allowCharmedReturn) && (aiStateMode != 1 || allowModeReturn);
    if (!mayReturn || aiState >= Invalid_aiState) {
        if (aiState == Invalid_aiState)
            DebugPrint("'%s' is in Invalid_aiState in monsterscript\n", OwnName());
        else if (aiState >= kStateCount)
            DebugPrint("'%s' is in unknown AI state %d in monsterscript\n", OwnName(), aiState);
        SetAIState(None_aiState, nullptr, 0.0f);
        return;
    }
    SetAIState(GoHome_aiState, nullptr, 0.0f);
}

// Draws debug aids and answers false, so that drawing does not count as having handled the
// message. The name and health are drawn without a flag; the rest depends on the enemy debug
// flags.
bool Smonsterscript::OnDraw(vyk::Msg&)
{
    Creature* creature = GetOwnerCreature();
    const MonsterStateData* record = MonsterState();
    if (!creature || !record)
        return false;
    const auto flag = [](uint32_t bit) { return DebugFlags::IsSet(kDebugEnemy, bit); };
    const vyk::Vec4& colour = EnemyDebugView::kColour;
    EnemyDebugView::DrawNameAndHealth(*creature, record->health);
    // Starts at 1 because each line joins a point to the one before: three points give two lines,
    // and an empty or single-point path gives none.
    if (flag(EnemyDebugFlag::SoundPaths))
        for (int32_t i = 1; i < debugPath.Count(); ++i)
            vyk::DebugDraw::Line(debugPath[i - 1], debugPath[i], colour);
    if (flag(EnemyDebugFlag::DisableEnemies))
        DrawCreatureDebugTextAtBone(creature, colour, -1, "Disabled");
    if (flag(EnemyDebugFlag::Behaviors))
        DrawScriptThreads(creature->Position(), aiBehavior);
    if (flag(EnemyDebugFlag::Polywalk)) {
        if (!record->walker) {
            DrawCreatureDebugTextAtBone(creature, colour, -1, "no polywalker");
        } else if (!record->walker->IsWalking()) {
            DrawCreatureDebugTextAtBone(creature, colour, -1, "invalid polywalker");
        } else {
            EnemyDebugView::DrawWalkerPoint(*creature, *record->walker);
            record->walker->DebugDraw();
        }
    }
    if (flag(EnemyDebugFlag::Position))
        EnemyDebugView::DrawPosition(*creature);
    return false;
}

bool Smonsterscript::OnProcess(vyk::Msg& msg)
{
    // The update counts towards the script calls of the AI timing page.
    const uint64_t stamp = ReadCycleCounter64();
    // The cast relies on FillTable having paired this handler with the frame message's id; the
    // other handlers cast on the same ground.
    Update(static_cast<vyk::ProcessMsg&>(msg).dt);
    AITimingFrame::Add(AITimingCounter::ScriptCalls, uint32_t(ElapsedMicroseconds64(stamp)));
    return false;
}

// One frame of the monster. Sensing and looking come first, then the pending request, death and
// contact, each of which may change the state; the check for a finished behaviour follows, so it
// sees the state they left. Perception comes after that, and queued signals reach the script last.
void Smonsterscript::Update(float dt)
{
    MonsterStateData* record = MonsterState();
    Creature* creature = GetOwnerCreature();
    if (!record || !creature)
        return;
    // A chain set aside earlier is freed here, at the start of an update and before the current
    // state is looked at.
    vyk::DeleteBehaviorChain(retiredBehavior);
    clock += dt;
    // The senseless kind has a sensor like the others, but it is not updated here.
    if (sensor && record->tune.MindWord(MindBlock::kKind) != kSenselessKind)
        sensor->Update(dt);
    CheckViewDistance(dt);
    if (record->lookHandle) {
        if (record->lookMode == ActorStateData::kLookAtTarget) {
            if (Creature* looked = lookTarget.Get())
                Actor::UpdateLookAtTarget(*record, *creature, looked, dt);
        } else if (record->lookMode == ActorStateData::kLookNearest && sensor) {
            Actor::UpdateLookNearest(*record, *creature, *sensor, dt);
        } else if (record->lookMode == ActorStateData::kLookAround) {
            Actor::UpdateLookAround(*record, *creature, dt);
        }
    }
    if (highlight)
        UpdateHighlight(dt);
    // Time counts while nothing holds the monster's attention and starts again at zero as soon as
    // something does. With a calm-down time of 5 and frames of 0.5, the tenth frame reaches 5.0
    // and the eleventh wipes the memory, as the limit must be exceeded.
    if (EffectivePriority() <= 0.0f) {
        calmTimer += dt;
        if (calmTimer > record->tune.MindFloat(MindBlock::kCalmDown) && !calmed)
            WipeMemory();
    } else {
        calmTimer = 0.0f;
        calmed = false;
    }
    if (record->request.pending) {
        // Cleared before the state changes, so that a request made during the change survives for
        // the next update.
        record->request.pending = false;
        SetAIState(record->request.state, record->request.target.Get(), record->request.priority);
    }
    // A state held at FLT_MAX may finish before death takes over; a lesser one is cut off at once.
    // This stands before ChooseNextState, which would otherwise send a monster without health
    // home.
    if (record->health <= 0.0f &&
        ((aiBehavior && aiBehavior->IsFinished()) || EffectivePriority() < FLT_MAX)) {
        record->health = 0.0f;
        SetAIState(Death_aiState, nullptr, FLT_MAX, record->deathKind);
    }
    // Judges the contact noted by OnContactDone, on the frame after it arrived or later in the
    // same one, and not inside the message itself.
    if (Creature* contact = contactCreature.Get(); contact && record->health > 0.0f)
        Judge(contact, contactFlag ? MonsterResponse::kContact : MonsterResponse::kTouched, TypeOf(contact),
              kContactState, creature);
    // Cleared even when the monster is out of health, so one contact is not judged twice.
    contactCreature.Set(nullptr);
    if (aiBehavior && aiBehavior->IsFinished())
        ChooseNextState();
    Perceive(dt);
    while (!signalQueue.empty()) {
        // The value is copied and removed before the script runs, so a signal pushed by the
        // script's own handler joins the end of the queue and is delivered in this same loop.
        const int32_t value = signalQueue.front();
        signalQueue.pop_front();
        Invokeonbehaviorsignal(value);
    }
}

// Builds or drops weapons and head tracking as the monster crosses limits around the nearest view.
// It compares this check's distance with the last one, so it acts on a crossing and not on each
// check. Update must have found the record and the creature before calling it.
void Smonsterscript::CheckViewDistance(float dt)
{
    // Holds the timer at its ceiling, so the full value set by Reset stays valid when time is
    // added.
    viewTimer = viewTimer >= FLT_MAX - dt ? FLT_MAX : viewTimer + dt;
    if (viewTimer <= kViewCheckPeriod)
        return;
    viewTimer = 0.0f;
    MonsterStateData* record = MonsterState();
    Creature* creature = GetOwnerCreature();
    const float d = s_viewDistance(creature->Position());
    const float p = lastViewDistance;
    CreatureWeaponSet* weapons = record->weaponSet.get();
    if (weapons && d <= kWeaponViewDistance && p > kWeaponViewDistance)
        weapons->MakeWeapons();
    // The limit for dropping is the building limit times a factor, to avoid building and dropping
    // in turn at the edge. Were they 100 and 1.2, weapons would appear on coming within 100 and go
    // on passing 120. Drawn weapons are kept.
    const float weaponsGone = kWeaponViewDistance * kViewHysteresis;
    if (weapons && d > weaponsGone && p <= weaponsGone && !weapons->IsWeaponDrawn())
        weapons->DeleteWeapons();
    if (d <= kHeadViewDistance && p > kHeadViewDistance)
        BuildHeadTracking(*record);
    const float headGone = kHeadViewDistance * kViewHysteresis;
    if (d > headGone && p <= headGone) {
        // Once the handle is gone, Update skips looking altogether until BuildHeadTracking makes a
        // new one.
        Actor::DeleteLookHandle(*record);
        record->lookTarget.Set(nullptr);
    }
    lastViewDistance = d;
}

void Smonsterscript::BuildHeadTracking(MonsterStateData& record)
{
    Creature* creature = GetOwnerCreature();
    // An existing handle is kept, so a repeated call does no harm to a look already under way.
    if (record.lookHandle || !creature)
        return;
    // The head-look block lists the bones that turn (-1: none), each at full weight.
    vyk::Map<uint16_t, float> weights;
    for (int32_t i = 0; i < kHeadBones; ++i) {
        // Offsets count in bytes, four to a word: 0, 4, 8 and 12. The test below drops -1 and
        // anything that does not fit the 16-bit key, and a bone listed twice ends up as one entry.
        const int32_t bone = record.tune.Word(MonsterTuneLayout::kHeadLook, 4 * i);
        if (bone >= 0 && bone <= UINT16_MAX)
            weights[uint16_t(bone)] = 1.0f;
    }
    Actor::MakeLookHandle(record, *creature, weights);
}

// Works at intervals instead of each frame and looks for one living sensed creature of kind 0
// nearer than the radius; the first one found is enough. With no sensor the answer is that none is
// near.
void Smonsterscript::UpdateHighlight(float dt)
{
    highlight->timer += dt;
    if (highlight->timer < kHighlightPeriod)
        return;
    highlight->timer = 0.0f;
    Creature* creature = GetOwnerCreature();
    bool near = false;
    if (sensor && creature)
        for (const CreatureSensor::Sensed& sensed : sensor->InRange()) {
            Creature* other = sensed.creature.Get();
            if (other && sensed.kind == 0 && sensed.state != kDeadState &&
                (other->Position() - creature->Position()).Length() < highlight->radius) {
                near = true;
                break;
            }
        }
    // Colours and script events follow a change, so the script hears of one arrival once and not
    // at each check.
    if (near != highlight->lit) {
        SetHighlightLit(near);
        if (near)
            Invokeonplayernear();
        else
            Invokeonplayerfar();
    }
}

void Smonsterscript::SetHighlightLit(bool lit)
{
    // The flag is written even when there is no render context, so UpdateHighlight still notices
    // changes and raises its events. The highlight must exist when this is called.
    highlight->lit = lit;
    Creature* creature = GetOwnerCreature();
    vyk::RenderContext* context = creature ? creature->GetModelInstance().GetRenderContext() : nullptr;
    if (!context)
        return;
    context->SetMaterialLayerColor(kHighlightColourKind, lit ? kLitColour : kNormalColour, 0, kHighlightLayer);
    context->Commit();
}

void Smonsterscript::RemoveHighlight()
{
    if (!highlight)
        return;
    // The colour goes back before the highlight is freed, because SetHighlightLit writes into it.
    // The script then hears that the player is far, whether or not the highlight was lit.
    SetHighlightLit(false);
    highlight.reset();
    Invokeonplayerfar();
}

// Accepts three kinds of reaction: charm (2) and jump attack (7) when the present priority is
// lower than theirs, rupture (6) at any priority. The accepted flag is written just when a state
// starts, while the message counts as handled in either case.
bool Smonsterscript::OnReaction(vyk::Msg& msg)
{
    auto& reaction = static_cast<ReactionMsg&>(msg);
    const vyk::String text = vyk::String::FromText(reaction.name ? reaction.name : "");
    const float e = EffectivePriority();
    if (reaction.kind == 2 && e < kCharmPriority) {
        SetAIState(Charmed_aiState, reaction.source, kCharmPriority, text);
        reaction.accepted = true;
    } else if (reaction.kind == 6) {
        SetAIState(Ruptured_aiState, reaction.source, FLT_MAX, text);
        reaction.accepted = true;
    } else if (reaction.kind == 7 && e < kJumpAttackPriority) {
        SetAIState(JumpAttackGetHit_aiState, reaction.source, kJumpAttackPriority);
        reaction.accepted = true;
    }
    return true;
}

// Value 0 begins a conversation, 1 a cinematic and 2 ends either. A start gets in when the present
// priority is lower, when the AI is switched off, or when the monster is in its one-frame wait
// after leaving a talk.
bool Smonsterscript::OnConversationHandshake(vyk::Msg& msg)
{
    auto& handshake = static_cast<ConversationHandshakeMsg&>(msg);
    if (handshake.value == 0 || handshake.value == 1) {
        const int32_t state = handshake.value == 0 ? Conversation_aiState : Cinematic_aiState;
        const float e = EffectivePriority();
        if (e < kConversationPriority) {
            SetAIState(state, handshake.creature, kConversationPriority, vyk::String(), handshake.controlling);
        } else if (!aiEnabled) {
            // Keeps the switched-off monster at the highest priority, so taking part in a scene
            // does not open it to other events.
            SetAIState(state, handshake.creature, FLT_MAX, vyk::String(), handshake.controlling);
        } else if (aiBehavior && aiBehavior->Kind() == vyk::CreateWaitOneFrameBehavior) {
            SetAIState(state, handshake.creature, kConversationPriority, vyk::String(), handshake.controlling);
        }
        conversationObject.Set(handshake.controlling);
        conversationKind = handshake.value;
    } else if (handshake.value == 2) {
        // An end without a remembered partner changes nothing, so a second end message does not
        // raise the script event again.
        if (Creature* talked = conversationObject.Get()) {
            Invokeonconversationended(talked->Name());
            conversationObject.Set(nullptr);
            conversationKind = -1;
            SetAIState(None_aiState, nullptr, 0.0f);
        }
    }
    return true;
}

bool Smonsterscript::OnStealthKillStart(vyk::Msg& msg)
{
    auto& start = static_cast<StealthKillStartMsg&>(msg);
    // The monster's own creature is asked whether the kill is allowed, which lets the behaviours
    // answering its messages refuse. On refusal the accepted field keeps the sender's value.
    StealthKillQueryMsg query;
    Creature* creature = GetOwnerCreature();
    if (creature)
        creature->HandleMsg(query);
    if (query.allowed) {
        start.accepted = 1;
        SetAIState(StealthKilled_aiState, nullptr, kStealthKillPriority);
    }
    return true;
}

bool Smonsterscript::OnStealthKillFinish(vyk::Msg& msg)
{
    const int32_t kill = static_cast<StealthKillFinishMsg&>(msg).value;
    // A monster already held at the highest priority, for instance by death or a grab, ignores the
    // finish.
    if (EffectivePriority() >= FLT_MAX)
        return true;
    MonsterStateData* record = MonsterState();
    record->health = 0.0f;
    // A number outside the list still kills; it is reported and uses the substitute death name.
    const bool known = kill >= 0 && kill < MindBlock::kStealthKills;
    if (!known)
        DebugPrint("%s: unimplemented stealth kill reaction - whichKill=%d\n", OwnName(), kill);
    SetAIState(Death_aiState, nullptr, FLT_MAX, vyk::String::FromText(known ? kStealthDeaths[kill] : kUnknownStealthDeath));
    return true;
}

bool Smonsterscript::OnGrabStarting(vyk::Msg& msg)
{
    auto& grab = static_cast<GrabStartingMsg&>(msg);
    // Answering false leaves the grab to the behaviours' own reply.
    if (EffectivePriority() >= FLT_MAX)
        return false;
    if (Creature* creature = GetOwnerCreature())
        grab.returnPos = creature->Position();
    SetAIState(Grabbed_aiState, grab.grabber, FLT_MAX);
    return true;
}

bool Smonsterscript::OnCinematicFinishing(vyk::Msg& msg)
{
    Creature* finishing = static_cast<CinematicFinishingMsg&>(msg).cinematic;
    // Forgets the partner just when it is the cinematic that is ending; the script event is raised
    // either way, with an empty name when no creature is given. The AI state is left alone here.
    if (finishing && finishing == conversationObject.Get()) {
        conversationObject.Set(nullptr);
        conversationKind = -1;
    }
    Invokeoncinematicfinished(finishing ? finishing->Name() : vyk::String());
    return true;
}

bool Smonsterscript::OnString(vyk::Msg& msg)
{
    const auto& text = static_cast<StringMsg&>(msg);
    Invokeonstringmessage(text.text, text.sender ? text.sender->Name() : vyk::String());
    return true;
}

bool Smonsterscript::OnContactDone(vyk::Msg& msg)
{
    const auto& contact = static_cast<ContactDoneMsg&>(msg);
    // Noted for the next Update to judge. A second contact before then replaces the first.
    contactCreature.Set(contact.holder);
    contactFlag = contact.flag != 0;
    return true;
}

bool Smonsterscript::OnGetCaptionedName(vyk::Msg& msg)
{
    static_cast<GetCaptionedNameMsg&>(msg).name = DataCaptionedName();
    return true;
}

bool Smonsterscript::OnPostUnHibernation(vyk::Msg&)
{
    if (MonsterStateData* record = MonsterState(); record && record->weaponSet)
        record->weaponSet->SyncWeapons();
    return true;
}

bool Smonsterscript::OnIsSuperjumpTargetable(vyk::Msg& msg)
{
    static_cast<IsSuperjumpTargetableMsg&>(msg).answer = DataSuperJumpTargetable() == 1;
    return true;
}

bool Smonsterscript::OnGetHit(vyk::Msg& msg)
{
    auto& hit = static_cast<GetHitMsg&>(msg);
    return OnHit(hit.attacker, hit.result, msg);
}

bool Smonsterscript::OnMissileImpact(vyk::Msg& msg)
{
    auto& impact = static_cast<MissileImpactMsg&>(msg);
    return OnHit(impact.source, impact.result, msg);
}

// The mind block stores a pair of floats per kill, eight bytes apart: kill 3 reads its offset at
// kStealthAlign + 24 and its side offset at + 28. A number outside the list is left unanswered.
bool Smonsterscript::OnStealthKillAlign(vyk::Msg& msg)
{
    auto& align = static_cast<StealthKillAlignMsg&>(msg);
    if (align.value < 0 || align.value >= MindBlock::kStealthKills)
        return false;
    const MonsterStateData* record = MonsterState();
    const int32_t pair = MindBlock::kStealthAlign + 8 * align.value;
    align.offset = record->tune.MindFloat(pair);
    align.sideOffset = record->tune.MindFloat(pair + 4);
    return true;
}

bool Smonsterscript::OnCreatureState(vyk::Msg& msg)
{
    // The fallback state, reported when the current behaviours gave none of their own.
    static_cast<CreatureStateMsg&>(msg).state = 0;
    return true;
}

// Shared by hits and missiles, once the behaviours have declined the message. A hit is refused
// when attacker and monster belong to two different home regions, when the present priority is at
// least that of a hit, or when the record ignores hits. A missing attacker or region does not
// refuse it. Refused hits still count as handled.
bool Smonsterscript::OnHit(Creature* attacker, int32_t& accepted, vyk::Msg& msg)
{
    const MonsterStateData* record = MonsterState();
    const Creature* creature = GetOwnerCreature();
    const bool otherRegion = attacker && creature && attacker->HomeRegion() && creature->HomeRegion() &&
                             attacker->HomeRegion() != creature->HomeRegion();
    if (otherRegion || EffectivePriority() >= kHitPriority || record->hitsIgnored) {
        accepted = 0;
        return true;
    }
    SetAIState(GetHit_aiState, attacker, kHitPriority);
    // HandleMsg has already been past the chain with this message, so the behaviour just created
    // is given it here; otherwise it would not learn of the hit that started it.
    if (aiBehavior)
        DispatchMsgToBehaviorChain(aiBehavior, msg, GetOwnerCreature());
    return true;
}
