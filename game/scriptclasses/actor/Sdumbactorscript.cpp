/*
 * Sorts each message between a private hook, the one AI behaviour and the script base class, and
 * turns script natives into started behaviours or changes to the actor's state record. HandleMsg
 * calls Hook first; a ProcessMsg there drives Step, which updates the look and frees behaviours
 * that are done with. A conversation handshake creates aiBehavior through Join, and an accepted
 * phrase handshake moves it to retiredBehavior for the next Step to delete. The state record
 * belongs to the creature's top behaviour and is looked up afresh at each use, so it may be null.
 */
#include "game/scriptclasses/actor/Sdumbactorscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/states/InConversationLiteBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/scriptclasses/creature/ScriptWaypoints.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/utility/TurnToFaceBehavior.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

Sdumbactorscript::Sdumbactorscript(vyk::ScriptType* type) : _Sdumbactorscript(type) {}

Sdumbactorscript::~Sdumbactorscript()
{
    // Still holds a chain when no step has run since the last conversation ended, so both pointers
    // have to be freed here.
    vyk::DeleteBehaviorChain(retiredBehavior);
    vyk::DeleteBehaviorChain(aiBehavior);
}

ActorStateData* Sdumbactorscript::ActorState() const
{
    Creature* creature = GetOwnerCreature();
    // The cast is the test for a dumb actor: any other top behaviour, or no creature at all, gives
    // null.
    auto* top = creature ? dynamic_cast<DumbActorBehavior*>(creature->TopBehavior()) : nullptr;
    return top ? &top->ActorState() : nullptr;
}

void Sdumbactorscript::StartObject()
{
    Creature* creature = GetOwnerCreature();
    ActorStateData* record = ActorState();
    if (!record || !creature) {
        DebugPrint("Creature '%s' running dumbactorscript must also be running dumbactor behavior.\n", OwnName());
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && creature)
            tick->ScheduleCreatureForDeletion(creature);
        return;
    }
    Actor::MakeLookHandleFromTable(*record, *creature);
    Actor::SetDefaultCollision(creature, *record);
    Actor::SetAlternateCollisionMasks(creature);
    // Comes last so that the look handle and the collision settings are in place before the base
    // class starts the object.
    _Sdumbactorscript::StartObject();
}

bool Sdumbactorscript::HandleMsg(vyk::Msg& msg)
{
    // The hook's result does not stop the message, which still goes on below. The hook may also
    // change who gets it: a handshake that makes Join create a behaviour is then dispatched to
    // that new behaviour, while an accepted phrase handshake clears aiBehavior and so goes to the
    // base class.
    const bool hooked = Hook(msg);
    bool passed = false;
    // A chain that has finished but is not yet deleted gets no more messages; the base class takes
    // them as if there were no behaviour.
    if (aiBehavior && !aiBehavior->IsFinished())
        passed = DispatchMsgToBehaviorChain(aiBehavior, msg, GetOwnerCreature());
    else
        passed = _Sdumbactorscript::HandleMsg(msg);
    bool answered = false;
    if (auto* state = dynamic_cast<CreatureStateMsg*>(&msg); state && !passed) {
        state->state = 0;
        answered = true;
    }
    return hooked || passed || answered;
}

bool Sdumbactorscript::Hook(vyk::Msg& msg)
{
    // Without a state record nothing is hooked, so Step does not run either; messages still reach
    // the chain or the base class.
    if (!ActorState())
        return false;
    if (auto* process = dynamic_cast<vyk::ProcessMsg*>(&msg)) {
        Step(process->dt);
        return true;
    }
    if (auto* waypoints = dynamic_cast<vyk::GetWaypointsMsg*>(&msg)) {
        AnswerScriptWaypoints(*waypoints, *this, GetOwnerCreature(), waypointCache);
        return true;
    }
    if (auto* handshake = dynamic_cast<ConversationHandshakeMsg*>(&msg)) {
        // Other values join nothing, yet the message still counts as handled.
        if (handshake->value == 0 || handshake->value == 1)
            Join(handshake->value, handshake->creature, handshake->controlling);
        return true;
    }
    if (auto* phrase = dynamic_cast<PhraseHandshakeMsg*>(&msg)) {
        OnPhraseHandshake(phrase->kind);
        return true;
    }
    // Claimed without any action, which makes HandleMsg return true whatever the chain or the base
    // class answers.
    if (dynamic_cast<vyk::CollisionPostmortemMsg*>(&msg))
        return true;
    if (auto* caption = dynamic_cast<GetCaptionedNameMsg*>(&msg)) {
        caption->name = DataCaptionedName();
        return true;
    }
    return false;
}

void Sdumbactorscript::Join(int32_t value, Creature* partner, Creature* controlling)
{
    // Only one behaviour may exist at a time. A finished one blocks a new join too, until Step has
    // deleted it.
    if (aiBehavior) {
        DebugPrint("DumbActor '%s' : trying to spawn another ai behavior, tell a programmer\n", OwnName());
        return;
    }
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    vyk::BehaviorCreator creator = behaviors ? behaviors->FindName(InConversationLiteBehavior::kBehaviorName) : nullptr;
    Creature* creature = GetOwnerCreature();
    if (!creator || !creature)
        return;
    // The record is a local, valid only for the length of the CreateBehavior call.
    const InConversationLiteInitData init = JoinRecord(value, partner, controlling, DataConversationIdle());
    aiBehavior = vyk::CreateBehavior(creature, creator, &init, this);
}

