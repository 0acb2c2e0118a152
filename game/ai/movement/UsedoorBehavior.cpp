/*
 * Takes a creature through a door in three phases that HandleProcess drives. Init looks the door
 * up by name and starts a turn; once the turn is over, the door's answer decides between walking
 * at once and playing an opening animation while the door gets an interact message. The door is
 * held weakly and asked afresh at each decision, so its state is never cached here. The last phase
 * moves the creature towards the stored point itself, and the distance MoveTowards leaves over
 * tells that it has arrived.
 */
#include "game/ai/movement/UsedoorBehavior.h"

#include "game/ai/actor/ActorPrimitives.h"
#include "game/world/doors/DoorBehavior.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/text/Symbol.h"

namespace {

constexpr float kMinMove = 0.001f;

} // namespace

void MoveTowards(vyk::Vec3& point, const vyk::Vec3& target, float& remaining)
{
    const vyk::Vec3 offset = target - point;
    const float distance = offset.Length();
    // Both tests are negated so that a NaN also returns here, and the lower bound on the distance
    // keeps the division below away from zero.
    if (!(distance > kMinMove) || !(remaining > 0.0f))
        return;
    // With 1 unit to spend and a target 4 away, moved is 1, the point covers a quarter of the
    // offset and 0 remains. With the target 0.5 away the point lands on it and 0.5 remains.
    const float moved = remaining < distance ? remaining : distance;
    point += offset * (moved / distance);
    remaining = remaining - moved > 0.0f ? remaining - moved : 0.0f;
}

vyk::String UsedoorBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void UsedoorBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const UsedoorInitData*>(initData);
    if (!record || !record->state) {
        Finish();
        return;
    }
    InitActor(*record);
    position = record->position;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // Without a tick or a door name the handle stays empty, which the later phases accept.
    door = WeakCreature(tick && !record->doorName.IsEmpty() ? tick->FindCreatureByName(record->doorName) : nullptr);
    phase = kTurning;
    ActorFaceInitData face(state);
    face.point = position;
    face.turnRate = kTurnRate;
    face.facePoint = true;
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorFaceBehavior>, &face);
}

void UsedoorBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    switch (phase) {
    case kTurning: {
        if (!IsSubBehaviorFinished())
            return;
        GetDoorStateMsg answer;
        if (AskDoor(answer) == DoorBehavior::kOpen)
            WalkThrough();
        else
            StartOpening();
        return;
    }
    case kOpening: {
        // Tested before the animation, so a door that vanishes ends the wait at once; stepping
        // begins with the next call.
        if (!door.Get()) {
            phase = kWalkingThrough;
            return;
        }
        if (!IsSubBehaviorFinished())
            return;
        GetDoorStateMsg answer;
        // The animation can end before the door stands open. The phase then stays as it is and the
        // door is asked again on each call.
        if (AskDoor(answer) == DoorBehavior::kOpen)
            WalkThrough();
        return;
    }
    default:
        if (StepThrough(msg.dt))
            Finish();
        return;
    }
}

bool UsedoorBehavior::StepThrough(float dt)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return true;
    float step = dt;
    vyk::AnimMotion motion;
    creature->AdvanceAnimation(step, &motion);
    float remaining = motion.translation.Length();
    // Without root motion the step would be 0 and the creature would never arrive, so it gets 1
    // unit per call, whatever dt is.
    if (!(remaining > 0.0f))
        remaining = 1.0f;
    vyk::Vec3 at = creature->Position();
    MoveTowards(at, position, remaining);
    creature->SetPosition(at);
    // Distance left over means the point was reached before the step was spent. A step ending
    // exactly on the point leaves 0 and reports arrival on the next call, when MoveTowards spends
    // nothing.
    return remaining > 0.0f;
}

int32_t UsedoorBehavior::AskDoor(GetDoorStateMsg& answer)
{
    Creature* doorCreature = door.Get();
    // A fresh message supplies the default state, so anything an unsuccessful handler wrote into
    // answer is not used as the result.
    if (!doorCreature || !doorCreature->HandleMsg(answer))
        return GetDoorStateMsg().doorState;
    return answer.doorState;
}

void UsedoorBehavior::StartOpening()
{
    Creature* creature = GetActorCreature();
    Creature* doorCreature = door.Get();
    const char* animName = "idle";
    GetDoorStateMsg answer;
    if (doorCreature && creature && doorCreature->HandleMsg(answer))
        animName = GetUseDoorAnim(answer, *doorCreature, *creature);
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    // The name picked for the door is checked against the creature's own animation states, and one
    // it lacks is replaced by "idle".
    if (!animation || animation->FindState(vyk::Symbol::FromText(animName)) < 0)
        animName = "idle";
    const ActorPlayAnimationInitData play(state, vyk::String::FromText(animName), 1);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &play);
    if (doorCreature) {
        // Sent once, as the animation starts; from then on kOpening only asks for the door's
        // state.
        StartInteractMsg interact;
        interact.interactor = creature;
        doorCreature->HandleMsg(interact);
    }
    phase = kOpening;
}

void UsedoorBehavior::WalkThrough()
{
    PlayAnimation("walk");
    phase = kWalkingThrough;
}
