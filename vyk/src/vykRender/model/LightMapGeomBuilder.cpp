/*
 * Lays out lightmap coordinates for the textured triangle groups of a render model. Build checks
 * the elements the constructor fetched and runs Layout, which gathers a group's triangles into
 * sub-groups by shared vertices and an overlap test, packs their padded boxes into one rectangle,
 * reorders the triangles, copies vertices that sub-groups share and writes the second coordinate
 * set. The steps edit those elements in place and pass results on through the group's rebuildData,
 * so their order is fixed: boxes come before packing, the reordered list before the split, and the
 * split and lightmap size before the coordinates.
 */
#include "vykRender/model/LightMapGeomBuilder.h"

#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// The tolerance of the overlap tests and the packing.
constexpr float kEpsilon = 0.0001f;
// A lightmap texel covers 16 x 16 texels of the texture; boxes are padded by 1.5 lightmap texels.
constexpr float kTexelsPerLightmapTexel = 16.0f;
constexpr float kPaddingTexels = 24.0f;
constexpr uint32_t kMinLightmapSide = 8;
// Vertex numbers are 16 bits.
constexpr int32_t kMaxVertices = 65536;

struct Rect {
    float minU = 0.0f;
    float minV = 0.0f;
    float maxU = 0.0f;
    float maxV = 0.0f;
};

Rect BoundsOf(const TexCoord t[3])
{
    Rect r{t[0].u, t[0].v, t[0].u, t[0].v};
    for (int32_t i = 1; i < 3; ++i) {
        r.minU = std::min(r.minU, t[i].u);
        r.minV = std::min(r.minV, t[i].v);
        r.maxU = std::max(r.maxU, t[i].u);
        r.maxV = std::max(r.maxV, t[i].v);
    }
    return r;
}

float Cross(const TexCoord& a, const TexCoord& b)
{
    return a.u * b.v - a.v * b.u;
}

TexCoord Minus(const TexCoord& a, const TexCoord& b)
{
    return {a.u - b.u, a.v - b.v};
}

bool Near(const TexCoord& a, const TexCoord& b, float tolerance)
{
    return std::fabs(a.u - b.u) <= tolerance && std::fabs(a.v - b.v) <= tolerance;
}

// Both ends are left out, so edges that merely meet at a corner, as neighbours in a mesh do, do
// not count as crossing.
bool Between(float t)
{
    return t > kEpsilon && t < 1.0f - kEpsilon;
}

// Edges a1-a2 and b1-b2 cross strictly inside both.
bool EdgesCross(const TexCoord& a1, const TexCoord& a2, const TexCoord& b1, const TexCoord& b2)
{
    // Edges whose bounding boxes are apart cannot cross, which spares the division for most far
    // pairs.
    if (std::max(a1.u, a2.u) < std::min(b1.u, b2.u) || std::max(b1.u, b2.u) < std::min(a1.u, a2.u) ||
        std::max(a1.v, a2.v) < std::min(b1.v, b2.v) || std::max(b1.v, b2.v) < std::min(a1.v, a2.v))
        return false;
    const TexCoord da = Minus(a2, a1);
    const TexCoord db = Minus(b2, b1);
    const float d = Cross(da, db);
    // Parallel edges, collinear ones included, have no single crossing point and would divide by
    // zero.
    if (d == 0.0f)
        return false;
    // Solves a1 + t * da = b1 + s * db for both fractions. For (0,0)-(1,1) against (0,1)-(1,0), d
    // is -2 and both cross products are -1, so both fractions are 0.5 and the edges cross.
    const TexCoord w = Minus(b1, a1);
    return Between(Cross(w, db) / d) && Between(Cross(w, da) / d);
}

// The point lies strictly inside the triangle; a degenerate triangle holds nothing.
bool PointInside(const TexCoord& q, const TexCoord t[3])
{
    const TexCoord ab = Minus(t[1], t[0]);
    const TexCoord ac = Minus(t[2], t[0]);
    const float area = Cross(ab, ac);
    if (area == 0.0f)
        return false;
    // The point is written as t[0] + s * ab + u * ac. Dividing by the signed area makes the
    // weights independent of the triangle's winding, so mirrored texture mappings work as well.
    const TexCoord aq = Minus(q, t[0]);
    const float s = Cross(aq, ac) / area;
    const float u = Cross(ab, aq) / area;
    return s > kEpsilon && u > kEpsilon && s + u < 1.0f - kEpsilon;
}

