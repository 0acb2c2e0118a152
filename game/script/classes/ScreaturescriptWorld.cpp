// The creature script natives that reach beyond the script's own creature: full-screen effects, draw
// flags, vertex and material overrides of creatures and terrains, per-frame processing, regions, portals,
// music, streamed sound and collision.

#include "game/script/classes/Screaturescript.h"

#include "game/script/natives/SoundTypes.h"
#include "game/script/natives/ValueTypes.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/fx/ScriptWarps.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/renderdata/VMOKindOps.h"
#include "vykRender/vmo/TerrainVMOManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Terrain.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/music/MusicManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

// The creature flag that keeps a creature receiving "process_msg" while creature processing is held; the
// creature layer gives it no name of its own.
constexpr uint32_t kProcessWhileHeld = 0x10;
// The model instance's draw flags that SetDrawFlags decides, and the material flag it sets.
constexpr uint32_t kDrawBlended = 0x200;
// SetDrawFlags raises this bit when its second argument is false, the opposite sense to
// kDrawBlended, which goes up when the first argument is true.
constexpr uint32_t kDrawUnlit = 0x100;
// Passed to the model's render context, not to the model instance, so it lives apart from the two
// draw bits above.
constexpr int32_t kScriptMaterialFlag = 0x10000;

// VMOKind::All is itself accepted as a channel: 0, 1 and 2 name single channels and 3 stands for
// the three together, so 3 passes while -1 and 4 fail. The VMO natives test this before they touch
// a manager.
bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel <= vyk::VMOKind::All;
}

// The creature at the centre of the scripts' full-screen effect, held by its weak handle so that an effect
// outliving its creature centres on nothing. There is one effect, so one target; it holds its handle's
// reference by hand, as it lives for the whole program.
class CreatureEffectTarget final : public vyk::EffectTarget {
public:
    // Swaps the creature in place. The new handle's reference is taken before the old one is let
    // go, so following the same creature twice cannot drop the handle's last reference in between.
    // A null creature just releases the old handle and leaves the target empty.
    void Follow(Creature* creature)
    {
        // The smart pointer is reduced to a raw one here, so the count must be kept by the AddRef
        // and ReleaseRef calls below.
        vyk::Handle<vyk::PhysAnimEntity>* handle = creature ? creature->GetHandle().Get() : nullptr;
        if (handle)
            handle->AddRef();
        if (m_handle)
            m_handle->ReleaseRef();
        m_handle = handle;
    }
    // The creature layer gives the effect flag no meaning.
    void SetEffectTargetFlag(bool /*set*/) override {}
    // Looks the creature up afresh on each call. A false result means there is no creature to
    // centre on, and the output vector is then left as the caller had it.
    bool GetBonePosition(int32_t bone, vyk::Vec3* out) override
    {
        // There are two ways to end up with null: nothing was followed, or the handle is still
        // held but its creature has gone.
        vyk::PhysAnimEntity* creature = m_handle ? m_handle->Get() : nullptr;
        if (!creature)
            return false;
        *out = creature->GetBonePosition(int16_t(bone), false);
        return true;
    }

private:
    // Owns one reference while not null. Follow is the one place that changes it, which keeps the
    // count balanced.
    vyk::Handle<vyk::PhysAnimEntity>* m_handle = nullptr;
};

// The effect code is handed this object's address, which stays valid for the whole program.
// Calling Follow therefore also moves an effect that already holds the pointer.
CreatureEffectTarget g_effectTarget;

// The overrides of one creature or one terrain, through whichever manager keeps them. Null managers or
// owners make every operation do nothing.
class VMOOwner {
public:
    // The terrain pair stays null, so every operation takes its creature branch. The object keeps
    // a bare pointer into the creature's render state and owns nothing, so it is built for one
    // native call and not stored.
    explicit VMOOwner(Creature* creature)
        : m_creature(creature ? &creature->RenderState() : nullptr), m_creatures(vyk::CreatureVMOManager::Instance())
    {
    }
    // The mirror case: the creature pair stays null and the operations fall through to the terrain
    // manager.
    explicit VMOOwner(vyk::VMOTerrain* terrain) : m_terrain(terrain), m_terrains(vyk::TerrainVMOManager::Instance()) {}

