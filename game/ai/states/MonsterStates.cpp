/*
 * Runs monster behaviours as numbered steps: MonsterStateBehavior starts a sub-behaviour, waits
 * for it to finish or for a timer to run out, and asks StartStep for the next number until that
 * returns false. The stepped states call Begin to bind the actor state and target, fill their own
 * fields, then call Run, which starts step 0 at once. Cowering and challenging can request another
 * monster state as they finish. The charmed, conversation and interactable states override the
 * frame handling, while DeathBehavior builds on DeathLiteBehavior instead of the steps.
 */
#include "game/ai/states/MonsterStates.h"

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/melee/CombatBehavior.h"
#include "game/ai/movement/GotoCreatureBehavior.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/speech/SpeechHandler.h"
#include "game/ai/states/GetSuckedBehavior.h"
#include "game/ai/states/InConversationLiteBehavior.h"
#include "game/ai/states/WeaponStates.h"
#include "game/input/Input.h"
#include "game/planning/path/PlanPath.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/text/Symbol.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr float kTurnRate = 3.0f;
// The feeding a dead monster offers: the seconds a full drain takes.
constexpr float kDrainTime = 2.0f;

// A creature without an animation instance has no animation by this test, so PlayFor and PlayOnce
// then choose their fallback name.
bool HasAnimation(Creature* creature, const char* name)
{
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    return animation && animation->FindState(vyk::Symbol::FromText(name)) >= 0;
}

// The nearest creature within reach of the point that the test accepts, or null.
template <class Accept>
Creature* NearestCreature(Creature* self, float reach, Accept accept)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick || !self)
        return nullptr;
    Creature* best = nullptr;
    float bestDistance = reach;
    tick->LiveCreatures().ForEach([&](Creature* other) {
        if (other == self || !accept(other))
            return;
        const float distance = (other->Position() - self->Position()).Length();
        // A creature exactly at the reach still counts, and of two at the same distance the one
        // visited later wins.
        if (distance <= bestDistance) {
            best = other;
            bestDistance = distance;
        }
    });
    return best;
}

} // namespace

// Must succeed before a state touches its own fields or calls Run. On false the behaviour has
// already been finished and the caller only returns. A null target is accepted here; the steps
// that need one test for it themselves.
bool MonsterStateBehavior::Begin(const MonsterInitData* record, Creature* aimedAt)
{
    if (!record || !record->state) {
        Finish();
        return false;
    }
    InitCombatActor(*record);
    monster = record->Monster();
    target.Set(aimedAt);
    return true;
}

void MonsterStateBehavior::Run()
{
    // NextStep counts up before it starts anything, so -1 makes step 0 the first.
    step = -1;
    NextStep();
}

void MonsterStateBehavior::NextStep()
{
    ++step;
    // The timer is cleared before StartStep, because PlayFor sets it from inside. A negative value
    // means that the step ends with its sub-behaviour, and a timer left over from the step before
    // would cut the new one short.
    timeLeft = -1.0f;
    if (!StartStep(step))
        Finish();
}

void MonsterStateBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    // A timed step ignores whether its sub-behaviour has finished. With 0.05 seconds left and
    // frames of 0.03, the first frame leaves 0.02 and waits; the second goes below zero and moves
    // on in the same frame. A step of 0 seconds ends on the next frame.
    if (timeLeft >= 0.0f) {
        timeLeft -= msg.dt;
        if (timeLeft > 0.0f)
            return;
    } else if (!IsSubBehaviorFinished()) {
        return;
    }
    NextStep();
}

// The step lasts for the given seconds, however long the animation is. Since timeLeft is set here,
// this has to be called from within StartStep, after NextStep has cleared it.
void MonsterStateBehavior::PlayFor(const char* animation, const char* fallback, float seconds)
{
    const char* name = HasAnimation(GetActorCreature(), animation) ? animation : fallback;
    const ActorPlayAnimationInitData play(state, vyk::String::FromText(name), 0);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &play);
    timeLeft = seconds;
}