bool PointTouchesEdge(const TexCoord& q, const TexCoord& r, const TexCoord& p)
{
    const float reach = kEpsilon * std::max(std::fabs(p.u - r.u), std::fabs(p.v - r.v));
    const TexCoord qr = Minus(q, r);
    const TexCoord qp = Minus(q, p);
    return std::fabs(qr.u * qp.u + qr.v * qp.v) < reach * reach && (q.u - p.u) * (q.u - r.u) < 0.0f;
}

bool AllNear(const TexCoord t[3], const TexCoord s[3], float tolerance)
{
    for (int32_t i = 0; i < 3; ++i) {
        if (!Near(t[i], s[0], tolerance) && !Near(t[i], s[1], tolerance) && !Near(t[i], s[2], tolerance))
            return false;
    }
    return true;
}

bool AnyPointOnEdge(const TexCoord t[3], const TexCoord s[3])
{
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t e = 0; e < 3; ++e) {
            if (PointTouchesEdge(t[i], s[e], s[(e + 1) % 3]))
                return true;
        }
    }
    return false;
}

} // namespace

bool TexTrianglesOverlap(const TexCoord t[3], const TexCoord s[3])
{
    const Rect bt = BoundsOf(t);
    const Rect bs = BoundsOf(s);
    // Boxes that only touch do not overlap, hence the comparisons that include equality.
    if (bt.minU >= bs.maxU || bt.maxU <= bs.minU || bt.minV >= bs.maxV || bt.maxV <= bs.minV)
        return false;
    // The tolerance scales with the smallest box side of the two triangles, so small triangles are
    // not taken for equal; a triangle with a flat box leaves zero, which asks for exact equality.
    const float tolerance = kEpsilon * std::min({bt.maxU - bt.minU, bt.maxV - bt.minV, bs.maxU - bs.minU,
                                                 bs.maxV - bs.minV});
    // Coincident triangles need this test of their own: their edges are parallel or meet at the
    // ends, and their corners lie on corners, so the strict tests below would not see them.
    if (AllNear(t, s, tolerance))
        return true;
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            if (EdgesCross(t[i], t[(i + 1) % 3], s[j], s[(j + 1) % 3]))
                return true;
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (PointInside(t[i], s) || PointInside(s[i], t))
            return true;
    }
    return AnyPointOnEdge(t, s) || AnyPointOnEdge(s, t);
}

// The sub-groups of one textured prim group while they are formed: each a list of triangles of the group.
struct LightMapGeomBuilder::SubGroups {
    // Stays null for a prim group whose material frame has no texture; the later steps skip such
    // an entry and leave its triangles as they are.
    PrimGroup* group = nullptr;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    Array<Array<int32_t>> lists{AllocKind::RModel};
};