    // Asks the manager to put an override set on the channel. The helpers below call it before
    // they change cycles, rate, wave or index; PlayOnce is used without it.
    void AddSet(int32_t channel)
    {
        if (m_creature && m_creatures)
            m_creatures->AddSet(*m_creature, channel);
        else if (m_terrain && m_terrains)
            m_terrains->Activate(m_terrain, channel);
    }
    void SetCycles(int32_t channel, int32_t cycles)
    {
        if (m_creature && m_creatures)
            m_creatures->SetLoops(*m_creature, channel, cycles);
        else if (m_terrain && m_terrains)
            m_terrains->SetLoops(m_terrain, channel, cycles);
    }
    // The two managers name this differently: for a creature the running cycle is the last,
    // through StopAfterCycle, while a terrain has a PlayOnce of its own.
    void PlayOnce(int32_t channel)
    {
        if (m_creature && m_creatures)
            m_creatures->StopAfterCycle(*m_creature, channel);
        else if (m_terrain && m_terrains)
            m_terrains->PlayOnce(m_terrain, channel);
    }
    // The builder is passed by reference and may be a temporary of the calling native, so it must
    // not be kept beyond this call.
    void ApplyIndex(int32_t channel, const vyk::VMOIndexBuilder& builder)
    {
        if (m_creature && m_creatures)
            m_creatures->ApplySet(*m_creature, channel, builder);
        else if (m_terrain && m_terrains)
            m_terrains->SetIndex(m_terrain, channel, builder);
    }
    // Each present channel record of the channel (of 0, 1 and 2 in that order for 3).
    template <class Change>
    void ForEachChannel(int32_t channel, Change change)
    {
        // The range is half open. Channel 1 gives first 1 and end 2, so one pass; channel 3 gives
        // 0 up to but not including 3, so three passes.
        const vyk::VMOKindRange kinds = vyk::VMOKindsOf(channel);
        for (int32_t k = kinds.first; k < kinds.end; ++k) {
            vyk::VMOCurve* curve = nullptr;
            if (m_creature && m_creatures)
                curve = m_creatures->GetAnimator(*m_creature, k);
            else if (m_terrain && m_terrains)
                curve = m_terrains->GetCurve(m_terrain, k);
            // A channel may have no curve, and the curve also stays null when the owner or manager
            // is null. Such channels are passed over, so the change can take a reference without
            // checking.
            if (curve)
                change(*curve);
        }
    }

private:
    vyk::CreatureRenderState* m_creature = nullptr;
    vyk::CreatureVMOManager* m_creatures = nullptr;
    vyk::VMOTerrain* m_terrain = nullptr;
    vyk::TerrainVMOManager* m_terrains = nullptr;
};

// The operations the VMO natives share, on one owner; the set is added first where the native asks.
void SetCycles(VMOOwner owner, int32_t channel, int32_t cycles)
{
    // The add comes before the loop count so that the count is applied to a channel whose set has
    // been asked for. The owner is passed by value, which copies just four pointers.
    owner.AddSet(channel);
    owner.SetCycles(channel, cycles);
}

void SetRate(VMOOwner owner, int32_t channel, float rate)
{
    // ForEachChannel skips channels without a curve, so the set is asked for first; in the other
    // order a rate given to a fresh channel could be lost.
    owner.AddSet(channel);
    owner.ForEachChannel(channel, [rate](vyk::VMOCurve& curve) { curve.SetRate(rate); });
}

void SetWave(VMOOwner owner, int32_t channel, int32_t shape)
{
    owner.AddSet(channel);
    // The shape selects one of the curve's functions and must lie in 0 to kFunctionCount - 1. This
    // test follows AddSet, so a shape outside the range still adds the set but leaves the curves'
    // functions as they were.
    if (shape < 0 || shape >= vyk::VMOCurve::kFunctionCount)
        return;
    owner.ForEachChannel(channel, [shape](vyk::VMOCurve& curve) { curve.ChooseFunction(shape); });
}