void Sdumbactorscript::OnPhraseHandshake(int32_t kind)
{
    Creature* controller = conversationController.Get();
    // The phrase is given the handshake before the controller is tested, so it takes note of the
    // kind even when the controller is gone.
    if (!phrase.Handshake(kind) || !controller)
        return;
    // The actor leaves at once, so that it may join another conversation in the same frame; the
    // conversation behaviour goes at the next step, as it may be what handed on this message.
    ConversationPart::Leave(controller, GetOwnerCreature());
    conversationController.Set(nullptr);
    // An earlier conversation may have ended in this same frame and still be waiting here; its
    // chain would be lost if the pointer were simply overwritten.
    vyk::DeleteBehaviorChain(retiredBehavior);
    retiredBehavior = aiBehavior;
    aiBehavior = nullptr;
}

void Sdumbactorscript::Step(float dt)
{
    // Done before the record and creature are tested, so a retired chain is freed even when there
    // is no look to update.
    vyk::DeleteBehaviorChain(retiredBehavior);
    ActorStateData* record = ActorState();
    Creature* creature = GetOwnerCreature();
    if (record && creature)
        UpdateLook(*record, *creature, dt);
    // Step runs from Hook, ahead of the dispatch in HandleMsg. A behaviour that finished last
    // frame is therefore gone before this frame's ProcessMsg is passed on, and one that finishes
    // during that dispatch stays until the next step.
    if (aiBehavior && aiBehavior->IsFinished())
        vyk::DeleteBehaviorChain(aiBehavior);
}

vyk::Sequence* Sdumbactorscript::WalkWaypointsLite(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> path,
                                                   const vyk::String& moveAnimation)
{
    return StartWalkWaypointsLite(path, moveAnimation);
}

vyk::Sequence* Sdumbactorscript::JumpToWaypointLite(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> target,
                                                    float takeoffAngle, const vyk::String& takeoffAnimation,
                                                    const vyk::String& landingAnimation)
{
    const WaypointList* points = FinitePoints("JumpToWaypointLite", target);
    if (!points)
        return nullptr;
    JumpToWaypointLiteInitData init;
    init.waypoints = points;
    init.takeoffAngle = takeoffAngle;
    init.finalHeading = 0.0f;
    // This native takes no facing from the script, so the heading above is only a filler;
    // JumpToPosLite lets the script set both fields.
    init.setHeading = false;
    init.takeoffAnim = takeoffAnimation;
    init.landAnim = landingAnimation;
    return StartNamed(JumpToWaypointLiteBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sdumbactorscript::JumpToPosLite(vyk::ScriptObject*, scriptwords::NativeSlot<vyk::Vec3> target,
                                               float takeoffAngle, const vyk::String& takeoffAnimation,
                                               const vyk::String& landingAnimation, bool setFacing, float facing)
{
    const vyk::Vec3* point = FinitePoint("JumpToPosLite", target);
    if (!point)
        return nullptr;
    JumpToPosLiteInitData init;
    init.target = *point;
    init.takeoffAngle = takeoffAngle;
    init.finalHeading = facing;
    init.setHeading = setFacing;
    init.takeoffAnim = takeoffAnimation;
    init.landAnim = landingAnimation;
    return StartNamed(JumpToPosLiteBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sdumbactorscript::Teleport(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> place)
{
    const WaypointList* points = FinitePoints("Teleport", place);
    if (Creature* creature = GetOwnerCreature(); creature && points)
        Actor::TeleportToWaypoint(creature, points);
    // The move is made within the call and starts no behaviour, so there is no sequence to return,
    // even on success.
    return nullptr;
}

vyk::Sequence* Sdumbactorscript::TurnToward(vyk::ScriptObject*, scriptwords::NativeSlot<vyk::Vec3> point,
                                            float extraDegrees)
{
    Creature* creature = GetOwnerCreature();
    const vyk::Vec3* toward = FinitePoint("TurnToward", point);
    if (!toward || !creature)
        return nullptr;
    vyk::TurnToFaceInitData init;
    // Only x and y count; a difference in height does not matter. From (2, 3) towards (2, 8) this
    // is atan2(5, 0), about 1.57, and a point right on the actor gives 0.
    float heading = std::atan2(toward->y - creature->Position().y, toward->x - creature->Position().x);
    vyk::WrapAnglePi(&heading);
    init.targetHeading = heading;
    // The script's number sets the turn rate, scaled from degrees to radians: 90 becomes about
    // 1.57.
    init.turnRate = extraDegrees * Actor::kRadiansPerDegree;
    init.faceTarget = 0;
    return StartBehavior(vyk::CreateBehaviorOf<vyk::TurnToFaceBehavior>, &init);
}

void Sdumbactorscript::StopLooking()
{
    // ActorState may return null here and in the two natives below, so the helpers they call have
    // to accept a null record.
    StopLookingOn(ActorState());
}

void Sdumbactorscript::LookAt(scriptwords::NativeSlot<Creature> target, float seconds)
{
    LookAtFor(ActorState(), target.Value(), seconds);
}

void Sdumbactorscript::SetLookAngle(float degrees)
{
    SetLookAngleOn(ActorState(), degrees);
}

void Sdumbactorscript::SetModelShadowFlag(bool on)
{
    Actor::SetModelShadowEnabled(GetOwnerCreature(), on);
}
