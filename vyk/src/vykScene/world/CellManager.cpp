/*
 * Keeps the tables of loaded cell groups, cells and portals by name, and brings groups in from
 * cooked or source data. GetCellGroup makes the name canonical and demands the group; LoadCooked
 * answers with a registered group or starts a loader context, while ConvertSource turns a source
 * file into chunk output. AddCell enters a cell before filing its portals, and RemoveCell undoes
 * both. Queries, render state and draw statistics walk the registered groups. CreateCellManager
 * and DestroyCellManager also attach and detach the reel lookup used by the animation system.
 */
#include "vykScene/world/CellManager.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/device/DrawStats.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellGroupLoaderContext.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Spline.h"
#include "vykScene/world/StaticLightingTable.h"
#include "vykScene/world/WorldDebugTables.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

// Off until CreateCellManager takes it from the ShowReadLighting option.
bool CellManager::showReadLighting = false;
// Carries one fact from ConvertSource to GetCellGroup, which moves it to the group and clears it.
bool CellManager::geometryAlreadyRead = false;

namespace {

// How compiled animations reach the reels of cell groups: through the markers of the named group, loaded
// when needed; the first marker whose reel bears the name gives it.
RefCountPtr<AnimReel> FindCellReel(const Symbol& groupName, const Symbol& reelName)
{
    CellManager* manager = CellManager::Instance();
    // This may load the group. The pointer holds it while its markers are scanned, and the reel is
    // returned with a reference of its own.
    RefCountPtr<CellGroup> group = manager ? manager->GetCellGroup(groupName) : nullptr;
    if (!group)
        return nullptr;
    for (int32_t i = 0; i < group->GetMarkerCount(); ++i) {
        const CellMarker* marker = group->GetMarker(i);
        // Only the first reel of a marker is compared; a match further down a marker's list is not
        // found.
        if (!marker->reels.IsEmpty() && marker->reels[0] && marker->reels[0]->GetName() == reelName)
            return marker->reels[0];
    }
    return nullptr;
}

} // namespace

CellManager::CellManager() : ResourceLoader(CellGroupData::kChunkId)
{
    DrawableRegistry::SetInstance(this);
    RenderFlagsChangedHook = &ApplyChangedRenderFlags;
    // The groups' splines go to the registry as they are built, so it lives as long as the manager.
    SplineRegistry::Create();
    // The debug tables are built on the manager's own maps, so they must not outlive them.
    m_terrainTable.reset(new (AllocKind::Debug) TerrainDebugTable(m_groups));
    m_portalTable.reset(new (AllocKind::Debug) PortalDebugTable(m_cells));
    m_lightTable.reset(new (AllocKind::Debug) LightDebugTable(m_groups));
}

CellManager::~CellManager()
{
    // The hook and the registry entry are cleared only if they still point here, so a later
    // owner's setting survives.
    if (RenderFlagsChangedHook == &ApplyChangedRenderFlags)
        RenderFlagsChangedHook = nullptr;
    if (DrawableRegistry::Instance() == this)
        DrawableRegistry::SetInstance(nullptr);
    SplineRegistry::Destroy();
    // Dropped by hand in the body, while the maps they were built on still exist. The loops after
    // that only trace the entries left over.
    m_lightTable.reset();
    m_portalTable.reset();
    m_terrainTable.reset();
    DebugTrace("Destroying CellManager...\n");
    for (const auto& [name, cell] : m_cells)
        DebugTrace("Cell %s wasn't removed before exit.\n", name.CText());
    for (const auto& [name, group] : m_groups)
        DebugTrace("CellGroup %s wasn't removed before exit.\n", name.CText());
}

// A plain callback without an object, hence the lookup; the null group applies the state to all
// registered groups.
void CellManager::ApplyChangedRenderFlags()
{
    if (CellManager* manager = Instance())
        manager->ApplyTerrainRenderState(0, nullptr);
}

