#pragma once

#include "vykScene/world/ClipRegion.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class Cell;
class ChunkOutput;
class Matrix;
class ResourceInput;

// An opening in the wall of its owner cell toward another cell, which it names: the portal is linked to
// that cell while both are registered, whichever registers first. The owner's portal array holds the only
// reference; the portal holds plain pointers to both cells. Its projection into a view is kept for that
// view's stamp.
class CellPortal : public TaggedRefCount<AllocKind::Cell> {
public:
    // Every walk passes a portal whose record has no mask of its own.
    static constexpr uint32_t kAllPasses = 0xFFFFFFFF;

    CellPortal() = default;
    CellPortal(const CellPortal&) = delete;
    CellPortal& operator=(const CellPortal&) = delete;

    // The polygon (world space, in order), the side it is seen from, and a sphere around it: the centre of
    // the vertices' box and the largest distance from it to a vertex.
    void SetPolygon(const Vec3* vertices, int32_t count, const Vec3& normal);
    // The portal's region of the view that the matrix (world to clip) and the render device's view position
    // describe, computed at most once per stamp: empty from the back side; the whole view when the polygon
    // reaches across the near plane; else the hull of the clipped polygon in unit screen coordinates.
    const ClipRegion& ScreenRegion(const Matrix& worldToClip, int32_t viewStamp);
    // Where a path from a to b passes the portal: the point of the portal's plane that makes the path
    // shortest, pulled onto the portal's sphere when it lies outside it. False for a closed portal.
    bool CrossingPoint(Vec3* out, const Vec3& a, const Vec3& b) const;
    bool HasNoPolygon() const { return m_polygon.IsEmpty(); }
    // The polygon as a fan of debug triangles, when it faces the view.
    void DrawOutline(const Vec4& color) const;
    // The polygon as a fan of triangles coloured with the owner's fog, faded by the fog at each vertex's
    // depth, where the fog changes across the portal.
    void DrawFogPolygon() const;

    const Symbol& GetName() const { return m_name; }
    void SetName(const Symbol& name) { m_name = name; }
    Cell* GetOwner() const { return m_owner; }
    void SetOwner(Cell* owner) { m_owner = owner; }
    // Null while the adjacent cell is not linked.
    Cell* GetAdjacentCell() const { return m_adjacentCell; }
    void SetAdjacentCell(Cell* cell) { m_adjacentCell = cell; }
    const Symbol& GetAdjacentName() const { return m_adjacentName; }
    // A portal of a registered cell is filed again under the new name; its link stays until it is linked again.
    void SetAdjacentName(const Symbol& name);
    const Array<Vec3>& GetPolygon() const { return m_polygon; }
    const Vec3& GetNormal() const { return m_normal; }
    const Vec3& GetSphereCentre() const { return m_sphereCentre; }
    float GetSphereRadius() const { return m_sphereRadius; }
    bool IsSeen() const { return m_seen; }
    void SetSeen(bool seen) { m_seen = seen; }
    bool IsOpen() const { return m_open; }
    void SetOpen(bool open) { m_open = open; }
    uint32_t GetPassMask() const { return m_passMask; }
    void SetPassMask(uint32_t mask) { m_passMask = mask; }
    int32_t GetRegionStamp() const { return m_regionStamp; }

private:
    Symbol m_name;
    Cell* m_owner = nullptr;
    Cell* m_adjacentCell = nullptr;
    Array<Vec3> m_polygon{AllocKind::Cell};
    Vec3 m_normal;
    Vec3 m_sphereCentre;
    float m_sphereRadius = 0.0f;
    Symbol m_adjacentName;
    bool m_seen = false;
    bool m_open = true;
    uint32_t m_passMask = kAllPasses;
    ClipRegion m_screenRegion{true};
    int32_t m_regionStamp = -1;
};

// The portal record of a cell record in a cell group file.
struct EditPortal2 {
    static constexpr int32_t kVersion = 2;

    Symbol name;
    Symbol adjacentCell;
    Array<Vec3> polygon{AllocKind::Cell};
    Vec3 normal;
    uint32_t passMask = CellPortal::kAllPasses;

    // The record of the version (-1: the int32 version read first); version 1 has no pass mask and passes
    // every walk. True on failure: a version the reader does not know leaves the record as it was.
    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// Sets the adjacent cell of every portal of every registered cell that names the cell, to cell (null
// unlinks). The registry's index of portals by the names they lead to gives them: the work grows with the
// portals that name the cell, not with all the registered ones.
void LinkPortalsToCell(const Symbol& name, Cell* cell);
// Unlinks every registered portal that names the cell and leads to it. Portals that lead to another cell of
// that name stay linked.
void UnlinkPortalsToCell(Cell* cell);
// Links a newly registered cell both ways: the registry's portals that name it lead to it, and its own
// portals lead to the registered cells they name (or to none).
void LinkCellPortals(Cell* cell);

// The script commands that open and close portals: the portal of the named cell by its name, or by the
// name of the cell it leads to. False, changing nothing, when either is missing.
bool EnablePortal(const Symbol& cellName, const Symbol& portalName, bool open);
bool EnablePortalByAdjacentCellName(const Symbol& cellName, const Symbol& adjacentCellName, bool open);

} // namespace vyk
