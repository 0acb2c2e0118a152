/*
 * Plays animations for an AI creature, carries their root motion over into its position and
 * heading, and passes head-look and lip-sync requests on. Everything hangs on the borrowed state
 * record: InitActor must have set it, and most methods do nothing while it is null. PlayAnimation
 * clears the record's flags, and UpdateAnimation, called once a tick, writes them again and moves
 * the creature. Once StartWalker has made a walker, that movement goes through MoveBy; before
 * that, the creature is placed directly. The combat variant keeps a second pointer to the same
 * record.
 */
#include "game/ai/actor/ActorBehavior.h"

#include "game/ai/actor/Actor.h"
#include "game/planning/walker/Polywalker.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/lookup/LipSyncSource.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

// Below this share of the asked move the walker counts as blocked.
constexpr float kBlockedShare = 0.5f;

} // namespace

// One source serves the behaviour for life; PlayLipSync only gives it another stream.
ActorBehavior::ActorBehavior() : m_lipSync(new vyk::LipSyncSource) {}

ActorBehavior::~ActorBehavior() = default;

void ActorBehavior::SetSubBehavior(vyk::Behavior* behavior, const void* initData)
{
    Behavior::SetSubBehavior(behavior, initData);
}

void ActorBehavior::ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData)
{
    Behavior::ChangeSubBehavior(creator, initData);
}

bool ActorBehavior::IsSubBehaviorOfKind(vyk::BehaviorCreator creator)
{
    return Behavior::IsSubBehaviorOfKind(creator);
}

bool ActorBehavior::PlayAnimation(const char* name)
{
    if (!Actor::PlayAnimation(name, GetActorCreature(), state))
        return false;
    // Otherwise an end flag left by the previous animation could be counted as the end of this
    // one.
    if (state)
        state->animFlags = 0;
    return true;
}

bool ActorBehavior::PlayAnimationIfPresent(const char* name)
{
    Creature* creature = GetActorCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (!name || !animation || animation->FindState(vyk::Symbol::FromText(name)) < 0)
        return false;
    return PlayAnimation(name);
}

void ActorBehavior::PlayAnimationSequence(vyk::RefCountPtr<vyk::AnimSeqHandle> sequence)
{
    Creature* creature = GetActorCreature();
    if (state) {
        // Emptied before the sequence is checked, so the old name is gone even when nothing can be
        // started.
        state->animName = vyk::String();
        state->animFlags = 0;
    }
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(creature ? creature->GetAnimationInst() : nullptr);
    if (machines && sequence && sequence->sequence)
        machines->PlayMachineSequence(0, sequence->sequence, nullptr, static_cast<vyk::AnimOwner*>(creature));
}

uint32_t ActorBehavior::UpdateAnimation(float dt, vyk::TargetTest* targetTest, Creature* target, int32_t* blocked)
{
    // Written before the early return, so the caller can read it even when there is no creature.
    if (blocked)
        *blocked = 0;
    Creature* creature = GetActorCreature();
    if (!creature)
        return 0;
    float step = dt;
    vyk::AnimMotion motion;
    const uint32_t flags = uint32_t(creature->AdvanceAnimation(step, &motion));
    if (state)
        state->animFlags = flags;

    // Root motion comes in the creature's own frame. It is turned by the heading alone; pitch and
    // roll do not tilt the move.
    vyk::Matrix turn;
    turn.SetEuler(vyk::Vec3{0.0f, 0.0f, creature->Rotation().z});
    vyk::Vec3 translation;
    turn.RotateVector(motion.translation, &translation);
    float headingChange = motion.rotation.z;

    if (state && state->walker) {
        // The target test works on copies, because the walker has to make the move itself. Only
        // its correction is added: with a proposed x of 10 aligned to 10.5, the translation grows
        // by 0.5 in x.
        if (targetTest && target) {
            const vyk::Vec3 proposed = creature->Position() + translation;
            vyk::Vec3 rotation = creature->Rotation();
            rotation.z += headingChange;
            vyk::Vec3 position = proposed;
            vyk::Vec3 corrected = rotation;
            targetTest->AlignToEntity(&position, &corrected, target->GetAnimationInst(), dt);
            translation += position - proposed;
            headingChange += corrected.z - rotation.z;
        }
        const float asked = translation.Length();
        // Guards the division below. Asked for 10 units and moved 4, the share is 0.4 and blocked
        // becomes 1; at exactly 5 it stays 0.
        if (asked > 0.0f) {
            const vyk::Vec3 before = creature->Position();
            MoveBy(translation);
            if (blocked && (creature->Position() - before).Length() / asked < kBlockedShare)
                *blocked = 1;
        }
        // The turn is applied in full even when the move was blocked or zero.
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z += headingChange;
        creature->SetRotation(rotation);
    } else {
        // Without a walker nothing holds the move back, so blocked stays 0 and the target test may
        // correct the final position and rotation directly.
        vyk::Vec3 position = creature->Position() + translation;
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z += headingChange;
        if (targetTest && target)
            targetTest->AlignToEntity(&position, &rotation, target->GetAnimationInst(), dt);
        creature->SetPosition(position);
        creature->SetRotation(rotation);
    }
    return flags;
}

