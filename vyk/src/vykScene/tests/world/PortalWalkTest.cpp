#include "vykScene/world/PortalWalk.h"

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderItem.h"
#include "vykRender/placement/Drawable.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace celltest;
using vyk::Camera;
using vyk::FogSettings;
using vyk::Matrix;
using vyk::RenderOp;
using vyk::Vec4;

// A terrain item of a cell: the device's terrain draw of the cell hands it over, which names the cell.
struct CellItem final : vyk::RenderItem {
    void Draw() override {}
};

// A drawable that notes each key it is drawn with.
class NotingDrawable final : public vyk::Drawable {
public:
    void Draw(int32_t key) override { keys.push_back(key); }
    std::vector<int32_t> keys;
};

// A cell drawn in a view, with the projection window it was drawn in (x from, x to, y from, y to).
struct DrawnCell {
    std::string name;
    std::vector<float> window;
    bool operator==(const DrawnCell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DrawnCell& drawn)
{
    out << drawn.name << " (";
    for (float value : drawn.window)
        out << value << " ";
    return out << ")";
}

const std::vector<float> kWholeView{0, 1, 0, 1};

// The world of these tests lies along -z in slabs 10 units deep, the camera at z = 10 looking down -z
// through a perspective of 90 degrees: a point at depth d shows at x / d * 0.5 + 0.5 across the view.
// Doors are squares in the plane between two slabs, facing the camera.
class PortalWalkTest : public CellWorldFixture {
protected:
    PortalWalkTest()
    {
        DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
        for (uint32_t flag = 0; flag < DebugEngineFlag::Count; ++flag)
            DebugFlags::Clear(kDebugEngine, flag);
        vyk::RenderDevice::SetInstance(&device);
        Matrix projection;
        projection.SetPerspective(float(M_PI) / 2, 1.0f, 1.0f, 1000.0f);
        device.SetProjection(projection);
        group->SetSpace(&space);
        group->Register(manager.Get());
        PlaceCamera({0, 0, 10});
        viewport.SetCamera(nullptr);
    }
    ~PortalWalkTest() override
    {
        for (uint32_t flag = 0; flag < DebugEngineFlag::Count; ++flag)
            DebugFlags::Clear(kDebugEngine, flag);
    }

    // A cell of x and y in -10..10 and z from below to below + 10.
    Cell* Slab(const char* name, float below)
    {
        return CellOf(name, Box{{-10, -10, below}, {10, 10, below + 10}});
    }
    Cell* CellOf(const char* name, const Box& bounds)
    {
        RefCountPtr<Cell> cell = new Cell(Name(name));
        cell->SetBounds(bounds);
        group->AddCell(cell.Get());
        cell->Register(manager.Get());
        items.push_back(std::make_unique<CellItem>());
        vyk::RenderItem* item = items.back().get();
        cell->SetTerrainDrawables(&item, 1);
        itemCells[item] = name;
        return cell.Get();
    }
    // A door of from toward the named cell: the square x0..x1, y0..y1 in the plane z, facing +z.
    CellPortal* Door(Cell* from, const char* to, float x0, float x1, float y0, float y1, float z)
    {
        RefCountPtr<CellPortal> portal = new CellPortal;
        portal->SetAdjacentName(Name(to));
        const Vec3 square[] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        portal->SetPolygon(square, 4, {0, 0, 1});
        from->AddPortal(portal.Get());
        LinkCellPortals(from);
        return portal.Get();
    }
    // An opening without a polygon.
    CellPortal* Opening(Cell* from, const char* to)
    {
        RefCountPtr<CellPortal> portal = new CellPortal;
        portal->SetAdjacentName(Name(to));
        from->AddPortal(portal.Get());
        LinkCellPortals(from);
        return portal.Get();
    }
    void PlaceCamera(const Vec3& at)
    {
        Matrix place;
        place.SetTranslation(at);
        camera->SetTransform(place);
    }

