/*
 * Checks cell portals and the clip regions they produce. A portal projects its polygon through a
 * matrix into a region of the screen, whose coordinates run from 0 to 1, and keeps that region
 * under the stamp of the call. Further tests cover the point where a path crosses a portal, how
 * regions are intersected, merged and drawn, and how stored portal records are read. Drawing is
 * checked through a recording device that is installed as the global render device for the length
 * of one test.
 */
#include "vykScene/world/CellPortal.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace celltest;
using vyk::ClipRegion;
using vyk::Matrix;
using vyk::Vec2;

// A portal of the polygon (in clip space under the identity, w = 1) seen from the view at the origin.
RefCountPtr<CellPortal> PortalOf(std::initializer_list<Vec3> polygon, const Vec3& normal)
{
    RefCountPtr<CellPortal> portal = new CellPortal;
    const std::vector<Vec3> vertices(polygon);
    // The vector ends with this function, so the portal has to hold its own copy of the vertices
    // by the time SetPolygon returns.
    portal->SetPolygon(vertices.data(), int32_t(vertices.size()), normal);
    return portal;
}

// The points keep the order of the hull, and comparing vectors is sensitive to it: the same
// outline begun at another corner would not be equal.
std::vector<Vec2> HullOf(const ClipRegion& region)
{
    const vyk::Array<Vec2>& points = region.GetHull().HullPoints();
    return std::vector<Vec2>(points.begin(), points.end());
}

// Facing the view at the origin from z = 0.5: normal toward -z.
const Vec3 kTowardView{0, 0, -1};

// The head of a stored portal record: its version, the portal "door" into the cell "hall", and the count
// of the vertices that follow it.
void WriteDoorHead(vyk::ChunkOutput& out, int32_t version, int32_t vertexCount)
{
    out.WriteInt32(version);
    out.WriteSymbol(Name("door"));
    out.WriteSymbol(Name("hall"));
    out.WriteInt32(vertexCount);
}

} // namespace

// Clip x becomes (x + 1) / 2 and clip y becomes (1 - y) / 2, so y is turned over. The corner
// (-0.5, -0.5) gives (0.25, 0.75).
TEST(CellPortalTest, APortalInsideTheViewGivesTheHullOfItsProjection)
{
    RefCountPtr<CellPortal> portal =
        PortalOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}}, kTowardView);
    const ClipRegion& region = portal->ScreenRegion(Matrix(), 1);
    EXPECT_FALSE(region.IsEverything());
    EXPECT_EQ(HullOf(region), (std::vector<Vec2>{{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}}));
}

// The polygon reaches from x = 0.5 to 1.5 and is cut at x = w = 1. The two crossings land on the
// right border at 1.0, while the corners at x = 0.5 stay at 0.75.
TEST(CellPortalTest, ASidePlaneAddsItsCrossingsOnTheBorder)
{
    RefCountPtr<CellPortal> portal =
        PortalOf({{0.5f, -0.5f, 0.5f}, {1.5f, -0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, kTowardView);
    const ClipRegion& region = portal->ScreenRegion(Matrix(), 1);
    EXPECT_FALSE(region.IsEverything());
    EXPECT_EQ(HullOf(region), (std::vector<Vec2>{{0.75f, 0.75f}, {0.75f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.75f}}));
}

TEST(CellPortalTest, ScreenRegionCases)
{
    // w = -1 for every point: the planes x <= w and -w <= x leave nothing.
    Matrix negativeW;
    const float flip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1};
    negativeW.SetFromArray(flip);
    // A polygon from z = 0.5 back to z = -2, which crosses z = -w inside the side planes.
    const Vec3 slopeNormal = Vec3{0, 2.5f, 1}.Normalized();
    struct Case {
        const char* what;
        RefCountPtr<CellPortal> portal;
        Matrix matrix;
        bool everything;
        bool visible;
    };
    const Case cases[] = {
        {"the back side is empty",
         PortalOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, {0, 0, 1}), Matrix(), false, false},
        {"all w below 0 is empty",
         PortalOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, kTowardView), negativeW, false,
         false},
        {"crossing the near plane opens the view",
         PortalOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -2}, {-0.5f, 0.5f, -2}}, slopeNormal),
         Matrix(), true, true},
        {"wholly beside the view is empty",
         PortalOf({{2, -0.5f, 0.5f}, {3, -0.5f, 0.5f}, {3, 0.5f, 0.5f}}, kTowardView), Matrix(), false, false},
    };
    for (const Case& c : cases) {
        const ClipRegion& region = c.portal->ScreenRegion(c.matrix, 7);
        EXPECT_EQ(region.IsEverything(), c.everything) << c.what;
        EXPECT_EQ(region.IsVisible(), c.visible) << c.what;
        // The stamp is taken over for empty results too, so an invisible portal is not projected
        // again under the same stamp.
        EXPECT_EQ(c.portal->GetRegionStamp(), 7) << c.what;
    }
}

