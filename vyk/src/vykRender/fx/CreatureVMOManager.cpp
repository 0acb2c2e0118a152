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

using Slot = RenderModelElementIndex;

RefCountPtr<RenderModelData> ModelData(const CreatureRenderState& creature)
{
    AnimModelInst* instance = creature.modelInst;
    return instance ? instance->GetRenderData() : nullptr;
}

} // namespace

CreatureVMOManager::CreatureVMOManager() : m_entries(AllocKind::VykScene) {}

int32_t CreatureVMOManager::IndexOf(const CreatureRenderState& creature) const
{
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        if (m_entries[i].creature == &creature)
            return i;
    }
    return -1;
}

void CreatureVMOManager::AddSet(CreatureRenderState& creature, int32_t kind)
{
    VMOKindRange kinds = VMOKindsOf(kind);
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

    int32_t entry = IndexOf(creature);
    if (entry < 0) {
        m_entries.Add(Entry{&creature, VMOCurveSet()});
        entry = m_entries.Count() - 1;
        creature.flags |= CreatureFlag::HasVMOSet;
    }
    m_entries[entry].animators.Add(kind);
}

void CreatureVMOManager::ApplySet(CreatureRenderState& creature, int32_t kind, const VMOIndexBuilder& builder)
{
    int32_t entry = IndexOf(creature);
    if (entry < 0)
        return;
    RefCountPtr<RenderModelData> data = ModelData(creature);
    const RME_Vectors* positions = data ? data->GetEffectiveElementAs<RME_Vectors>(Slot::position) : nullptr;
    if (!positions)
        return;

    const VMOCurveSet& animators = m_entries[entry].animators;
    RefCountPtr<RenderModelData> indices =
        MakeVMOIndices(*positions, kind, builder, [&](int32_t k) { return animators.Get(k) != nullptr; });
    if (indices)
        creature.modelInst->SetRenderData(indices.Get());
}

void CreatureVMOManager::SetLoops(CreatureRenderState& creature, int32_t kind, int32_t count)
{
    int32_t entry = IndexOf(creature);
    if (entry < 0)
        return;
    VMOKindRange kinds = VMOKindsOf(kind);
    for (int32_t k = kinds.first; k < kinds.end; ++k) {
        if (VMOAnimator* animator = m_entries[entry].animators.Get(k))
            animator->loops = count < 1 ? -1 : count;
    }
}

void CreatureVMOManager::StopAfterCycle(CreatureRenderState& creature, int32_t kind)
{
    SetLoops(creature, kind, 1);
}

VMOAnimator* CreatureVMOManager::GetAnimator(const CreatureRenderState& creature, int32_t kind) const
{
    int32_t entry = IndexOf(creature);
    return entry < 0 ? nullptr : m_entries[entry].animators.Get(kind);
}

void CreatureVMOManager::RemoveSet(CreatureRenderState& creature, int32_t kind)
{
    int32_t entry = IndexOf(creature);
    if (entry < 0)
        return;
    VMOKindRange kinds = VMOKindsOf(kind);
    for (int32_t k = kinds.first; k < kinds.end; ++k)
        m_entries[entry].animators.Remove(k);
    if (m_entries[entry].animators.IsEmpty()) {
        m_entries.RemoveAt(entry);
        creature.flags &= ~CreatureFlag::HasVMOSet;
    }
}

void CreatureVMOManager::Update()
{
    bool applies = !DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos);
    // By position, not by reference: a model instance handed its data may call back into the manager.
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        CreatureRenderState& creature = *m_entries[i].creature;
        const VMOCurveSet& animators = m_entries[i].animators;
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
        if (!written || !applies)
            continue;
        RefCountPtr<RenderModelData> blended = new RenderModelData;
        RenderModelData::ApplyVMO(*data, *blended, animators.Get(VMOKind::Positions) != nullptr,
                                  animators.Get(VMOKind::Colors) != nullptr, animators.Get(VMOKind::TexCoords) != nullptr);
        creature.modelInst->SetRenderData(blended.Get());
    }
}

} // namespace vyk