// Goes through the owner's ApplyIndex as one operation, not curve by curve, so channel 3 reaches
// the manager as 3 and is not split up here.
void ApplyIndex(VMOOwner owner, int32_t channel, const vyk::VMOIndexBuilder& builder)
{
    owner.AddSet(channel);
    owner.ApplyIndex(channel, builder);
}

// May be null, and the callers below test it: setters then do nothing and the getter returns 0.
vyk::SoundManager* Sounds()
{
    return vyk::SoundManager::Instance();
}

} // namespace

// The first source that yields something wins and the later ones are not asked. If the home region
// holds three terrains of the name and one has override data, that one alone is returned, even
// when other loaded regions hold the same name. Results are appended, so callers pass an empty
// array.
void Screaturescript::TerrainsNamed(const vyk::String& name, vyk::Array<vyk::VMOTerrain*>& terrains)
{
    // The array stays empty, so the callers' loops run zero times and the native does nothing.
    if (name.IsEmpty())
        return;
    vyk::Array<vyk::Terrain*> named(vyk::AllocKind::ScriptInst);
    Creature* creature = GetOwnerCreature();
    // Without a creature, or with a creature that has no home region, the search begins at the
    // override manager.
    if (RegionDBase* region = creature ? creature->HomeRegion() : nullptr) {
        FindNamedCellEntries(named, name, region);
        for (vyk::Terrain* terrain : named) {
            if (vyk::RenderModelData::HasVMO(terrain->GetRenderData().Get()))
                terrains.Add(terrain);
        }
        // This tests the caller's array, not the local one: named may hold entries that were all
        // turned down for lack of override data. An array that was not empty on entry would end
        // the search here too early.
        if (terrains.Count() > 0)
            return;
        // Entries turned down above must not reach the last loop, which adds whatever named holds
        // without a check.
        named.Clear();
    }
    const vyk::TerrainVMOManager* manager = vyk::TerrainVMOManager::Instance();
    // A true result means the manager has filled the array. With no manager, or nothing under the
    // name, the search goes on.
    if (manager && manager->FindTerrains(name.CText(), terrains))
        return;
    // A null region widens the search to the loaded cell groups. HasVMO is not asked here, so
    // terrains that carry no override data yet can be given some by the natives.
    FindNamedCellEntries(named, name, nullptr);
    for (vyk::Terrain* terrain : named)
        terrains.Add(terrain);
}

void Screaturescript::SetVoiceOver(scriptwords::NativeSlot<Creature> c, bool begins,
                                   scriptwords::NativeSlot<SoundObject> s, int32_t value)
{
    Creature* target = c.Value();
    if (!target)
        return;
    // The end is announced with the same message type as the beginning, but with a null instance
    // and a value of 0. The sound and value arguments are not looked at, so a script can end a
    // voice-over with no sound at hand.
    if (!begins) {
        vyk::VoiceOverBeginsMsg ends(nullptr, 0);
        target->HandleMsg(ends);
        return;
    }
    // Only a phrase that is being spoken, with lip-sync data to move the creature's mouth by.
    const SoundObject* sound = s.Value();
    // Each step guards the next: no sound object gives no instance, and an instance that is not
    // playing gives no definition. The definition must also be a lip stream before the creature is
    // told anything.
    vyk::SoundInst* instance = sound ? sound->PlayingInstance() : nullptr;
    vyk::Sound* definition = instance && instance->IsPlaying() ? instance->GetSound() : nullptr;
    if (!definition || !definition->AsLipStream())
        return;
    vyk::VoiceOverBeginsMsg announced(instance, value);
    target->HandleMsg(announced);
}

void Screaturescript::SetFullScreenEffect(int32_t kind, scriptwords::NativeSlot<Creature> source, float a, float b,
                                          float c, float d, float e)
{
    Creature* creature = source.Value();
    // Called for a null creature too, so that the target lets go of the creature an earlier effect
    // followed.
    g_effectTarget.Follow(creature);
    const float values[5] = {a, b, c, d, e};
    // With no source creature the effect gets a null target, not an empty one. The five floats
    // keep the order in which the script gave them.
    vyk::ScriptWarps::FullScreenFxNatives(kind, creature ? &g_effectTarget : nullptr, values);
}

