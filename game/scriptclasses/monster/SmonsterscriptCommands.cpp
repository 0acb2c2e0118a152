// The monster's natives: the commands that start behaviours and the small questions and settings.

#include "game/scriptclasses/monster/Smonsterscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/movement/WalkwaypointsBehavior.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/messages/GameRand.h"
#include "game/messages/RumbleManager.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "game/save/CheckpointID.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/log/DebugLog.h"
#include "vykApp/frame/GameBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Where a creature stands to use an interactable: the alignment's offsets at this height, probed down this
// far; the walk there ends within 8 of it.
constexpr float kUseHeight = 36.0f;
// Measured from the raised start, not from the object's origin: the line runs from 36 above the
// origin to 36 below it, since 36 - 72 = -36.
constexpr float kUseProbeDepth = 72.0f;
constexpr GotoposRange kUseRange{0.0f, 8.0f};
// A missing conversation partner is waited out this long.
constexpr float kMissingPartnerWait = 10.0f;

} // namespace

// A mismatch is only reported and the calling command carries on. A null owner passes silently.
void Smonsterscript::CheckOwner(vyk::ScriptObject* owner) const
{
    if (owner && owner != this)
        DebugPrint("Potential A-Bug: script command in %s is being run by another script.\n%s\n", OwnName(),
                   "May crash if user quits at this point.");
}

vyk::Sequence* Smonsterscript::OneFrame()
{
    return StartBehavior(vyk::CreateWaitOneFrameBehavior, nullptr);
}

// Starts a behaviour that occupies the monster's one command slot, marked by a commandPriority
// above zero. AttackTarget, FleeFrom, GotoBody and WatchTarget come through here, while natives
// that call StartNamed directly neither test nor take the slot. The callers pass the address of a
// local record, so that pointer is good only for the length of this call.
vyk::Sequence* Smonsterscript::StartCommand(const char* name, const void* record, float priority)
{
    // A second command is refused while the slot is held. The refused caller gets a one-frame wait
    // instead of null, so its result is still something to wait on.
    if (commandPriority > 0.0f) {
        DebugPrint("%s", kParallelRefusal);
        return OneFrame();
    }
    vyk::Behavior* behavior = StartNamed(name, record);
    // The slot is taken only once a behaviour exists. Setting the priority for a failed start
    // would make later commands be refused with nothing running.
    if (behavior) {
        commandBehavior = behavior;
        commandPriority = priority;
    }
    return behavior;
}

// Looks up a kept route by the address of its waypoint block. With samePoints the block's present
// contents must also equal the points stored when the route was planned, because the same block
// can come back holding other points. Without it the address alone is enough, which is how
// WalkWaypoints finds an outdated entry to overwrite.
Smonsterscript::KeptRouteEntry* Smonsterscript::FindKeptRoute(const WaypointList* block, bool samePoints) const
{
    for (const std::unique_ptr<KeptRouteEntry>& entry : pathCache) {
        if (entry->block != block)
            continue;
        if (!samePoints)
            return entry.get();
        // The counts are compared first so that the loop below stays inside the stored points. A
        // mismatch ends the search at once, since WalkWaypoints adds an entry only for an address
        // that has none.
        if (entry->points.Count() != int32_t(block->count))
            return nullptr;
        for (uint32_t i = 0; i < block->count; ++i)
            if (!(entry->points[int32_t(i)] == block->points[i]))
                return nullptr;
        return entry.get();
    }
    return nullptr;
}

// The result still belongs to the cache entry. A later WalkWaypoints that plans anew for the same
// block replaces the route, so the pointer must not be held across such a call. Null means no
// path, no entry, or points that have changed since planning.
const PlanPath* Smonsterscript::KeptRoute(const WaypointList* path) const
{
    const KeptRouteEntry* entry = path ? FindKeptRoute(path, true) : nullptr;
    return entry ? entry->route.get() : nullptr;
}

