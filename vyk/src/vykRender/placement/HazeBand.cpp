/*
 * Lays a translucent band in the sky fog's colour over a model, as extra triangles that share the
 * model's vertices. UpdateHazeBand lets a build through only while the data has no position
 * element of its own; BuildHazeBand then copies the needed elements into the data, adds one
 * material and adds an empty group per existing group. BuildClipped fills each new group from its
 * original, and TriangleCutter splits triangles where they cross the band's lower or upper bound,
 * appending the split points to the shared position and normal arrays. Colours and texture entries
 * are brought up to length only after all the cutting, when the final vertex count is known.
 */
#include "vykRender/placement/HazeBand.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Vertex numbers and a group's triangle count are 16-bit.
constexpr int32_t kMaxVertexCount = 0x10000;
constexpr int32_t kMaxGroupTriangles = 0xFFFF;
// The most pieces and new vertices one triangle is cut into.
constexpr int32_t kMaxPieces = 5;
// Both figures are reached when a triangle crosses the two bounds: each bound then meets two
// edges, which gives four points and five pieces.
constexpr int32_t kMaxNewVertices = 4;
// The band's layer-0 control: its colour in force, drawn translucent.
constexpr int32_t kBandControlFlags = MatLyrControls::kColorInForce | MatLyrControls::kTranslucent;

template <typename E>
void StoreCopy(RenderModelData& data, int32_t slot, const E* source)
{
    // An absent source leaves the slot as it was, so optional elements such as the normals can
    // still be null after MakePrivateElements.
    if (source)
        data.SetElementMarked(slot, E::CopyOf(*source));
}

template <typename E>
void StoreEffectiveCopy(RenderModelData& data, int32_t slot)
{
    StoreCopy(data, slot, data.GetEffectiveElementAs<E>(slot));
}

const RME_modelcolors* ColorSource(const RenderModelData& data)
{
    // colorext is preferred; an element that is present but empty is passed over like a missing
    // one.
    for (int32_t slot : {Slot::colorext, Slot::diffuse}) {
        const auto* colors = data.GetEffectiveElementAs<RME_modelcolors>(slot);
        if (colors && colors->Count() > 0)
            return colors;
    }
    return nullptr;
}

bool HasBandMaterialElements(const RenderModelData& data)
{
    // BuildHazeBand uses its own copies of these four without a null test, so all of them have to
    // exist before anything is copied.
    return data.GetEffectiveElementAs<RME_material_controls>(Slot::mtlctrl)
           && data.GetEffectiveElementAs<RME_matlyr_colors>(Slot::mlyrcolr0)
           && data.GetEffectiveElementAs<RME_matlyr_controls>(Slot::mlyrctrl0)
           && data.GetEffectiveElementAs<RME_pixmaps>(Slot::texture0);
}

// Cuts one triangle of a group. Corners are named by their place 0, 1, 2 in the triangle; j + 1 and j + 2
// are taken modulo 3, so that (e, e + 1, e + 2) keeps the triangle's winding.
class TriangleCutter {
public:
    TriangleCutter(PrimGroup& out, Array<Vec3>& positions, Array<Vec3>* normals, const uint16_t corners[3],
                   const float t[3])
        : m_out(out), m_positions(positions), m_normals(normals), m_base(positions.Count())
    {
        for (int32_t j = 0; j < 3; ++j) {
            m_corners[j] = corners[j];
            m_t[j] = t[j];
        }
    }

    // Drops, keeps or splits the triangle by counting corners below 0 and above 1; a corner
    // exactly on a bound counts as inside. With t = (-0.5, 0.5, 0.75), below is 1 and above is 0,
    // so corner 0 stands alone and the cut is made at 0, into three pieces.
    void Cut()
    {
        int32_t below = 0, above = 0;
        for (float t : m_t) {
            below += t < 0.0f;
            above += t > 1.0f;
        }
        int32_t inside = 3 - below - above;
        // Wholly below the band ColorByte would give 0 at each corner, so the triangle is left
        // out.
        if (below == 3)
            return;
        // Emitted uncut when no bound is crossed, or when four more vertices might not fit 16-bit
        // numbers: a base of 65532 still allows a cut, 65533 does not.
        if (above == 3 || inside == 3 || m_base + kMaxNewVertices > kMaxVertexCount) {
            Emit(m_corners[0], m_corners[1], m_corners[2]);
            return;
        }
        // From here one or two corners lie outside on one side, or both sides are occupied. The
        // lone corner is found by the test only it passes: with two corners below, that is the one
        // not below.
        if (above == 0)
            CutAtOneBound(below == 1 ? Find(IsBelow) : Find(IsNotBelow), 0.0f);
        else if (below == 0)
            CutAtOneBound(above == 1 ? Find(IsAbove) : Find(IsNotAbove), 1.0f);
        else if (inside == 0)
            CutAcrossTheBand(above == 1 ? Find(IsAbove) : Find(IsBelow));
        else
            CutWithOneCornerEach(Find(IsInside));
    }

private:
    static bool IsBelow(float t) { return t < 0.0f; }
    static bool IsAbove(float t) { return t > 1.0f; }
    static bool IsNotBelow(float t) { return !IsBelow(t); }
    static bool IsNotAbove(float t) { return !IsAbove(t); }
    static bool IsInside(float t) { return !IsBelow(t) && !IsAbove(t); }