// Looks among the registered groups only and starts no load.
RefCount* CellManager::Find(const Symbol& name)
{
    return m_groups.FindValue(name);
}

// The name is made canonical in a copy, so different spellings of one path lead to the same group.
RefCountPtr<CellGroup> CellManager::GetCellGroup(const Symbol& name)
{
    Symbol key = name;
    ResourceName::Canonicalize(key);
    RefCountPtr<CellGroup> group(static_cast<CellGroup*>(Demand(key)));
    // A conversion run during Demand may have set the flag. It is cleared even when no group came
    // back, so that it cannot mark the next group requested.
    if (geometryAlreadyRead && group)
        group->geometryDone = true;
    geometryAlreadyRead = false;
    return group;
}

ResourceLoaderContext* CellManager::LoadCooked(ResourceInput& input, const Symbol& name)
{
    // A group already registered under the name is reused, and the input is left unread.
    if (CellGroup* registered = m_groups.FindValue(name))
        return new (AllocKind::Cell) ResourceLoaderDummyContext(registered);
    return LoadCellGroupChunk(input, name);
}

// Takes the four-byte prefix, two int16 values of which only the second, the format, is checked.
// The context reads on from there, so the prefix must be consumed first. Another format gives null
// and a message asking for a new export.
CellGroupLoaderContext* CellManager::LoadCellGroupChunk(ResourceInput& input, const Symbol& name)
{
    input.ReadInt16();
    const int16_t format = input.ReadInt16();
    if (format != CellGroupData::kFormatVersion) {
        DebugPrint("Unable to load CellGroup %s\nNeed to reexport for newer version\n", name.CText());
        return nullptr;
    }
    return CellGroupLoaderContext::Create(input, name, this);
}

// Without a resource manager the list is left as the caller passed it.
void CellManager::ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform)
{
    if (ResourceManager* resources = ResourceManager::Instance())
        resources->ListVariants(variants, kResourceCellGroup, String::FromSymbol(name), targetPlatform);
}

// Works through a chain of checks that stops at the first failure and leaves its text in error;
// the result is true only if error is still null at the end. A failure can come after the source's
// names have gone into the output's symbol table.
bool CellManager::ConvertSource(ChunkOutput& output, const Symbol& name, int32_t variantIndex,
                                int32_t targetPlatform)
{
    if (ModelManager* models = ModelManager::Instance())
        models->SetRecording(true);
    // The terrains take their lighting as the load makes them, and the models their lightmap geometry as
    // they are converted.
    StaticLightingTable* lighting = StaticLightingTable::Instance();
    bool geometryRead = false;
    // The flag changes only when the lighting table accepts the read; otherwise it keeps its
    // earlier value.
    if (lighting && lighting->BeginCellGroupRead(name, &geometryRead))
        geometryAlreadyRead = geometryRead;
    ResourceManager* resources = ResourceManager::Instance();
    const String path = resources ? resources->ResolvePath(kResourceCellGroup, String::FromSymbol(name),
                                                           targetPlatform, variantIndex)
                                  : String();
    // Used only when the output has no table. It is declared ahead of input, which is given a
    // pointer to it, and so is destroyed after it.
    SymbolTable ownSymbols;
    SymbolTable* symbols = output.GetSymbolTable() ? output.GetSymbolTable() : &ownSymbols;
    FileSystem* files = FileSystem::Default();
    // An unresolved path is never opened; the null input then ends as "Can't open file".
    std::unique_ptr<StreamResourceInput> input(
        files && !path.IsEmpty() ? files->OpenStreamInput(path, kSourceBufferSize) : nullptr);

    const char* error = nullptr;
    ChunkHeader header;
    if (!input) {
        error = "Can't open file";
    } else if (!input->ReadHeader(header) || !header.IdEquals(StreamLoader::kChunkFileId) ||
               !input->EnterChunkHeader(header)) {
        error = "Invalid file header";
    } else if (header.version != StreamLoader::kPlainFileVersion) {
        error = "Unrecognized file version";
    } else {
        // The copied sub-chunks keep the source's symbol positions: the output numbers its names in the
        // table the source's names are read into.
        input->SetSymbolTableShared(symbols);
        // The symbol list is optional. If it comes first it is read and left, and the next chunk
        // takes its place; the chunk then current must be the cell group, as no further ones are
        // searched. The source reader gets the address of error, so its failures reach the check
        // at the end.
        bool found = input->ReadHeader(header) && input->EnterChunkHeader(header);
        if (found && header.IdEquals(StreamLoader::kSymbolListId)) {
            symbols->Read(*input, nullptr, false);
            input->LeaveChunk();
            found = input->ReadHeader(header) && input->EnterChunkHeader(header);
        }
        if (!found || !header.IdEquals(CellGroupData::kChunkId))
            error = "Missing Cell Group Chunk";
        else
            CellGroupSourceReader(*input, output, targetPlatform, &error, path.CText(), m_missingResources);
    }
    // No load follows an import for another platform.
    if (targetPlatform != 0 && lighting)
        lighting->EndCellGroupRead();
    if (error) {
        DebugPrint("Error loading cell group: %s %s\n", path.CText(), error);
        return false;
    }
    return true;
}