// Walks a list of waypoints, reusing an earlier planned route when it still fits. The behaviour is
// handed either a finished route or the points to plan from, never both, and a freshly planned
// route is stored for the next call.
vyk::Sequence* Smonsterscript::WalkWaypoints(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> path,
                                             const vyk::String& moveAnimation)
{
    CheckOwner(owner);
    const WaypointList* block = FinitePoints("WalkWaypoints", path);
    MonsterStateData* record = MonsterState();
    Creature* creature = GetOwnerCreature();
    if (!block || !record || !creature)
        return nullptr;
    // Unchanged points are not enough: the creature must also stand within kRouteReuseDistance of
    // the route's start. Otherwise control falls through to planning, which then overwrites this
    // entry.
    if (const KeptRouteEntry* kept = FindKeptRoute(block, true)) {
        if ((creature->Position() - kept->route->GetStartPoint()).Length() <= kRouteReuseDistance) {
            // The walk gets its own copy, rewound to the start, so that following the route leaves
            // the kept one as it was.
            auto* copy = new PlanPath(*kept->route);
            copy->Rewind();
            const WalkwaypointsInitData init(record, nullptr, moveAnimation, copy);
            return StartNamed(WalkwaypointsBehavior::kBehaviorName, &init);
        }
    }
    const WalkwaypointsInitData init(record, block, moveAnimation, nullptr);
    vyk::Behavior* walk = StartBehavior(vyk::CreateBehaviorOf<WalkwaypointsBehavior>, &init);
    // The route is read back from the behaviour just started. If it has none, the cache stays
    // untouched and the walk is returned as it is.
    const PlanPath* planned = GetWalkwaypointsRoute(walk);
    if (!planned)
        return walk;
    // Searching by address alone finds the entry even when its points are out of date. Asking for
    // equal points here would add a second entry for the same block, and FindKeptRoute stops at
    // the first.
    KeptRouteEntry* entry = FindKeptRoute(block, false);
    if (!entry) {
        pathCache.push_back(std::make_unique<KeptRouteEntry>());
        entry = pathCache.back().get();
        entry->block = block;
    }
    // The points are stored by value and not through the block pointer, as the later comparison
    // needs them as they were at planning time.
    entry->points.Clear();
    for (uint32_t i = 0; i < block->count; ++i)
        entry->points.Add(block->points[i]);
    // Copied because the planned route belongs to the walk. The reset frees the entry's former
    // route.
    entry->route.reset(new PlanPath(*planned));
    return walk;
}

// Walks the creature to the spot from which the named object can be used. The object is asked for
// its alignment data, the offsets in it are turned into a world position, the ground there is
// probed and the spot is tested before the walk starts. This native does not start the use itself;
// UseInteractable does that.
vyk::Sequence* Smonsterscript::GotoInteractable(vyk::ScriptObject* owner, const vyk::String& interactable,
                                                const vyk::String& moveAnimation)
{
    CheckOwner(owner);
    Creature* used = FindNamed(interactable);
    Creature* creature = GetOwnerCreature();
    MonsterStateData* record = MonsterState();
    if (!used) {
        DebugPrint("interactable object %s not found\n", interactable.CText());
        return nullptr;
    }
    if (!creature || !record)
        return nullptr;
    InteractTestMsg test;
    test.player = creature;
    test.object = used;
    // An object that does not handle the message, or reports itself busy, ends the command
    // quietly. The missing alignment below is reported.
    if (!used->HandleMsg(test) || test.busy)
        return nullptr;
    if (!test.alignment) {
        DebugPrint("%s : failed to get alignment data for GotoInteractable(%s)\n", OwnName(), interactable.CText());
        return nullptr;
    }
    const float heading = used->Rotation().z;
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    const float x = test.alignment->longitudinalOffset;
    const float y = test.alignment->lateralOffset;
    // Turns the offsets by the object's heading, in radians, about the vertical axis. With a
    // heading of a quarter turn, c is 0 and s is 1, so a longitudinal offset of 40 and a lateral
    // one of 0 give (0, 40, 36) from the object's position.
    const vyk::Vec3 from = used->Position() + vyk::Vec3{c * x - s * y, s * x + c * y, kUseHeight};
    // Goes into the probe as the lower end of the line and serves afterwards as the spot to test
    // and walk to.
    vyk::Vec3 point = from - vyk::Vec3{0.0f, 0.0f, kUseProbeDepth};
    vyk::ProbeResult result;
    const bool ground = vyk::ProbeLine(from, &point, creature, &result, Actor::kGroundProbeMask, vyk::kProbeSolid);
    const vyk::Vec3 angles{0.0f, 0.0f, heading};
    // The order matters: the alignment is tested only once ground has been hit, so TestTarget is
    // not run for a spot without a floor.
    if (!ground || !test.alignment->TestTarget(point, angles, used->GetAnimationInst(), creature, used)) {
        DebugPrint("%s : failed to find a good position for GotoInteractable(%s), make sure it is placed according "
                   "to the building code\n",
                   OwnName(), interactable.CText());
        return nullptr;
    }
    // The creature finishes with the same heading as the object, the one the spot was tested with.
    const GotoposInitData init(record, point, moveAnimation, GotoposInitData::kArriveAndFace, heading, kUseRange, 0);
    return StartNamed(RealGotoposBehavior::kBehaviorName, &init);
}

