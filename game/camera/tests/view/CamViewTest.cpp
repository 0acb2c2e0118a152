/*
 * Runs camera views under their manager and checks the results: layout, camera placement, modes,
 * region tracking and the recorded render calls. A typical test adds a view, moves its camera
 * creature or sets a debug flag, runs the manager's update and then reads the view, the device or
 * the scheduler. The update carries a creature's position into the cameras, so checks on placement
 * have to follow it. The view manager and the overlay count are global, which is why the fixture
 * resets them around each test.
 */
#include "game/camera/tests/view/ViewFixture.h"

#include "vykInput/common/CommonInput.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykSys/math/Random.h"

#include <cmath>
#include <string>

namespace viewtest {
namespace {

using vyk::RenderOp;

class CamViewTest : public ViewFixture {};

std::string NameOf(Creature* creature)
{
    // A null creature reads as "none", so a failed comparison prints a name instead of crashing.
    return creature ? creature->Name().CText() : "none";
}

TEST_F(CamViewTest, RelayoutStacksOneOrTwoViewsAndGridsMore)
{
    // n views: the side of the grid (0: stacked at full width).
    const struct {
        int n;
        int side;
    } cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}};
    for (const auto& c : cases) {
        CamViewManager::Destroy();
        // Reset between Destroy and Create, so that the new manager's default view takes overlay
        // space 0 again in each case.
        CamView::ResetOverlayCount();
        CamViewManager::Create();
        for (int i = 0; i < c.n; ++i)
            Manager().AddView(new CamView(true));
        ASSERT_EQ(Manager().Count(), c.n);
        for (int k = 0; k < c.n; ++k) {
            const vyk::Viewport* viewport = Manager().View(k)->MainViewport();
            // Stacked views share the height: of two, view 1 is 0.5 high and starts at 0.5.
            float width = 1.0f, height = 1.0f / float(c.n), left = 0.0f, top = float(k) / float(c.n);
            // The side is the smallest whose square holds n, and views fill the grid row by row.
            // View 4 of 5 has side 3, column 4 % 3 = 1 and row 4 / 3 = 1 (whole division), so left
            // and top are both 1/3.
            if (c.side) {
                width = height = 1.0f / float(c.side);
                left = float(k % c.side) * width;
                top = float(k / c.side) * width;
            }
            EXPECT_FLOAT_EQ(viewport->GetWidth(), width) << c.n << " views, view " << k;
            EXPECT_FLOAT_EQ(viewport->GetHeight(), height) << c.n << " views, view " << k;
            EXPECT_FLOAT_EQ(viewport->GetLeft(), left) << c.n << " views, view " << k;
            EXPECT_FLOAT_EQ(viewport->GetTop(), top) << c.n << " views, view " << k;
        }
    }
    // The default view took overlay space 0, the ten views 1 to 9 and none.
    EXPECT_NE(Manager().View(8)->OverlaySpace(), nullptr);
    EXPECT_EQ(Manager().View(9)->OverlaySpace(), nullptr);
    EXPECT_TRUE(log.Has({"there is no overlay space 10"})) << log.All();
    // Without an overlay space the view skips the user interface pass.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawUi);
    for (int k : {8, 9}) {
        device.ClearCalls();
        Manager().View(k)->Render(&device);
        // The view and its world set the view once each. The interface pass sets its own and then
        // the view's again, which makes four.
        EXPECT_EQ(device.CallsOf(RenderOp::SetView).Count(), k == 8 ? 4 : 2) << "view " << k;
    }
}