void Screaturescript::SetDrawFlags(scriptwords::NativeSlot<Creature> c, bool a, bool b, bool m)
{
    Creature* creature = c.Value();
    // A creature may have no model instance, and then neither the draw flags nor the material flag
    // changes.
    vyk::AnimModelInst* model = creature ? creature->RenderState().modelInst : nullptr;
    if (!model)
        return;
    // Both decided bits are cleared first, so the result depends on the arguments and not on
    // earlier calls, while the other bits are kept. From 0x301, a false and b true give 0x001; a
    // true and b false give 0x301 again.
    uint32_t flags = model->GetDrawFlags() & ~(kDrawBlended | kDrawUnlit);
    if (a)
        flags |= kDrawBlended;
    // The sense is inverted: b false sets the unlit bit, b true leaves it cleared.
    if (!b)
        flags |= kDrawUnlit;
    model->SetDrawFlags(flags);
    if (vyk::RenderContext* context = model->GetRenderContext()) {
        context->SetMaterialFlags(kScriptMaterialFlag, m);
        // Done after the material flag has changed, so the context does not keep render data that
        // was set under the old flags.
        context->SetRenderData(nullptr);
    }
}

void Screaturescript::SetFullScreenEffectAmount(float amount)
{
    // The script's amount is handed on as the effect's time, unchanged and without a range check.
    vyk::ScriptWarps::SetFullScreenFxTime(amount);
}

void Screaturescript::SetVMOCycles(scriptwords::NativeSlot<Creature> c, int32_t channel, int32_t cycles)
{
    // The creature is tested here although VMOOwner accepts null, so that a missing creature or a
    // channel outside the range costs no manager lookup.
    if (c.Value() && IsChannel(channel))
        SetCycles(VMOOwner(c.Value()), channel, cycles);
}

void Screaturescript::SetTerrainVMOCycles(const vyk::String& name, int32_t channel, int32_t cycles)
{
    // The channel is tested before the name is looked up, since the search may walk the loaded
    // cells. The other terrain natives keep the same order.
    if (!IsChannel(channel))
        return;
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        SetCycles(VMOOwner(terrain), channel, cycles);
}

void Screaturescript::PlayVMOOnce(scriptwords::NativeSlot<Creature> c, int32_t channel)
{
    // No set is added first, unlike in the cycle, rate, wave and index natives: this ends what is
    // already running on the channel and does not start an override.
    if (c.Value() && IsChannel(channel))
        VMOOwner(c.Value()).PlayOnce(channel);
}

void Screaturescript::PlayTerrainVMOOnce(const vyk::String& name, int32_t channel)
{
    if (!IsChannel(channel))
        return;
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        VMOOwner(terrain).PlayOnce(channel);
}

void Screaturescript::SetVMORate(scriptwords::NativeSlot<Creature> c, int32_t channel, float rate)
{
    if (c.Value() && IsChannel(channel))
        SetRate(VMOOwner(c.Value()), channel, rate);
}

void Screaturescript::SetTerrainVMORate(const vyk::String& name, int32_t channel, float rate)
{
    if (!IsChannel(channel))
        return;
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        SetRate(VMOOwner(terrain), channel, rate);
}

void Screaturescript::SetVMOWave(scriptwords::NativeSlot<Creature> c, int32_t channel, int32_t shape)
{
    // The shape is checked later, in SetWave, after the set has been added.
    if (c.Value() && IsChannel(channel))
        SetWave(VMOOwner(c.Value()), channel, shape);
}

void Screaturescript::SetTerrainVMOWave(const vyk::String& name, int32_t channel, int32_t shape)
{
    if (!IsChannel(channel))
        return;
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        SetWave(VMOOwner(terrain), channel, shape);
}