vyk::Sequence* Smonsterscript::UseInteractable(vyk::ScriptObject* owner, const vyk::String& interactable)
{
    return UseInteractableEx(owner, interactable, 1);
}

// Uses the object from wherever the creature stands, as no walk is started here. Scripts that need
// the approach run GotoInteractable first.
vyk::Sequence* Smonsterscript::UseInteractableEx(vyk::ScriptObject* owner, const vyk::String& interactable,
                                                 int32_t useMode)
{
    CheckOwner(owner);
    Creature* used = FindNamed(interactable);
    if (!used) {
        DebugPrint("interactable object %s not found\n", interactable.CText());
        return nullptr;
    }
    const UseInteractableInitData init(MonsterState(), used, useMode);
    return StartNamed(UseInteractableBehavior::kBehaviorName, &init);
}

vyk::Sequence* Smonsterscript::PlayAnimation(vyk::ScriptObject* owner, const vyk::String& animation)
{
    CheckOwner(owner);
    if (animation.IsEmpty())
        return nullptr;
    const ActorPlayAnimationInitData init(MonsterState(), animation, 1);
    return StartNamed(ActorPlayAnimBehavior::kBehaviorName, &init);
}

// Begins a conversation by sending handshake messages, not by starting a behaviour, so success
// returns null. A non-null result is the wait given when the object or a named partner cannot be
// found.
vyk::Sequence* Smonsterscript::StartConversation(vyk::ScriptObject* owner, const vyk::String& conversationObject,
                                                 const vyk::String& otherPerson)
{
    CheckOwner(owner);
    Creature* object = FindNamed(conversationObject);
    Creature* other = FindNamed(otherPerson);
    const float wait = kMissingPartnerWait;
    if (!object) {
        DebugPrint("conversation object %s not found\n", conversationObject.CText());
        return StartBehavior(vyk::CreateWaitBehavior, &wait);
    }
    // An empty name is a valid request to talk without a partner, so only a name that was given
    // and not found counts as missing.
    if (!other && !otherPerson.IsEmpty()) {
        DebugPrint("other person %s not found\n", otherPerson.CText());
        return StartBehavior(vyk::CreateWaitBehavior, &wait);
    }
    Creature* creature = GetOwnerCreature();
    if (other && other == creature)
        DebugPrint("Creature \"%s\" has a StartConversation command with \"%s\" as the otherPerson. %s\n",
                   OwnName(), OwnName(), "Leave the otherPerson field blank to talk to yourself.");
    // In both handshakes the creature field is the one the receiver talks to and the other field
    // is the receiver itself. That is why the two messages are mirror images and must not be
    // merged into one.
    ConversationHandshakeMsg own;
    own.value = 0;
    own.creature = other;
    own.other = creature;
    own.controlling = object;
    if (creature)
        creature->HandleMsg(own);
    ConversationHandshakeMsg partner;
    partner.value = 0;
    partner.creature = creature;
    partner.other = other;
    partner.controlling = object;
    if (other)
        other->HandleMsg(partner);
    // The object is told last, after both speakers have had their message. It receives the
    // partner's version even when there is no partner, and the other field is then null.
    object->HandleMsg(partner);
    return nullptr;
}