// The shift moves the polygon to x = 9.5 to 10.5, far beyond w = 1. It still counts as visible
// under stamp 3, because a matching stamp returns the kept region without looking at the matrix. A
// caller therefore needs a new stamp whenever the matrix changes.
TEST(CellPortalTest, TheRegionIsKeptForItsStamp)
{
    RefCountPtr<CellPortal> portal =
        PortalOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, kTowardView);
    Matrix shifted;
    shifted.SetTranslation({10, 0, 0});
    EXPECT_TRUE(portal->ScreenRegion(Matrix(), 3).IsVisible());
    EXPECT_TRUE(portal->ScreenRegion(shifted, 3).IsVisible()) << "the same stamp: not projected again";
    EXPECT_FALSE(portal->ScreenRegion(shifted, 4).IsVisible());

    // A portal without a polygon keeps the whole view.
    RefCountPtr<CellPortal> open = new CellPortal;
    EXPECT_TRUE(open->HasNoPolygon());
    EXPECT_TRUE(open->ScreenRegion(shifted, 5).IsEverything());
    // Without a polygon nothing is projected, and the stamp stays at its initial -1.
    EXPECT_EQ(open->GetRegionStamp(), -1);
}

TEST(CellPortalTest, ANewPortalIsOpenAndPassesEveryWalk)
{
    RefCountPtr<CellPortal> portal = SquarePortal("door", "hall");
    EXPECT_TRUE(portal->IsOpen());
    EXPECT_FALSE(portal->IsSeen());
    EXPECT_EQ(portal->GetPassMask(), 0xFFFFFFFFu);
    EXPECT_EQ(portal->GetRegionStamp(), -1);
    EXPECT_EQ(portal->GetSphereCentre(), (Vec3{0, 0, 0}));
    // The corners of the square lie one unit from the centre along both axes, so the radius is the
    // root of 1 + 1.
    EXPECT_NEAR(portal->GetSphereRadius(), std::sqrt(2.0f), 1e-6f);
}