    int32_t Find(bool (*test)(float)) const
    {
        for (int32_t j = 0; j < 3; ++j) {
            if (test(m_t[j]))
                return j;
        }
        // Not reached from Cut, whose counts ensure that some corner passes the test it hands
        // over.
        return 0;
    }
    uint16_t Corner(int32_t j) const { return m_corners[j % 3]; }

    // The point of edge (a, e) where t reaches the bound, appended as the triangle's next new vertex.
    uint16_t Split(int32_t a, int32_t e, float bound)
    {
        a %= 3;
        e %= 3;
        // Treats t as linear along the edge. The callers pass corners on opposite sides of the
        // bound, so the divisor is not zero; t of 1.5 at a and -0.5 at e with bound 1 give s =
        // 0.25, a quarter of the way from a to e.
        float s = (m_t[a] - bound) / (m_t[a] - m_t[e]);
        int32_t count = m_positions.Count();
        Vec3 position = m_positions[m_corners[a]] * (1.0f - s) + m_positions[m_corners[e]] * s;
        // Normals grow only while they run parallel to the positions. The test uses the count from
        // before this vertex, so the position must be added after it.
        if (m_normals && m_normals->Count() == count) {
            Vec3 normal = (*m_normals)[m_corners[a]] * (1.0f - s) + (*m_normals)[m_corners[e]] * s;
            m_normals->Add(normal);
        }
        m_positions.Add(position);
        return static_cast<uint16_t>(count);
    }

    void Emit(uint16_t a, uint16_t b, uint16_t c)
    {
        m_out.indices.Add(a);
        m_out.indices.Add(b);
        m_out.indices.Add(c);
        ++m_out.NTris;
    }

    // Corners on one side of a bound and inside the band: e is the corner alone on its side.
    void CutAtOneBound(int32_t e, float bound)
    {
        uint16_t a = Split(e + 1, e, bound);
        uint16_t b = Split(e + 2, e, bound);
        // The tip at e, then the remaining four-sided part as two triangles. Pieces on both sides
        // of the bound are kept: the split only puts vertices on it, so that the limited t is not
        // interpolated straight across the bend.
        Emit(Corner(e), a, b);
        Emit(a, Corner(e + 1), Corner(e + 2));
        Emit(a, Corner(e + 2), b);
    }

    // Corners above and below, none inside: e is the corner alone on its side.
    void CutAcrossTheBand(int32_t e)
    {
        uint16_t v0 = Split(e + 1, e, 0.0f);
        uint16_t v1 = Split(e + 2, e, 0.0f);
        uint16_t v2 = Split(e + 1, e, 1.0f);
        uint16_t v3 = Split(e + 2, e, 1.0f);
        // The bound nearer to e depends on its side: from below the edges meet 0 first (v0, v1),
        // from above 1 first (v2, v3). Each branch emits the tip, the strip between the bounds,
        // then the far part.
        if (IsBelow(m_t[e])) {
            Emit(Corner(e), v0, v1);
            Emit(v0, v3, v1);
            Emit(v0, v2, v3);
            Emit(v2, Corner(e + 1), Corner(e + 2));
            Emit(v2, Corner(e + 2), v3);
        } else {
            Emit(Corner(e), v2, v3);
            Emit(v2, v1, v3);
            Emit(v2, v0, v1);
            Emit(v0, Corner(e + 1), Corner(e + 2));
            Emit(v0, Corner(e + 2), v1);
        }
    }