// The timer stays negative, so the step lasts until the play behaviour reports itself finished.
void MonsterStateBehavior::PlayOnce(const char* animation, const char* fallback)
{
    const char* name = HasAnimation(GetActorCreature(), animation) ? animation : fallback;
    const ActorPlayAnimationInitData play(state, vyk::String::FromText(name), 1);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &play);
}

void MonsterStateBehavior::FaceTarget()
{
    ActorFaceInitData face(state);
    // The position is copied once, so the turn is given a fixed point and not the creature itself.
    if (Creature* aimed = Target())
        face.point = aimed->Position();
    face.facePoint = true;
    face.turnRate = kTurnRate;
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorFaceBehavior>, &face);
}

void MonsterStateBehavior::GotoPosition(const vyk::Vec3& goal, const char* animation)
{
    const GotoposInitData walk(state, goal, vyk::String::FromText(animation), GotoposInitData::kArrive, 0.0f,
                               kDefaultGotoposRange, 0);
    ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &walk);
}

// False means that the target has gone. StartStep can return this directly, which then finishes
// the behaviour.
bool MonsterStateBehavior::GotoTarget(const char* animation)
{
    Creature* aimed = Target();
    if (!aimed)
        return false;
    GotoCreatureInitData walk(state);
    // The creature is handed over along with its present position, unlike GotoPosition, which
    // walks to a fixed point.
    walk.target = aimed;
    walk.targetPosition = aimed->Position();
    walk.animName = vyk::String::FromText(animation);
    ChangeSubBehavior(vyk::CreateBehaviorOf<GotoCreatureBehavior>, &walk);
    return true;
}

void MonsterStateBehavior::LookAround(float seconds)
{
    const LookInitData look(state, vyk::String::FromText("idle"), seconds);
    ChangeSubBehavior(vyk::CreateBehaviorOf<LookBehavior>, &look);
}

WatchBehavior::~WatchBehavior()
{
    // The state is null when Begin failed, and then there is no look target to clear. Otherwise
    // the shared actor state would go on holding the target after the watch has gone.
    if (state)
        state->lookTarget.Set(nullptr);
}

vyk::String WatchBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void WatchBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const WatchInitData*>(initData);
    if (!Begin(record, record ? record->target : nullptr))
        return;
    // The time has to be set before Run, since step 1 uses it both for the idle and for the look
    // timer.
    time = record->time;
    Run();
}

bool WatchBehavior::StartStep(int32_t n)
{
    switch (n) {
    case 0:
        FaceTarget();
        return true;
    case 1:
        // The turn gives the head back its look mode as it goes: the watch looks once it has turned.
        PlayFor("idle", "idle", time);
        SetLookMode(ActorStateData::kLookAtTarget);
        state->lookTarget.Set(Target());
        state->lookTimer = time;
        return true;
    default:
        return false;
    }
}

vyk::String TownsfolkWatchFightBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void TownsfolkWatchFightBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const TownsfolkWatchFightInitData*>(initData);
    if (!Begin(record, record ? record->target : nullptr))
        return;
    // The length is fixed here, where WatchBehavior takes it from its record.
    time = kFightWatchTime;
    Run();
}

InvestigateBehavior::~InvestigateBehavior()
{
    // The bit is given back however the behaviour ends, including when it is replaced halfway. If
    // Init did not get as far as setting a bit, there is nothing to clear.
    if (monster)
        monster->searchedTypes &= ~searched;
}

vyk::String InvestigateBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void InvestigateBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const InvestigateInitData*>(initData);
    if (!Begin(record, record ? record->target : nullptr))
        return;
    Creature* aimed = Target();
    // The place is remembered at the start, so the monster walks to where the target was even if
    // it moves or goes. Without a target it searches the spot where it stands.
    place = aimed ? aimed->Position() : GetActorCreature()->Position();
    const int32_t kind = SensedCreatures::KindOf(aimed);
    // Kind 5 gives the bit 0x20. A kind outside 0 to 31 gives no bit, as shifting a 32-bit value
    // by a negative count or by 32 or more is undefined.
    searched = kind >= 0 && kind < 32 ? 1u << uint32_t(kind) : 0u;
    monster->searchedTypes |= searched;
    Run();
}

