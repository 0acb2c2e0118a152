/*
 * Sets up what a victim offers to a feeding player, ends the feeding once it is used up, and
 * decides which creatures charm may work on. Init fills the inherited feeding contents, and
 * OnDrawStopped later finishes the behaviour and signals the creature's script.
 */
#include "game/ai/states/GetSuckedBehavior.h"

#include "game/ai/actor/MonsterTune.h"
#include "game/script/classes/Sbasescript.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"

namespace {

// The creature type of the creatures charm works on.
constexpr int32_t kCharmableType = 2;

} // namespace

vyk::String GetSuckedBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GetSuckedBehavior::Init(const void* initData)
{
    if (!initData)
        return;
    const auto& record = *static_cast<const GetSuckedInitData*>(initData);
    InitCombatActor(record);
    // Only health and lore are offered; the other two quantities start empty.
    const float lumps[kQuantityCount] = {record.health, record.lore, 0.0f, 0.0f};
    SetContents(lumps, record.drainTime);
    m_bone = record.bone;
}

void GetSuckedBehavior::OnDrawStopped(float ratio)
{
    // Letting go early, at 0.6 for instance, leaves the behaviour running so that feeding can
    // resume.
    if (ratio < 1.0f)
        return;
    Creature* creature = GetActorCreature();
    if (auto* script = creature ? dynamic_cast<Sbasescript*>(creature->Script()) : nullptr)
        script->PushSignal(kDrainedSignal);
    Finish();
}

bool IsCharmableCreature(Creature* creature)
{
    if (!creature)
        return false;
    CreatureTypeMsg type;
    // A creature that does not answer the type question counts as not charmable.
    if (!creature->HandleMsg(type) || type.type != kCharmableType)
        return false;
    const CreatureFactory* creatureClass = creature->GetClass();
    if (!creatureClass || !creatureClass->GetTuneData())
        return true;
    return !MonsterTune(creatureClass->GetTuneData(), creatureClass->TuneDataSize()).NoCharm();
}

void RegisterGetSuckedBehavior()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(GetSuckedBehavior::kBehaviorName, vyk::CreateBehaviorOf<GetSuckedBehavior>);
}
