/*
 * Draws a view of the world by walking from the camera's cells through portals and then drawing
 * what was reached. RenderView sets up the device and camera, lets DrawSpace draw the world, then
 * adds the overlay, callback, flush and debug pass. In the walk, VisitCell and VisitPortal call
 * each other, and the walk's mask and region describe the current path, so each crossing puts them
 * back on return. Cells are drawn only after the whole walk, because a later path can still
 * enlarge the region of a cell reached earlier.
 */
#include "vykScene/world/PortalWalk.h"

#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScene/world/Space.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/time/Timer.h"

#include <cfloat>

namespace vyk {

int32_t viewStamp = 0;

namespace {

// The radius around the camera within which cells count as the camera's.
constexpr float kCameraCellRadius = 1.0f;
// The portal outlines of "Draw traversed portals": crossed in this view, or not.
constexpr Vec4 kSeenPortalColor{0.0f, 1.0f, 0.0f, 0.5f};
constexpr Vec4 kUnseenPortalColor{1.0f, 0.0f, 1.0f, 0.5f};
constexpr Vec4 kVisitRegionColor{0.0f, 0.0f, 1.0f, 1.0f};

bool EngineFlag(uint32_t flag)
{
    return DebugFlags::IsSet(kDebugEngine, flag);
}

bool UseOldCellRenderParams()
{
    return EngineFlag(DebugEngineFlag::UseOldCellRenderParams);
}

// The device's fog while the old cell render parameters are in use, which the caller gives back; else the
// default fog, which nothing reads.
FogSettings SaveDeviceFog(RenderDevice* device)
{
    FogSettings fog;
    if (device && UseOldCellRenderParams())
        device->GetFog(&fog);
    return fog;
}

void RestoreDeviceFog(RenderDevice* device, const FogSettings& fog)
{
    // Makes the same test as SaveDeviceFog, so the default fog returned when nothing was read does
    // not reach the device, as long as the flag stays the same between the two calls.
    if (device && UseOldCellRenderParams())
        device->SetFog(fog);
}

void AddMicroseconds(uint32_t RenderCounters::*total, uint32_t start)
{
    if (RenderDevice* device = RenderDevice::Instance())
        device->Counters().*total += ElapsedMicroseconds(start);
}

// The debug pass after a view: cells' outlines and portals' outlines, then the drawn and seen flags of the
// space's cells cleared for the next pass.
void DrawCellDebug(Space* space)
{
    const bool drawCells = EngineFlag(DebugEngineFlag::DrawCells);
    const bool drawPortals = EngineFlag(DebugEngineFlag::DrawTraversedPortals);
    CellManager* manager = CellManager::Instance();
    if ((!drawCells && !drawPortals) || !manager)
        return;
    // The registry is not limited to one space, so groups of other spaces are passed over.
    for (const auto& [name, group] : manager->GetGroupRegistry()) {
        if (group->GetSpace() != space)
            continue;
        for (int32_t i = 0; i < group->GetCellCount(); ++i) {
            Cell* cell = group->GetCell(i);
            if (drawCells)
                cell->DrawDebugModel();
            if (!drawPortals)
                continue;
            for (int32_t p = 0; p < cell->GetPortalCount(); ++p) {
                CellPortal* portal = cell->GetPortal(p);
                portal->DrawOutline(portal->IsSeen() ? kSeenPortalColor : kUnseenPortalColor);
            }
        }
    }
    // Has to follow the loop, which still reads the portals' seen flags to choose their colours.
    manager->ResetDrawnFlags(space);
}

// The camera's position: the translation of a placed transform, the origin for a rotation alone.
Vec3 CameraPosition(const Camera* camera)
{
    Vec3 position;
    camera->GetTransform().GetTranslation(&position);
    return position;
}

// Leaves the list empty, and the saved position untouched, when there is no manager or all cells
// are to be drawn; the walk then has nowhere to start and only the space's own drawables follow.
void CollectStartCells(const Vec3& position, Space* space, LastGoodPosition* lastGoodPosition, Array<Cell*>& cells)
{
    CellManager* manager = CellManager::Instance();
    if (!manager || EngineFlag(DebugEngineFlag::DrawAllCells))
        return;
    manager->FindCellsIntersectingSphere(position, kCameraCellRadius, space, cells);
    if (!lastGoodPosition)
        return;
    // The position is saved only when it found a cell, so the fallback below starts from a place
    // that once did. The fallback does not alter the saved position, and may itself find nothing.
    if (!cells.IsEmpty()) {
        lastGoodPosition->valid = true;
        lastGoodPosition->position = position;
    } else if (lastGoodPosition->valid) {
        manager->FindCellsIntersectingSphere(lastGoodPosition->position, kCameraCellRadius, space, cells);
    }
}

// Open, linked, and leading to a cell off the walk.
bool IsPassable(const CellPortal* portal)
{
    const Cell* other = portal->GetAdjacentCell();
    return portal->IsOpen() && other && !other->IsOnWalk();
}

} // namespace

PortalWalk::~PortalWalk()
{
    for (CellVisit* visit : visits)
        delete visit;
}

void PortalWalk::VisitCell(Cell* cell, Cell* enteredFrom)
{
    CellVisit* visit = nullptr;
    for (CellVisit* listed : visits) {
        if (listed->cell == cell) {
            visit = listed;
            break;
        }
    }
    // The visit joins the list before the walk goes deeper, so a later path to the same cell finds
    // it instead of making a second one, and the cells are later drawn in the order they were
    // first reached.
    if (!visit) {
        visit = new (AllocKind::VykScene) CellVisit;
        visit->cell = cell;
        visits.Add(visit);
        if (copyCellFog) {
            visit->fogSet = true;
            if (UseOldCellRenderParams())
                visit->fog = cell->GetFogRecord();
        }
    }
    // The visit gets the union of all arrivals, but the walk goes on with this path's own region.
    // Two narrow views into a cell therefore do not widen what either sees through the next
    // portal.
    visit->region.Merge(region);
    // Start cells come with a null enteredFrom, so their list stays empty and is printed as "from
    // camera".
    if (enteredFrom && EngineFlag(DebugEngineFlag::ShowCellCrossings) && !visit->fromCells.Contains(enteredFrom))
        visit->fromCells.Add(enteredFrom);

    // Openings without a polygon pass the whole region on: all of them are marked before any is walked,
    // so that a path through one of them does not come back through another.
    Array<CellPortal*> openings{AllocKind::VykScene};
    for (int32_t i = 0; i < cell->GetPortalCount(); ++i) {
        CellPortal* portal = cell->GetPortal(i);
        if (portal->HasNoPolygon() && IsPassable(portal))
            openings.Add(portal);
    }
    // The marks wait until the list is complete, so two openings into the same cell are both
    // listed; the second then merges into the visit the first one made.
    for (CellPortal* portal : openings)
        portal->GetAdjacentCell()->SetOnWalk(true);
    for (CellPortal* portal : openings)
        VisitPortal(portal);
    // A mark that kept a portal out when the cell was entered is still set here, so testing the portals
    // now passes those that testing them then would have, less those whose cell an opening has marked.
    for (int32_t i = 0; i < cell->GetPortalCount(); ++i) {
        CellPortal* portal = cell->GetPortal(i);
        if (portal->HasNoPolygon() || !IsPassable(portal))
            continue;
        Cell* other = portal->GetAdjacentCell();
        // The mark holds only while this portal's path is followed. It stops the path from turning
        // back into the cell, and clearing it lets other paths in: with portals A to B, B to C and
        // A to C, cell C can be reached both ways.
        other->SetOnWalk(true);
        VisitPortal(portal);
        other->SetOnWalk(false);
    }
    // Clears only marks set by this call: deeper calls find these cells impassable, so they
    // neither list nor unmark them.
    for (CellPortal* portal : openings)
        portal->GetAdjacentCell()->SetOnWalk(false);
}

void PortalWalk::VisitPortal(CellPortal* portal)
{
    const uint32_t pathMask = mask;
    // Bits can only be lost along a path. A mask of 0110 crossing a portal with 0011 goes on as
    // 0010, and a further portal with 0100 leaves 0 and ends the path there.
    mask &= portal->GetPassMask();
    if (mask == 0) {
        mask = pathMask;
        return;
    }
    // Intersect changes the region in place, so a copy is kept for the portals still to be tried
    // from the same cell.
    const ClipRegion pathRegion = region;
    region.Intersect(portal->ScreenRegion(clip, viewStamp));
    if (region.IsVisible()) {
        if (copyCellFog && UseOldCellRenderParams())
            portal->DrawFogPolygon();
        // DrawCellDebug reads this to tell crossed portals from the rest.
        portal->SetSeen(true);
        VisitCell(portal->GetAdjacentCell(), portal->GetOwner());
    }
    region = pathRegion;
    mask = pathMask;
}

void RenderView(Viewport* viewport, Camera* camera, Space* space, Space* overlaySpace, void (*callback)(),
                bool applyEnvironment, LastGoodPosition* lastGoodPosition)
{
    RenderDevice* device = RenderDevice::Instance();
    Camera* viewportCamera = viewport->GetCamera();
    viewport->SetCamera(camera);
    if (device) {
        device->BeginView();
        device->SetView(viewport);
    }
    const FogSettings savedFog = SaveDeviceFog(device);
    // Under the old cell render parameters the caller's applyEnvironment is ignored: cells bring
    // their own fog only if the device's fog was off when the view began.
    const bool environment = UseOldCellRenderParams() ? !savedFog.enabled : applyEnvironment;
    DrawSpace(camera, space, environment, lastGoodPosition);
    // Comes before the overlay and the callback, so that they draw with the device's own fog.
    RestoreDeviceFog(device, savedFog);
    // A new stamp lets a drawable already drawn in the world view be drawn again in the overlay.
    if (overlaySpace)
        overlaySpace->Draw(++viewStamp);
    // Runs before EndView, so whatever it draws still belongs to this view.
    if (callback)
        callback();
    if (device) {
        const uint32_t start = ReadCycleCounter();
        device->EndView();
        AddMicroseconds(&RenderCounters::flush, start);
    }
    DrawCellDebug(space);
    if (device)
        PrintCellDrawStats(*device);
    viewport->SetCamera(viewportCamera);
}

void DrawSpace(Camera* camera, Space* space, bool applyEnvironment, LastGoodPosition* lastGoodPosition)
{
    // The portal time covers finding the start cells, the environment and the walk, and stops
    // before any cell is drawn.
    const uint32_t start = ReadCycleCounter();
    RenderDevice* device = RenderDevice::Instance();
    Array<Cell*> cells{AllocKind::VykScene};
    CollectStartCells(CameraPosition(camera), space, lastGoodPosition, cells);
    // All start cells are marked before the first is walked, so none is entered from another; each
    // begins with the walk's full starting region anyway.
    for (Cell* cell : cells)
        cell->SetOnWalk(true);

    Matrix clip;
    if (device)
        clip.Multiply(device->GetProjectionTransform(), device->GetViewTransform());
    PortalWalk walk(++viewStamp, clip);
    if (applyEnvironment) {
        // Either each visit carries its own cell's fog, or one environment blended from all start
        // cells is set for the whole view.
        if (UseOldCellRenderParams()) {
            walk.copyCellFog = true;
        } else {
            ApplyCellEnvironment(camera, cells);
            if (device)
                device->BeginWorldDraw();
        }
    }
    for (Cell* cell : cells)
        walk.VisitCell(cell, nullptr);
    // The marks live in the cells and outlast the walk; left set, they would keep these cells from
    // being entered in later views.
    for (Cell* cell : cells)
        cell->SetOnWalk(false);
    AddMicroseconds(&RenderCounters::portal, start);

    DrawVisitedCells(walk);
    // Drawing the visits narrowed the projection to their regions; the full window has to be back
    // before the space's drawables.
    if (device)
        device->SetProjectionWindow(0.0f, 1.0f, 0.0f, 1.0f);
    // Uses the stamp of the walk, so a drawable already drawn with a cell is not drawn twice.
    if (space)
        space->Draw(walk.viewStamp);
}

void DrawVisitedCells(PortalWalk& walk)
{
    RenderDevice* device = RenderDevice::Instance();
    // The visits may each set their own fog, so the fog from before the first one is put back
    // after the last.
    const FogSettings savedFog = SaveDeviceFog(device);
    for (CellVisit* visit : walk.visits)
        DrawVisitedCell(*visit, walk.viewStamp);
    RestoreDeviceFog(device, savedFog);
}

void DrawVisitedCell(CellVisit& visit, int32_t stamp)
{
    RenderDevice* device = RenderDevice::Instance();
    if (EngineFlag(DebugEngineFlag::DrawTraversedPortals))
        visit.region.DrawOutline(kVisitRegionColor);
    if (device && EngineFlag(DebugEngineFlag::ShowCellCrossings)) {
        const char* name = visit.cell->GetName().CText();
        if (visit.fromCells.IsEmpty()) {
            device->PrintLine("Drawing %s from camera\n", name);
        } else {
            device->PrintLine("Drawing %s from ", name);
            for (const Cell* from : visit.fromCells)
                device->PrintLine("%s ", from->GetName().CText());
            device->PrintLine("\n");
        }
    }
    visit.region.ApplyProjectionWindow();
    if (device && visit.fogSet && UseOldCellRenderParams())
        device->SetFog(visit.fog);
    visit.cell->Draw(stamp);
}

void ApplyCellEnvironment(Camera* camera, const Array<Cell*>& cells)
{
    RenderDevice* device = RenderDevice::Instance();
    EnvironmentBlend* blend = EnvironmentBlend::Instance();
    if (!blend)
        return;

    FogSettings fog;
    // When no start cell has fog enabled, the blend keeps its former target and the device gets
    // the disabled fog left in the variable. Otherwise the blend's current value replaces the
    // average.
    if (AverageCellFog(&fog, cells)) {
        blend->SetFogTarget(fog);
        blend->GetFog(&fog);
    }
    if (device)
        device->SetFog(fog);

    if (!cells.IsEmpty()) {
        Vec4 sum;
        for (const Cell* cell : cells) {
            const Vec4& color = cell->GetBackgroundColor();
            sum.Set(sum.x + color.x, sum.y + color.y, sum.z + color.z, sum.w + color.w);
        }
        // The emptiness test above keeps this from dividing by zero.
        const float share = 1.0f / float(cells.Count());
        blend->SetBackgroundTarget({sum.x * share, sum.y * share, sum.z * share, sum.w * share});
        Vec4 background;
        blend->GetBackgroundColor(&background);
        if (device)
            device->SetBackgroundColor({background.x, background.y, background.z});
    }

    // Starts at the largest float so that the first enabled distance replaces it. Cells with 500
    // and 300 enabled and 100 disabled give 300.
    float clipFar = FLT_MAX;
    bool clipSet = false;
    for (const Cell* cell : cells) {
        if (cell->GetClipEnable() && cell->GetClipFar() < clipFar)
            clipFar = cell->GetClipFar();
        clipSet = clipSet || cell->GetClipEnable();
    }
    // With no clip enabled, neither the blend's target nor the camera's far distance is touched.
    if (!clipSet)
        return;
    blend->SetClipTarget(clipFar);
    float distance = 0.0f;
    blend->GetClipDistance(&distance);
    if (distance > 0.0f)
        camera->SetFar(distance);
}

bool AverageCellFog(FogSettings* out, const Array<Cell*>& cells)
{
    *out = FogSettings();
    // Start and end serve as running sums, so they must begin at 0 whatever a default fog holds.
    out->start = 0.0f;
    out->end = 0.0f;
    int32_t count = 0;
    for (const Cell* cell : cells) {
        const FogSettings& fog = cell->GetFogRecord();
        if (!fog.enabled)
            continue;
        out->start += fog.start;
        out->end += fog.end;
        out->color.Set(out->color.x + fog.color.x, out->color.y + fog.color.y, out->color.z + fog.color.z,
                       out->color.w + fog.color.w);
        ++count;
    }
    if (count == 0)
        return false;
    // Divides by the fogs that were enabled, not by the cells: 10 to 100 and 30 to 200 beside a
    // disabled third average 20 to 150.
    const float share = 1.0f / float(count);
    out->enabled = true;
    out->start *= share;
    out->end *= share;
    out->color.Set(out->color.x * share, out->color.y * share, out->color.z * share, out->color.w * share);
    return true;
}

} // namespace vyk