// The crossing divides the path in the ratio of the two distances from the plane, taken without
// their sign. For (-1, 0, 1) and (1, 0, 3) these are 1 and 3, so the point lies a quarter of the
// way along, at x = -1 + 0.25 * 2 = -0.5. A point farther from the centre than the bounding
// sphere's radius is pulled back to its surface: x = 10 becomes the root of 2.
TEST(CellPortalTest, CrossingPointCases)
{
    const float root2 = std::sqrt(2.0f);
    struct Case {
        const char* what;
        Vec3 a, b, expected;
    };
    // The square of side 2 around the origin in the plane z = 0, facing +z.
    const Case cases[] = {
        {"straight through", {0, 0, 1}, {0, 0, -1}, {0, 0, 0}},
        {"both in front: the reflected path", {-1, 0, 1}, {1, 0, 3}, {-0.5f, 0, 0}},
        {"both behind: the reflected path", {-1, 0, -1}, {1, 0, -3}, {-0.5f, 0, 0}},
        {"a on the plane", {0.5f, 0.25f, 0}, {3, 3, 3}, {0.5f, 0.25f, 0}},
        {"b on the plane", {3, 3, 3}, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}},
        {"outside the sphere: onto its surface", {10, 0, 1}, {10, 0, -1}, {root2, 0, 0}},
    };
    RefCountPtr<CellPortal> portal = SquarePortal("door", "hall");
    for (const Case& c : cases) {
        Vec3 point;
        ASSERT_TRUE(portal->CrossingPoint(&point, c.a, c.b)) << c.what;
        collisiontest::ExpectNear(point, c.expected, 1e-5f, c.what);
    }

    Vec3 untouched{7, 7, 7};
    RefCountPtr<CellPortal> bare = new CellPortal;
    EXPECT_TRUE(bare->CrossingPoint(&untouched, {1, 2, 3}, {4, 5, 6}));
    EXPECT_EQ(untouched, (Vec3{1, 2, 3})) << "a portal without a polygon is crossed where the path starts";
    // A closed portal gives no crossing at all. This comes last because the portal is shared by
    // the cases above, which need it open.
    portal->SetOpen(false);
    EXPECT_FALSE(portal->CrossingPoint(&untouched, {0, 0, 1}, {0, 0, -1}));
}

// The whole view has no hull of its own to cut, so the intersection simply takes the other
// region's hull and shares its body. The first AddPoint afterwards must separate them; otherwise
// the narrow region would grow to 0.9 as well.
TEST(CellPortalTest, IntersectingWithTheWholeViewSharesTheHullUntilOneChanges)
{
    ClipRegion everything(true);
    ClipRegion narrow(false);
    narrow.AddPoint(0.2f, 0.2f);
    narrow.AddPoint(0.6f, 0.2f);
    narrow.AddPoint(0.4f, 0.6f);
    everything.Intersect(narrow);
    EXPECT_FALSE(everything.IsEverything());
    EXPECT_TRUE(everything.GetHull().SharesBodyWith(narrow.GetHull()));
    everything.AddPoint(0.9f, 0.9f);
    EXPECT_FALSE(everything.GetHull().SharesBodyWith(narrow.GetHull()));
    EXPECT_EQ(narrow.GetHull().Bounds().maxX, 0.6f);
    EXPECT_EQ(everything.GetHull().Bounds().maxX, 0.9f);

    // The other way round nothing changes at all.
    narrow.Intersect(ClipRegion(true));
    EXPECT_EQ(HullOf(narrow).size(), 3u);

    // A merge with the whole view is the whole view.
    narrow.Merge(ClipRegion(true));
    EXPECT_TRUE(narrow.IsEverything());
}

