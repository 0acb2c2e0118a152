#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykScene/world/CellGroupImport.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

namespace Debug {
class Table;
}

class Cell;
class CellGroup;
class CellGroupLoaderContext;
class CellPortal;
class ChunkOutput;
class Drawable;
class RenderDevice;
class Space;
struct Vec3;

// The one registry of the loaded cell groups and their cells, by name, and the loader of cell groups
// (chunk "cellgrup"): it converts a group's source file into the cooked form and starts the load of a
// cooked group. It answers the questions that need every group: the cells around a sphere, portals by
// cell name, draw statistics and terrain render state; and it keeps every live drawable. Groups and
// cells register and unregister themselves; the registries hold no references. The spline registry and the
// debug tables of terrains, portals and lights live as long as the manager.
class CellManager : public Service<CellManager, AllocKind::Cell, "CellManager">,
                    public ResourceLoader,
                    public DrawableRegistry {
public:
    using Service::Instance;
    using GroupRegistry = Map<Symbol, CellGroup*>;
    using CellRegistry = Map<Symbol, Cell*>;

    // Installs itself as the drawable registry and as the receiver of changed render flags, and makes the
    // debug tables.
    CellManager();
    // Traces what is still registered, leaves the registered objects alone.
    ~CellManager() override;

    // The size of the buffer a source file is read with.
    static constexpr uint32_t kSourceBufferSize = 131072;

    // Set at creation from the option "ShowReadLighting".
    static bool showReadLighting;
    // Whether the last import read the group's lightmap geometry; the next GetCellGroup consumes it.
    static bool geometryAlreadyRead;

    // The group of the name (in its canonical form), demand-loaded, with a reference for the caller; null
    // when it can be neither found nor built. A group that comes back after an import that read its
    // lightmap geometry is marked as having its geometry done.
    RefCountPtr<CellGroup> GetCellGroup(const Symbol& name);

    // The registered group of that name, or null; adds no reference.
    RefCount* Find(const Symbol& name) override;
    // A context that yields the registered group of the name at once, else the load of the cooked payload.
    ResourceLoaderContext* LoadCooked(ResourceInput& input, const Symbol& name);
    ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override
    {
        return LoadCooked(input, name);
    }
    // The load of a cooked payload: null, with a message, for a format version other than 1, or (traced)
    // for a content version other than 1.
    CellGroupLoaderContext* LoadCellGroupChunk(ResourceInput& input, const Symbol& name);
    // The cooked form holds models cooked for one platform.
    bool NeedsNativeBuild(const Symbol&) override { return true; }
    // The locales for which the group's source file has a variant.
    void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform) override;
    // Converts the source file of the group, of the variant for the platform, into the cooked payload.
    // False, with "Error loading cell group: <path> <reason>", when the file cannot be opened, is not a
    // chunk file of version 0, holds no "cellgrup" chunk after its symbol list or cannot be converted.
    // The source's symbol list is read into the output's table, so that names copied byte for byte keep
    // their positions; the model manager holds what the models' import needs until the group's load ends.
    bool ConvertSource(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform);
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override
    {
        return ConvertSource(output, name, variantIndex, targetPlatform);
    }
    // The models of the current import that named a resource that could not be found; emptied when the
    // group's load ends.
    const Array<MissingResource>& GetMissingResources() const { return m_missingResources; }
    void ClearMissingResources() { m_missingResources.Clear(); }

    // Files the group under its name, replacing any group of that name.
    void AddCellGroup(CellGroup* group);
    // Takes the group out wherever it is filed.
    void RemoveCellGroup(CellGroup* group);
    // Files the cell under its name, with its portals, and links its portals both ways; a name already filed
    // keeps its cell, and the newcomer is neither filed nor linked.
    void AddCell(Cell* cell);
    // Takes the cell and its portals out, when it is the cell filed under its name.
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

    // The filed cells' portals are indexed by the name of the cell each leads to, so that linking a cell looks
    // only at the portals that name it: a filed cell's portals are filed with it and as it takes more, and a
    // filed portal whose adjacent name changes is filed again under the new one.

    // Files the portal when its owner is the cell filed under the owner's name.
    void FilePortal(CellPortal* portal);
    // Takes the portal out; true when it was filed.
    bool UnfilePortal(CellPortal* portal);
    // Calls visit with every filed portal that names the cell.
    template <class Visit>
    void ForEachPortalNaming(const Symbol& name, Visit visit) const
    {
        for (auto it = m_portalIndex.LowerBound({name, nullptr}); it != m_portalIndex.end() && it->adjacentName == name;
             ++it) {
            CountLinkSteps(1);
            visit(it->portal);
        }
    }

    // The work of filing cells, linking their portals and filing lights in light sets: every registry entry,
    // portal and light entry looked at or added is a step. The steps grow with the cells, portals and lights
    // filed when each is found through an index, and faster when a search walks what was filed before;
    // tests compare them between groups of two sizes. Without a manager nothing is counted.
    static void CountLinkSteps(uint64_t steps)
    {
        if (CellManager* manager = Instance())
            manager->m_linkSteps += steps;
    }
    uint64_t GetLinkSteps() const { return m_linkSteps; }

    // The length of the diagonal of the registered groups' joined bounds; 0 while none has bounds.
    float WorldExtent() const { return m_worldExtent; }

    void AddDrawable(Drawable* drawable) override { m_drawables.PushBack(drawable); }
    void RemoveDrawable(Drawable* drawable) override;
    const List<Drawable*>& GetDrawables() const { return m_drawables; }

private:
    // A filed portal under the name of the cell it leads to; the portals of one name are in address order.
    struct FiledPortal {
        Symbol adjacentName;
        CellPortal* portal;

        bool operator<(const FiledPortal& other) const
        {
            if (adjacentName != other.adjacentName)
                return adjacentName < other.adjacentName;
            return reinterpret_cast<uintptr_t>(portal) < reinterpret_cast<uintptr_t>(other.portal);
        }
    };

    void UpdateWorldExtent();
    // What changed render flags do: every terrain takes render setting 0.
    static void ApplyChangedRenderFlags();

    GroupRegistry m_groups;
    CellRegistry m_cells;
    Set<FiledPortal> m_portalIndex;
    List<Drawable*> m_drawables;
    float m_worldExtent = 0.0f;
    uint64_t m_linkSteps = 0;
    Array<MissingResource> m_missingResources{AllocKind::Cell};
    // Over the registries above.
    std::unique_ptr<Debug::Table> m_terrainTable;
    std::unique_ptr<Debug::Table> m_portalTable;
    std::unique_ptr<Debug::Table> m_lightTable;
};

// After every world view: while "Show Terrain Rendering Stats" is on, the terrain groups' lines (only the
// header while "Show Render Totals" is on too) and the device's totals; else, while "Show Render Totals" is
// on, the header and the totals. Then every group's counters and the device's totals go back to 0, so the
// counters cover one view.
void PrintCellDrawStats(RenderDevice& device);

// Makes the manager and reads its option; the start of the world's cells. Compiled animations find the
// reels of cell groups through the manager from then until DestroyCellManager.
CellManager* CreateCellManager();
void DestroyCellManager();

} // namespace vyk
