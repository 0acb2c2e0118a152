#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class Cell;
class CellGroup;
class CellPortal;
class Drawable;
class RenderDevice;
class Space;
struct Vec3;

// The one registry of the loaded cell groups and their cells, by name, and the loader of cell groups
// (chunk "cellgrup"). It answers the questions that need every group: the cells around a sphere, portals
// by cell name, draw statistics and terrain render state; and it keeps every live drawable. Groups and
// cells register and unregister themselves; the registries hold no references.
class CellManager : public Service<CellManager, AllocKind::Cell, "CellManager">,
                    public ResourceLoader,
                    public DrawableRegistry {
public:
    using Service::Instance;
    using GroupRegistry = Map<Symbol, CellGroup*>;
    using CellRegistry = Map<Symbol, Cell*>;

    // Installs itself as the drawable registry and as the receiver of changed render flags.
    CellManager();
    // Traces what is still registered, leaves the registered objects alone.
    ~CellManager() override;

    // Set at creation from the option "ShowReadLighting".
    static bool showReadLighting;

    // The registered group of that name, or null; adds no reference.
    RefCount* Find(const Symbol& name) override;

    // Files the group under its name, replacing any group of that name.
    void AddCellGroup(CellGroup* group);
    // Takes the group out wherever it is filed.
    void RemoveCellGroup(CellGroup* group);
    // Files the cell under its name and links its portals both ways; a name already filed keeps its cell,
    // and the newcomer is neither filed nor linked.
    void AddCell(Cell* cell);
    // Takes the cell out wherever it is filed.
    void RemoveCell(Cell* cell);
    Cell* FindCell(const Symbol& name) const { return m_cells.FindValue(name); }
    const GroupRegistry& GetGroupRegistry() const { return m_groups; }
    const CellRegistry& GetCellRegistry() const { return m_cells; }

    // Appends the cells of the space's groups, in registry order, that the sphere may touch.
    void FindCellsIntersectingSphere(const Vec3& centre, float radius, const Space* space, Array<Cell*>& out) const;
    // The named portal of the named cell, or null when either is missing.
    CellPortal* FindPortalByName(const Symbol& cellName, const Symbol& portalName) const;
    // The first portal of the named cell toward the named adjacent cell, or null.
    CellPortal* FindPortalToCell(const Symbol& cellName, const Symbol& adjacentCellName) const;
    // Clears the drawn and seen flags of the space's cells after a view.
    void ResetDrawnFlags(const Space* space);
    // The header, then every terrain group's line, group by group.
    void PrintDrawStats(RenderDevice& device) const;
    void ResetDrawStats();
    // Hands the value to every terrain of the group, or of every group when the group is null.
    void ApplyTerrainRenderState(int32_t value, CellGroup* group);

    // The length of the diagonal of the registered groups' joined bounds; 0 while none has bounds.
    float WorldExtent() const { return m_worldExtent; }

    void AddDrawable(Drawable* drawable) override { m_drawables.PushBack(drawable); }
    void RemoveDrawable(Drawable* drawable) override;
    const List<Drawable*>& GetDrawables() const { return m_drawables; }

private:
    void UpdateWorldExtent();
    // What changed render flags do: every terrain takes render setting 0.
    static void ApplyChangedRenderFlags();

    GroupRegistry m_groups;
    CellRegistry m_cells;
    List<Drawable*> m_drawables;
    float m_worldExtent = 0.0f;
};

// Makes the manager and reads its option; the start of the world's cells.
CellManager* CreateCellManager();
void DestroyCellManager();

} // namespace vyk