TEST(CellPortalTest, ClipRegionsDriveTheProjectionWindowAndOutline)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    ClipRegion everything(true);
    ClipRegion empty(false);
    ClipRegion part(false);
    part.AddPoint(0.25f, 0.5f);
    part.AddPoint(0.75f, 1.0f);
    everything.ApplyProjectionWindow();
    empty.ApplyProjectionWindow();
    part.ApplyProjectionWindow();
    everything.DrawOutline(vyk::ColorRed);
    empty.DrawOutline(vyk::ColorRed);
    part.DrawOutline(vyk::ColorRed);
    using vyk::RenderOp;
    // The window holds the bounds as low x, high x, low y, high y, and is all zeros for an empty
    // region. Only the partial region draws an outline: the four sides of its bounds, each
    // coordinate t placed at 2t - 1, so 0.25 and 0.75 become -0.5 and 0.5.
    EXPECT_EQ(device.Mismatch({
                  {RenderOp::SetProjectionWindow, {0, 1, 0, 1}},
                  {RenderOp::SetProjectionWindow, {0, 0, 0, 0}},
                  {RenderOp::SetProjectionWindow, {0.25, 0.75, 0.5, 1}},
                  {RenderOp::DrawScreenLine, {-0.5, 0, 0, 0.5, 0, 0, 1, 0, 0, 1}},
                  {RenderOp::DrawScreenLine, {0.5, 0, 0, 0.5, 1, 0, 1, 0, 0, 1}},
                  {RenderOp::DrawScreenLine, {0.5, 1, 0, -0.5, 1, 0, 1, 0, 0, 1}},
                  {RenderOp::DrawScreenLine, {-0.5, 1, 0, -0.5, 0, 0, 1, 0, 0, 1}},
              }),
              "");
    // The device is a local of this test, so the global pointer to it has to be cleared before it
    // goes out of scope. The checks above are EXPECTs and not ASSERTs, so a failure does not skip
    // this line.
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST(CellPortalTest, AVersionOneRecordPassesEveryWalk)
{
    SymbolScope symbols;
    RecordBytes bytes;
    vyk::ChunkOutput& out = bytes.Out();
    WriteDoorHead(out, 1, 2);
    out.WriteVec3({1, 2, 3});
    out.WriteVec3({4, 5, 6});
    out.WriteVec3({0, 0, 1});
    // A record of an unknown version follows, and after it a version-2 record.
    out.WriteInt32(3);
    vyk::EditPortal2 second;
    second.name = Name("gate");
    second.adjacentCell = Name("yard");
    second.passMask = 0x10;
    second.Write(out);

    bytes.Read([](vyk::ResourceInput& input) {
        vyk::EditPortal2 record;
        // Version 1 stores no mask. Starting from 0 shows that the reader itself sets all the bits
        // and does not merely leave a default alone.
        record.passMask = 0;
        ASSERT_FALSE(record.Read(input));
        EXPECT_EQ(record.name, Name("door"));
        EXPECT_EQ(record.adjacentCell, Name("hall"));
        ASSERT_EQ(record.polygon.Count(), 2);
        EXPECT_EQ(record.polygon[1], (Vec3{4, 5, 6}));
        EXPECT_EQ(record.normal, (Vec3{0, 0, 1}));
        EXPECT_EQ(record.passMask, 0xFFFFFFFFu);
        // The refusal consumes just the int32 version, and so the next Read starts exactly at the
        // version 2 record.
        EXPECT_TRUE(record.Read(input)) << "version 3 is refused";
        EXPECT_EQ(record.name, Name("door")) << "and the record keeps what it had";
        ASSERT_FALSE(record.Read(input));
        EXPECT_EQ(record.name, Name("gate"));
        EXPECT_EQ(record.passMask, 0x10u);
        // The second record has no vertices, so the two read from the first one must be gone.
        EXPECT_EQ(record.polygon.Count(), 0);
    });
}