    // One corner below, one inside (f) and one above.
    void CutWithOneCornerEach(int32_t f)
    {
        int32_t i1 = (f + 1) % 3, i2 = (f + 2) % 3;
        float bound1 = IsBelow(m_t[i1]) ? 0.0f : 1.0f;
        float bound2 = IsBelow(m_t[i2]) ? 0.0f : 1.0f;
        uint16_t v1 = Split(i1, f, bound1);
        uint16_t v2 = Split(i2, f, bound2);
        uint16_t v3 = Split(i2, i1, 0.0f);
        uint16_t v4 = Split(i2, i1, 1.0f);
        uint16_t c1 = Corner(i1), c2 = Corner(i2), cf = Corner(f);
        // v3 and v4 lie on the edge opposite f. Going from i1 to i2, v3 comes first when i1 is
        // below and v4 when it is above; swapping them would make the pieces overlap.
        if (IsBelow(m_t[i1])) {
            Emit(c1, v3, v1);
            Emit(cf, v1, v3);
            Emit(cf, v3, v4);
            Emit(cf, v4, v2);
            Emit(c2, v2, v4);
        } else {
            Emit(c1, v4, v1);
            Emit(cf, v1, v4);
            Emit(cf, v4, v3);
            Emit(cf, v3, v2);
            Emit(c2, v2, v3);
        }
    }

    PrimGroup& m_out;
    Array<Vec3>& m_positions;
    Array<Vec3>* m_normals;
    // Vertex count before this triangle's splits, against which Cut checks the 16-bit limit.
    int32_t m_base;
    uint16_t m_corners[3];
    float m_t[3];
};

// Limited to 0..1 (not a number counts as 0), then truncated.
uint8_t ColorByte(float value)
{
    return static_cast<uint8_t>((value > 0.0f ? std::min(value, 1.0f) : 0.0f) * 255.0f);
}

} // namespace

// The sine of the rotated position's elevation over the xy plane, scaled so that the lower bound
// gives 0 and the upper 1. With lower 0.1 and invRange 5, a sine of 0.2 gives 0.5. A position at
// the origin has no direction and takes sine 0.
float HazeBandRange::ParameterOf(const Vec3& position) const
{
    Vec3 p;
    transform.RotateVector(position, &p);
    float length = p.Length();
    float sine = length > 0.0f ? p.z / length : 0.0f;
    return (sine - lower) * invRange;
}

int32_t MakePrivateElements(RenderModelData& data)
{
    const RME_modelcolors* colors = ColorSource(data);
    if (!data.GetEffectiveElementAs<RME_Vectors>(Slot::position) || !colors)
        return 0;
    // Whichever slot the colours came from, the copy goes to colorext, where BuildHazeBand later
    // fills them in.
    StoreCopy(data, Slot::colorext, colors);
    StoreEffectiveCopy<RME_Vectors>(data, Slot::position);
    StoreEffectiveCopy<RME_Vectors>(data, Slot::normals);
    StoreEffectiveCopy<RME_uint16s>(data, Slot::textures);
    StoreEffectiveCopy<RME_texcoords>(data, Slot::uvs0);
    StoreEffectiveCopy<RME_texcoords>(data, Slot::uvs0 + 1);
    StoreEffectiveCopy<RME_primgroups>(data, Slot::prims);
    StoreEffectiveCopy<RME_material_controls>(data, Slot::mtlctrl);
    StoreEffectiveCopy<RME_matlyr_colors>(data, Slot::mlyrcolr0);
    StoreEffectiveCopy<RME_matlyr_controls>(data, Slot::mlyrctrl0);
    StoreEffectiveCopy<RME_pixmaps>(data, Slot::texture0);
    return 1;
}

void BuildClipped(PrimGroup& out, const PrimGroup& in, Array<Vec3>& positions, Array<Vec3>* normals,
                  const HazeBandRange& range)
{
    out.NTris = 0;
    out.NStrips = 0;
    out.indices.Clear();
    out.stripLengths.Clear();
    // The smaller of the stated count and what the indices can supply: NTris 3 with 7 indices
    // gives 2 triangles.
    int32_t triangles = std::min<int32_t>(in.NTris, in.indices.Count() / 3);
    for (int32_t k = 0; k < triangles; ++k) {
        // Stops while a full five pieces still fit the 16-bit count: at 65530 one more triangle
        // may reach 65535, at 65531 it might pass it. What has been emitted so far stays.
        if (out.NTris > kMaxGroupTriangles - kMaxPieces) {
            DebugPrint("BuildClipped: the band of a group of %d triangles is cut off at %d triangles\n",
                       triangles, static_cast<int32_t>(out.NTris));
            return;
        }
        const uint16_t* corners = in.indices.At(3 * k);
        if (corners[0] >= positions.Count() || corners[1] >= positions.Count() || corners[2] >= positions.Count())
            continue;
        float t[3];
        for (int32_t j = 0; j < 3; ++j)
            t[j] = range.ParameterOf(positions[corners[j]]);
        TriangleCutter(out, positions, normals, corners, t).Cut();
    }
}

