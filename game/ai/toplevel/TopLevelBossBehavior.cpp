/*
 * Sets up a boss from its own kind of tune record and replaces the shared answers where a boss
 * behaves differently. Start slices the class data into blocks, fills the embedded record that the
 * base handlers read, and then starts the combat actor. After that, the record drives the
 * lost-target test, the shadow update at the end of each tick and the feeding that begins once the
 * boss is dead. Telekinesis on a boss also needs the consent of its script.
 */
#include "game/ai/toplevel/TopLevelBossBehavior.h"

#include "game/ai/states/GetSuckedBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/planning/walker/Polywalker.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/script/binding/ScriptInvoker.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScript/core/ScriptManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The sight mode that tests the target as it stands, at its own conspicuousness.
constexpr int32_t kBossSightMode = 2;
// The creature type a boss answers.
constexpr int32_t kBossType = 1;
// A model shadow follows the walker only while the creature stands within this of it, squared.
constexpr float kShadowNearSquared = 400.0f;

} // namespace

const void* BossTune::Block(int32_t i) const
{
    if (i < 0 || i >= ActorStateData::kTuneBlockCount)
        return nullptr;
    // A block ends where the next begins, and the last ends with the record. It is returned only
    // if the image holds all of it: if a block ran from 100 to 160, an image of 150 bytes would
    // give null and one of 160 the address.
    const int64_t end = i + 1 < ActorStateData::kTuneBlockCount ? BossRecord::kBlocks[i + 1] : BossRecord::kSize;
    return end <= m_image.Size() ? m_image.Bytes() + BossRecord::kBlocks[i] : nullptr;
}

vyk::StructImageView BossTune::HeadTable() const
{
    const int64_t size = m_image.Size() - BossRecord::kHeadTable;
    if (size <= 0)
        return {};
    // Only whole rows of 32 bytes count, up to the table's limit: 100 bytes left over make 3 rows,
    // and the view covers 96 bytes.
    const int64_t rows = std::min<int64_t>(size / 32, BossRecord::kHeadTableRows);
    return vyk::StructImageView(m_image.Bytes() + BossRecord::kHeadTable, int32_t(rows * 32));
}

TopLevelBossBehavior::TopLevelBossBehavior()
{
    state = &m_state;
    combatState = &m_state;
}

// Called from here because the embedded record is gone by the time the base destructor runs.
TopLevelBossBehavior::~TopLevelBossBehavior()
{
    ReleaseTopLevel();
}

vyk::String TopLevelBossBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void TopLevelBossBehavior::Start(const void*, const void* classData)
{
    Creature* creature = GetActorCreature();
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    const int32_t size = classData && factory && factory->GetTuneData() == classData ? factory->TuneDataSize() : 0;
    const BossTune boss(classData, size);
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);

    // These are addresses inside the class data, not copies, so that data must outlive the
    // behaviour. A block the image is too short for is stored as null.
    for (int32_t i = 0; i < ActorStateData::kTuneBlockCount; ++i)
        m_state.tuneBlocks[i] = boss.Block(i);
    m_state.startPhase = kBossType;
    m_state.creatureType = kBossType;
    m_state.animName = vyk::String();
    m_state.animFlags = 0;
    m_state.maxHealth = boss.Health();
    m_state.health = m_state.maxHealth;
    m_state.dead = false;
    m_state.deathKind = vyk::String::FromText("unknown_death");
    m_state.vulnerable = !boss.Invulnerable();
    if (creature)
        m_state.weaponSet.reset(new (vyk::AllocKind::Game) CreatureWeaponSet(creature, boss.Weapons()));
    m_state.lastAttack.attackId = -1;

    vyk::CreatureShadowDesc shadow = boss.Shadow();
    if (creature)
        CreateCreatureShadow(creature, shadow);
    m_state.shadowKind = shadow.kind;
    m_state.bossWord = 0;
    // The record keeps its own BossTune, because the local one ends with this method while the
    // handlers go on reading the settings.
    m_state.bossTune = boss;
    m_state.headTable = boss.HeadTable();

    // Receives a pointer to the record, so it has to follow the assignments above.
    const CombatActorInitData record(&m_state);
    InitCombatActor(record);
    if (!creature)
        return;
    creature->EnableLighting(true);
    creature->SetLightingMode(kLightingMode);
    creature->SetLightingScales(boss.AmbientScale(), boss.LightScale());
}

