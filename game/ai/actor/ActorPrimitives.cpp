/*
 * Implements four creature behaviours, for playing an animation, turning in place, idling and
 * glancing about, and registers them by name with the other AI groups. Each one borrows the state
 * record in Init, finishing at once without an init record, and then advances in HandleProcess
 * until it calls Finish. Waiting, turning and repeated playing are left to sub-behaviours, whose
 * end is polled each tick. Look changes are undone in the destructors, so the state record must
 * outlive the behaviour.
 */
#include "game/ai/actor/ActorPrimitives.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/jump/JumpBehaviors.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/movement/MovementBehaviors.h"
#include "game/ai/ranged/RangeCombatBehaviors.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/speech/ControllerBehavior.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/messages/GameRand.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/TurnToFaceBehavior.h"
#include "vykScene/utility/WaitBehavior.h"

namespace {

// The machine's function state when it has one whose input 0 is present.
vyk::AnimFuncStateEntity* ValueHolder(vyk::AnimMachineInstance& machines, int32_t machine)
{
    vyk::AnimStateMachine* state = machines.GetStateMachine(machine);
    float value = 0.0f;
    // The read only tests whether the input is there; its value is dropped.
    return state && state->funcState && state->funcState->GetInputValue(0, &value) ? state->funcState : nullptr;
}

vyk::AnimMachineInstance* MachinesOf(const vyk::Behavior& behavior)
{
    const Creature* creature = static_cast<const Creature*>(behavior.GetCreature());
    return dynamic_cast<vyk::AnimMachineInstance*>(creature ? creature->GetAnimationInst() : nullptr);
}

} // namespace

vyk::String ActorPlayAnimBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ActorPlayAnimBehavior::Init(const void* initData)
{
    // The untyped pointer is cast unchecked: callers must pass the address of exactly this record
    // type.
    const auto* record = static_cast<const ActorPlayAnimationInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitActor(*record);
    // Copied because HandleResume plays it again, long after the record may be gone.
    m_animName = record->animName;
    m_playCount = record->playCount;
    if (!PlayAnimation(m_animName.CText())) {
        const float wait = kFailedWait;
        ChangeSubBehavior(vyk::CreateBehaviorOf<vyk::WaitBehavior>, &wait);
    }
}

void ActorPlayAnimBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    // A wait as sub-behaviour means the animation did not start, so nothing is advanced or counted
    // until it runs out.
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<vyk::WaitBehavior>)) {
        if (IsSubBehaviorFinished())
            Finish();
        return;
    }
    const uint32_t flags = UpdateAnimation(msg.dt);
    // A count of 2 falls to 1 at the first end and to 0 at the second, which finishes. A count
    // that starts at 0 or below never gets in here, so the play goes on.
    if ((flags & ActorStateData::kAnimEnded) && m_playCount > 0) {
        --m_playCount;
        if (m_playCount == 0)
            Finish();
    }
}

bool ActorPlayAnimBehavior::HandleSuspend(SuspendMsg&)
{
    // Slots go by machine number; a machine without the input leaves its slot as it was.
    if (vyk::AnimMachineInstance* machines = MachinesOf(*this))
        for (int32_t i = 0; i < kMachineCount; ++i)
            if (vyk::AnimFuncStateEntity* holder = ValueHolder(*machines, i))
                holder->GetInputValue(0, &m_savedAnimValues[i]);
    return true;
}

bool ActorPlayAnimBehavior::HandleResume(ResumeMsg&)
{
    // The animation is started first and the saved values written after, so that they act on the
    // fresh start. If it cannot start, the behaviour ends at once, without the wait that Init
    // uses.
    if (!PlayAnimation(m_animName.CText())) {
        Finish();
        return true;
    }
    vyk::AnimMachineInstance* machines = MachinesOf(*this);
    if (!state || !state->restoreAnimVars || !machines)
        return true;
    for (int32_t i = 0; i < kMachineCount; ++i)
        if (vyk::AnimFuncStateEntity* holder = ValueHolder(*machines, i))
            holder->SetInputValue(0, m_savedAnimValues[i]);
    return true;
}

// The look settings come back on destruction, not at Finish. The mode setter still obeys lookLock,
// the blend time does not. After an Init that was refused, state is null and both calls do
// nothing.
ActorFaceBehavior::~ActorFaceBehavior()
{
    SetLookMode(m_savedLookMode);
    SetLookBlendTime(m_savedBlendTime);
}