namespace {

using Triangles = Array<int32_t>;

// Expects corner numbers that CheckTriangles has accepted, as nothing here checks them against the
// index list or the coordinates.
void CornersOf(const PrimGroup& group, const RME_texcoords& uvs, int32_t triangle, TexCoord out[3])
{
    for (int32_t c = 0; c < 3; ++c)
        out[c] = uvs.records[group.indices[3 * triangle + c]];
}

// Compares vertex numbers, not positions, so triangles that meet only through duplicated vertices,
// as along a texture seam, are not joined directly.
bool ShareVertex(const PrimGroup& group, const Triangles& a, const Triangles& b)
{
    for (int32_t ta : a) {
        for (int32_t tb : b) {
            for (int32_t i = 0; i < 3; ++i) {
                const uint16_t vertex = group.indices[3 * ta + i];
                if (vertex == group.indices[3 * tb] || vertex == group.indices[3 * tb + 1] ||
                    vertex == group.indices[3 * tb + 2])
                    return true;
            }
        }
    }
    return false;
}

// Testing pairs across the two lists is enough: a list starts as one triangle and grows only after
// this test, so the pairs inside each list have been tested already.
bool AnyOverlap(const PrimGroup& group, const RME_texcoords& uvs, const Triangles& a, const Triangles& b)
{
    TexCoord t[3];
    TexCoord s[3];
    for (int32_t ta : a) {
        CornersOf(group, uvs, ta, t);
        for (int32_t tb : b) {
            CornersOf(group, uvs, tb, s);
            if (TexTrianglesOverlap(t, s))
                return true;
        }
    }
    return false;
}

// Every triangle its own sub-group, then passes that merge each sub-group with every later one that
// shares a vertex and does not overlap it, until a pass merges nothing; the empty ones are dropped.
void FormSubGroups(const PrimGroup& group, const RME_texcoords& uvs, Array<Triangles>& lists)
{
    lists.AddEach(group.NTris, [](int32_t t) {
        Triangles one(AllocKind::RModel);
        one.Add(t);
        return one;
    });
    bool merged = true;
    // One pass is not enough, as a merge can bring in the vertex that links to a list already
    // passed over. With triangles (0,1,2), (3,4,5) and (2,3,6) that do not overlap, the first pass
    // joins the third to the first, and only the second pass finds vertex 3 shared with the middle
    // one.
    while (merged) {
        merged = false;
        for (int32_t a = 0; a < lists.Count(); ++a) {
            for (int32_t b = a + 1; b < lists.Count() && !lists[a].IsEmpty(); ++b) {
                if (lists[b].IsEmpty() || !ShareVertex(group, lists[a], lists[b]) ||
                    AnyOverlap(group, uvs, lists[a], lists[b]))
                    continue;
                for (int32_t t : lists[b])
                    lists[a].Add(t);
                // The list is emptied but keeps its place, so a and b go on naming the same lists
                // for the rest of the pass.
                lists[b].FreeStorage();
                merged = true;
            }
        }
    }
    Array<Triangles> kept(AllocKind::RModel);
    for (Triangles& list : lists) {
        if (!list.IsEmpty())
            kept.Add(list);
    }
    lists.Swap(kept);
}

// A NaN fails both comparisons and so counts as out of range.
bool InRange(float value)
{
    return value >= -LightMapGeomBuilder::kCoordinateLimit && value <= LightMapGeomBuilder::kCoordinateLimit;
}

// The padded texture-space box of every sub-group; false when a point or a padded bound is out of range.
bool ComputeBoxes(const PrimGroup& group, const RME_texcoords& uvs, const Array<Triangles>& lists, float padU,
                  float padV, Array<TexExtents>& boxes)
{
    bool inRange = true;
    boxes.Clear();
    for (const Triangles& list : lists) {
        // The box starts inverted so that the first corner sets all four bounds; a list from
        // FormSubGroups has at least one triangle.
        TexExtents box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int32_t t : list) {
            for (int32_t c = 0; c < 3; ++c) {
                const TexCoord& uv = uvs.records[group.indices[3 * t + c]];
                inRange = inRange && InRange(uv.u) && InRange(uv.v);
                box.minU = std::min(box.minU, uv.u);
                box.minV = std::min(box.minV, uv.v);
                box.maxU = std::max(box.maxU, uv.u);
                box.maxV = std::max(box.maxV, uv.v);
            }
        }
        // The padding keeps neighbouring sub-groups apart once packed. On a texture 256 texels
        // wide padU is 24 / 256 = 0.09375, so a span of 0.25 to 0.5 becomes 0.15625 to 0.59375.
        box = {box.minU - padU, box.minV - padV, box.maxU + padU, box.maxV + padV};
        inRange = inRange && InRange(box.minU) && InRange(box.minV) && InRange(box.maxU) && InRange(box.maxV);
        boxes.Add(box);
    }
    return inRange;
}

Rect Union(const Rect& a, const Rect& b)
{
    return {std::min(a.minU, b.minU), std::min(a.minV, b.minV), std::max(a.maxU, b.maxU), std::max(a.maxV, b.maxV)};
}

// Boxes may touch or intrude by up to kEpsilon. Pack sets boxes edge to edge, and rounding in
// those sums would otherwise block places that fit.
bool OverlapsBeyondTolerance(const Rect& a, const Rect& b)
{
    return a.minU < b.maxU - kEpsilon && a.maxU > b.minU + kEpsilon && a.minV < b.maxV - kEpsilon &&
           a.maxV > b.minV + kEpsilon;
}