void Screaturescript::SetVMOIndexFromCenter(scriptwords::NativeSlot<Creature> c, int32_t channel,
                                            scriptwords::NativeSlot<vyk::Vec3> centre, float period)
{
    // The centre is dereferenced to make the builder, so a null vector must be turned away here.
    // The builder is a temporary that lives until the end of this statement.
    if (c.Value() && centre.Value() && IsChannel(channel))
        ApplyIndex(VMOOwner(c.Value()), channel, vyk::DistFromCenterVMOIndexBuilder(*centre.Value(), period));
}

void Screaturescript::SetTerrainVMOIndexFromCenter(const vyk::String& name, int32_t channel,
                                                   scriptwords::NativeSlot<vyk::Vec3> centre, float period)
{
    if (!centre.Value() || !IsChannel(channel))
        return;
    // Built once, before the terrains are found, so every terrain of the name is indexed from the
    // same centre and period.
    const vyk::DistFromCenterVMOIndexBuilder builder(*centre.Value(), period);
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        ApplyIndex(VMOOwner(terrain), channel, builder);
}

void Screaturescript::SetVMOIndexFromPlane(scriptwords::NativeSlot<Creature> c, int32_t channel,
                                           scriptwords::NativeSlot<vyk::Vec3> point,
                                           scriptwords::NativeSlot<vyk::Vec3> normal, float period)
{
    // Point and normal are both dereferenced, so a null in either one makes the call do nothing.
    if (c.Value() && point.Value() && normal.Value() && IsChannel(channel))
        ApplyIndex(VMOOwner(c.Value()), channel,
                   vyk::DistFromPlaneVMOIndexBuilder(*point.Value(), *normal.Value(), period));
}

void Screaturescript::SetTerrainVMOIndexFromPlane(const vyk::String& name, int32_t channel,
                                                  scriptwords::NativeSlot<vyk::Vec3> point,
                                                  scriptwords::NativeSlot<vyk::Vec3> normal, float period)
{
    if (!point.Value() || !normal.Value() || !IsChannel(channel))
        return;
    const vyk::DistFromPlaneVMOIndexBuilder builder(*point.Value(), *normal.Value(), period);
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        ApplyIndex(VMOOwner(terrain), channel, builder);
}

void Screaturescript::SetVMOIndexRandom(scriptwords::NativeSlot<Creature> c, int32_t channel)
{
    if (c.Value() && IsChannel(channel))
        ApplyIndex(VMOOwner(c.Value()), channel, vyk::RandomVMOIndexBuilder());
}

void Screaturescript::SetTerrainVMOIndexRandom(const vyk::String& name, int32_t channel)
{
    if (!IsChannel(channel))
        return;
    // One builder serves every terrain of the name; it takes no arguments.
    const vyk::RandomVMOIndexBuilder builder;
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        ApplyIndex(VMOOwner(terrain), channel, builder);
}

void Screaturescript::SetVMOIndexConstant(scriptwords::NativeSlot<Creature> c, int32_t channel, float value)
{
    if (c.Value() && IsChannel(channel))
        ApplyIndex(VMOOwner(c.Value()), channel, vyk::ConstVMOIndexBuilder(value));
}

void Screaturescript::SetTerrainVMOIndexConstant(const vyk::String& name, int32_t channel, float value)
{
    if (!IsChannel(channel))
        return;
    const vyk::ConstVMOIndexBuilder builder(value);
    vyk::Array<vyk::VMOTerrain*> terrains(vyk::AllocKind::ScriptInst);
    TerrainsNamed(name, terrains);
    for (vyk::VMOTerrain* terrain : terrains)
        ApplyIndex(VMOOwner(terrain), channel, builder);
}

void Screaturescript::StopProcessing()
{
    Creature* creature = GetOwnerCreature();
    // The tick is asked for only when there is a creature, so one null test covers both. The
    // subscription belongs to the creature, so the per-frame message stops for the creature as a
    // whole and not just for this script.
    if (vyk::CreatureTick* tick = creature ? vyk::CreatureTick::Instance() : nullptr)
        tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::ProcessMsgName(), creature);
}