bool TopLevelBossBehavior::IsTargetLost(Creature* target)
{
    Creature* creature = GetActorCreature();
    if (!creature || !target)
        return true;
    // Distance counts on the ground plane only; there is no height limit as there is for the
    // ordinary AI creature.
    if (DistanceXYTo(target->Position()) > m_state.bossTune.LoseRange())
        return true;
    return !vyk::CreatureCanSeeCreature(creature, target, m_state.bossTune.Sight(), kBossSightMode);
}

void TopLevelBossBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    // A volume shadow is refreshed from the creature's position and needs no walker, so it is
    // dealt with before the walker is looked at.
    if (m_state.shadowKind == vyk::CreatureShadow::VolumeShadow) {
        vyk::UpdateCreatureShadowVolume(creature->RenderState(), creature->Position(), nullptr);
        return;
    }
    auto* shadow = dynamic_cast<vyk::CreatureModelShadow*>(creature->Shadow());
    const Polywalker* walker = m_state.walker.get();
    if (m_state.shadowKind != vyk::CreatureShadow::ModelShadow || !shadow || !walker)
        return;
    const vyk::Vec3 apart = creature->Position() - walker->Position();
    // The limit is 20 units on the ground plane: offsets of 12 and 15 give 369 and move the
    // shadow's ground to the walker's face, while 15 and 15 give 450 and leave the ground as it
    // was last set.
    if (apart.LengthSquaredXY() < kShadowNearSquared)
        shadow->SetGround(walker->Position(), walker->GetFaceNormal());
}

bool TopLevelBossBehavior::HandleStealthKillQuery(StealthKillQueryMsg& msg)
{
    msg.allowed = false;
    return true;
}

bool TopLevelBossBehavior::HandleIsTelekinesisSelectable(IsTelekinesisSelectableMsg& msg)
{
    // Goes straight to the line probe, without the base's category and creature-state tests.
    msg.answer = CanBeTelekinesedBy(msg.player);
    return true;
}

bool TopLevelBossBehavior::HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg)
{
    msg.throwKind = 1;
    // The script is asked first, so a refusal there saves the line probe.
    msg.answer = ScriptAllowsTelekinesis() && CanBeTelekinesedBy(msg.player);
    return true;
}

// Calls the query method on the boss's script object, and a returned object other than null means
// yes. Every missing piece on the way, from the creature to the method itself, counts as no.
bool TopLevelBossBehavior::ScriptAllowsTelekinesis()
{
    Creature* creature = GetActorCreature();
    vyk::ScriptObject* script = creature ? creature->Script() : nullptr;
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!script || !scripts || !scriptbind::IsOfClass(*script, kBossScriptClass))
        return false;
    const int32_t queryKey = scripts->Names().Find(kTelekinesisQuery, uint32_t(std::strlen(kTelekinesisQuery)));
    int32_t column = 0;
    // The negative check must come before the cast: -1 as a uint16_t would turn into 65535 and be
    // looked up as a key.
    if (queryKey < 0 || !script->FindMethodIndex(uint16_t(queryKey), column))
        return false;
    const vyk::ScriptMethod* query = scriptbind::DispatchedMethod(*script, column);
    if (!query)
        return false;
    return scriptbind::Invoke<vyk::ScriptObject*>(*script, query) != nullptr;
}

bool TopLevelBossBehavior::HandleBloodSuckQuery(BloodSuckQueryMsg& msg)
{
    // A living boss leaves the query unhandled. A dead one gets it because blood-suck messages are
    // among those let through after death.
    if (!m_state.dead)
        return false;
    const vyk::StructImageView& image = m_state.bossTune.View();
    const GetSuckedInitData record(&m_state, image.Float(BossRecord::kFeedHealth), image.Float(BossRecord::kFeedLore),
                                   image.Float(BossRecord::kFeedDrainTime), image.Word(BossRecord::kFeedBone));
    // Switches to the feeding behaviour first and then passes it this same query, so the answer
    // comes from the new sub-behaviour. If none results, the query counts as not handled.
    ChangeSubBehavior(vyk::CreateBehaviorOf<GetSuckedBehavior>, &record);
    vyk::Behavior* sucked = GetSubBehavior();
    return sucked && sucked->HandleMsg(msg);
}

void RegisterTopLevelBossBehavior()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(TopLevelBossBehavior::kBehaviorName, vyk::CreateBehaviorOf<TopLevelBossBehavior>);
}
