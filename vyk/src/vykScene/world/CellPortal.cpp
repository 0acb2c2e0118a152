/*
 * Projects portal polygons into the view, finds where a path crosses a portal, draws portals,
 * reads and writes their records and links them to cells. SetPolygon supplies the geometry that
 * projection, crossing and drawing work from. ScreenRegion clips in homogeneous coordinates, using
 * two scratch polygons shared by all portals, and keeps its result under the view stamp. Linking
 * relies on the manager's index by adjacent name, so a cell must be filed before LinkCellPortals
 * runs.
 */
#include "vykScene/world/CellPortal.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/device/FogSettings.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

// The clip planes by number, each inside where: 0 x <= w, 1 -w <= x, 2 -w <= y, 3 y <= w, 4 -w <= z,
// 5 z <= w. The near plane, 4, goes last: a polygon it cuts opens the whole view.
constexpr int32_t kClipOrder[] = {0, 1, 2, 3, 5, 4};

// Serves both as the distance at which a path's end counts as lying on the plane and as the
// smallest offset CrossingPoint divides by.
constexpr float kCrossingEpsilon = 1e-6f;

// The plane's outside measure at a, and its decrease along d.
void PlaneTerms(int32_t plane, const Vec4& a, const Vec4& d, float* e, float* f)
{
    // The edge meets the plane at the t where e - t * f is 0. For plane 0 with a.x = 3, b.x = 0
    // and both w = 1, e is 2 and f is 3, so t = 2/3 and x there is 3 - 2 = 1, equal to w.
    switch (plane) {
    case 0:
        *e = a.x - a.w;
        *f = d.w - d.x;
        break;
    case 1:
        *e = -a.x - a.w;
        *f = d.w + d.x;
        break;
    case 2:
        *e = -a.y - a.w;
        *f = d.y + d.w;
        break;
    case 3:
        *e = a.y - a.w;
        *f = d.w - d.y;
        break;
    case 4:
        *e = -a.z - a.w;
        *f = d.z + d.w;
        break;
    default:
        *e = a.z - a.w;
        *f = d.w - d.z;
        break;
    }
}

// Writes out only when the edge crosses the plane; for other codes out keeps its old value.
ClipEdgeCode ClipHomogeneousEdge(const Vec4& a, const Vec4& b, int32_t plane, Vec4* out)
{
    const Vec4 d{b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
    float e, f;
    PlaneTerms(plane, a, d, &e, &f);
    float t;
    const ClipEdgeCode code = ClassifyClipEdge(e, f, &t);
    if (code == kLeaving || code == kEntering)
        out->Set(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z, a.w + t * d.w);
    return code;
}

// The two polygons every screen region is clipped in, kept for the whole run so that clipping allocates
// only while they grow.
Array<Vec4>& HomogeneousScratch(int32_t which)
{
    static Array<Vec4> polygons[2] = {Array<Vec4>(AllocKind::Cell), Array<Vec4>(AllocKind::Cell)};
    return polygons[which];
}

// The view position, or the origin without a render device.
Vec3 ViewPosition()
{
    Vec3 position;
    if (RenderDevice* device = RenderDevice::Instance())
        device->GetViewPosition(&position);
    return position;
}

// Compares exactly, so the smallest difference in one field makes the fogs differ.
bool SameFog(const FogSettings& a, const FogSettings& b)
{
    return a.enabled == b.enabled && a.mode == b.mode && a.start == b.start && a.end == b.end &&
           a.density == b.density && a.color == b.color;
}

} // namespace

void CellPortal::SetAdjacentName(const Symbol& name)
{
    CellManager* manager = m_owner ? m_owner->GetManager() : nullptr;
    // The index is ordered by adjacent name, so the portal must leave it before the name changes;
    // afterwards its entry could not be found under the old key.
    const bool filed = manager && manager->UnfilePortal(this);
    m_adjacentName = name;
    if (filed)
        manager->FilePortal(this);
}

void CellPortal::SetPolygon(const Vec3* vertices, int32_t count, const Vec3& normal)
{
    m_polygon.Clear();
    m_polygon.AddEach(count, [vertices](int32_t i) { return vertices[i]; });
    m_normal = normal;
    m_sphereCentre.Zero();
    m_sphereRadius = 0.0f;
    if (count <= 0)
        return;
    Vec3 min = vertices[0];
    Vec3 max = vertices[0];
    for (int32_t i = 1; i < count; ++i) {
        const Vec3& v = vertices[i];
        min.Set(std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z));
        max.Set(std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z));
    }
    // The box centre and farthest vertex give a simple enclosing sphere, not always the smallest.
    // Corners (0,0,0), (4,0,0), (4,2,0) and (0,2,0) give centre (2,1,0) and radius about 2.24.
    m_sphereCentre = (min + max) * 0.5f;
    for (int32_t i = 0; i < count; ++i)
        m_sphereRadius = std::max(m_sphereRadius, (vertices[i] - m_sphereCentre).Length());
}