// A group added under a name already in use replaces the earlier entry, unlike a cell in AddCell.
// The extent uses the group's bounds as they are at this call.
void CellManager::AddCellGroup(CellGroup* group)
{
    m_groups[group->GetName()] = group;
    UpdateWorldExtent();
}

// Searches by pointer, not by name, so a group whose entry was replaced cannot remove its
// successor. The loop must stop after the erase, which ends the iterator's use.
void CellManager::RemoveCellGroup(CellGroup* group)
{
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->second == group) {
            m_groups.Erase(it);
            break;
        }
    }
    UpdateWorldExtent();
}

void CellManager::AddCell(Cell* cell)
{
    // The lookup creates a null entry for a new name, and the reference lets it be filled without
    // a second search. A duplicate leaves the first cell in place, and none of its own portals are
    // filed.
    Cell*& entry = m_cells[cell->GetName()];
    if (entry) {
        DebugPrint("Duplicate Cell Name: %s\n", cell->GetName().CText());
        return;
    }
    // Must be set before the loop: FilePortal accepts a portal only if its owner is the cell
    // registered under that name.
    entry = cell;
    for (int32_t i = 0; i < cell->GetPortalCount(); ++i)
        FilePortal(cell->GetPortal(i));
    LinkCellPortals(cell);
}

void CellManager::RemoveCell(Cell* cell)
{
    // A cell is filed under its own name only, which it keeps for life.
    CountLinkSteps(1);
    // Erases only if the entry is this very cell. A duplicate that AddCell turned away therefore
    // stops here and leaves the first cell's entry and portals alone.
    if (!m_cells.EraseIfValue(cell->GetName(), cell))
        return;
    for (int32_t i = 0; i < cell->GetPortalCount(); ++i)
        UnfilePortal(cell->GetPortal(i));
}

void CellManager::FilePortal(CellPortal* portal)
{
    Cell* owner = portal->GetOwner();
    CountLinkSteps(1);
    // The key pairs the adjacent cell's name with the portal, so two portals leading to the same
    // cell both have an entry.
    if (owner && m_cells.FindValue(owner->GetName()) == owner)
        m_portalIndex.Insert({portal->GetAdjacentName(), portal});
}

// The key is rebuilt from the current adjacent name, so a portal must be unfiled before that name
// changes; afterwards its old entry would not be found.
bool CellManager::UnfilePortal(CellPortal* portal)
{
    CountLinkSteps(1);
    return m_portalIndex.Erase({portal->GetAdjacentName(), portal});
}

// Groups of other spaces are skipped, and out is not cleared here.
void CellManager::FindCellsIntersectingSphere(const Vec3& centre, float radius, const Space* space,
                                              Array<Cell*>& out) const
{
    for (const auto& [name, group] : m_groups) {
        if (group->GetSpace() == space)
            group->CollectCellsInSphere(centre, radius, out);
    }
}