TEST_F(CamViewTest, ConstructionMakesTheLensesAndTheFreeFlyCameras)
{
    auto* view = new GameCamView;
    Manager().AddView(view);
    // This is pi / 3, or 60 degrees in radians.
    EXPECT_FLOAT_EQ(view->MainCamera()->GetFieldOfView(), 1.0471976f);
    EXPECT_FLOAT_EQ(view->MainCamera()->GetAspect(), 1.3333334f);
    EXPECT_FLOAT_EQ(view->MainCamera()->GetNear(), 4.0f);
    EXPECT_FLOAT_EQ(view->MainCamera()->GetFar(), 4000.0f);
    EXPECT_FLOAT_EQ(view->OverlayCamera()->GetFieldOfView(), 0.0f);
    EXPECT_FLOAT_EQ(view->OverlayCamera()->GetFar(), 1000.0f);
    EXPECT_EQ(view->CullViewport()->GetCamera(), view->CullCamera());
    EXPECT_EQ(Manager().DefaultView()->MainCamera(), nullptr);

    Creature* fly = view->FlythroughCreature();
    Creature* debugfly = view->DebugflyCreature();
    ASSERT_NE(fly, nullptr);
    ASSERT_NE(debugfly, nullptr);
    EXPECT_EQ(NameOf(fly), "flythrough_camera");
    EXPECT_EQ(NameOf(debugfly), "debugfly_camera");
    EXPECT_EQ(fly->Position(), (Vec3{-200.0f, -40.0f, 150.0f}));
    EXPECT_EQ(fly->Rotation(), (Vec3{0.0f, 0.4712389f, 0.0f}));
    EXPECT_EQ(view->CameraCreature(), fly);
    EXPECT_EQ(view->Mode(), 0);
    EXPECT_EQ(FlyOf(fly)->input, view->DebugInput());
    // The count tells "never sent a source" from "sent a null one", which the input pointer alone
    // can't show.
    EXPECT_EQ(FlyOf(debugfly)->inputs, 0);
    EXPECT_NE(tick->FindCreatureByName(vyk::String::FromText("staticCam")), nullptr);

    // A view without debug cameras has no creature, keys or drawing record.
    CamView plain(true);
    EXPECT_EQ(plain.CameraCreature(), nullptr);
    EXPECT_EQ(plain.DebugInput(), nullptr);
}

