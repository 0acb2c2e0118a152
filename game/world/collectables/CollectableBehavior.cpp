#include "game/world/collectables/CollectableBehavior.h"

#include "game/script/binding/ScriptEvents.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/log/DebugLog.h"

namespace {

constexpr const char* kScriptClass = "collectablescript";
// The column of the class's first declaration: every inherited column comes before it.
constexpr int32_t kFirstColumn = 22;

CollectableBehavior::ScriptHook scriptHook = &CollectableBehavior::CallCollectableScript;

} // namespace

CollectableBehavior::ScriptHook CollectableBehavior::SetScriptHook(ScriptHook hook)
{
    const ScriptHook previous = scriptHook;
    scriptHook = hook ? hook : &CallCollectableScript;
    return previous;
}

void CollectableBehavior::CallCollectableScript(Creature& collectable, int32_t method)
{
    vyk::ScriptObject* script = collectable.Script();
    if (!script || !scriptbind::IsOfClass(*script, kScriptClass))
        return;
    // The methods are called directly: the class's own, whatever state the script is in.
    if (const vyk::ScriptMethod* body = script->GetMethod(0, kFirstColumn + method))
        script->CallMethod(body, 0, nullptr, nullptr);
}

CollectableBehavior::~CollectableBehavior()
{
    Creature* companion = m_companion.Get();
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); companion && tick)
        tick->ScheduleCreatureForDeletion(companion);
}

vyk::String CollectableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void CollectableBehavior::Init(const void*)
{
    const Creature* creature = static_cast<const Creature*>(GetCreature());
    const CreatureFactory* collectableClass = creature ? creature->GetClass() : nullptr;
    if (collectableClass)
        m_tune = CollectableTune(collectableClass->GetTuneData(), collectableClass->TuneDataSize());
    float lumps[kQuantityCount];
    for (int32_t i = 0; i < kQuantityCount; ++i)
        lumps[i] = m_tune.Lump(Quantity(i));
    SetContents(lumps, m_tune.DrainTime());
    m_state = kFull;
    const char* companionClass = m_tune.CompanionClass();
    if (creature && companionClass && *companionClass)
        m_companion.Set(SpawnCreatureScaled(vyk::String::FromText(companionClass), creature->Position(),
                                            creature->Rotation(), {1.0f, 1.0f, 1.0f}, nullptr, vyk::String()));
}

bool CollectableBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = kFoodType;
    return true;
}

int32_t CollectableBehavior::VictimKind()
{
    CheckTuned();
    return m_tune.CollectableType();
}

void CollectableBehavior::OnDrawCompleted(Creature* drawer)
{
    if (m_state != kFull || !CheckTuned())
        return;
    m_state = kDrawn;
    GetWeaponsMsg weapons;
    if (drawer)
        drawer->HandleMsg(weapons);
    HideCompanion(true);
    CallScript(weapons.weapons.Count() == 1 ? kCompletedOneWeapon : kCompleted);
}

void CollectableBehavior::OnDrawStopped(float ratio)
{
    if (m_state == kFull)
        return;
    m_state = kStopped;
    if (ratio < 1.0f) {
        HideCompanion(false);
        CallScript(kStoppedWithContents);
        return;
    }
    if (Creature* companion = m_companion.Get())
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(companion);
    m_companion.Set(nullptr);
    CallScript(kUsedUp);
}

bool CollectableBehavior::CheckTuned() const
{
    if (m_tune.CollectableType() != 0)
        return true;
    const Creature* creature = static_cast<const Creature*>(GetCreature());
    DebugPrint("Collectable '%s' must have its collectable type tuned.\n", creature ? creature->Name().CText() : "");
    return false;
}

void CollectableBehavior::HideCompanion(bool hide)
{
    if (Creature* companion = m_companion.Get()) {
        vyk::HideMsg message(hide);
        companion->HandleMsg(message);
    }
}

void CollectableBehavior::CallScript(int32_t method)
{
    if (Creature* creature = static_cast<Creature*>(GetCreature()))
        scriptHook(*creature, method);
}