CellPortal* CellManager::FindPortalByName(const Symbol& cellName, const Symbol& portalName) const
{
    Cell* cell = FindCell(cellName);
    return cell ? cell->GetPortalByName(portalName) : nullptr;
}

CellPortal* CellManager::FindPortalToCell(const Symbol& cellName, const Symbol& adjacentCellName) const
{
    Cell* cell = FindCell(cellName);
    return cell ? cell->GetPortalToCell(adjacentCellName) : nullptr;
}

void CellManager::ResetDrawnFlags(const Space* space)
{
    for (const auto& [name, group] : m_groups) {
        if (group->GetSpace() == space)
            group->ResetCellsDrawn();
    }
}

void CellManager::PrintDrawStats(RenderDevice& device) const
{
    DrawStats::PrintHeader(device);
    for (const auto& [name, group] : m_groups)
        group->PrintTerrainGroupStats(device);
}

void CellManager::ResetDrawStats()
{
    for (const auto& [name, group] : m_groups)
        group->ResetTerrainGroupStats();
}

// A null group means all registered groups.
void CellManager::ApplyTerrainRenderState(int32_t value, CellGroup* group)
{
    if (group) {
        group->SetTerrainRenderState(value);
        return;
    }
    for (const auto& [name, registered] : m_groups)
        registered->SetTerrainRenderState(value);
}

void CellManager::RemoveDrawable(Drawable* drawable)
{
    // Removes every occurrence, going on from the position Erase returns, since the erased one can
    // no longer be advanced.
    for (auto it = m_drawables.begin(); it != m_drawables.end();)
        it = *it == drawable ? m_drawables.Erase(it) : ++it;
}

// Computed afresh each time, because a removed group may have set the outer edge. The extent is
// the diagonal of the joined boxes: (0,0,0)-(3,2,0) and (1,1,0)-(2,4,0) join to (0,0,0)-(3,4,0),
// which gives 5. Empty bounds are skipped, and with no others the extent is 0.
void CellManager::UpdateWorldExtent()
{
    OptionalBox world;
    for (const auto& [name, group] : m_groups) {
        const OptionalBox& bounds = group->GetBounds();
        if (!bounds.empty)
            world.Extend(Box{bounds.min, bounds.max});
    }
    m_worldExtent = world.empty ? 0.0f : (world.max - world.min).Length();
}

void PrintCellDrawStats(RenderDevice& device)
{
    CellManager* manager = CellManager::Instance();
    DrawStats& totals = device.GetDrawStats();
    const bool totalsOnly = DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowRenderTotals);
    if (DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowTerrainRenderingStats)) {
        // The group lines appear only when totals alone were not asked for and a manager exists;
        // PrintDrawStats then prints the header itself.
        if (totalsOnly || !manager)
            DrawStats::PrintHeader(device);
        else
            manager->PrintDrawStats(device);
        totals.Print(device, "TOTALS");
    } else if (totalsOnly) {
        DrawStats::PrintHeader(device);
        totals.Print(device, "TOTALS");
    }
    // The counters are reset even when nothing was printed, so the next call starts from zero
    // whatever the flags are.
    if (manager)
        manager->ResetDrawStats();
    totals.Reset();
}

CellManager* CreateCellManager()
{
    CellManager* manager = CellManager::Create();
    CellManager::showReadLighting = Args::GetInt("ShowReadLighting", 0) != 0;
    if (AnimationSystem* animation = AnimationSystem::Instance())
        animation->SetCellReelFinder(FindCellReel);
    return manager;
}

void DestroyCellManager()
{
    // The lookup is detached before the manager goes, so the animation system no longer calls into
    // it during or after the destruction.
    if (AnimationSystem* animation = AnimationSystem::Instance())
        animation->SetCellReelFinder(nullptr);
    CellManager::Destroy();
}

} // namespace vyk