void Screaturescript::StopEndOfTickProcessing()
{
    Creature* creature = GetOwnerCreature();
    // End-of-tick processing is a subscription of its own: StopProcessing leaves it running, and
    // this call leaves the per-frame one.
    if (vyk::CreatureTick* tick = creature ? vyk::CreatureTick::Instance() : nullptr)
        tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), creature);
}

void Screaturescript::EnableLodSwitch()
{
    // One value shared by the whole program, not a setting of this creature. Calls are not
    // counted, so the last script to enable or disable it decides.
    vyk::ScriptLodSwitch = 1;
}

void Screaturescript::DisableLodSwitch()
{
    vyk::ScriptLodSwitch = 0;
}

void Screaturescript::ClearProcessWhileHeld()
{
    if (Creature* creature = GetOwnerCreature())
        creature->ClearFlags(kProcessWhileHeld);
}

void Screaturescript::EnableCatchUpUpdates()
{
    // Sets a different flag from EnableFullRateUpdates, so DisableFullRateUpdates does not undo
    // this.
    if (Creature* creature = GetOwnerCreature())
        creature->SetFlags(Creature::kUpdateRateScript);
}

void Screaturescript::EnableFullRateUpdates()
{
    if (Creature* creature = GetOwnerCreature())
        creature->SetFlags(Creature::kUpdateRateAlways);
}

void Screaturescript::DisableFullRateUpdates()
{
    // A behaviour that demands the full rate for itself marks it with the option bit; that stays.
    Creature* creature = GetOwnerCreature();
    // With both the always and option bits set, the call changes nothing. With the always bit
    // alone, it clears that bit.
    if (creature && !creature->HasFlags(Creature::kUpdateRateOption))
        creature->ClearFlags(Creature::kUpdateRateAlways);
}

void Screaturescript::SetProcessOnStateChange()
{
    // The flag takes effect when the script ends; this call does not itself change a message
    // subscription.
    if (Creature* creature = GetOwnerCreature())
        creature->SetFlags(Creature::kLeaveProcessListWhenScriptEnds);
}

void Screaturescript::LoadRegion(const vyk::String& region)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    // The debug flag holds back scripted loads only. DumpRegion does not look at it, so regions
    // can still be dumped while loading is disabled.
    if (regions && !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisableScriptedRegionLoading))
        regions->RequestLoad(region);
}

void Screaturescript::DumpRegion(const vyk::String& region)
{
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->RequestDump(region);
}

vyk::Sequence* Screaturescript::WaitForRegionLoads(vyk::ScriptObject* /*owner*/)
{
    const vyk::RegionManager* regions = vyk::RegionManager::Instance();
    // A null sequence tells the caller there is nothing to wait for, so no behaviour is started
    // when the manager is absent or idle.
    if (!regions || !regions->IsBusy())
        return nullptr;
    return StartBehavior(vyk::CreateWaitForRegionLoad, nullptr);
}

vyk::Sequence* Screaturescript::FlushRegionRequests(vyk::ScriptObject* /*owner*/)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions || !regions->IsBusy())
        return nullptr;
    // The flush is requested before the wait starts, and the wait lasts one frame however much was
    // queued. WaitForRegionLoads is the native that waits for the loading. When the manager is
    // idle, neither step happens.
    regions->RequestFlush();
    return StartBehavior(vyk::CreateWaitOneFrameBehavior, nullptr);
}

void Screaturescript::SetRegionLoadBudget(float milliseconds)
{
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->SetTimeBudget(milliseconds);
}

void Screaturescript::EnablePortal(const vyk::String& cell, const vyk::String& portal, bool enable)
{
    if (cell.IsEmpty()) {
        DebugPrint("cell name is empty in script call to EnablePortal\n");
        return;
    }
    if (portal.IsEmpty()) {
        DebugPrint("portal name is empty in script call to EnablePortal\n");
        return;
    }
    // The vyk:: prefix is required: inside this member the plain name would find the native itself
    // and hide the free function. A false result changes no script state and is only reported in
    // the debug log.
    if (!vyk::EnablePortal(vyk::Symbol::FromString(cell), vyk::Symbol::FromString(portal), enable))
        DebugPrint("Unable to find portal %s in cell %s for enableportal\n", portal.CText(), cell.CText());
}