// Sends the conversation's message type with value 1 where StartConversation uses 0, and names no
// speakers. The one-frame wait is returned whether or not the object was found, so the result does
// not tell the two apart.
vyk::Sequence* Smonsterscript::StartCinematic(vyk::ScriptObject*, const vyk::String& cinematicObject)
{
    if (Creature* object = FindNamed(cinematicObject)) {
        ConversationHandshakeMsg join;
        join.value = 1;
        join.controlling = object;
        object->HandleMsg(join);
    } else {
        DebugPrint("cinematic object %s not found\n", cinematicObject.CText());
    }
    return OneFrame();
}

void Smonsterscript::PlaySound(const vyk::String& sound)
{
    if (Creature* creature = GetOwnerCreature())
        creature->PlaySound(sound, false);
}

// The hunt takes the command slot at kAttackPriority. While another command holds it, StartCommand
// refuses and the script gets a one-frame wait instead.
vyk::Sequence* Smonsterscript::AttackTarget(vyk::ScriptObject* owner, const vyk::String& target)
{
    CheckOwner(owner);
    Creature* prey = FindNamed(target);
    MonsterStateData* record = MonsterState();
    if (!prey || !record) {
        DebugPrint("%s : attack target '%s' not found\n", OwnName(), target.CText());
        return nullptr;
    }
    const HuntInitData init(record, prey, &combatTune, 0);
    return StartCommand(HuntBehavior::kBehaviorName, &init, kAttackPriority);
}

vyk::Sequence* Smonsterscript::FleeFrom(vyk::ScriptObject* owner, const vyk::String& target)
{
    CheckOwner(owner);
    Creature* threat = FindNamed(target);
    if (!threat) {
        DebugPrint("%s : flee target '%s' not found\n", OwnName(), target.CText());
        return nullptr;
    }
    const FleeInitData init(MonsterState(), threat);
    return StartCommand(FleeBehavior::kBehaviorName, &init, kFleePriority);
}

vyk::Sequence* Smonsterscript::GotoBody(vyk::ScriptObject* owner, const vyk::String& corpse)
{
    CheckOwner(owner);
    Creature* body = FindNamed(corpse);
    if (!body) {
        DebugPrint("%s : corpse '%s' not found\n", OwnName(), corpse.CText());
        return nullptr;
    }
    const GotoBodyInitData init(MonsterState(), body);
    return StartCommand(GotoBodyBehavior::kBehaviorName, &init, kGotoBodyPriority);
}

vyk::Sequence* Smonsterscript::WatchTarget(vyk::ScriptObject* owner, const vyk::String& target, float time)
{
    CheckOwner(owner);
    Creature* watched = FindNamed(target);
    if (!watched) {
        DebugPrint("%s : watch target '%s' not found\n", OwnName(), target.CText());
        return nullptr;
    }
    const WatchInitData init(MonsterState(), watched, time, kNoEventState, kNoEventKind);
    return StartCommand(WatchBehavior::kBehaviorName, &init, kWatchPriority);
}

// Kills through the AI state rather than by health alone: Death is entered at FLT_MAX, the highest
// finite priority. If the effective priority is already there, the call changes neither health nor
// deathKind.
void Smonsterscript::Kill(const vyk::String& deathKind)
{
    MonsterStateData* record = MonsterState();
    if (!record || EffectivePriority() >= FLT_MAX)
        return;
    // Health and deathKind are written before the state change, so the record already describes
    // the death when Death_aiState is set.
    record->health = 0.0f;
    record->deathKind = deathKind;
    SetAIState(Death_aiState, nullptr, FLT_MAX, deathKind);
}