bool InvestigateBehavior::StartStep(int32_t n)
{
    switch (n) {
    case 0:
        GotoPosition(place, "walk");
        return true;
    case 1:
        LookAround(kLookTime);
        return true;
    default:
        return false;
    }
}

vyk::String CowerBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void CowerBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const CowerInitData*>(initData);
    if (Begin(record, record ? record->target : nullptr))
        Run();
}

bool CowerBehavior::StartStep(int32_t n)
{
    if (n == 0) {
        PlayFor("cower", "idle", kCowerTime);
        return true;
    }
    // This is step 1, reached once the cowering time is over. A target still within kFleeDistance
    // makes the monster request state 4 with that target; a farther or missing one requests
    // nothing. False finishes the behaviour in both cases.
    Creature* aimed = Target();
    if (aimed && (aimed->Position() - GetActorCreature()->Position()).Length() <= kFleeDistance)
        monster->RequestState(4, aimed, kFleePriority);
    return false;
}

vyk::String FleeBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void FleeBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const FleeInitData*>(initData);
    if (Begin(record, record ? record->target : nullptr))
        Run();
}

bool FleeBehavior::StartStep(int32_t n)
{
    Creature* aimed = Target();
    // Fleeing is a single step: once the run has finished, step 1 ends the behaviour. A missing
    // target ends it at once, as there is nothing to run from.
    if (n > 0 || !aimed)
        return false;
    Creature* self = GetActorCreature();
    // The route is planned once from both present positions. If none can be made the flight ends
    // here; otherwise the walk follows this ready route, where GotoPosition passes a goal.
    PlanPath* route = PlanPath::CreateFlee(self, self->Position(), aimed->Position());
    if (!route)
        return false;
    const GotoposInitData walk(state, vyk::String::FromText("run"), route, kDefaultGotoposRange, 0);
    ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &walk);
    return true;
}

vyk::String ChallengeBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ChallengeBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const ChallengeInitData*>(initData);
    if (Begin(record, record ? record->target : nullptr))
        Run();
}

bool ChallengeBehavior::StartStep(int32_t n)
{
    switch (n) {
    case 0:
        FaceTarget();
        return true;
    case 1:
        PlayOnce("challenge", "idle");
        return true;
    default:
        // Step 2 comes after the turn and the challenge animation. The request is made before
        // false finishes the behaviour, and is left out when the target has gone in the meantime.
        if (Creature* aimed = Target())
            monster->RequestState(7, aimed, kHuntPriority);
        return false;
    }
}

HuntBehavior::~HuntBehavior()
{
    // The alert goes with the hunt on every way out, whether it ran through its steps or was
    // replaced during the fight.
    if (monster)
        monster->alert = false;
}

vyk::String HuntBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void HuntBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const HuntInitData*>(initData);
    if (!Begin(record, record ? record->target : nullptr))
        return;
    // Only the pointer is kept and the fight reads it in a later step, so the tune must outlive
    // the hunt.
    tune = record->tune;
    if (monster)
        monster->alert = true;
    Run();
}

bool HuntBehavior::StartStep(int32_t n)
{
    switch (n) {
    case 0: {
        // The weapon is drawn even when there is no target; that is tested only in the next step.
        const DrawWeaponInitData draw(combatState, kPrimaryWeapon, Target());
        ChangeSubBehavior(vyk::CreateBehaviorOf<DrawWeaponBehavior>, &draw);
        return true;
    }
    case 1: {
        // The target is looked up again because it may have gone while the weapon was being drawn.
        // False finishes the hunt here, so the sheathing step is not reached.
        if (!Target() || !tune)
            return false;
        CombatInitData fight(combatState);
        fight.target = Target();
        fight.tune = tune;
        fight.mayRun = tune->MayRun();
        ChangeSubBehavior(vyk::CreateBehaviorOf<CombatBehavior>, &fight);
        return true;
    }
    case 2: {
        // Reached when the combat behaviour finishes, whatever ended the fight.
        const CombatActorInitData sheath(combatState);
        ChangeSubBehavior(vyk::CreateBehaviorOf<SheathWeaponBehavior>, &sheath);
        return true;
    }
    default:
        return false;
    }
}

