/*
 * Keeps the override animators of creatures in an owner table and feeds their results into the
 * model instances. AddSet prepares the model data and registers an animator, ApplySet rebuilds the
 * per-vertex indices, and Update advances the curves and installs the blended data. The render
 * data on the model instance is the shared state: each step reads what is installed there and
 * replaces it.
 */
#include "vykRender/fx/CreatureVMOManager.h"

#include "vykApp/frame/GameBase.h"
#include "vykRender/fx/CreatureRenderState.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/renderdata/VMOKindOps.h"
#include "vykSys/debug/DebugFlags.h"

namespace vyk {

namespace {

RefCountPtr<RenderModelData> ModelData(const CreatureRenderState& creature)
{
    AnimModelInst* instance = creature.modelInst;
    return instance ? instance->GetRenderData() : nullptr;
}

} // namespace

CreatureVMOManager::CreatureVMOManager() = default;

void CreatureVMOManager::AddSet(CreatureRenderState& creature, int32_t kind)
{
    VMOKindRange kinds = VMOKindsOf(kind);
    // Kinds go one at a time because AddKind fetches the model data anew: each kind builds on the
    // data the previous one installed.
    for (int32_t k = kinds.first; k < kinds.end; ++k)
        AddKind(creature, k);
}

void CreatureVMOManager::AddKind(CreatureRenderState& creature, int32_t kind)
{
    RefCountPtr<RenderModelData> data = ModelData(creature);
    if (!data || !kVMOKindOps[kind].has(data.Get()))
        return;
    RefCountPtr<RenderModelData> prepared = new RenderModelData;
    if (kVMOKindOps[kind].prepare(*data, *prepared, ConstVMOIndexBuilder(0.0f)))
        creature.modelInst->SetRenderData(prepared.Get());
    if (m_owners.Add(&creature, kind))
        creature.flags |= CreatureFlag::HasVMOSet;
}

void CreatureVMOManager::ApplySet(CreatureRenderState& creature, int32_t kind, const VMOIndexBuilder& builder)
{
    const VMOCurveSet* animators = m_owners.Find(&creature);
    if (!animators)
        return;
    if (RefCountPtr<RenderModelData> indices = MakeVMOIndices(ModelData(creature).Get(), kind, builder, *animators))
        creature.modelInst->SetRenderData(indices.Get());
}

void CreatureVMOManager::SetLoops(CreatureRenderState& creature, int32_t kind, int32_t count)
{
    m_owners.SetLoops(&creature, kind, count);
}

void CreatureVMOManager::StopAfterCycle(CreatureRenderState& creature, int32_t kind)
{
    SetLoops(creature, kind, 1);
}

VMOAnimator* CreatureVMOManager::GetAnimator(const CreatureRenderState& creature, int32_t kind) const
{
    return m_owners.Get(&creature, kind);
}

void CreatureVMOManager::RemoveSet(CreatureRenderState& creature, int32_t kind)
{
    // HasVMOSet stands for all kinds together, so it is cleared on the table's word and not on
    // each removal; another kind may still have its animator.
    if (m_owners.Remove(&creature, kind))
        creature.flags &= ~CreatureFlag::HasVMOSet;
}

void CreatureVMOManager::Update()
{
    bool applies = !DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos);
    for (int32_t i = 0; i < m_owners.Count(); ++i) {
        CreatureRenderState& creature = *m_owners[i].owner;
        const VMOCurveSet& animators = m_owners[i].curves;
        // A creature not processed this frame still holds an earlier simStepDt, and using it again
        // would move its animators on twice.
        if (creature.lastProcessedFrame != FrameNumber)
            continue;
        RefCountPtr<RenderModelData> data = ModelData(creature);
        if (!data)
            continue;
        bool written = false;
        for (int32_t k = 0; k < VMOKind::kCount; ++k) {
            VMOAnimator* animator = animators.Get(k);
            RME_floats* table = data->GetEffectiveElementAs<RME_floats>(kVMOKindOps[k].curveSlot);
            // A table too short for the animator (possible only in a file) is left as it is.
            if (!animator || !table || table->Count() < VMOCurve::kSampleCount)
                continue;
            animator->Advance(creature.sim.simStepDt, table->records.begin());
            written = true;
        }
        // All kinds are advanced first, so one blend covers them. With software overrides disabled
        // the curves still advance and only the blend is left out, so the animation's phase keeps
        // up.
        if (written && applies)
            creature.modelInst->SetRenderData(BlendVMO(*data, animators).Get());
    }
}

} // namespace vyk
