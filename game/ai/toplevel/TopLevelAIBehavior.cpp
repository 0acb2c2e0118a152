/*
 * Sets up an ordinary AI creature from its class's tune data and decides when it has lost its
 * target. The constructor points the base class at the embedded state record, so the shared
 * message handlers work on the same data that Start fills. Start copies the settings, makes the
 * weapons and the shadow, and only then hands the finished record to the combat actor and joins
 * the crowd. The destructor undoes the shared part through the base.
 */
#include "game/ai/toplevel/TopLevelAIBehavior.h"

#include "game/ai/states/CrowdControl.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/UtilityBehaviors.h"

#include <cmath>

namespace {

// The sight mode that tests the target as it stands, at its own conspicuousness.
constexpr int32_t kSightMode = 2;

} // namespace

TopLevelAIBehavior::TopLevelAIBehavior()
{
    state = &m_state;
    combatState = &m_state;
}

// The release has to happen here: members are destroyed before the base destructor runs, and by
// then the base's pointers would lead to a dead record.
TopLevelAIBehavior::~TopLevelAIBehavior()
{
    ReleaseTopLevel();
}

vyk::String TopLevelAIBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void TopLevelAIBehavior::Start(const void* initData, const void* classData)
{
    Creature* creature = GetActorCreature();
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    // The size is known only when the data is the factory's own tune record; any other address
    // gets size 0.
    const int32_t size = classData && factory && factory->GetTuneData() == classData ? factory->TuneDataSize() : 0;
    tune = MonsterTune(classData, size);
    m_state.tune = tune;
    // The intro record (toplevelaiIntro.h): whether the monster starts active, and its voice number.
    const auto* intro = static_cast<const int32_t*>(vyk::CheckedInitRecord(*this, initData, kIntroSize, kBehaviorName));
    // Without an intro record the creature starts inactive with voice number 0.
    m_state.startActive = intro && intro[0] != 0;
    m_state.voiceNumber = intro ? intro[1] : 0;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);

    using namespace MonsterTuneLayout;
    // The slot numbers are fixed positions in the shared record, and slots 4 to 6 are not filled
    // here. Where a length is a difference of two offsets, the block runs up to the start of the
    // next one named.
    m_state.tuneBlocks[0] = tune.Block(kPerception, sizeof(vyk::SenseSettings));
    m_state.tuneBlocks[1] = tune.Block(kReaction, kHighlight - kReaction);
    m_state.tuneBlocks[2] = tune.Block(MonsterTune::kCombatOffset, MeleeCombatTune::kSize);
    m_state.tuneBlocks[3] = tune.Block(offsetof(MonsterTuneRecord, shadow), sizeof(MonsterShadowRecord));
    m_state.tuneBlocks[7] = tune.Block(kHighlight, kHeadLook - kHighlight);
    m_state.tuneBlocks[8] = tune.Block(kHeadLook, kMind - kHeadLook);
    m_state.startPhase = 0;
    m_state.creatureType = 16;
    m_state.animName = vyk::String();
    m_state.animFlags = 0;
    m_state.maxHealth = tune.Health();
    m_state.health = m_state.maxHealth;
    m_state.dead = false;
    m_state.deathKind = vyk::String::FromText("unknown_death");
    // The tune word says invulnerable, so zero means the creature can be hurt.
    m_state.vulnerable = tune.Word(kReaction, ReactionBlock::kInvulnerable) == 0;
    if (creature)
        m_state.weaponSet.reset(new (vyk::AllocKind::Game) CreatureWeaponSet(creature, tune.Weapons()));
    // Stays negative until HandleAttackStarting copies a message over it.
    m_state.lastAttack.attackId = -1;

    const MonsterShadowRecord shadow = tune.Shadow();
    vyk::CreatureShadowDesc desc;
    desc.kind = shadow.kind;
    desc.params.maxDistance = shadow.maxDistance;
    desc.params.fadeStart = shadow.fadeStart;
    desc.params.maxSlopeDegrees = shadow.maxSlope;
    if (creature)
        CreateCreatureShadow(creature, desc);
    m_state.shadowKind = shadow.kind;

    // Carries a pointer to the record, so the fields above must be filled in first.
    const CombatActorInitData record(&m_state);
    InitCombatActor(record);
    CrowdControl::AddCreature(creature);
}

bool TopLevelAIBehavior::IsTargetLost(Creature* target)
{
    Creature* creature = GetActorCreature();
    if (!creature || !target)
        return true;
    // The combat radius is measured on the ground plane only, and height has its own limit below:
    // a target well inside the radius but 70 units above is lost, while one exactly 64 above is
    // kept. The sight test comes last, for targets that pass both distances.
    if (DistanceXYTo(target->Position()) > tune.Combat().CombatRadius())
        return true;
    if (std::fabs(target->Position().z - creature->Position().z) > kLoseHeight)
        return true;
    const vyk::SenseSettings sense = tune.Perception();
    return !vyk::CreatureCanSeeCreature(creature, target, sense, kSightMode);
}

void RegisterTopLevelAIBehavior()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(TopLevelAIBehavior::kBehaviorName, vyk::CreateBehaviorOf<TopLevelAIBehavior>);
}