vyk::String AssassinateBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

vyk::String GotoBodyBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GotoBodyBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const GotoBodyInitData*>(initData);
    if (Begin(record, record ? record->target : nullptr))
        Run();
}

bool GotoBodyBehavior::StartStep(int32_t n)
{
    switch (n) {
    case 0:
        // With no body to go to, the false from GotoTarget ends the behaviour without the look
        // around.
        return GotoTarget("run");
    case 1:
        LookAround(kLookTime);
        return true;
    default:
        return false;
    }
}

vyk::String RupturedBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void RupturedBehavior::Init(const void* initData)
{
    if (Begin(static_cast<const RupturedInitData*>(initData), nullptr))
        Run();
}

bool RupturedBehavior::StartStep(int32_t n)
{
    // Step 1 comes when the animation has played out and ends the behaviour.
    if (n > 0)
        return false;
    PlayOnce("ruptured", "idle");
    return true;
}

vyk::String DefaultIdleBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DefaultIdleBehavior::Init(const void* initData)
{
    if (Begin(static_cast<const MonsterInitData*>(initData), nullptr))
        Run();
}

bool DefaultIdleBehavior::StartStep(int32_t n)
{
    // The state lasts as long as its idle sub-behaviour; when that finishes, step 1 ends it.
    if (n > 0)
        return false;
    const ActorInitData idle(state);
    ChangeSubBehavior(vyk::CreateBehaviorOf<IdleBehavior>, &idle);
    return true;
}

vyk::String CharmedBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void CharmedBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const CharmedInitData*>(initData);
    if (!Begin(record, record ? record->charmer : nullptr))
        return;
    // Set before Run, because step 0 decides by it whether there is an opening animation.
    animation = record->animation;
    Run();
}

bool CharmedBehavior::StartStep(int32_t n)
{
    // With an animation, steering begins at step 1; without one, at step 0. A finished fight also
    // comes back through here with a higher number and so returns to steering. No step returns
    // false, so the charm does not run out by itself.
    if (n == 0 && !animation.IsEmpty()) {
        PlayOnce(animation.CText(), "idle");
        return true;
    }
    // From here on the charmer's stick walks the creature until the charm ends.
    steering = true;
    const ActorInitData idle(state);
    ChangeSubBehavior(vyk::CreateBehaviorOf<IdleBehavior>, &idle);
    return true;
}

void CharmedBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    // While steering, the step handling is bypassed, so a finished idle does not advance the
    // steps. During the opening animation and a fight the base class waits for the sub-behaviour
    // as usual.
    if (steering && !IsFinished())
        Steer(msg.dt);
    else
        MonsterStateBehavior::HandleProcess(msg);
}

void CharmedBehavior::Steer(float dt)
{
    const Input* input = Input::Instance();
    Creature* self = GetActorCreature();
    if (!input || !self)
        return;
    const float x = input->Analog(0);
    const float y = input->Analog(1);
    // The dead zone is measured on the stick's length, not on each axis. Beyond it the speed
    // follows that length: a stick at (0.3, 0.4) has length 0.5 and walks at half of kWalkSpeed.
    if (std::sqrt(x * x + y * y) > kDeadZone) {
        StartWalker();
        MoveBy(vyk::Vec3{x, y, 0.0f} * (kWalkSpeed * dt));
    }
    if (input->Digital(kUseChannel)) {
        // The reach is measured from where the creature stands after this frame's walking, since
        // the move above comes first.
        Creature* nearest = NearestCreature(self, kUseReach, [](Creature* other) {
            CreatureTypeMsg type;
            other->HandleMsg(type);
            return type.type == 8;
        });
        if (nearest) {
            ActivateInteractableMsg activate;
            activate.activator = self;
            activate.kind = 1;
            nearest->HandleMsg(activate);
        }
    }
    if (input->Digital(kAttackChannel)) {
        Creature* nearest = NearestCreature(self, kAttackReach, [](Creature* other) {
            // Dead and dying creatures are passed over, so a body lying closer does not hide a
            // living opponent.
            vyk::CreatureStateAnswer answer;
            vyk::AskCreatureState(other, &answer);
            return answer.state != DeathLiteBehavior::kDeadState && answer.state != DeathLiteBehavior::kDyingState;
        });
        if (nearest && monster) {
            // The tune is copied into a member because the fight is handed a pointer to it, and a
            // local copy would be gone when this method returns.
            combatTune = monster->tune.Combat();
            CombatInitData fight(combatState);
            fight.target = nearest;
            fight.tune = &combatTune;
            // Stick control stops for the fight and the base class takes over the waiting. When
            // the combat behaviour finishes, the next step turns steering on again.
            steering = false;
            ChangeSubBehavior(vyk::CreateBehaviorOf<CombatBehavior>, &fight);
        }
    }
}