void Screaturescript::EnablePortalByAdjacentCellName(const vyk::String& cell, const vyk::String& adjacentCell,
                                                     bool enable)
{
    if (cell.IsEmpty()) {
        DebugPrint("cell name is empty in script call to EnablePortalByAdjacentCellName\n");
        return;
    }
    if (adjacentCell.IsEmpty()) {
        DebugPrint("adjacent cell name is empty in script call to EnablePortalByAdjacentCellName\n");
        return;
    }
    // Qualified for the same reason as in EnablePortal. The call reports a single failure for both
    // names, so the message has to mention the two cells.
    if (!vyk::EnablePortalByAdjacentCellName(vyk::Symbol::FromString(cell), vyk::Symbol::FromString(adjacentCell),
                                             enable))
        DebugPrint("Unable to find cell %s or cell %s for enableportalbyadjacentcellname\n", cell.CText(),
                   adjacentCell.CText());
}

float Screaturescript::GetAngleTo(scriptwords::NativeSlot<Creature> c, scriptwords::NativeSlot<vyk::Vec3> p)
{
    const Creature* creature = c.Value();
    const vyk::Vec3* point = p.Value();
    if (!creature || !point)
        return 0.0f;
    const vyk::Vec3& at = creature->Position();
    // The creature's yaw minus the bearing of the point, both in radians and in the x-y plane, so
    // height plays no part. The difference can leave the half-turn range and is wrapped: a yaw of
    // 170 degrees and a bearing of -170 give 340, which becomes -20. A creature at the origin with
    // yaw 0 and a point at (0, 1) give -90.
    float angle = creature->Rotation().z - std::atan2(point->y - at.y, point->x - at.x);
    vyk::WrapAnglePi(&angle);
    return angle * NTrotation::kRadiansToDegrees;
}

void Screaturescript::SetMusicRegisterValue(int32_t index, int32_t value)
{
    SetScriptMusicRegister(index, value);
}

void Screaturescript::SetMusicVolume(float volume)
{
    if (vyk::SoundManager* sounds = Sounds())
        sounds->SetMusicVolume(volume);
}

// The bank is loaded when it is not, so that its data can be freed; the bank itself stays registered.
void Screaturescript::UnloadMusicBank(const vyk::String& bank)
{
    vyk::MusicManager* music = vyk::MusicManager::Instance();
    // An empty name or a missing music manager gives null before any symbol is made, and nothing
    // is freed.
    vyk::MusicBank* found = music && !bank.IsEmpty() ? music->GetBank(vyk::Symbol::FromString(bank)) : nullptr;
    if (found)
        found->FreeData();
}

// The stream mark counts the streamed sounds that may be kept at once: the sound manager's stream limit.
int32_t Screaturescript::GetStreamMark()
{
    const vyk::SoundManager* sounds = Sounds();
    return sounds ? sounds->MaxAudioStreams() : 0;
}

void Screaturescript::SetStreamMark(int32_t mark)
{
    // Negative marks become 0, so -3 sets a limit of 0 streams; other values pass unchanged and
    // with no upper bound here.
    if (vyk::SoundManager* sounds = Sounds())
        sounds->SetMaxStreams(mark < 0 ? 0 : mark);
}

vyk::Sequence* Screaturescript::WaitForSound(vyk::ScriptObject* /*owner*/, scriptwords::NativeSlot<SoundObject> s)
{
    SoundObject* sound = s.Value();
    // With no sound the script gets a null sequence and no behaviour starts. The cast hands the
    // factory the sound as its ScriptSoundValue base.
    return sound ? StartBehavior(vyk::CreateWaitForSoundBehavior, static_cast<vyk::ScriptSoundValue*>(sound)) : nullptr;
}

void Screaturescript::DisableCollision()
{
    // Works on the script's own creature only; a script without one leaves collision as it is.
    if (Creature* creature = GetOwnerCreature())
        vyk::DisableCollideable(creature);
}

void Screaturescript::EnableCollision()
{
    if (Creature* creature = GetOwnerCreature())
        vyk::EnableCollideable(creature);
}