// The move happens within the call, so there is nothing to wait for and the result is null on
// success and failure alike.
vyk::Sequence* Smonsterscript::Teleport(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> place)
{
    Creature* creature = GetOwnerCreature();
    const WaypointList* points = FinitePoints("Teleport", place);
    if (!points || !creature || !Actor::TeleportToWaypoint(creature, points))
        return nullptr;
    if (MonsterStateData* record = MonsterState()) {
        // The walker still describes the place the creature left. A fresh one is placed after the
        // move, when Position() gives the new location.
        record->walker = std::make_unique<Polywalker>();
        Actor::PlaceWalker(*record->walker, *creature, creature->Position());
    }
    return nullptr;
}

// A missing target leaves the present look target, timer and mode unchanged, so passing null does
// not end a look.
void Smonsterscript::LookAt(scriptwords::NativeSlot<Creature> target, float seconds)
{
    MonsterStateData* record = MonsterState();
    if (!record || !target.Value())
        return;
    lookTarget.Set(target.Value());
    // Zero or a negative time means no practical limit: 2.5 is stored as 2.5, while 0 and -1
    // become FLT_MAX.
    record->lookTimer = seconds > 0.0f ? seconds : FLT_MAX;
    Actor::SetLookMode(*record, ActorStateData::kLookAtTarget);
}

void Smonsterscript::SetLookAngle(float degrees)
{
    if (MonsterStateData* record = MonsterState())
        Actor::SetLookAngle(*record, degrees * Actor::kRadiansPerDegree);
}

void Smonsterscript::SetLookEnabled(bool on)
{
    // The field is a lock, so the sense is reversed: on stores 0 and off stores 1.
    if (MonsterStateData* record = MonsterState())
        record->lookLock = on ? 0 : 1;
}

// Switches the AI by setting the same None state at two different priorities, 0 for on and FLT_MAX
// for off. A call that matches the present setting does nothing. A leftover or still running AI
// behaviour is reported, but the switch goes ahead. The flag changes last, so the calls made on
// the way still see the old value.
void Smonsterscript::EnableAI(bool on)
{
    if (on == aiEnabled)
        return;
    if (on) {
        if (aiBehavior)
            DebugPrint("%s : EnableAI(true) found existing AI behavior, tell a programmer\n", OwnName());
        ResetSensorEvents();
        SetAIState(None_aiState, nullptr, 0.0f);
    } else {
        if (aiBehavior && !aiBehavior->IsFinished())
            DebugPrint("%s : EnableAI(false) problem, because AI behavior already running, tell a programmer\n",
                       OwnName());
        SetAIState(None_aiState, nullptr, FLT_MAX);
    }
    aiEnabled = on;
}

// The state drops to None at priority 0 first; then the memory is wiped and the sensor's events
// are reset.
void Smonsterscript::ResetAI()
{
    SetAIState(None_aiState, nullptr, 0.0f);
    WipeMemory();
    ResetSensorEvents();
}

void Smonsterscript::TreatPlayerAsHostile(bool on)
{
    // The player is bit 0 of the mask, and the other hostile types are kept: 6 becomes 7 when
    // switched on, and 7 becomes 6 when switched off.
    hostileTypes = on ? hostileTypes | 1u : hostileTypes & ~1u;
    // The player, seen already, is judged again as the hostile it now is.
    if (on)
        ResetSensorEvents();
}

bool Smonsterscript::IsAnyoneNear(scriptwords::NativeSlot<Creature> centre, float radius)
{
    return GetAnyoneNear(centre, radius).value != nullptr;
}

// Returns the first suitable creature in the order the sensor lists them, without comparing
// distances, so it need not be the nearest. It must be in this monster's sight and be neither the
// centre nor the monster itself. IsAnyoneNear follows the same rules.
scriptwords::Reference<Creature> Smonsterscript::GetAnyoneNear(scriptwords::NativeSlot<Creature> centre, float radius)
{
    const Creature* around = centre.Value();
    if (!around || !sensor)
        return {nullptr};
    vyk::Array<Creature*> near(vyk::AllocKind::ScriptInst);
    sensor->CollectInRadius(near, vyk::kTargetTypeMask, around->Position(), radius, -1);
    for (Creature* found : near) {
        // Being within the radius is not enough: a collected creature without a sensor record, or
        // with one that is out of sight, is passed over.
        const CreatureSensor::Sensed* sensed = sensor->Find(found);
        if (found != around && found != GetOwnerCreature() && sensed && sensed->inSight)
            return {found};
    }
    return {nullptr};
}

