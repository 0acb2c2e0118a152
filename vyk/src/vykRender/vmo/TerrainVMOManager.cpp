/*
 * Keeps a table of terrains with their animation curves and turns running curves into new
 * geometry. Activation first hands the terrain its prepared override elements, then records the
 * curve; from then on Update writes the curves' samples into the terrain's render data, blends
 * them and hands the result back through SetRenderData. The table's answers on adding and removing
 * a curve decide when the terrain's VMO-active flag changes.
 */
#include "vykRender/vmo/TerrainVMOManager.h"

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/renderdata/VMOKindOps.h"
#include "vykRender/vmo/VMOTerrain.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

// The name is exactly name, or name followed by "|" and a suffix.
bool NameMatches(const Symbol& terrainName, const Symbol& name, const char* text, size_t length)
{
    // Equal symbols settle it without reading the text. Otherwise the wanted text must end exactly
    // at a bar: "rock", length 4, matches "rock|2" because character 4 is '|', but not "rocks".
    if (terrainName == name)
        return true;
    const char* terrainText = terrainName.CText();
    return std::strlen(terrainText) > length && terrainText[length] == '|' &&
           std::strncmp(terrainText, text, length) == 0;
}

} // namespace

TerrainVMOManager::TerrainVMOManager() = default;

TerrainVMOManager::~TerrainVMOManager() = default;

void TerrainVMOManager::Activate(VMOTerrain* terrain, int32_t kind)
{
    VMOKindRange kinds = VMOKindsOf(kind);
    for (int32_t k = kinds.first; k < kinds.end; ++k)
        ActivateKind(terrain, k);
}

void TerrainVMOManager::ActivateKind(VMOTerrain* terrain, int32_t kind)
{
    RefCountPtr<RenderModelData> data = terrain->GetRenderData();
    if (!data || !kVMOKindOps[kind].has(data.Get()))
        return;
    // Asked before Add below, after which the table would hold the terrain in either case. The
    // render state is thus sent only for a terrain's first curve, not when a further kind joins.
    const bool arriving = !m_owners.Find(terrain);
    if (arriving)
        terrain->SetRenderState(0);

    RefCountPtr<RenderModelData> prepared = new RenderModelData;
    if (kVMOKindOps[kind].prepare(*data, *prepared, ConstVMOIndexBuilder(0.0f)))
        terrain->SetRenderData(prepared.Get());

    if (m_owners.Add(terrain, kind))
        terrain->SetVMOActive(true);
}

void TerrainVMOManager::Deactivate(VMOTerrain* terrain, int32_t kind)
{
    if (m_owners.Remove(terrain, kind))
        terrain->SetVMOActive(false);
}

bool TerrainVMOManager::IsActive(const VMOTerrain* terrain, int32_t kind) const
{
    const VMOCurveSet* curves = m_owners.Find(terrain);
    if (!curves)
        return false;
    if (kind == VMOKind::All)
        return curves->Get(VMOKind::Positions) && curves->Get(VMOKind::Colors) && curves->Get(VMOKind::TexCoords);
    return curves->Get(kind) != nullptr;
}

VMOCurve* TerrainVMOManager::GetCurve(const VMOTerrain* terrain, int32_t kind) const
{
    return m_owners.Get(terrain, kind);
}

VMOCurve* TerrainVMOManager::SetLoops(const VMOTerrain* terrain, int32_t kind, int32_t count)
{
    return m_owners.SetLoops(terrain, kind, count);
}

VMOCurve* TerrainVMOManager::PlayOnce(const VMOTerrain* terrain, int32_t kind)
{
    return SetLoops(terrain, kind, 1);
}

void TerrainVMOManager::SetIndex(VMOTerrain* terrain, int32_t kind, const VMOIndexBuilder& builder)
{
    const VMOCurveSet* curves = m_owners.Find(terrain);
    if (!curves)
        return;
    // SetRenderData takes null as a bare rebuild, so it is called only when indices were made.
    if (RefCountPtr<RenderModelData> indices = MakeVMOIndices(terrain->GetRenderData().Get(), kind, builder, *curves))
        terrain->SetRenderData(indices.Get());
}

bool TerrainVMOManager::FindTerrains(const char* name, Array<VMOTerrain*>& terrains) const
{
    if (!name)
        return false;
    Symbol wanted = Symbol::FromText(name);
    size_t length = std::strlen(name);
    bool found = false;
    for (const auto& entry : m_owners) {
        if (NameMatches(entry.owner->GetName(), wanted, name, length)) {
            terrains.Add(entry.owner);
            found = true;
        }
    }
    return found;
}

void TerrainVMOManager::Update(float dt)
{
    bool applies = !DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos);
    for (int32_t i = 0; i < m_owners.Count(); ++i) {
        VMOTerrain* terrain = m_owners[i].owner;
        const VMOCurveSet& curves = m_owners[i].curves;
        // This reference keeps the data alive while the loop below writes through samples, a plain
        // pointer into it. A terrain without data is passed over, so its curves stand still
        // meanwhile.
        RefCountPtr<RenderModelData> data = terrain->GetRenderData();
        if (!data)
            continue;
        bool advanced = false;
        for (int32_t k = 0; k < VMOKind::kCount; ++k) {
            VMOCurve* curve = curves.Get(k);
            RME_floats* samples = data->GetEffectiveElementAs<RME_floats>(kVMOKindOps[k].curveSlot);
            // A curve without its sample element stands still too: its time does not advance.
            if (!curve || !samples)
                continue;
            // A sample element too short for the curve (possible only in a file) keeps its samples.
            curve->Advance(dt, samples->Count() >= VMOCurve::kSampleCount ? samples->records.begin() : nullptr);
            advanced = true;
        }
        // One blend covers all the kinds, after the last has written its samples. The debug flag
        // withholds only this step: the curves keep running, so clearing it shows them further on,
        // not where they were.
        if (advanced && applies)
            terrain->SetRenderData(BlendVMO(*data, curves).Get());
    }
}

} // namespace vyk