// Greedy packing of the boxes in list order: every pair of candidate coordinates is tried, y outer and x
// inner; a place that does not grow the rectangle is taken at once, else the one of lowest cost (emptiness
// and elongation of the grown rectangle), the first tried on equal cost.
void Pack(RebuildData& data)
{
    const Array<TexExtents>& boxes = data.subGroupTexExtents;
    Array<float> xs(AllocKind::RModel);
    Array<float> ys(AllocKind::RModel);
    Array<Rect> placed(AllocKind::RModel);
    // The candidates are zero and the far edges of the boxes placed so far. The largest x lies
    // right of every placed box, so at least one candidate pair is free and each box finds a
    // place.
    xs.Add(0.0f);
    ys.Add(0.0f);
    Rect packed;
    bool packedEmpty = true;
    float area = 0.0f;
    float areaSum = 0.0f;
    data.offsets.Clear();
    for (int32_t j = 0; j < boxes.Count(); ++j) {
        const float w = boxes[j].maxU - boxes[j].minU;
        const float h = boxes[j].maxV - boxes[j].minV;
        areaSum += w * h;
        float bestX = 0.0f;
        float bestY = 0.0f;
        float bestCost = FLT_MAX;
        bool found = false;
        for (int32_t yi = 0; yi < ys.Count() && !found; ++yi) {
            for (int32_t xi = 0; xi < xs.Count(); ++xi) {
                const Rect place{xs[xi], ys[yi], xs[xi] + w, ys[yi] + h};
                bool blocked = false;
                for (int32_t p = 0; p < placed.Count() && !blocked; ++p)
                    blocked = OverlapsBeyondTolerance(place, placed[p]);
                if (blocked)
                    continue;
                const Rect grown = packedEmpty ? place : Union(packed, place);
                // The floor keeps a flat box from giving a zero side, which would divide by zero
                // in the fill and the aspect.
                const float width = std::max(grown.maxU - grown.minU, kEpsilon);
                const float height = std::max(grown.maxV - grown.minV, kEpsilon);
                const float d = width * height;
                const float fill = d > 0.0f ? std::max(areaSum / d, kEpsilon) : 1.0f;
                const float aspect = std::max(width, height) / std::min(width, height);
                // A full square costs 1 + 1 = 2, the least possible up to rounding. With four unit
                // boxes, the first lands at (0,0). For the second, (1,0), (0,1) and (1,1) all cost
                // 5, so the first tried, (1,0), stays. The third costs 10 at (2,0) but about 2.78
                // at (0,1) and goes there. The fourth fits at (1,1) without growing the 2 x 2
                // rectangle and is taken at once.
                const float cost = 1.0f / (fill * fill) + aspect * aspect;
                if (d - area < kEpsilon) {
                    bestX = place.minU;
                    bestY = place.minV;
                    found = true;
                    break;
                }
                if (cost < bestCost) {
                    bestCost = cost;
                    bestX = place.minU;
                    bestY = place.minV;
                }
            }
        }
        const Rect place{bestX, bestY, bestX + w, bestY + h};
        placed.Add(place);
        // Only the far edges are new candidates; the near ones came from these lists.
        xs.Add(bestX + w);
        ys.Add(bestY + h);
        packed = packedEmpty ? place : Union(packed, place);
        packedEmpty = false;
        area = std::max(packed.maxU - packed.minU, kEpsilon) * std::max(packed.maxV - packed.minV, kEpsilon);
        // Adding the offset to a texture coordinate moves it from the sub-group's own box into the
        // packed rectangle. A box that starts at u 0.15625 and is placed at x 0 gets the offset
        // -0.15625.
        data.offsets.Add(TexCoord{bestX - boxes[j].minU, bestY - boxes[j].minV});
    }
    data.extents = {packed.minU, packed.minV, packed.maxU, packed.maxV};
}