bool CharmedBehavior::HandleEndCharm(EndCharmMsg&)
{
    Finish();
    return true;
}

vyk::String DeathBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DeathBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const MonsterDeathInitData*>(initData);
    // The monster's record is repacked into the one the base class reads, with the death kind as
    // its animation. A null record is passed on as a null state, not stopped here.
    DeathLiteInitData lite(record ? record->state : nullptr);
    if (record)
        lite.deathAnim = record->deathKind;
    DeathLiteBehavior::Init(&lite);
}

bool DeathBehavior::HandleBloodSuckQuery(BloodSuckQueryMsg& msg)
{
    // A creature that is still dying gives no feeding; the dead flag has to be set first.
    if (!combatState || !combatState->dead)
        return false;
    // The first query creates the feeding and later ones reach the same sub-behaviour. Creating it
    // anew each time would refill what has already been drunk. Health and lore are both filled
    // from maxHealth, so a monster with 80 offers 80 of each.
    if (!SubBehavior()) {
        const GetSuckedInitData feed(combatState, combatState->maxHealth, combatState->maxHealth, kDrainTime, 0);
        ChangeSubBehavior(vyk::CreateBehaviorOf<GetSuckedBehavior>, &feed);
    }
    vyk::Behavior* sucked = SubBehavior();
    return sucked && sucked->HandleMsg(msg);
}

InConversationBehavior::InConversationBehavior() = default;

InConversationBehavior::~InConversationBehavior() = default;

vyk::String InConversationBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void InConversationBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const InConversationInitData*>(initData);
    if (!Begin(record, record ? record->partner : nullptr))
        return;
    object.Set(record->object);
    // The idle has to be chosen before Run, because without a partner step 0 plays it straight
    // away.
    idle = record->idle.IsEmpty() ? vyk::String::FromText("idle") : record->idle;
    Creature* self = GetActorCreature();
    speech.reset(new (vyk::AllocKind::Game)
                     SpeechHandler(self, record->object, kBehaviorName, record->cinematic, idle.CText()));
    Run();
}

bool InConversationBehavior::StartStep(int32_t n)
{
    // With a partner, step 0 turns and step 1 idles; without one, step 0 idles at once. The
    // FLT_MAX timer does not run down, since taking a frame's time from so large a float leaves it
    // unchanged.
    if (n == 0 && Target()) {
        FaceTarget();
        return true;
    }
    // It stays in the conversation until the object ends it.
    return n <= 1 ? (PlayFor(idle.CText(), "idle", FLT_MAX), true) : false;
}

void InConversationBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    MonsterStateBehavior::HandleProcess(msg);
    // The handler is missing when Begin failed. Otherwise it is stepped every frame, whichever
    // step is running, so speech can start and end during the turn to the partner.
    if (speech)
        speech->Step(msg.dt, state ? state->animFlags : 0);
}

bool InConversationBehavior::HandlePhraseHandshake(PhraseHandshakeMsg& msg)
{
    return speech && speech->PhraseStart(msg);
}

vyk::String InConversationBehavior::ReportedName() const
{
    // The object is held weakly, so its name is empty once it has gone.
    const Creature* talked = object.Get();
    return talked ? talked->Name() : vyk::String();
}

