/*
 * Keeps what belongs to one region of the level and draws it on request. Portals and terrains are
 * held counted, while drawables and terrain render items are plain pointers owned elsewhere. The
 * link with drawables runs both ways, so teardown goes through the drawables themselves. A cell
 * can be filled before or after Register: once it has a manager, new portals are filed there as
 * they are added.
 */
#include "vykScene/world/Cell.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/placement/Drawable.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Timer.h"

#include <algorithm>

namespace vyk {

Cell::Cell(const Symbol& name) : m_name(name) {}

Cell::~Cell()
{
    DebugTrace("destroying Cell '%s'\n", m_name.CText());
    UnlinkPortalsToCell(this);
    // Each drawable takes the cell off its own list, which calls back RemoveDrawable: walk a copy.
    const List<Drawable*> drawables = m_drawables;
    for (Drawable* drawable : drawables)
        drawable->RemoveCell(this);
    m_terrainDrawables.FreeStorage();
    m_debugModel.reset();
    // The manager keeps cells by name, so the cell leaves it while m_name is still set.
    if (m_manager)
        m_manager->RemoveCell(this);
    m_name = Symbol();
    m_terrainGroups.FreeStorage();
    m_terrains.FreeStorage();
    m_portals.FreeStorage();
    m_lightSet.Clear();
    m_drawables.Clear();
}

void Cell::Draw(int32_t viewStamp)
{
    // This flag stays set until ResetDrawn, whereas m_drawing covers just the walk over the
    // drawables.
    m_drawn = true;
    if (DebugFlags::IsSet(kDebugEngineLighting, DebugEngineLightingFlag::DrawLights))
        m_lightSet.DrawDebug(viewStamp);
    m_drawing = true;
    DrawDrawableList(m_drawables, viewStamp);
    m_drawing = false;
    // The clock starts after the drawables are done, so their time stays out of the terrain
    // counter.
    const uint32_t start = ReadCycleCounter();
    RenderDevice* device = RenderDevice::Instance();
    if (device && !m_terrainDrawables.IsEmpty())
        device->DrawVisibleItems(m_terrainDrawables.begin(), m_terrainDrawables.Count(), uint32_t(viewStamp));
    if (device) {
        RenderCounters& counters = device->Counters();
        counters.terrain += ElapsedMicroseconds(start);
        counters.terrainCount += m_terrainDrawables.Count();
    }
}

void Cell::ResetDrawn()
{
    m_drawn = false;
    for (const RefCountPtr<CellPortal>& portal : m_portals)
        portal->SetSeen(false);
}

void Cell::GetAmbient(float out[4]) const
{
    const Vec4& ambient = m_lightSet.GetAmbient();
    out[0] = ambient.x;
    out[1] = ambient.y;
    out[2] = ambient.z;
    out[3] = ambient.w;
}

void Cell::RemoveDrawable(Drawable* drawable)
{
    // Erase hands back the following position, so the iterator advances only when nothing was
    // removed. The walk goes on after a match and takes out duplicates too; a drawable that is not
    // listed changes nothing.
    for (auto it = m_drawables.begin(); it != m_drawables.end();)
        it = *it == drawable ? m_drawables.Erase(it) : ++it;
}

CellPortal* Cell::GetPortalByName(const Symbol& name) const
{
    // This has to come before the look at m_portals[0] below, which needs at least one portal.
    if (m_portals.IsEmpty()) {
        DebugPrint("Failed to get portal from cell %s: cell has no portals.", m_name.CText());
        return nullptr;
    }
    // Portals of old exports carry no names: no name finds anything among them.
    if (m_portals[0]->GetName().IsEmpty()) {
        DebugPrint("Failed to get portal from cell %s: portals have no names.\nRe-export from max", m_name.CText());
        return nullptr;
    }
    for (const RefCountPtr<CellPortal>& portal : m_portals) {
        if (portal->GetName() == name)
            return portal.Get();
    }
    return nullptr;
}

CellPortal* Cell::GetPortalToCell(const Symbol& cellName) const
{
    if (m_portals.IsEmpty()) {
        DebugPrint("Failed to get portal from cell %s: cell has no portals.", m_name.CText());
        return nullptr;
    }
    for (const RefCountPtr<CellPortal>& portal : m_portals) {
        if (portal->GetAdjacentName() == cellName)
            return portal.Get();
    }
    return nullptr;
}

void Cell::AddPortal(CellPortal* portal)
{
    // The portal must not be null, and nothing checks whether it is already in the array. The
    // owner is set before filing, so the manager receives a portal that already knows its cell.
    m_portals.Add(RefCountPtr<CellPortal>(portal));
    portal->SetOwner(this);
    if (m_manager)
        m_manager->FilePortal(portal);
}

Terrain* Cell::FindTerrain(const Symbol& name) const
{
    for (const RefCountPtr<Terrain>& terrain : m_terrains) {
        if (terrain->GetName() == name)
            return terrain.Get();
    }
    return nullptr;
}

void Cell::CollectTerrainsInVolume(const Box& box, Array<Terrain*>& out, const Array<Terrain*>& filter,
                                   bool include) const
{
    for (const RefCountPtr<Terrain>& terrain : m_terrains) {
        Box instanceBox;
        if (!terrain->GetInstanceBox(&instanceBox) || !instanceBox.Overlaps(box))
            continue;
        // The binary search needs the filter sorted by pointer; an unsorted one gives wrong
        // answers without a message. With an empty filter, include false collects each overlapping
        // terrain and include true collects none.
        const bool listed = std::binary_search(filter.begin(), filter.end(), terrain.Get());
        if (listed == include)
            out.Add(terrain.Get());
    }
}

void Cell::AddTerrain(Terrain* terrain)
{
    m_terrains.Add(RefCountPtr<Terrain>(terrain));
}

void Cell::SetTerrainDrawables(RenderItem* const* items, int32_t count)
{
    // The old list is dropped first, so a second call replaces the items. The pointers are copied
    // out of the caller's array, but the items themselves must outlive their use here.
    m_terrainDrawables.Clear();
    m_terrainDrawables.AddEach(count, [items](int32_t i) { return items[i]; });
}

void Cell::SetBounds(const Box& box)
{
    // Without the clear, Extend would grow the old bounds to cover both boxes.
    m_bounds.Clear();
    m_bounds.Extend(box);
}

void Cell::Register(CellManager* manager)
{
    // The stored manager is what makes the destructor deregister the cell and AddPortal file later
    // portals.
    m_manager = manager;
    manager->AddCell(this);
}

void Cell::SetDebugModel(std::unique_ptr<RigidRenderModel> model)
{
    m_debugModel = std::move(model);
}

void Cell::DrawDebugModel()
{
    RenderDevice* device = RenderDevice::Instance();
    Vec3 centre;
    float radius;
    // The model and device are tested before the sphere is asked for, and centre and radius are
    // used only if that call succeeds.
    if (!m_debugModel || !device || !m_debugModel->GetBoundingSphere(&centre, &radius))
        return;
    const Matrix identity;
    if (device->IsSphereCulled(identity, centre, radius))
        return;
    RenderContext* context = device->CreateFrameRenderContext(identity, kDebugModelDrawFlags, nullptr, nullptr);
    if (context)
        m_debugModel->Draw(context);
}

} // namespace vyk
