#pragma once

#include "vykRender/device/FogSettings.h"
#include "vykScene/world/ClipRegion.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Camera;
class Cell;
class CellPortal;
class Space;
class Viewport;

// The view counter: it grows by one at the start of every world view and before every overlay, and the
// new value names that view. Drawables, cells and portal projections compare it with the stamp they were
// last drawn or projected with, so that each is done at most once per view.
extern int32_t viewStamp;

// Where the camera last stood inside some cell; owned by the caller of the world drawing, which falls back
// to it while the camera stands in no cell.
struct LastGoodPosition {
    bool valid = false;
    Vec3 position;
};

// One cell that a view reached: the union of the regions it was entered through, and, while the old cell
// render parameters are in use, the fog to draw it with.
struct CellVisit {
    Cell* cell = nullptr;
    ClipRegion region{false};
    bool fogSet = false;
    FogSettings fog;
    // The cells it was entered from, each once; kept only while "Show Cell Crossings" is on.
    Array<Cell*> fromCells{AllocKind::VykScene};
};

// The walk of one view from the camera's cells through open portals, narrowing the view's region at every
// portal. The on-walk marks of the cells (the start cells, the cells on the current path and the portal-less
// openings of every cell on it) keep a path from entering a cell twice, so every path ends; a cell reached
// along several paths has one visit. Owns its visits.
class PortalWalk {
public:
    PortalWalk(int32_t stamp, const Matrix& worldToClip) : viewStamp(stamp), clip(worldToClip) {}
    ~PortalWalk();
    PortalWalk(const PortalWalk&) = delete;
    PortalWalk& operator=(const PortalWalk&) = delete;

    // Merges the current region into the cell's visit (made on the first arrival), then walks on through
    // the cell's open portals whose other cell is not on the walk: portals without a polygon first.
    void VisitCell(Cell* cell, Cell* enteredFrom);
    // Crosses the portal when its pass mask shares a bit with the path's and the region narrowed by the
    // portal's projection stays visible; restores the path's mask and region afterwards.
    void VisitPortal(CellPortal* portal);

    // Set when the environment is applied under the old cell render parameters: visits keep their fog.
    bool copyCellFog = false;
    uint32_t mask = 0xFFFFFFFF;
    int32_t viewStamp;
    ClipRegion region{true};
    // In the order the cells were first reached.
    Array<CellVisit*> visits{AllocKind::VykScene};
    // World to clip space: the view, then the projection.
    Matrix clip;
};

// Draws one view of the world: the camera's cells and what the walk reaches through their portals, the
// space's drawables in no cell, then the overlay space and the callback; flushes the view, and, under the
// debug flags, outlines cells and portals and prints the draw statistics. The viewport's own camera is
// attached again at the end. overlaySpace, callback and lastGoodPosition may be null.
void RenderView(Viewport* viewport, Camera* camera, Space* space, Space* overlaySpace, void (*callback)(),
                bool applyEnvironment, LastGoodPosition* lastGoodPosition);
// Finds the camera's cells (within 1 unit of its position), applies their environment when asked, walks
// from them, draws the visited cells and then the space's drawables.
void DrawSpace(Camera* camera, Space* space, bool applyEnvironment, LastGoodPosition* lastGoodPosition);
void DrawVisitedCells(PortalWalk& walk);
// Narrows the device's projection to the bounds of the visit's region and draws the cell.
void DrawVisitedCell(CellVisit& visit, int32_t viewStamp);
// Sets the cells' averaged fog, averaged background colour and smallest far clip as the environment
// blend's targets, and gives the blend's current values to the render device and the camera (the far
// distance only once it is above 0). Without cells the device's fog is switched off and its background
// left alone; without a blend nothing changes.
void ApplyCellEnvironment(Camera* camera, const Array<Cell*>& cells);
// The average of the enabled fogs of the cells (near, far and colour), enabled, with mode 0 and density
// 0.5; false, with a disabled fog of near and far 0, when no cell has its fog enabled.
bool AverageCellFog(FogSettings* out, const Array<Cell*>& cells);

} // namespace vyk