// The straight-line distance, height included. FLT_MAX stands for a missing creature on either
// side, so a script's test for being closer than some range fails.
float Smonsterscript::DistanceTo(scriptwords::NativeSlot<Creature> other)
{
    const Creature* creature = GetOwnerCreature();
    const Creature* to = other.Value();
    if (!to || !creature)
        return FLT_MAX;
    return (to->Position() - creature->Position()).Length();
}

// Reads what the sensor has recorded and makes no sight test of its own. Without a sensor, or for
// a name it has no record of, the answer is false.
bool Smonsterscript::CanSee(const vyk::String& name)
{
    const CreatureSensor::Sensed* sensed = sensor ? sensor->Find(name) : nullptr;
    return sensed && sensed->inSight;
}

// Fills the caller's own record in place. A null target is accepted and still gives a valid
// activation, with a null subject.
void Smonsterscript::MakeActivation(int32_t state, scriptwords::NativeSlot<Creature> target, float priority,
                                    scriptwords::ResultSlot<ActivationInfo> result)
{
    ActivationInfo* activation = result.Value();
    if (!activation)
        return;
    activation->valid = 1;
    activation->kind = state;
    activation->subject = target.Value();
    activation->score = priority;
}

float Smonsterscript::GetHealth()
{
    const MonsterStateData* record = MonsterState();
    return record ? record->health : 0.0f;
}

// Zero and negative values are ignored, so a script cannot bring health to zero here without the
// death state. Kill sets both together.
void Smonsterscript::SetHealth(float health)
{
    MonsterStateData* record = MonsterState();
    if (record && health > 0.0f)
        record->health = health;
}

void Smonsterscript::SetModelShadowFlag(bool on)
{
    Actor::SetModelShadowEnabled(GetOwnerCreature(), on);
}

scriptwords::Reference<Creature> Smonsterscript::GetPlayer()
{
    return {vyk::FindPlayerCreature()};
}

scriptwords::Owned<vyk::Vec3> Smonsterscript::GetBonePosition(scriptwords::NativeSlot<Creature> creature, int32_t bone)
{
    Creature* boned = creature.Value();
    // A missing creature gives a default vector with the flag false, so the script can tell it
    // from a real position.
    if (!boned)
        return {{}, false};
    return {boned->GetBonePosition(int16_t(bone), false)};
}

// The change is only scheduled with the creature tick, so a script should not count on it having
// happened when the call returns. Unhibernate works the same way.
void Smonsterscript::Hibernate(scriptwords::NativeSlot<Creature> creature)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick && creature.Value())
        tick->ScheduleCreatureHibernation(creature.Value());
}

void Smonsterscript::Unhibernate(scriptwords::NativeSlot<Creature> creature)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick && creature.Value())
        tick->ScheduleCreatureUnhibernation(creature.Value());
}

// A negative frame asks for a random one from 0 to count - 1 that is not excluded. A frame of zero
// or more comes back unchanged, even if it is on the excluded list.
int32_t Smonsterscript::PickTextureFrame(int32_t frame, int32_t count, std::initializer_list<int32_t> excluded)
{
    if (count <= 0 || frame >= 0)
        return frame;
    const auto isExcluded = [&excluded](int32_t i) {
        return std::find(excluded.begin(), excluded.end(), i) != excluded.end();
    };
    // The permitted frames are counted first because the loop below ends only if there is one to
    // hit. With all of them excluded, the negative frame is returned, and ChooseTextureFrame takes
    // that as nothing to set.
    int32_t allowed = 0;
    for (int32_t i = 0; i < count; ++i)
        allowed += isExcluded(i) ? 0 : 1;
    if (allowed == 0)
        return frame;
    do {
        // Dividing by kMax + 1 scales the draw to below 1, and the min catches a float that rounds
        // up to it. With count 4 and frames 1 and 2 excluded, r = 0.3 gives 1 and is drawn again,
        // while r = 0.8 gives 3 and is kept.
        const float r = float(GameRand::Next()) / float(GameRand::kMax + 1);
        frame = std::min(int32_t(r * float(count)), count - 1);
    } while (isExcluded(frame));
    return frame;
}