// The group's triangle list rebuilt sub-group by sub-group; the lists then name the new triangle numbers.
void Reorder(PrimGroup& group, Array<Triangles>& lists)
{
    // The new order is gathered apart, since writing it straight into the group would overwrite
    // corners still to be read.
    Array<uint16_t> list(AllocKind::RModel);
    list.Reserve(3 * group.NTris);
    RebuildData& data = group.rebuildData;
    data.subGroupFaces.Clear();
    int32_t next = 0;
    for (Triangles& triangles : lists) {
        data.subGroupFaces.Add(uint32_t(next));
        for (int32_t& t : triangles) {
            for (int32_t c = 0; c < 3; ++c)
                list.Add(group.indices[3 * t + c]);
            t = next++;
        }
    }
    // The closing entry lets sub-group i run from subGroupFaces[i] up to, but not including,
    // subGroupFaces[i + 1]. Lists {0, 2} and {1} give the triangle order 0, 2, 1 and the entries
    // 0, 2, 3.
    data.subGroupFaces.Add(group.NTris);
    data.numSubGroups = uint32_t(lists.Count());
    for (int32_t i = 0; i < list.Count(); ++i)
        group.indices[i] = list[i];
}

// The lightmap's side for a span of the texture: a power of two of at least kMinLightmapSide.
uint32_t LightmapSide(float span, float textureSide)
{
    // The fraction is cut off before rounding up: a span of 1.2 on a side of 256 gives 19.2, then
    // 19, then 32. A span of 1 on a side of 64 gives 4, which the minimum raises to 8.
    const uint32_t texels = uint32_t(span * textureSide / kTexelsPerLightmapTexel);
    return std::max(RoundUpToPowerOfTwo(texels), kMinLightmapSide);
}

bool ComputeLightmapSize(RebuildData& data, float textureWidth, float textureHeight)
{
    const TexExtents& e = data.extents;
    // The span covers at least 0 to 1, so a small packed rectangle still gets the size one whole
    // texture repeat would.
    const float spanU = std::max(e.maxU, 1.0f) - std::min(e.minU, 0.0f);
    const float spanV = std::max(e.maxV, 1.0f) - std::min(e.minV, 0.0f);
    uint32_t width = LightmapSide(spanU, textureWidth);
    uint32_t height = LightmapSide(spanV, textureHeight);
    // Both sides halve together, which keeps their ratio until one reaches the minimum. The loop
    // ends only because the limits admit a lightmap of kMinLightmapSide squared; they must not be
    // lowered below that.
    while (width * height > LightMapGeomManager::kMaxLightmapTexels || width > LightMapGeomManager::kMaxLightmapSide ||
           height > LightMapGeomManager::kMaxLightmapSide) {
        width = std::max(width / 2, kMinLightmapSide);
        height = std::max(height / 2, kMinLightmapSide);
    }
    data.lightmapWidth = uint16_t(width);
    data.lightmapHeight = uint16_t(height);
    return true;
}

template <typename Element>
void GrowByCopies(Element* element, int32_t vertexCount, const Array<int32_t>& copies)
{
    // The copies name vertices by number, so an element that is absent or does not hold one record
    // per vertex is left as it is.
    if (!element || element->Count() != vertexCount)
        return;
    element->records.Reserve(vertexCount + copies.Count());
    for (int32_t original : copies) {
        // The record is copied out first, so Add is not handed a reference into the array it is
        // adding to.
        const auto value = element->records[original];
        element->records.Add(value);
    }
}

} // namespace

LightMapGeomBuilder::LightMapGeomBuilder(int32_t index, const Symbol& name, const Symbol& recordName, int32_t mode,
                                         RenderModelData* renderData, bool useParentData)
    : m_useParentData(useParentData), m_index(index), m_renderData(renderData), m_source(renderData),
      m_name(name), m_recordName(recordName), m_mode(mode)
{
    if (!renderData)
        return;
    // Everything below is then read from the parent, and elements created later are installed
    // there too, while the signature and the detaching stay with renderData.
    if (useParentData && renderData->GetParent())
        m_source = renderData->GetParent();
    m_primGroups = m_source->GetEffectiveElementAs<RME_primgroups>(Slot::prims);
    m_texCoords = m_source->GetEffectiveElementAs<RME_texcoords>(Slot::uvs0);
    m_positions = m_source->GetEffectiveElementAs<RME_Vectors>(Slot::position);
    m_normals = m_source->GetEffectiveElementAs<RME_Vectors>(Slot::normals);
    m_vertexIndices = m_source->GetEffectiveElementAs<RME_uint16s>(Slot::textures);
    m_materials = m_source->GetEffectiveElementAs<RME_pixmaps>(Slot::texture0);
    m_lightmapCoords = m_source->GetEffectiveElementAs<RME_texcoords>(Slot::uvs0 + 1);
    // Taken here, before Build changes any index or vertex, so the checksum that goes into the
    // record describes the geometry as it was before the layout. A signature already set is kept.
    if (renderData->GeometrySignature() == 0)
        renderData->SetGeometrySignature(ComputeGeometryChecksum(*renderData));
}