    void View(bool applyEnvironment = false, vyk::Space* overlay = nullptr, void (*callback)() = nullptr)
    {
        device.ClearCalls();
        vyk::RenderView(&viewport, camera.Get(), &space, overlay, callback, applyEnvironment, &lastGood);
    }
    // The cells the last view drew, in order, each with the window it was drawn in.
    std::vector<DrawnCell> Drawn() const
    {
        std::vector<DrawnCell> drawn;
        std::vector<float> window = kWholeView;
        for (const vyk::RenderCall& call : device.Calls()) {
            if (call.op == RenderOp::SetProjectionWindow)
                window.assign(call.values.begin(), call.values.end());
            if (call.op == RenderOp::DrawVisibleItems) {
                const auto* itemsOfCell = static_cast<vyk::RenderItem* const*>(call.object);
                drawn.push_back({itemCells.at(itemsOfCell[0]), window});
            }
        }
        return drawn;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const vyk::RenderCall* call : device.CallsOf(RenderOp::PrintLine))
            lines.push_back(call->text.CText());
        return lines;
    }

    vyk::RecordingRenderDevice device;
    vyktest::ScopedService<vyk::EnvironmentBlend> blend;
    RefCountPtr<CellGroup> group = new CellGroup(Name("nave"));
    RefCountPtr<Camera> camera = new Camera(float(M_PI) / 2, 1.0f, 1.0f, 1000.0f);
    vyk::Viewport viewport{0, 0, 1, 1};
    vyk::LastGoodPosition lastGood;
    std::vector<std::unique_ptr<CellItem>> items;
    std::map<const vyk::RenderItem*, std::string> itemCells;
};

// x or y in the plane at depth d from the camera, as a unit screen coordinate.
float At(float value, float depth)
{
    return value / depth * 0.5f + 0.5f;
}

void ExpectDrawn(const std::vector<DrawnCell>& actual, const std::vector<DrawnCell>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        ASSERT_EQ(actual[i].window.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[i].window[k], expected[i].window[k], 1e-5) << actual[i].name << " " << k;
    }
}

} // namespace

TEST_F(PortalWalkTest, TheWalkDrawsEachCellReachedThroughItsDoorsInTheDoorsWindow)
{
    Cell* nave = Slab("nave", 5);
    Cell* aisle = Slab("aisle", -5);
    Slab("crypt", -15);
    Door(nave, "aisle", -1, 1, -1, 1, 5);
    Door(aisle, "crypt", -1, 1, -1, 1, -5);
    // Back toward the nave: faces away from the camera, so the walk never turns back.
    Door(aisle, "nave", -1, 1, -1, 1, 5)->SetPolygon(aisle->GetPortal(0)->GetPolygon().begin(), 4, {0, 0, -1});
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView},
                          {"aisle", {At(-1, 5), At(1, 5), At(-1, 5), At(1, 5)}},
                          {"crypt", {At(-1, 15), At(1, 15), At(-1, 15), At(1, 15)}}});
    EXPECT_TRUE(nave->GetPortal(0)->IsSeen());
    EXPECT_FALSE(aisle->GetPortal(1)->IsSeen());
    // The projection is the whole view again for what follows.
    EXPECT_EQ(device.CallsOf(RenderOp::SetProjectionWindow).Last()->values[1], 1.0);

    // A closed door ends the walk there.
    nave->GetPortal(0)->SetOpen(false);
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView}});
}

TEST_F(PortalWalkTest, TwoStartCellsAreEachDrawnWholeAndNeitherIsEnteredFromTheOther)
{
    Cell* nave = Slab("nave", 5);
    Slab("aisle", -5);
    Door(nave, "aisle", -1, 1, -1, 1, 5);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowCellCrossings);
    PlaceCamera({0, 0, 5.5f});
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView}, {"aisle", kWholeView}});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Drawing nave from camera\n", "Drawing aisle from camera\n"}));
    EXPECT_FALSE(nave->GetPortal(0)->IsSeen());
}