void BuildHazeBand(RenderModelData& data, const Matrix& transform, const RenderDevice& device)
{
    bool enabled = false;
    int32_t mode = 0;
    float lower = 0.0f, upper = 0.0f, value = 0.0f;
    Vec4 color = ColorBlack;
    device.GetSkyFog(&enabled, &mode, &lower, &upper, &value, &color);
    // MakePrivateElements comes last because it changes the data; a refusal by any earlier test
    // leaves the data untouched, so a later update can try again. Equal bounds are refused because
    // the range is divided by below.
    if (!enabled || upper == lower || !HasBandMaterialElements(data) || !MakePrivateElements(data))
        return;
    HazeBandRange range{transform, lower, 1.0f / (upper - lower)};

    // The band's material: appended to every material-indexed element, so that index m exists in each.
    auto* materials = data.GetElementAs<RME_material_controls>(Slot::mtlctrl);
    // The band's index is the count before the append: with 3 materials it is 3. The other three
    // elements need the same length for that index to reach their new entries.
    uint32_t band = static_cast<uint32_t>(materials->Count());
    materials->records.Add(MaterialControl());
    data.GetElementAs<RME_matlyr_controls>(Slot::mlyrctrl0)->records.Add(MatLyrControls{kBandControlFlags, 0.0f, -1, 1});
    data.GetElementAs<RME_matlyr_colors>(Slot::mlyrcolr0)->records.Add(MatLyrColor());
    data.GetElementAs<RME_pixmaps>(Slot::texture0)->records.Add(PixmapEntry());

    Array<Vec3>& positions = data.GetElementAs<RME_Vectors>(Slot::position)->records;
    auto* normals = data.GetElementAs<RME_Vectors>(Slot::normals);
    int32_t first = positions.Count();
    if (auto* prims = data.GetElementAs<RME_primgroups>(Slot::prims)) {
        int32_t groups = prims->Count();
        // All new groups are added before the loop takes references into records, so the array
        // does not grow while they are held. Group g's band is at groups + g.
        prims->records.AddEach(groups, [](int32_t) { return PrimGroup(); });
        for (int32_t g = 0; g < groups; ++g) {
            PrimGroup& out = prims->records[groups + g];
            out.MaterialIdx = band;
            BuildClipped(out, prims->records[g], positions, normals ? &normals->records : nullptr, range);
        }
    }

    int32_t vertices = positions.Count();
    Array<ModelColor>& colors = data.GetElementAs<RME_modelcolors>(Slot::colorext)->records;
    while (colors.Count() < vertices)
        colors.Add(ModelColor());
    if (auto* textures = data.GetElementAs<RME_uint16s>(Slot::textures)) {
        while (textures->Count() < vertices)
            textures->records.Add(0);
        // Padding alone would not do: an element already longer than the original positions has
        // old entries where the split vertices now fall.
        for (int32_t k = first; k < vertices; ++k)
            textures->records[k] = 0;
    }
    // Covers the original vertices too, since the band's groups index them. t is worked out afresh
    // from each position and limited by ColorByte, so 0.5 becomes 127 and anything above the band
    // 255.
    for (int32_t k = 0; k < vertices; ++k) {
        float t = range.ParameterOf(positions[k]);
        colors[k] = ModelColor{ColorByte(color.x), ColorByte(color.y), ColorByte(color.z), ColorByte(t)};
    }
}

void UpdateHazeBand(RenderModelData* data, const Matrix& transform, const RenderDevice* device)
{
    // A finished build leaves a position element in the data, so later calls stop here and the
    // band stays as first built.
    if (!data || !device || data->GetElement(Slot::position))
        return;
    BuildHazeBand(*data, transform, *device);
}

} // namespace vyk