TEST_F(CamViewTest, SetModeFallsBackAndHandsTheKeysOver)
{
    auto* view = new GameCamView;
    Manager().AddView(view);
    Creature* fly = view->FlythroughCreature();
    Creature* debugfly = view->DebugflyCreature();
    vyk::ChannelSource* keysOfView = view->DebugInput();
    // The rows run in order on one view, and each starts from the state the last one left. The
    // second request for mode 1 is there so that mode 3 has "staticCam" to keep. Without the
    // culling flag mode 3 falls back to 0, as does mode 4.
    const struct {
        int32_t asked;
        bool cullingFlag;
        int32_t mode;
        const char* camera;
        bool flyKeys;
        bool debugflyKeys;
        bool playInput;
    } cases[] = {
        {1, false, 1, "staticCam", false, false, true},
        {2, false, 2, "flythrough_camera", false, false, true},
        {3, false, 0, "flythrough_camera", true, false, false},
        {1, false, 1, "staticCam", false, false, true},
        // Mode 3 keeps the camera creature it had; the keys steer the culling camera.
        {3, true, 3, "staticCam", false, true, false},
        {0, true, 0, "flythrough_camera", true, false, false},
        {4, false, 0, "flythrough_camera", true, false, false},
    };
    for (const auto& c : cases) {
        if (c.cullingFlag)
            DebugFlags::Set(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
        else
            DebugFlags::Clear(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
        EXPECT_TRUE(view->SetMode(c.asked));
        EXPECT_EQ(view->Mode(), c.mode) << "asked " << c.asked;
        EXPECT_EQ(NameOf(view->CameraCreature()), c.camera) << "asked " << c.asked;
        // RecordingFly keeps the last source it was sent, so a null here after a row with keys
        // means the view sent a null source to take them back.
        EXPECT_EQ(FlyOf(fly)->input, c.flyKeys ? keysOfView : nullptr) << "asked " << c.asked;
        EXPECT_EQ(FlyOf(debugfly)->input, c.debugflyKeys ? keysOfView : nullptr) << "asked " << c.asked;
        EXPECT_EQ(Input::Instance()->IsEnabled(), c.playInput) << "asked " << c.asked;
        EXPECT_EQ(Input::Instance()->IsHudEnabled(), c.playInput) << "asked " << c.asked;
        EXPECT_EQ(Input::Instance()->IsOffPlayEnabled(), !c.playInput) << "asked " << c.asked;
    }
    // A negative mode is refused and changes nothing, while one that is too high is accepted and
    // ends in 0.
    EXPECT_FALSE(view->SetMode(-1));
    EXPECT_EQ(view->Mode(), 0);

    // A plain view has no mode 1.
    CamView plain(false);
    EXPECT_TRUE(plain.SetMode(1));
    EXPECT_EQ(plain.Mode(), 0);
}

TEST_F(CamViewTest, ModeKeysAskForModesOnlyWithTheDebugMenus)
{
    auto* view = new GameCamView;
    Manager().AddView(view);
    WireKeys(*view);
    view->SetMode(2);
    // The view stays in mode 2 throughout, because its own PollModeKeys only answers with a mode
    // and leaves the switch to the manager. Channel 8, or 1 with 0 held, asks for the next mode, 2
    // + 1 = 3. Channels 4 to 7 ask for modes 0 to 3 directly, and of 5 and 6 together the lower
    // wins. An answer of -1 means no request.
    const struct {
        std::initializer_list<int32_t> pressed;
        std::initializer_list<int32_t> held;
        bool menus;
        int32_t asked;
    } cases[] = {
        {{8}, {}, false, -1},  {{}, {}, true, -1},     {{8}, {}, true, 3},  {{1}, {0}, true, 3}, {{1}, {}, true, -1},
        {{4}, {}, true, 0},    {{5, 6}, {}, true, 1},  {{6}, {}, true, 2},  {{7}, {}, true, 3},  {{}, {8}, true, -1},
    };
    for (const auto& c : cases) {
        if (c.menus)
            DebugFlags::Set(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        else
            DebugFlags::Clear(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        keys.digital.clear();
        // Held keys lack the pressed bit, so channel 8 held down asks for nothing.
        for (int32_t channel : c.held)
            keys.digital[channel] = vyk::DigitalDown;
        for (int32_t channel : c.pressed)
            keys.digital[channel] = vyk::DigitalDown | vyk::DigitalPressed;
        vyk::ChannelSource::UpdateAll();
        // The index comes from the element's address, so c has to stay a reference into the array.
        EXPECT_EQ(view->PollModeKeys(), c.asked) << "case " << (&c - cases);
    }

    // Through the manager: mode 3 + 1 has no camera creature and ends in 0.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
    view->SetMode(3);
    // The last row left the debug menus enabled, so this press counts.
    Press({8});
    Manager().PollModeKeys();
    EXPECT_EQ(view->Mode(), 0);
    Press({});
    Manager().PollModeKeys();
    EXPECT_EQ(view->Mode(), 0);
}

TEST_F(CamViewTest, UpdatePlacesTheCameraFromItsCreatureOrTheFixedPlacement)
{
    auto* view = new CamView(true);
    Manager().AddView(view);
    Manager().Update(0.1f);
    vyk::Vec3 eye;
    view->MainCamera()->GetTransform().GetTranslation(&eye);
    EXPECT_EQ(eye, (Vec3{-200.0f, 0.0f, 50.0f}));
    Vec3 direction;
    view->MainCamera()->GetViewDirection(&direction);
    // The fixed camera looks at the origin, so its direction is the negated eye position,
    // normalized.
    const Vec3 toOrigin = Vec3{200.0f, 0.0f, -50.0f}.Normalized();
    EXPECT_NEAR(direction.x, toOrigin.x, 1e-5f);
    EXPECT_NEAR(direction.z, toOrigin.z, 1e-5f);

    auto* game = new GameCamView;
    Manager().AddView(game);
    Creature* fly = game->FlythroughCreature();
    fly->SetPosition({10.0f, 20.0f, 30.0f});
    fly->SetRotation({0.0f, 0.0f, 1.0f});
    Manager().Update(0.1f);
    // Only the transforms are compared, so the lens numbers play no part.
    vyk::Camera expected(1.0f, 1.0f, 1.0f, 2.0f);
    expected.SetPositionAngles({10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(game->MainCamera()->GetTransform() == expected.GetTransform());

    // The culling camera follows the second free-fly camera only while culling is separate.
    game->DebugflyCreature()->SetPosition({1.0f, 2.0f, 3.0f});
    Manager().Update(0.1f);
    vyk::Vec3 cull;
    game->CullCamera()->GetTransform().GetTranslation(&cull);
    EXPECT_EQ(cull, (Vec3{0.0f, 0.0f, 0.0f}));
    Manager().SetSeparateCulling(true);
    Manager().Update(0.1f);
    game->CullCamera()->GetTransform().GetTranslation(&cull);
    EXPECT_EQ(cull, (Vec3{1.0f, 2.0f, 3.0f}));
}

// Each update hands the creature scheduler where the open views see from, and the positions move with the
// cameras; before the first update no view counts, nor does a closed view or a manager that has gone.
TEST_F(CamViewTest, TheViewsCameraPositionsReachTheCreatureScheduler)
{
    // Declared before the service that is built with it, and so destroyed after it.
    vyk::Random random;
    vyktest::ScopedService<vyk::CreatureSimLod> simLod{random};
    EXPECT_EQ(simLod->NearestViewDistanceSq({0.0f, 0.0f, 0.0f}), vyk::CreatureSimLod::kNoViewDistanceSq);
    auto* fixed = new CamView(true);
    Manager().AddView(fixed);
    auto* game = new GameCamView;
    Manager().AddView(game);
    game->FlythroughCreature()->SetPosition({10.0f, 20.0f, 30.0f});
    Manager().Update(0.1f);
    // The point lies 10 above the fixed eye at z 50, and 10 squared is 100. The next one is 4
    // above the free-fly camera, which gives 16.
    EXPECT_FLOAT_EQ(simLod->NearestViewDistanceSq({-200.0f, 0.0f, 60.0f}), 100.0f) << "the fixed placement";
    EXPECT_FLOAT_EQ(simLod->NearestViewDistanceSq({10.0f, 20.0f, 34.0f}), 16.0f) << "the free-fly camera";
    game->FlythroughCreature()->SetPosition({10.0f, 50.0f, 70.0f});
    Manager().Update(0.1f);
    // The offset is (0, 30, 40), whose length is 50; the fixed view is more than 200 away and
    // doesn't compete.
    EXPECT_FLOAT_EQ(simLod->NearestViewDistance({10.0f, 20.0f, 30.0f}), 50.0f) << "the view moved with its camera";
    game->FlythroughCreature()->SetPosition({10.0f, 20.0f, 30.0f});

    // Marking is enough: the view is still in the manager but no longer counts at the next update.
    fixed->MarkClosed();
    Manager().Update(0.1f);
    EXPECT_FLOAT_EQ(simLod->NearestViewDistanceSq({10.0f, 20.0f, 34.0f}), 16.0f);
    // From the point near the closed view to the free-fly camera. The squared distance is 44100 +
    // 400 + 900 = 45400, where the fixed view gave 100 before.
    const Vec3 apart{210.0f, 20.0f, -30.0f};
    EXPECT_FLOAT_EQ(simLod->NearestViewDistanceSq({-200.0f, 0.0f, 60.0f}), apart.LengthSquared());
    CamViewManager::Destroy();
    EXPECT_EQ(simLod->NearestViewDistanceSq({0.0f, 0.0f, 0.0f}), vyk::CreatureSimLod::kNoViewDistanceSq);
    // Puts a manager back for the fixture's destructor to destroy.
    CamViewManager::Create();
}

TEST_F(CamViewTest, TheFirstUpdateReadsTheCullingFlag)
{
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
    // Setting the flag doesn't reach the manager by itself here, as this test installs no change
    // handler.
    EXPECT_FALSE(Manager().SeparateCulling());
    Manager().Update(0.0f);
    EXPECT_TRUE(Manager().SeparateCulling());
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
    Manager().Update(0.0f);
    EXPECT_TRUE(Manager().SeparateCulling()) << "only the first update reads the flag";
    device.ClearCalls();
    Manager().SetSeparateCulling(false);
    ASSERT_EQ(device.CallsOf(RenderOp::SetCullingViewport).Count(), 1);
    // Switching separate culling off clears the device's culling viewport at once, without an
    // update.
    EXPECT_EQ(device.CallsOf(RenderOp::SetCullingViewport)[0]->object, nullptr);
}

TEST_F(CamViewTest, TheRegionEnteredAloneIsTakenOnce)
{
    RegionDBase* west = AddRegion("west", {-100, -100, -100}, {10, 100, 100});
    RegionDBase* east = AddRegion("east", {-10, -100, -100}, {100, 100, 100});
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    auto* view = new GameCamView;
    Manager().AddView(view);
    Creature* fly = view->FlythroughCreature();
    // The boxes overlap from x -10 to 10. At x 0 both regions touch, so the current one stays:
    // west when coming from -50, east when coming from 50. At 500 neither touches and the last
    // region is kept, or null if there was none yet. The order of the steps is therefore part of
    // the test.
    const struct {
        float x;
        RegionDBase* region;
    } steps[] = {{500, nullptr}, {-50, west}, {0, west}, {50, east}, {0, east}, {-50, west}, {500, west}};
    for (const auto& step : steps) {
        fly->SetPosition({step.x, 0.0f, 0.0f});
        Manager().Update(0.1f);
        EXPECT_EQ(view->CurrentRegion(), step.region) << "at x " << step.x;
    }
}

TEST_F(CamViewTest, ShowCameraInfoPrintsThePosition)
{
    auto* view = new GameCamView;
    Manager().AddView(view);
    view->FlythroughCreature()->SetPosition({1.0f, 2.5f, -3.0f});
    Manager().Update(0.1f);
    EXPECT_EQ(device.CallsOf(RenderOp::PrintAtPixel).Count(), 0);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ShowCameraInfo);
    // The text is printed during the update; no render is needed.
    Manager().Update(0.1f);
    const auto prints = device.CallsOf(RenderOp::PrintAtPixel);
    ASSERT_EQ(prints.Count(), 1);
    EXPECT_STREQ(prints[0]->text.CText(), "Camera pos (1.000,2.500,-3.000)");
}

TEST_F(CamViewTest, RenderDrawsTheWorldTheVolumeAndTheInterfaceInOrder)
{
    auto* view = new GameCamView;
    Manager().AddView(view);
    Manager().Update(0.1f);
    // Lists only the calls that set up or end views or draw lines. An "@" marks a call with an
    // object, so a bare SetCullingViewport is one that clears it.
    const auto ops = [&] {
        std::string text;
        for (const vyk::RenderCall& call : device.Calls())
            if (call.op == RenderOp::SetCullingViewport || call.op == RenderOp::SetView ||
                call.op == RenderOp::DrawLine || call.op == RenderOp::EndView)
                text += std::string(vyk::RenderOpName(call.op)) + (call.object ? "@ " : " ");
        return text;
    };

    device.ClearCalls();
    Manager().Render(&device);
    // The view: its viewport, the world (which ends its view), the end of the view; then the default view
    // without a world, and the last view made current again.
    EXPECT_EQ(ops(), "SetView@ SetView@ EndView EndView SetView@ EndView SetView@ ");

    Manager().SetSeparateCulling(true);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawUi);
    // Cleared after the switch, since changing separate culling can itself call the device.
    device.ClearCalls();
    view->Render(&device);
    std::string expected = "SetCullingViewport@ SetView@ ";
    // The view volume has twelve edges: four around the near plane, four around the far plane and
    // four joining them.
    for (int i = 0; i < 12; ++i)
        expected += "DrawLine ";
    expected += "SetView@ EndView ";
    // The interface pass drops the culling viewport, draws in its own view, and then sets the view
    // and the culling viewport back.
    expected += "SetCullingViewport SetView@ EndView SetView@ SetCullingViewport@ EndView ";
    EXPECT_EQ(ops(), expected);
    const auto lines = device.CallsOf(RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 12);
    // A line's floats are two points of three each, at 0 and 3, and then the colour at 6.
    EXPECT_EQ(lines[0]->ColorAt(6), (vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f}));
    // The first line runs from the near plane's corner to the far plane's: 4 and 4000 along the view.
    Vec3 a = lines[0]->PointAt(0), b = lines[0]->PointAt(3);
    Vec3 position;
    view->MainCamera()->GetTransform().GetTranslation(&position);
    Vec3 direction;
    view->MainCamera()->GetViewDirection(&direction);
    // The corners lie off the view axis, so their plain distance is more than the plane's. The dot
    // product with the view direction gives the depth alone.
    EXPECT_NEAR((a - position).Dot(direction), 4.0f, 1e-3f);
    EXPECT_NEAR((b - position).Dot(direction), 4000.0f, 0.5f);
}

TEST_F(CamViewTest, RemoveClosedViewsKeepsTheLastView)
{
    CamView* views[3];
    // A reference to the pointer, so that the loop fills the array.
    for (CamView*& view : views) {
        view = new CamView(true);
        Manager().AddView(view);
    }
    views[0]->MarkClosed();
    views[2]->MarkClosed();
    Manager().RemoveClosedViews();
    ASSERT_EQ(Manager().Count(), 1);
    EXPECT_EQ(Manager().View(0), views[1]);
    // Three stacked views were 1/3 high each; full height shows that the removal laid out the rest
    // again.
    EXPECT_FLOAT_EQ(Manager().View(0)->MainViewport()->GetHeight(), 1.0f);
    views[1]->MarkClosed();
    Manager().RemoveClosedViews();
    EXPECT_EQ(Manager().Count(), 1);
}

TEST_F(CamViewTest, TheSingleViewIsTheOnlyGameView)
{
    EXPECT_EQ(GetSingleCamView(), nullptr);
    auto* game = new GameCamView;
    Manager().AddView(game);
    EXPECT_EQ(GetSingleCamView(), game);
    Manager().AddView(new CamView(true));
    EXPECT_EQ(GetSingleCamView(), nullptr);
    game->MarkClosed();
    Manager().RemoveClosedViews();
    EXPECT_EQ(GetSingleCamView(), nullptr) << "a plain view is no game view";
}

TEST_F(CamViewTest, TheGameCameraShowsOnlyFromTheNextSetMode)
{
    behaviors->Register("gamecameratest", vyk::CreateBehaviorOf<RecordingFly>);
    // The test keeps no pointer to the factory; the fixture's destructor removes all factories.
    new CreatureFactory(vyk::String::FromText("GameCamera"), nullptr, nullptr, vyk::String::FromText("gamecameratest"),
                        nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    auto* view = new GameCamView;
    Manager().AddView(view);
    view->SetMode(1);
    EXPECT_EQ(NameOf(view->CameraCreature()), "staticCam");
    view->SpawnGameCamera();
    Creature* camera = view->GameCameraCreature();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->HasFlags(Creature::kUpdateRateAlways | Creature::kUpdateRateOption));
    EXPECT_EQ(NameOf(view->CameraCreature()), "staticCam");
    // Mode 1 uses the game camera if there is one and "staticCam" otherwise, but a spawned camera
    // is only picked up when the mode is applied again.
    view->ReapplyMode();
    EXPECT_EQ(view->CameraCreature(), camera);
    view->DespawnGameCamera();
    EXPECT_EQ(NameOf(view->CameraCreature()), "staticCam");
    // Despawning switches the view back at once but only schedules the deletion, so the pointer
    // can still be read here.
    EXPECT_TRUE(camera->HasFlags(Creature::kScheduledForDeletion));

    // Hiding reaches the three camera creatures.
    Manager().HideCameras(true);
    EXPECT_TRUE(FlyOf(view->FlythroughCreature())->hidden);
    EXPECT_TRUE(FlyOf(view->DebugflyCreature())->hidden);
}

TEST_F(CamViewTest, TheCameraDebugFlagsReachTheManager)
{
    SetCommonDebugFlagChanged(CommonDebugFlag::FlythruCameraNotCulling, &CamViewManager::OnSeparateCullingFlag);
    SetCommonDebugFlagChanged(CommonDebugFlag::DontDrawCameras, &CamViewManager::OnHideCamerasFlag);
    auto* view = new GameCamView;
    Manager().AddView(view);
    // The handler runs inside Set, so the manager has changed before any update.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
    EXPECT_TRUE(Manager().SeparateCulling());
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    EXPECT_TRUE(FlyOf(view->FlythroughCreature())->hidden);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    EXPECT_FALSE(FlyOf(view->FlythroughCreature())->hidden);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling);
    EXPECT_FALSE(Manager().SeparateCulling());
    // The fixture's destructor doesn't remove these handlers, so the test does, or later flag
    // changes would still call them.
    SetCommonDebugFlagChanged(CommonDebugFlag::FlythruCameraNotCulling, nullptr);
    SetCommonDebugFlagChanged(CommonDebugFlag::DontDrawCameras, nullptr);
}

} // namespace
} // namespace viewtest