bool ActorBehavior::StartWalker()
{
    Creature* creature = GetActorCreature();
    if (!state || !creature)
        return false;
    if (!state->walker)
        state->walker = std::make_unique<Polywalker>();
    // A walker from an earlier call is used again and placed anew. It stays in the record even
    // when the placing fails, so later updates take the walker path whatever this returns.
    return Actor::PlaceWalker(*state->walker, *creature, creature->Position());
}

void ActorBehavior::MoveBy(const vyk::Vec3& translation)
{
    Creature* creature = GetActorCreature();
    if (!state || !state->walker || !creature)
        return;
    Polywalker& walker = *state->walker;
    // The goal is measured from the creature but the way to it from the walker, so a gap between
    // the two, as after something else moved the creature, is made up in this walk. With the
    // walker at x 0, the creature at 1 and a translation of 2, it walks 3.
    const vyk::Vec3 target = creature->Position() + translation;
    const vyk::Vec3 from = walker.Position();
    vyk::Vec3 direction{target.x - from.x, target.y - from.y, 0.0f};
    // A move with no horizontal part has no direction to walk in.
    const float horizontal = direction.Length();
    // Written as a negation so that a NaN length is turned away as well as zero, before the
    // division.
    if (!(horizontal > 0.0f))
        return;
    direction *= 1.0f / horizontal;
    creature->SetPosition(walker.Walk(direction, (target - from).Length()));
}

void ActorBehavior::SetLookMode(int32_t mode)
{
    // The lock is tested here and not in Actor::SetLookMode, so code calling that function
    // directly still changes the mode.
    if (state && !state->lookLock)
        Actor::SetLookMode(*state, mode);
}

void ActorBehavior::SetLookAngle(float radians)
{
    if (state && !state->lookLock)
        Actor::SetLookAngle(*state, radians);
}

void ActorBehavior::SetLookBlendTime(float seconds)
{
    if (state)
        Actor::SetLookBlendTime(*state, seconds);
}

void ActorBehavior::StopLook()
{
    if (state)
        Actor::StopLook(*state);
}

void ActorBehavior::LookInDirection(const vyk::Quat& direction)
{
    if (state)
        Actor::LookInDirection(*state, direction);
}

void ActorBehavior::LookAtCreature(Creature* target, int32_t value)
{
    if (state)
        Actor::LookAtCreature(*state, target, value);
}

void ActorBehavior::PlayLipSync(const vyk::VoiceOverBeginsMsg& msg)
{
    Creature* creature = GetActorCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (!animation)
        return;
    // Leaves before the source is touched, which keeps its last stream.
    if (!msg.sound) {
        animation->RequestState(-1, creature, kLipSyncMachine);
        return;
    }
    // The stream is set and the source handed to the factory before the state is requested below;
    // keep this order, so that the new line is in place when the state starts.
    m_lipSync->SetStream(msg.sound->GetLipStream());
    if (vyk::AnimationSystem* system = vyk::AnimationSystem::Instance())
        system->GetLookup().GetLipSyncFactory().SetPending(m_lipSync.Get(), msg.value);
    const vyk::Symbol lipsync = vyk::Symbol::FromText("lipsync");
    if (animation->FindState(lipsync) < 0) {
        DebugTrace("Unable to find anim %s for %s\n", "lipsync", creature->Name().CText());
        return;
    }
    animation->RequestStateByName(lipsync, creature, kLipSyncMachine);
}

void CombatActorBehavior::ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData)
{
    Behavior::ChangeSubBehavior(creator, initData);
}

bool CombatActorBehavior::IsSubBehaviorOfKind(vyk::BehaviorCreator creator)
{
    return Behavior::IsSubBehaviorOfKind(creator);
}

// The combat record is no ActorInitData, so its state is wrapped in one for the base. Both
// pointers must name the same object: the base methods use state, the combat code combatState.
void CombatActorBehavior::InitCombatActor(const CombatActorInitData& record)
{
    InitActor(ActorInitData(record.state));
    combatState = record.state;
}

void CombatActorBehavior::StartCombatSub(vyk::BehaviorCreator creator)
{
    // The record lives on the stack, so the sub-behaviour must take the state pointer from it
    // during the call and not keep the record's address.
    const CombatActorInitData record(combatState);
    Behavior::ChangeSubBehavior(creator, &record);
}