TEST_F(PortalWalkTest, ACellSeenThroughTwoDoorsIsDrawnOnceInAWindowAroundBoth)
{
    Cell* nave = Slab("nave", 5);
    Slab("aisle", -5);
    Door(nave, "aisle", -3, -1, -1, 1, 5);
    Door(nave, "aisle", 1, 3, -2, 0, 5);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowCellCrossings);
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView}, {"aisle", {At(-3, 5), At(3, 5), At(-2, 5), At(1, 5)}}});
    // The nave is listed once among the cells it was entered from.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Drawing nave from camera\n", "Drawing aisle from ", "nave ", "\n"}));
}

TEST_F(PortalWalkTest, OpeningsPassTheRegionOnAndAreAllMarkedBeforeAnyIsWalked)
{
    Cell* nave = Slab("nave", 5);
    Cell* aisle = Slab("aisle", -5);
    Slab("crypt", -15);
    Opening(nave, "aisle");
    Opening(nave, "crypt");
    Opening(aisle, "crypt");
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowCellCrossings);
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView}, {"aisle", kWholeView}, {"crypt", kWholeView}});
    // The crypt is entered from the nave only: while the walk is in the aisle, the crypt is marked.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Drawing nave from camera\n", "Drawing aisle from ", "nave ", "\n",
                                                 "Drawing crypt from ", "nave ", "\n"}));
    EXPECT_FALSE(aisle->IsOnWalk());
}

TEST_F(PortalWalkTest, APathGoesOnlyThroughDoorsWhoseMasksShareABit)
{
    struct Case {
        uint32_t first;
        uint32_t second;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {1, 2, {"nave", "aisle"}},
        {3, 2, {"nave", "aisle", "crypt"}},
        {0, 0xFFFFFFFF, {"nave"}},
    };
    Cell* nave = Slab("nave", 5);
    Cell* aisle = Slab("aisle", -5);
    Slab("crypt", -15);
    CellPortal* first = Door(nave, "aisle", -1, 1, -1, 1, 5);
    CellPortal* second = Door(aisle, "crypt", -1, 1, -1, 1, -5);
    for (const Case& c : cases) {
        first->SetPassMask(c.first);
        second->SetPassMask(c.second);
        View();
        std::vector<std::string> names;
        for (const DrawnCell& drawn : Drawn())
            names.push_back(drawn.name);
        EXPECT_EQ(names, c.drawn) << c.first << " then " << c.second;
    }
}

TEST_F(PortalWalkTest, DrawAllCellsDrawsOnlyTheSpacesDrawables)
{
    Cell* nave = Slab("nave", 5);
    Slab("aisle", -5);
    Door(nave, "aisle", -1, 1, -1, 1, 5);
    NotingDrawable loose;
    loose.EnterOutOfCellList(&space);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::DrawAllCells);
    const int32_t before = vyk::viewStamp;
    View();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(loose.keys, (std::vector<int32_t>{before + 1}));
    loose.LeaveOutOfCellList();
}

