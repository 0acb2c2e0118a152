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

using Slot = RenderModelElementIndex;

// The name is exactly name, or name followed by "|" and a suffix.
bool NameMatches(const Symbol& terrainName, const Symbol& name, const char* text, size_t length)
{
    if (terrainName == name)
        return true;
    const char* terrainText = terrainName.CText();
    return std::strlen(terrainText) > length && terrainText[length] == '|' &&
           std::strncmp(terrainText, text, length) == 0;
}

} // namespace

TerrainVMOManager::TerrainVMOManager() : m_entries(AllocKind::VykScene) {}

TerrainVMOManager::~TerrainVMOManager() = default;

int32_t TerrainVMOManager::IndexOf(const VMOTerrain* terrain) const
{
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        if (m_entries[i].terrain == terrain)
            return i;
    }
    return -1;
}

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
    int32_t entry = IndexOf(terrain);
    if (entry < 0)
        terrain->SetRenderState(0);

    RefCountPtr<RenderModelData> prepared = new RenderModelData;
    if (kVMOKindOps[kind].prepare(*data, *prepared, ConstVMOIndexBuilder(0.0f)))
        terrain->SetRenderData(prepared.Get());

    if (entry < 0) {
        m_entries.Add(Entry{terrain, VMOCurveSet()});
        entry = m_entries.Count() - 1;
        terrain->SetVMOActive(true);
    }
    m_entries[entry].curves.Add(kind);
}

void TerrainVMOManager::Deactivate(VMOTerrain* terrain, int32_t kind)
{
    int32_t entry = IndexOf(terrain);
    if (entry < 0)
        return;
    VMOKindRange kinds = VMOKindsOf(kind);
    for (int32_t k = kinds.first; k < kinds.end; ++k)
        m_entries[entry].curves.Remove(k);
    if (m_entries[entry].curves.IsEmpty()) {
        m_entries.RemoveAt(entry);
        terrain->SetVMOActive(false);
    }
}

bool TerrainVMOManager::IsActive(const VMOTerrain* terrain, int32_t kind) const
{
    int32_t entry = IndexOf(terrain);
    if (entry < 0)
        return false;
    const VMOCurveSet& curves = m_entries[entry].curves;
    if (kind == VMOKind::All)
        return curves.Get(VMOKind::Positions) && curves.Get(VMOKind::Colors) && curves.Get(VMOKind::TexCoords);
    return curves.Get(kind) != nullptr;
}

VMOCurve* TerrainVMOManager::GetCurve(const VMOTerrain* terrain, int32_t kind) const
{
    int32_t entry = IndexOf(terrain);
    return entry < 0 ? nullptr : m_entries[entry].curves.Get(kind);
}

VMOCurve* TerrainVMOManager::SetLoops(const VMOTerrain* terrain, int32_t kind, int32_t count)
{
    int32_t entry = IndexOf(terrain);
    if (entry < 0)
        return nullptr;
    VMOKindRange kinds = VMOKindsOf(kind);
    VMOCurve* curve = nullptr;
    for (int32_t k = kinds.first; k < kinds.end; ++k) {
        curve = m_entries[entry].curves.Get(k);
        if (curve)
            curve->loops = count < 1 ? -1 : count;
    }
    return curve;
}

VMOCurve* TerrainVMOManager::PlayOnce(const VMOTerrain* terrain, int32_t kind)
{
    return SetLoops(terrain, kind, 1);
}

void TerrainVMOManager::SetIndex(VMOTerrain* terrain, int32_t kind, const VMOIndexBuilder& builder)
{
    int32_t entry = IndexOf(terrain);
    if (entry < 0)
        return;
    RefCountPtr<RenderModelData> data = terrain->GetRenderData();
    const RME_Vectors* positions = data ? data->GetEffectiveElementAs<RME_Vectors>(Slot::position) : nullptr;
    if (!positions)
        return;

    const VMOCurveSet& curves = m_entries[entry].curves;
    RefCountPtr<RenderModelData> indices =
        MakeVMOIndices(*positions, kind, builder, [&](int32_t k) { return curves.Get(k) != nullptr; });
    if (indices)
        terrain->SetRenderData(indices.Get());
}

bool TerrainVMOManager::FindTerrains(const char* name, Array<VMOTerrain*>& terrains) const
{
    if (!name)
        return false;
    Symbol wanted = Symbol::FromText(name);
    size_t length = std::strlen(name);
    bool found = false;
    for (const Entry& entry : m_entries) {
        if (NameMatches(entry.terrain->GetName(), wanted, name, length)) {
            terrains.Add(entry.terrain);
            found = true;
        }
    }
    return found;
}

void TerrainVMOManager::Update(float dt)
{
    bool applies = !DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos);
    // By position, not by reference: a terrain handed its data may call back into the manager.
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        VMOTerrain* terrain = m_entries[i].terrain;
        const VMOCurveSet& curves = m_entries[i].curves;
        RefCountPtr<RenderModelData> data = terrain->GetRenderData();
        if (!data)
            continue;
        bool advanced = false;
        for (int32_t k = 0; k < VMOKind::kCount; ++k) {
            VMOCurve* curve = curves.Get(k);
            RME_floats* samples = data->GetEffectiveElementAs<RME_floats>(kVMOKindOps[k].curveSlot);
            if (!curve || !samples)
                continue;
            // A sample element too short for the curve (possible only in a file) keeps its samples.
            curve->Advance(dt, samples->Count() >= VMOCurve::kSampleCount ? samples->records.begin() : nullptr);
            advanced = true;
        }
        if (!advanced || !applies)
            continue;
        RefCountPtr<RenderModelData> blended = new RenderModelData;
        RenderModelData::ApplyVMO(*data, *blended, curves.Get(VMOKind::Positions) != nullptr,
                                  curves.Get(VMOKind::Colors) != nullptr, curves.Get(VMOKind::TexCoords) != nullptr);
        terrain->SetRenderData(blended.Get());
    }
}

} // namespace vyk