LightMapGeomBuilder::~LightMapGeomBuilder() = default;

int32_t LightMapGeomBuilder::Build(bool detach)
{
    // Any other mode needs no layout, so it answers success without touching the model.
    if (m_mode != kLightmapMode)
        return kBuilt;
    const int32_t groupCount = m_primGroups ? m_primGroups->Count() : 0;
    if (groupCount >= kMaxPrimGroups)
        return kTooManyPrimGroups;
    if (groupCount == 0)
        return kNoPrimGroups;
    // Reorder sets this count, so a nonzero value shows that these elements were laid out before;
    // running again would reorder and split them a second time.
    if (m_primGroups->records[0].rebuildData.numSubGroups != 0)
        return kAlreadyBuilt;
    int32_t triangles = 0;
    for (const PrimGroup& group : m_primGroups->records)
        triangles += group.NTris;
    if (triangles == 0)
        return kNoTriangles;
    // Only the slots of m_renderData are cleared. The steps below go on working through the
    // pointers the constructor fetched.
    if (detach) {
        for (int32_t slot : {int32_t(Slot::prims), int32_t(Slot::uvs0), int32_t(Slot::position),
                             int32_t(Slot::normals), int32_t(Slot::textures)})
            m_renderData->ClearElement(slot);
    }
    if (!CanBuild())
        return kCannotBuild;
    const int32_t laidOut = Layout();
    if (laidOut != kBuilt)
        return laidOut;
    // Made after the layout, because the split and the coordinate step may replace m_vertexIndices
    // and m_lightmapCoords with new elements that the record has to name.
    LightMapGeomRecord* record = MakeRecord();
    // Without a manager the record is dropped, but the layout stays in the elements and the answer
    // is still kBuilt.
    if (LightMapGeomManager* geometry = LightMapGeomManager::Instance())
        geometry->AddRecord(record);
    else
        delete record;
    return kBuilt;
}

bool LightMapGeomBuilder::CanBuild() const
{
    if (!m_texCoords || m_texCoords->Count() == 0 || !m_materials || m_materials->Count() == 0)
        return false;
    // Infinite or NaN coordinates would spoil the boxes and the overlap tests, so a single one
    // refuses the whole model.
    for (const TexCoord& uv : m_texCoords->records) {
        if (!std::isfinite(uv.u) || !std::isfinite(uv.v))
            return false;
    }
    // Layout indexes the materials and takes frames[0] unchecked, relying on this loop. The frame
    // itself may still be null, which Layout handles.
    for (const PrimGroup& group : m_primGroups->records) {
        if (group.MaterialIdx >= uint32_t(m_materials->Count()) ||
            m_materials->records[int32_t(group.MaterialIdx)].frames.IsEmpty())
            return false;
    }
    return true;
}

LightMapGeomRecord* LightMapGeomBuilder::MakeRecord() const
{
    auto* record = new (AllocKind::RModel) LightMapGeomRecord;
    record->index = m_index;
    // The checksum is that of the model being built, even when the elements come from its parent.
    record->checksum = m_renderData ? m_renderData->GeometrySignature() : 0;
    record->name = m_recordName;
    record->positions = m_positions;
    record->normals = m_normals;
    record->vertexIndices = m_vertexIndices;
    record->texCoords = m_texCoords;
    record->lightmapCoords = m_lightmapCoords;
    record->primGroups = m_primGroups;
    return record;
}