TEST_F(PortalWalkTest, ACameraOutsideEveryCellUsesTheLastPositionWhereCellsWereFound)
{
    Slab("nave", 5);
    Slab("aisle", -5);
    View();
    ASSERT_TRUE(lastGood.valid);
    EXPECT_EQ(lastGood.position, (Vec3{0, 0, 10}));
    PlaceCamera({0, 0, 100});
    View();
    ExpectDrawn(Drawn(), {{"nave", kWholeView}});
    EXPECT_EQ(lastGood.position, (Vec3{0, 0, 10}));
    PlaceCamera({0, 0, -2});
    View();
    EXPECT_EQ(lastGood.position, (Vec3{0, 0, -2}));

    // Without a record, a camera in no cell draws no cell.
    PlaceCamera({0, 0, 100});
    device.ClearCalls();
    vyk::RenderView(&viewport, camera.Get(), &space, nullptr, nullptr, false, nullptr);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(PortalWalkTest, ACameraWithoutATranslationStandsAtTheOrigin)
{
    Slab("nave", 5);
    Slab("aisle", -5);
    for (int32_t kind : {Matrix::kIdentity, Matrix::kLinear}) {
        Matrix turned;
        turned.m[3][2] = 10;  // not part of a rotation: ignored
        turned.kind = kind;
        camera->SetTransform(turned);
        View();
        ExpectDrawn(Drawn(), {{"aisle", kWholeView}});
    }
}

TEST_F(PortalWalkTest, RenderViewSwapsTheCameraDrawsTheOverlayCallsBackAndFlushes)
{
    Slab("nave", 5);
    RefCountPtr<Camera> own = new Camera(1, 1, 1, 100);
    viewport.SetCamera(own.Get());
    vyk::Space overlay;
    NotingDrawable loose;
    NotingDrawable overlaid;
    loose.EnterOutOfCellList(&space);
    overlaid.EnterOutOfCellList(&overlay);
    static int32_t calls;
    calls = 0;
    const int32_t before = vyk::viewStamp;
    View(false, &overlay, [] { ++calls; });
    EXPECT_EQ(viewport.GetCamera(), own.Get());
    EXPECT_EQ(device.CurrentViewport(), &viewport);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loose.keys, (std::vector<int32_t>{before + 1}));
    EXPECT_EQ(overlaid.keys, (std::vector<int32_t>{before + 2}));
    EXPECT_EQ(vyk::viewStamp, before + 2);
    const vyk::Array<vyk::RenderCall>& kept = device.Calls();
    ASSERT_GE(kept.Count(), 3);
    EXPECT_EQ(kept[0].op, RenderOp::BeginView);
    EXPECT_EQ(kept[1].op, RenderOp::SetView);
    EXPECT_EQ(kept.Last().op, RenderOp::EndView);
    loose.LeaveOutOfCellList();
    overlaid.LeaveOutOfCellList();
}

TEST_F(PortalWalkTest, TheCellsEnvironmentGoesThroughTheBlendToTheDeviceAndTheCamera)
{
    Cell* nave = Slab("nave", 5);
    Cell* aisle = Slab("aisle", -5);
    FogSettings fog;
    fog.enabled = true;
    fog.start = 10;
    fog.end = 50;
    fog.color = {1, 0, 0, 1};
    nave->SetFogRecord(fog);
    nave->SetBackgroundColor({0, 0, 1, 1});
    aisle->SetBackgroundColor({1, 0, 0, 0});
    nave->SetClipEnable(true);
    nave->SetClipFar(300);
    aisle->SetClipEnable(true);
    aisle->SetClipFar(200);
    PlaceCamera({0, 0, 5.5f});

    // The first view sets the targets and shows the blend's current values, which only Update moves.
    View(true);
    FogSettings shown;
    device.GetFog(&shown);
    EXPECT_FALSE(shown.enabled);
    EXPECT_EQ(camera->GetFar(), 1000.0f) << "a current far distance of 0 is not given to the camera";
    blend->Update(1.0f / 30);
    View(true);
    device.GetFog(&shown);
    EXPECT_TRUE(shown.enabled);
    EXPECT_EQ(shown.start, 10.0f);
    EXPECT_EQ(shown.end, 50.0f);
    // Every cell's background counts, the fog's alpha starts from the default fog's 1.
    EXPECT_EQ(shown.color, (Vec4{1, 0, 0, 2}));
    EXPECT_EQ(device.CallsOf(RenderOp::SetBackgroundColor).Last()->PointAt(0), (Vec3{0.5f, 0, 0.5f}));
    EXPECT_EQ(camera->GetFar(), 200.0f);
    EXPECT_EQ(device.CallsOf(RenderOp::BeginWorldDraw).Count(), 1);

    // No start cell: a disabled fog, the background and the far distance as they were.
    PlaceCamera({0, 0, 100});
    camera->SetFar(700);
    device.ClearCalls();
    vyk::RenderView(&viewport, camera.Get(), &space, nullptr, nullptr, true, nullptr);
    device.GetFog(&shown);
    EXPECT_FALSE(shown.enabled);
    EXPECT_EQ(shown.start, 0.0f);
    EXPECT_EQ(shown.end, 0.0f);
    EXPECT_TRUE(device.CallsOf(RenderOp::SetBackgroundColor).IsEmpty());
    EXPECT_EQ(camera->GetFar(), 700.0f);
    EXPECT_EQ(blend->Target().clipDistance, 200.0f) << "the targets keep their last values";
}