// Sets a texture frame on the creature's model and returns the number settled on, which tells the
// caller what a random choice came to.
int32_t Smonsterscript::ChooseTextureFrame(int32_t frame, int32_t key, std::initializer_list<int32_t> excluded)
{
    Creature* creature = GetOwnerCreature();
    vyk::RenderContext* context = creature ? creature->GetModelInstance().GetRenderContext() : nullptr;
    const int32_t count = context ? context->GetTextureFrameCount(key, 0) : 0;
    // A missing creature or render context leaves count at 0 and stops here, so context is known
    // to be non-null below. With 4 frames, 3 is set, 4 is returned without touching the model, and
    // -1 goes on to the random pick.
    if (count <= 0 || frame >= count)
        return frame;
    frame = PickTextureFrame(frame, count, excluded);
    if (frame < 0)
        return frame;
    // The material layer has to be overridden before its frame is set, and the commit comes last.
    // The chosen frame is returned even if the override is refused.
    if (context->OverrideMaterialLayer(key, 0)) {
        context->SetTextureFrame(key, frame, 0);
        context->Commit();
    }
    return frame;
}

// A negative frame picks one at random here too, but the choice is not reported back.
void Smonsterscript::SetTextureFrame(int32_t frame, int32_t key)
{
    ChooseTextureFrame(frame, key);
}

bool Smonsterscript::IsSimulated()
{
    const Creature* creature = GetOwnerCreature();
    // One frame of lag is allowed, since the creature may not have had its turn yet in the current
    // frame. At frame 100, a last processed frame of 99 or 100 counts as simulated and 98 does
    // not.
    return creature && creature->LastProcessedFrame() + 1 >= FrameNumber;
}

vyk::Sequence* Smonsterscript::Wait(vyk::ScriptObject*, float seconds)
{
    return StartBehavior(vyk::CreateWaitBehavior, &seconds);
}

// Orders of zero or below mean that no ordered checkpoint was found. The value is still returned
// after the message, so scripts must test for above zero before comparing orders.
float Smonsterscript::GetCheckpointLevelOrder(const vyk::String& level, const vyk::String& checkpoint)
{
    const float order = CheckpointID(level, checkpoint).order;
    if (order <= 0.0f)
        DebugPrint("GetCheckpointLevelOrder(%s,%s) did not find level-ordered checkpoint.\n", level.CText(),
                   checkpoint.CText());
    return order;
}

// The name is lowered before the search, so scripts may write it in any case. The messages print
// it as the script gave it.
scriptwords::Reference<Creature> Smonsterscript::CreatureByName(const vyk::String& name)
{
    vyk::String lower = name;
    lower.ToLower();
    Creature* found = FindNamed(lower);
    if (!found && !name.IsEmpty())
        DebugPrint("CreatureByName: Script '%s' could not find creature named '%s'\n", OwnName(), name.CText());
    else if (!found)
        DebugPrint("CreatureByName: Script '%s' could not find creature with no name\n", OwnName());
    return {found};
}

void Smonsterscript::PlayRumble(const vyk::String& effect)
{
    RumbleManager::PlayEffect(effect);
}

void Smonsterscript::StopRumble(const vyk::String& effect)
{
    RumbleManager::StopEffect(effect);
}

// Started through StartNamed, so idling neither takes the command slot nor is refused while a
// command holds it.
vyk::Sequence* Smonsterscript::DefaultIdle(vyk::ScriptObject* owner)
{
    CheckOwner(owner);
    const MonsterInitData init(MonsterState());
    return StartNamed(DefaultIdleBehavior::kBehaviorName, &init);
}