bool LightMapGeomBuilder::CheckTriangles(const PrimGroup& group) const
{
    const int32_t vertexCount = m_texCoords->Count();
    for (int32_t t = 0; t < group.NTris; ++t) {
        for (int32_t c = 0; c < 3; ++c) {
            // The index list is checked as well as the vertex number, since NTris may promise more
            // than the list holds: 5 triangles with 14 indices fail at corner 14.
            const int32_t at = 3 * t + c;
            if (at >= group.indices.Count() || group.indices[at] >= vertexCount) {
                DebugPrint("Building lightmaps: out-of-bounds vert index, subgroup %d, face %d\n", t, t);
                return false;
            }
        }
    }
    return true;
}

int32_t LightMapGeomBuilder::Layout()
{
    Array<SubGroups> groups(AllocKind::RModel);
    bool inRange = true;
    for (PrimGroup& group : m_primGroups->records) {
        SubGroups sub;
        const Pixmap* texture = m_materials->records[int32_t(group.MaterialIdx)].frames[0].Get();
        if (texture) {
            // A triangle that names a vertex without coordinates cannot be laid out at all.
            if (!CheckTriangles(group))
                return kLayoutFailed;
            // Points into the prim group records, so that array must not grow or move while the
            // groups are in use.
            sub.group = &group;
            sub.textureWidth = float(texture->GetWidth());
            sub.textureHeight = float(texture->GetHeight());
            FormSubGroups(group, *m_texCoords, sub.lists);
            if (!ComputeBoxes(group, *m_texCoords, sub.lists, kPaddingTexels / sub.textureWidth,
                              kPaddingTexels / sub.textureHeight, group.rebuildData.subGroupTexExtents))
                inRange = false;
        }
        groups.Add(sub);
    }
    // Checked for all groups before any is packed or reordered, so an out-of-range model keeps its
    // indices and vertices; only the boxes have been written.
    if (!inRange)
        return kOutOfRange;
    for (SubGroups& sub : groups) {
        if (!sub.group)
            continue;
        Pack(sub.group->rebuildData);
        Reorder(*sub.group, sub.lists);
    }
    // Runs once over all groups, after the last is reordered, because prim groups can share
    // vertices with each other too.
    if (!SplitSharedVertices(groups))
        return kLayoutFailed;
    for (SubGroups& sub : groups) {
        if (!sub.group)
            continue;
        const RebuildData& data = sub.group->rebuildData;
        // Each sub-group holds at least one triangle, so the count lies between 1 and NTris. A
        // textured group without triangles has no sub-groups and fails the layout here.
        if (data.numSubGroups == 0 || data.numSubGroups > sub.group->NTris)
            return kLayoutFailed;
        ComputeLightmapSize(sub.group->rebuildData, sub.textureWidth, sub.textureHeight);
    }
    return ComputeLightmapCoordinates(groups) ? kBuilt : kLayoutFailed;
}

// A vertex used by more than one sub-group gets a copy for every sub-group after the first that uses it;
// the copies are numbered on from the vertex count in the order they are made.
bool LightMapGeomBuilder::SplitSharedVertices(Array<SubGroups>& groups)
{
    const int32_t vertexCount = m_texCoords->Count();
    // These arrays run over the original vertices: how many sub-groups have used each one, the
    // number of its latest copy, and the stamp of the last sub-group that met it. The stamp counts
    // on across prim groups, so each sub-group has its own, and -1 matches none.
    Array<int32_t> useCount(vertexCount, 0, AllocKind::RModel);
    Array<int32_t> newest(vertexCount, -1, AllocKind::RModel);
    Array<int32_t> metIn(vertexCount, -1, AllocKind::RModel);
    Array<int32_t> copies(AllocKind::RModel);
    int32_t stamp = 0;
    for (SubGroups& sub : groups) {
        if (!sub.group)
            continue;
        PrimGroup& group = *sub.group;
        const Array<uint32_t>& faces = group.rebuildData.subGroupFaces;
        for (int32_t i = 0; i + 1 < faces.Count(); ++i, ++stamp) {
            const int32_t first = 3 * int32_t(faces[i]);
            const int32_t end = 3 * int32_t(faces[i + 1]);
            for (int32_t at = first; at < end; ++at) {
                const uint16_t vertex = group.indices[at];
                if (metIn[vertex] == stamp)
                    continue;
                metIn[vertex] = stamp;
                // The first sub-group keeps the original vertex. With 100 vertices and no other
                // copies, vertex 7 used by three sub-groups stays 7 in the first, becomes 100 in
                // the second and 101 in the third.
                if (useCount[vertex] > 0) {
                    newest[vertex] = vertexCount + copies.Count();
                    copies.Add(vertex);
                }
                ++useCount[vertex];
            }
            // Must come before the indices are rewritten: at 65536 vertices the highest number is
            // 65535, the last that the cast to uint16_t below can keep.
            if (vertexCount + copies.Count() > kMaxVertices) {
                DebugPrint("Building lightmaps: more than %d vertices after splitting '%s'\n", kMaxVertices,
                           m_name.CText());
                return false;
            }
            for (int32_t at = first; at < end; ++at) {
                const uint16_t vertex = group.indices[at];
                if (vertex < vertexCount && useCount[vertex] > 1)
                    group.indices[at] = uint16_t(newest[vertex]);
            }
        }
    }
    // The records are appended in the order of copies, which is what makes the numbers given out
    // above point at the right ones.
    GrowByCopies(m_positions.Get(), vertexCount, copies);
    GrowByCopies(m_normals.Get(), vertexCount, copies);
    GrowByCopies(m_texCoords.Get(), vertexCount, copies);
    if (!m_vertexIndices) {
        m_vertexIndices = new RME_uint16s;
        m_source->SetElementMarked(Slot::textures, m_vertexIndices.Get());
    }
    const int32_t total = vertexCount + copies.Count();
    ResizeArray(m_vertexIndices->records, total);
    // After the split the index element simply maps each vertex to itself, whatever it held
    // before.
    for (int32_t i = 0; i < total; ++i)
        m_vertexIndices->records[i] = uint16_t(i);
    return true;
}