TEST(CellPortalTest, OutlinesAndFogPolygonsAreFansOfTheirVertices)
{
    SymbolScope symbols;
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // Five units in front of the view at the origin, facing it, with a nearer top edge.
    const Vec3 polygon[] = {{-1, -1, -5}, {1, -1, -5}, {1, 1, -2.5f}, {-1, 1, -2.5f}};
    RefCountPtr<CellPortal> portal = new CellPortal;
    portal->SetPolygon(polygon, 4, {0, 0, 1});
    portal->DrawOutline(vyk::ColorGreen);
    // The vertices are the same and only the given normal is reversed, which is enough to make the
    // portal draw nothing.
    RefCountPtr<CellPortal> away = new CellPortal;
    away->SetPolygon(polygon, 4, {0, 0, -1});
    away->DrawOutline(vyk::ColorGreen);

    RefCountPtr<Cell> owner = MakeCell("hall", Around({0, 0, 0}));
    RefCountPtr<Cell> beyond = MakeCell("yard", Around({0, 0, -10}));
    vyk::FogSettings fog;
    fog.enabled = true;
    fog.start = 0;
    fog.end = 10;
    fog.color = {0.5f, 0.25f, 1, 1};
    owner->SetFogRecord(fog);
    portal->SetOwner(owner.Get());
    // Of the three calls only the last draws. The first has no cell on the far side, and the
    // second finds equal fog on both sides.
    portal->DrawFogPolygon(); // no adjacent cell yet
    portal->SetAdjacentCell(beyond.Get());
    beyond->SetFogRecord(fog);
    portal->DrawFogPolygon(); // the same fog on both sides
    beyond->SetFogRecord(vyk::FogSettings());
    portal->DrawFogPolygon();

    using vyk::RenderOp;
    const std::initializer_list<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four vertices make two triangles that share the first vertex: 0, 1, 2 and 0, 2, 3. The fog
    // triangles take the owner's colour, with an alpha that is the depth along z within the fog
    // range of 0 to 10: 0.5 at depth 5 and 0.25 at depth 2.5.
    EXPECT_EQ(device.Mismatch({
                  {RenderOp::SetWorldTransform, identity},
                  {RenderOp::DrawTriangle, {-1, -1, -5, 1, -1, -5, 1, 1, -2.5, 0, 1, 0, 1}},
                  {RenderOp::DrawTriangle, {-1, -1, -5, 1, 1, -2.5, -1, 1, -2.5, 0, 1, 0, 1}},
                  {RenderOp::SetWorldTransform, identity},
                  {RenderOp::DrawTriangleColors,
                   {-1, -1, -5, 1, -1, -5, 1, 1, -2.5, 0.5, 0.25, 1, 0.5, 0.5, 0.25, 1, 0.5, 0.5, 0.25, 1, 0.25}},
                  {RenderOp::DrawTriangleColors,
                   {-1, -1, -5, 1, 1, -2.5, -1, 1, -2.5, 0.5, 0.25, 1, 0.5, 0.5, 0.25, 1, 0.25, 0.5, 0.25, 1, 0.25}},
              }),
              "");
    vyk::RenderDevice::SetInstance(nullptr);
}

// The merged hull drops (0.7, 0.7), since at x = 0.7 it spans about 0.63 to 0.75 in y and the
// point lies inside. The region that was merged in keeps its own two points.
TEST(CellPortalTest, MergingRegionsTakesTheHullOfBoth)
{
    ClipRegion left(false);
    left.AddPoint(0.1f, 0.1f);
    left.AddPoint(0.3f, 0.1f);
    left.AddPoint(0.1f, 0.3f);
    ClipRegion right(false);
    right.AddPoint(0.7f, 0.7f);
    right.AddPoint(0.9f, 0.9f);
    left.Merge(right);
    EXPECT_EQ(HullOf(left), (std::vector<Vec2>{{0.1f, 0.3f}, {0.1f, 0.1f}, {0.3f, 0.1f}, {0.9f, 0.9f}}));
    EXPECT_EQ(HullOf(right).size(), 2u);
    ClipRegion everything(true);
    everything.Merge(right);
    EXPECT_TRUE(everything.IsEverything());
}

TEST(CellPortalTest, ARecordWhoseVertexCountOverrunsItsChunkIsRefused)
{
    SymbolScope symbols;
    RecordBytes bytes;
    vyk::ChunkOutput& out = bytes.Out();
    // The count claims 0x10000000 vertices while the data holds one. At 12 bytes each they would
    // need 0xC0000000 bytes, which is negative as a signed 32-bit number, so a check on such a
    // product could take the count for a small one.
    WriteDoorHead(out, 2, 0x10000000);
    out.WriteVec3({1, 2, 3});
    bytes.Read([](vyk::ResourceInput& input) {
        vyk::EditPortal2 record;
        EXPECT_TRUE(record.Read(input));
        EXPECT_EQ(record.polygon.Count(), 0);
    });
}