TEST_F(PortalWalkTest, TheOldCellRenderParametersDrawEachCellInItsOwnFogAndGiveTheDeviceFogBack)
{
    Cell* nave = Slab("nave", 5);
    Slab("aisle", -5);
    Door(nave, "aisle", -1, 1, -1, 1, 5);
    FogSettings naveFog;
    naveFog.enabled = true;
    naveFog.end = 40;
    nave->SetFogRecord(naveFog);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::UseOldCellRenderParams);

    // The device fog is off: the environment is applied through the cells' own fogs.
    View(false);
    const vyk::Array<const vyk::RenderCall*> fogs = device.CallsOf(RenderOp::SetFog);
    ASSERT_EQ(fogs.Count(), 4) << "nave, aisle, then the saved fog twice";
    EXPECT_EQ(fogs[0]->values[0], 1.0);
    EXPECT_EQ(fogs[0]->values[3], 40.0);
    EXPECT_EQ(fogs[1]->values[0], 0.0);
    EXPECT_EQ(fogs[3]->values[0], 0.0);

    // The device fog is on: no environment, and the device keeps its fog.
    FogSettings deviceFog;
    deviceFog.enabled = true;
    deviceFog.end = 77;
    device.SetFog(deviceFog);
    View(true);
    ASSERT_EQ(device.CallsOf(RenderOp::SetFog).Count(), 2) << "only the saved fog, given back twice";
    FogSettings shown;
    device.GetFog(&shown);
    EXPECT_EQ(shown.end, 77.0f);
}

TEST_F(PortalWalkTest, DebugOutlinesShowTheRegionsAndThePortalsThenTheFlagsAreCleared)
{
    Cell* nave = Slab("nave", 5);
    Cell* aisle = Slab("aisle", -5);
    Door(nave, "aisle", -1, 1, -1, 1, 5);
    Door(nave, "aisle", -9, -8, -1, 1, 5)->SetOpen(false);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::DrawTraversedPortals);
    View();
    // The aisle's region, in blue, as four screen lines from -1 to 1.
    const vyk::Array<const vyk::RenderCall*> lines = device.CallsOf(RenderOp::DrawScreenLine);
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0]->ColorAt(6), (Vec4{0, 0, 1, 1}));
    EXPECT_NEAR(lines[0]->values[0], -0.2, 1e-6);
    // Each door as a fan of two triangles: green when crossed, magenta when not.
    const vyk::Array<const vyk::RenderCall*> triangles = device.CallsOf(RenderOp::DrawTriangle);
    ASSERT_EQ(triangles.Count(), 4);
    EXPECT_EQ(triangles[0]->ColorAt(9), (Vec4{0, 1, 0, 0.5f}));
    EXPECT_EQ(triangles[2]->ColorAt(9), (Vec4{1, 0, 1, 0.5f}));
    EXPECT_FALSE(nave->IsDrawn());
    EXPECT_FALSE(aisle->IsDrawn());
    EXPECT_FALSE(nave->GetPortal(0)->IsSeen());

    // Without the debug pass, the flags stay for the tables to show.
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::DrawTraversedPortals);
    View();
    EXPECT_TRUE(aisle->IsDrawn());
    EXPECT_TRUE(nave->GetPortal(0)->IsSeen());
}