vyk::String UseInteractableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void UseInteractableBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const UseInteractableInitData*>(initData);
    if (!Begin(record, record ? record->interactable : nullptr))
        return;
    // Kept for the message sent at the end, as the record is only read during Init.
    useMode = record->useMode;
    Run();
}

bool UseInteractableBehavior::StartStep(int32_t n)
{
    Creature* used = Target();
    if (n > 0 || !used)
        return false;
    StartInteractMsg ask;
    ask.interactor = GetActorCreature();
    // The interactable may answer with an animation sequence for its user. Without one, playing
    // stays false and the activation goes out on the next frame.
    used->HandleMsg(ask);
    auto* sequence = static_cast<vyk::AnimSeqHandle*>(ask.sequence.Get());
    playing = sequence != nullptr;
    if (playing)
        PlayAnimationSequence(vyk::RefCountPtr<vyk::AnimSeqHandle>(sequence));
    // Set only after the interactable was found and asked; HandleProcess does nothing before that.
    inUse = true;
    return true;
}

void UseInteractableBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !inUse)
        return;
    // The sequence plays out before the interactable acts.
    if (playing && !(UpdateAnimation(msg.dt) & ActorStateData::kAnimEnded))
        return;
    // The interactable may have gone while the sequence played; the behaviour then finishes
    // without activating anything.
    if (Creature* used = Target()) {
        ActivateInteractableMsg activate;
        activate.activator = GetActorCreature();
        activate.kind = kCreatureUse;
        activate.useMode = useMode;
        used->HandleMsg(activate);
    }
    Finish();
}

vyk::String GetConversationName(vyk::Behavior* behavior)
{
    // A null behaviour or one of another type gives an empty name. That includes
    // InConversationLiteBehavior, which does not derive from this class.
    auto* conversation = dynamic_cast<InConversationBehavior*>(behavior);
    return conversation ? conversation->ReportedName() : vyk::String();
}

void RegisterMonsterStates()
{
    // Without a manager nothing is registered, the lite conversation included, as its call comes
    // last.
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(WatchBehavior::kBehaviorName, vyk::CreateBehaviorOf<WatchBehavior>);
    behaviors->Register(TownsfolkWatchFightBehavior::kBehaviorName, vyk::CreateBehaviorOf<TownsfolkWatchFightBehavior>);
    behaviors->Register(InvestigateBehavior::kBehaviorName, vyk::CreateBehaviorOf<InvestigateBehavior>);
    behaviors->Register(CowerBehavior::kBehaviorName, vyk::CreateBehaviorOf<CowerBehavior>);
    behaviors->Register(FleeBehavior::kBehaviorName, vyk::CreateBehaviorOf<FleeBehavior>);
    behaviors->Register(ChallengeBehavior::kBehaviorName, vyk::CreateBehaviorOf<ChallengeBehavior>);
    behaviors->Register(HuntBehavior::kBehaviorName, vyk::CreateBehaviorOf<HuntBehavior>);
    behaviors->Register(AssassinateBehavior::kBehaviorName, vyk::CreateBehaviorOf<AssassinateBehavior>);
    behaviors->Register(GotoBodyBehavior::kBehaviorName, vyk::CreateBehaviorOf<GotoBodyBehavior>);
    behaviors->Register(RupturedBehavior::kBehaviorName, vyk::CreateBehaviorOf<RupturedBehavior>);
    behaviors->Register(DefaultIdleBehavior::kBehaviorName, vyk::CreateBehaviorOf<DefaultIdleBehavior>);
    behaviors->Register(CharmedBehavior::kBehaviorName, vyk::CreateBehaviorOf<CharmedBehavior>);
    behaviors->Register(DeathBehavior::kBehaviorName, vyk::CreateBehaviorOf<DeathBehavior>);
    behaviors->Register(InConversationBehavior::kBehaviorName, vyk::CreateBehaviorOf<InConversationBehavior>);
    behaviors->Register(UseInteractableBehavior::kBehaviorName, vyk::CreateBehaviorOf<UseInteractableBehavior>);
    RegisterInConversationLiteBehavior();
}