const ClipRegion& CellPortal::ScreenRegion(const Matrix& worldToClip, int32_t viewStamp)
{
    // The stamp alone decides whether the kept region is reused, so a changed matrix or view
    // position needs a new stamp. Without a polygon the region stays as it was, initially the
    // whole view.
    if (m_polygon.IsEmpty() || viewStamp == m_regionStamp)
        return m_screenRegion;
    m_regionStamp = viewStamp;
    // The normal points to the side the portal is seen from. With normal (0,0,1), the polygon at z
    // = 0 and the viewer at z = 5, the product is -5 and the portal is visible; a viewer in the
    // plane gets 0 and an empty region.
    if (m_normal.Dot(m_polygon[0] - ViewPosition()) >= 0.0f) {
        m_screenRegion.Set(false);
        return m_screenRegion;
    }
    Array<Vec4>& polygon = HomogeneousScratch(0);
    Array<Vec4>& scratch = HomogeneousScratch(1);
    polygon.Clear();
    for (const Vec3& vertex : m_polygon) {
        Vec4 point;
        worldToClip.TransformPoint(&point, vertex);
        polygon.Add(point);
    }
    bool nearCut = false;
    for (int32_t plane : kClipOrder) {
        // Each pass overwrites nearCut, so after the loop it tells only about the near plane;
        // reordering the planes would break this.
        nearCut = ClipPolygonPass(polygon, scratch, [plane](const Vec4& a, const Vec4& b, Vec4* crossing) {
            return ClipHomogeneousEdge(a, b, plane, crossing);
        });
    }
    if (nearCut) {
        m_screenRegion.Set(true);
        return m_screenRegion;
    }
    m_screenRegion.Set(false);
    // Maps -1..1 to 0..1 after the divide: x = 1 with w = 2 gives 0.75. A polygon clipped away
    // entirely adds no point and leaves the region empty.
    for (const Vec4& point : polygon)
        m_screenRegion.AddPoint(point.x / point.w * 0.5f + 0.5f, point.y / point.w * 0.5f + 0.5f);
    return m_screenRegion;
}

bool CellPortal::CrossingPoint(Vec3* out, const Vec3& a, const Vec3& b) const
{
    if (!m_open)
        return false;
    if (m_polygon.IsEmpty()) {
        *out = a;
        return true;
    }
    // Signed distances from the plane, which passes through the sphere centre; they and the
    // reflections below need a normal of unit length.
    float da = m_normal.Dot(a - m_sphereCentre);
    float db = m_normal.Dot(b - m_sphereCentre);
    Vec3 point;
    if (std::fabs(da) <= kCrossingEpsilon) {
        point = a;
    } else if (std::fabs(db) <= kCrossingEpsilon) {
        point = b;
    } else {
        // Reflected through the plane so that a' lies in front and b' behind: the straight line between
        // them crosses the plane where the path through it is shortest.
        Vec3 front = a;
        Vec3 back = b;
        if (da < 0.0f) {
            front -= m_normal * (2.0f * da);
            da = -da;
        }
        if (db > 0.0f) {
            back -= m_normal * (2.0f * db);
            db = -db;
        }
        // With da = 1 and db = -3 the point lies a quarter of the way from front to back. Both
        // distances exceed the epsilon here, so the divisor cannot be 0.
        point = front + (back - front) * (da / (da - db));
    }
    const Vec3 offset = point - m_sphereCentre;
    const float distance = offset.Length();
    // The second test keeps a sphere of radius 0 from causing a division by 0.
    if (distance > m_sphereRadius && distance > kCrossingEpsilon)
        point = m_sphereCentre + offset * (m_sphereRadius / distance);
    *out = point;
    return true;
}

void CellPortal::DrawOutline(const Vec4& color) const
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device || m_polygon.IsEmpty() || m_normal.Dot(m_polygon[0] - ViewPosition()) >= 0.0f)
        return;
    // The vertices are already in world space.
    device->SetWorldTransform(Matrix());
    for (int32_t i = 2; i < m_polygon.Count(); ++i)
        device->DrawTriangle(m_polygon[0], m_polygon[i - 1], m_polygon[i], color);
}