vyk::String ActorFaceBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ActorFaceBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const ActorFaceInitData*>(initData);
    if (!record || !record->state) {
        Finish();
        return;
    }
    InitActor(*record);
    vyk::TurnToFaceInitData turn;
    turn.turnRate = record->turnRate;
    turn.faceTarget = record->facePoint ? 1 : 0;
    if (record->facePoint) {
        turn.targetX = record->point.x;
        turn.targetY = record->point.y;
    } else {
        turn.targetHeading = record->heading;
    }
    ChangeSubBehavior(vyk::CreateBehaviorOf<vyk::TurnToFaceBehavior>, &turn);
    // Read before the mode is cleared on the next line, or the destructor would restore kLookNone.
    m_savedLookMode = state->lookMode;
    SetLookMode(ActorStateData::kLookNone);
    if (state->lookHandle) {
        m_savedBlendTime = state->lookHandle->GetBlendTime();
        SetLookBlendTime(kFaceBlendTime);
    } else {
        m_savedBlendTime = kDefaultBlendTime;
    }
}

void ActorFaceBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    if (Creature* creature = GetActorCreature()) {
        // The animation plays on in place: its root motion is dropped.
        float step = msg.dt;
        vyk::AnimMotion motion;
        // The returned flags are dropped along with the motion, so animFlags is not updated here
        // during the turn.
        creature->AdvanceAnimation(step, &motion);
    }
    if (IsSubBehaviorFinished())
        Finish();
}

vyk::String IdleBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void IdleBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const ActorInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitActor(*record);
    // The result is ignored: without an "idle" animation the behaviour still runs on and does not
    // finish.
    PlayAnimation("idle");
}

void IdleBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!IsFinished())
        UpdateAnimation(msg.dt);
}

// Covers a behaviour replaced before its last phase, when the head would still be held to one
// side.
LookBehavior::~LookBehavior()
{
    StopLook();
}

vyk::String LookBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void LookBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const LookInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitActor(*record);
    m_duration = record->duration;
    m_animName = record->animName;
    m_elapsed = 0.0f;
    StartPlay();
    // Ends any tracking mode before the first glance, so that no per-frame look update steers the
    // head against it.
    SetLookMode(ActorStateData::kLookNone);
    m_phase = 0;
    m_glanceSide = (GameRand::Next() & 1) ? 1 : -1;
    GlanceAt(float(m_glanceSide) * kGlanceAngle);
}

void LookBehavior::StartPlay()
{
    // Played once only, so that the sub-behaviour finishes and HandleProcess can start the next
    // round. An animation that fails to start is tried again only after that behaviour's
    // five-second wait.
    const ActorPlayAnimationInitData play(state, m_animName, 1);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &play);
}

void LookBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    m_elapsed += msg.dt;
    if (m_elapsed >= m_duration) {
        Finish();
        return;
    }
    // With a duration of 4 seconds, the head changes sides after 1, looks ahead after 3, and the
    // behaviour ends at 4. Only one phase passes per tick, so a long tick that jumps from 0.5 to
    // 3.5 makes the second glance now and looks ahead on the next.
    if (m_phase == 0 && m_elapsed > 0.25f * m_duration) {
        m_glanceSide = -m_glanceSide;
        GlanceAt(float(m_glanceSide) * kGlanceAngle);
        m_phase = 1;
    } else if (m_phase == 1 && m_elapsed > 0.75f * m_duration) {
        StopLook();
        m_phase = 2;
    }
    if (IsSubBehaviorFinished())
        StartPlay();
}

void LookBehavior::GlanceAt(float angle)
{
    const Creature* creature = GetActorCreature();
    if (!creature)
        return;
    vyk::Quat direction;
    // The heading is read at the call alone: at 0.5 radians, a glance to the negative side gives
    // about -0.547. A creature that turns later does not change the direction computed here.
    direction.SetEuler(vyk::Vec3{0.0f, 0.0f, creature->Rotation().z + angle});
    LookInDirection(direction);
}

void RegisterActorBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(ActorPlayAnimBehavior::kBehaviorName, vyk::CreateBehaviorOf<ActorPlayAnimBehavior>);
    behaviors->Register(ActorFaceBehavior::kBehaviorName, vyk::CreateBehaviorOf<ActorFaceBehavior>);
    behaviors->Register(IdleBehavior::kBehaviorName, vyk::CreateBehaviorOf<IdleBehavior>);
    behaviors->Register(LookBehavior::kBehaviorName, vyk::CreateBehaviorOf<LookBehavior>);
    // These groups register their own behaviours, and are skipped too when there is no manager.
    RegisterTopLevelAIBehavior();
    RegisterTopLevelBossBehavior();
    RegisterRangedBehaviors();
    RegisterControllerBehavior();
    RegisterMovementBehaviors();
    jump::RegisterJumpBehaviors();
    RegisterLiteBehaviors();
    RegisterReactionBehaviors();
}