bool LightMapGeomBuilder::ComputeLightmapCoordinates(const Array<SubGroups>& groups)
{
    // This is the count after splitting, as the copies have been added to the coordinates by now.
    const int32_t vertexCount = m_texCoords->Count();
    if (!m_lightmapCoords || m_lightmapCoords->Count() != vertexCount) {
        m_lightmapCoords = new RME_texcoords;
        ResizeArray(m_lightmapCoords->records, vertexCount);
        m_source->SetElementMarked(Slot::uvs0 + 1, m_lightmapCoords.Get());
    }
    for (const SubGroups& sub : groups) {
        if (!sub.group)
            continue;
        const PrimGroup& group = *sub.group;
        const RebuildData& data = group.rebuildData;
        const float cu = 1.0f / float(data.lightmapWidth);
        const float cv = 1.0f / float(data.lightmapHeight);
        const float du = data.extents.maxU - data.extents.minU;
        const float dv = data.extents.maxV - data.extents.minV;
        for (int32_t i = 0; i + 1 < data.subGroupFaces.Count(); ++i) {
            const TexCoord& offset = data.offsets[i];
            for (uint32_t face = data.subGroupFaces[i]; face < data.subGroupFaces[i + 1]; ++face) {
                for (int32_t c = 0; c < 3; ++c) {
                    const uint16_t vertex = group.indices[3 * int32_t(face) + c];
                    if (vertex >= vertexCount) {
                        DebugPrint("Building lightmaps: out-of-bounds vert index, subgroup %d, face %d\n", i,
                                   int32_t(face));
                        return false;
                    }
                    const TexCoord& uv = m_texCoords->records[vertex];
                    // Maps the packed rectangle, which starts at 0, into the lightmap with a
                    // border of one texel on each side. At width 32 cu is 0.03125; with du 2, a
                    // point at packed u 0.5 gives 0.5 * 0.9375 / 2 + 0.03125 = 0.265625. A flat
                    // rectangle gives 0 instead of dividing by zero.
                    const float u = du > 0.0f ? (offset.u + uv.u) * (1.0f - 2.0f * cu) / du + cu : 0.0f;
                    const float v = dv > 0.0f ? (offset.v + uv.v) * (1.0f - 2.0f * cv) / dv + cv : 0.0f;
                    // Written as a negated test so that a NaN is refused too.
                    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
                        return false;
                    // After the split a vertex belongs to one sub-group, so triangles that share
                    // it use the same offset and write the same value.
                    m_lightmapCoords->records[vertex] = TexCoord{u, v};
                }
            }
        }
    }
    return true;
}

} // namespace vyk