void CellPortal::DrawFogPolygon() const
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device || m_polygon.Count() < 3 || !m_adjacentCell || !m_owner)
        return;
    // Only the owner's fog is drawn: an owner without fog draws nothing, even when the adjacent
    // cell has fog.
    const FogSettings& fog = m_owner->GetFogRecord();
    if (!fog.enabled || SameFog(fog, m_adjacentCell->GetFogRecord()))
        return;
    device->SetWorldTransform(Matrix());
    const Matrix& view = device->GetViewTransform();
    const auto colorAt = [&](const Vec3& vertex) {
        Vec3 inView;
        view.Transform(&inView, vertex);
        // Depth is the negated view z, since the view looks along negative z; the fog amount goes
        // into the fourth component.
        return Vec4{fog.color.x, fog.color.y, fog.color.z, fog.Amount(-inView.z)};
    };
    for (int32_t i = 2; i < m_polygon.Count(); ++i) {
        const Vec3& a = m_polygon[0];
        const Vec3& b = m_polygon[i - 1];
        const Vec3& c = m_polygon[i];
        device->DrawTriangleColors(a, b, c, colorAt(a), colorAt(b), colorAt(c));
    }
}

bool EditPortal2::Read(ResourceInput& input, int32_t version)
{
    if (version == -1)
        version = input.ReadInt32();
    if (version != 1 && version != kVersion) {
        DebugTrace("EditPortal2: Unable to read version %d\n", version);
        return true;
    }
    input.ReadSymbol(name);
    input.ReadSymbol(adjacentCell);
    // The two names are already replaced here, so a rejected count leaves a partly changed record.
    // The 64-bit product below cannot wrap for a large count.
    const int32_t count = input.ReadInt32();
    // A count the chunk cannot hold is a damaged record, not a reason to allocate.
    if (count < 0 || int64_t(count) * int64_t(sizeof(Vec3)) > int64_t(input.BytesLeft()))
        return true;
    polygon.Clear();
    polygon.AddEach(count, [&input](int32_t) {
        Vec3 vertex;
        input.ReadVec3(vertex);
        return vertex;
    });
    input.ReadVec3(normal);
    passMask = version == 1 ? CellPortal::kAllPasses : input.ReadUInt32();
    return false;
}

// The field order must match Read. A record read as version 1 is written as version 2, with its
// all-passes mask.
void EditPortal2::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteSymbol(name);
    output.WriteSymbol(adjacentCell);
    output.WriteInt32(polygon.Count());
    for (const Vec3& vertex : polygon)
        output.WriteVec3(vertex);
    output.WriteVec3(normal);
    output.WriteUInt32(passMask);
}

void LinkPortalsToCell(const Symbol& name, Cell* cell)
{
    // Setting the adjacent cell leaves the index key alone, so it may be done during the walk;
    // SetAdjacentName would refile portals under the iterator.
    if (CellManager* manager = CellManager::Instance())
        manager->ForEachPortalNaming(name, [cell](CellPortal* portal) { portal->SetAdjacentCell(cell); });
}

void UnlinkPortalsToCell(Cell* cell)
{
    // By the pointer too, not the name alone: a second cell of a registered cell's name must not unlink the
    // portals that lead to the registered one.
    if (CellManager* manager = CellManager::Instance()) {
        manager->ForEachPortalNaming(cell->GetName(), [cell](CellPortal* portal) {
            if (portal->GetAdjacentCell() == cell)
                portal->SetAdjacentCell(nullptr);
        });
    }
}

void LinkCellPortals(Cell* cell)
{
    CellManager* manager = CellManager::Instance();
    if (!manager)
        return;
    LinkPortalsToCell(cell->GetName(), cell);
    for (int32_t i = 0; i < cell->GetPortalCount(); ++i) {
        CellManager::CountLinkSteps(1);
        CellPortal* portal = cell->GetPortal(i);
        // FindCell gives null for a cell that is not filed, which unlinks the portal. A portal
        // leading back to its own cell is linked only if that cell is filed already.
        portal->SetAdjacentCell(manager->FindCell(portal->GetAdjacentName()));
    }
}

// Changes just the named cell's portal; one leading back from the other cell is a separate object
// with its own open flag.
bool EnablePortal(const Symbol& cellName, const Symbol& portalName, bool open)
{
    CellManager* manager = CellManager::Instance();
    CellPortal* portal = manager ? manager->FindPortalByName(cellName, portalName) : nullptr;
    if (portal)
        portal->SetOpen(open);
    return portal != nullptr;
}

// When several portals of the cell lead to the same neighbour, only the first is changed.
bool EnablePortalByAdjacentCellName(const Symbol& cellName, const Symbol& adjacentCellName, bool open)
{
    CellManager* manager = CellManager::Instance();
    CellPortal* portal = manager ? manager->FindPortalToCell(cellName, adjacentCellName) : nullptr;
    if (portal)
        portal->SetOpen(open);
    return portal != nullptr;
}

} // namespace vyk
