#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/camera/GameCamera.h"
#include "game/core/GameSpecific.h"
#include "game/core/ScriptTypeRegistration.h"
#include "tests/support/GlWorldScene.h"
#include "tests/support/MsgTypeScope.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykMain/layer/MainLayer.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScene/world/Light.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScene/world/PortalWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>

namespace {

using vyk::Vec3;

// The test crypt drawn through the game's camera view, on the machine's OpenGL, set up as the game sets it
// up: the game's asset paths (its textures are DDS files in the platform's folder), the region's light
// settings read before its cell group, as the region loader reads them (the crypt is vertex lit from its
// file), the game's script classes and camera package, and the main layer's default lights on the device
// while the views draw.
class CamViewPictureTest : public GlWorldSceneFixture {
protected:
    void SetUpWorld() override
    {
        for (const char* file :
             {"/resources/levels/testcrypt/testcrypt.chn", "/resources/levels/testcrypt/testcrypt.lit",
              "/resources/levels/testcrypt/testcrypt.vtl", "/assets/textures/crate/pc/crate.dds",
              "/resources/models/boxcreature/boxcreature.chn",
              "/assets/textures/boxcreature_body/pc/boxcreature_body.dds",
              "/assets/textures/boxcreature_head/pc/boxcreature_head.dds",
              "/resources/animations/box_walk/box_walk.anc", "/assets/fonts/debug/debug.fnt",
              "/assets/textures/fonts/pc/debug.dds"}) {
            const std::filesystem::path to = scratch.Path() + "/data" + file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, to);
        }
        // The figures' palettes, which the texture checks below read.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(VYK_GAME_DATA) + "/assets/textures")) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with("_palette"))
                continue;
            const std::string file = "/assets/textures/" + name + "/pc/" + name + ".dds";
            std::filesystem::create_directories(std::filesystem::path(scratch.Path() + "/data" + file).parent_path());
            std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, scratch.Path() + "/data" + file);
        }
        for (const char* package : {"/assets/scripts/native", "/assets/scripts/camera"}) {
            std::filesystem::create_directories(scratch.Path() + "/data" + package);
            std::filesystem::copy(std::string(VYK_GAME_DATA) + package, scratch.Path() + "/data" + package);
        }
        StartEngine({EngineService::Scripts, EngineService::Animation, EngineService::Collision,
                     EngineService::Cells, EngineService::EnvironmentBlend, EngineService::Lighting,
                     EngineService::LightingData, EngineService::Behaviors, EngineService::CamViews,
                     EngineService::GameInput, EngineService::Fonts});
        hook.AddAssetPaths();
        // The script classes the 'native' package declares: the game's and the sound scripts'.
        RegisterGameScriptTypes();
        vyk::RegisterCommonMsgTypes();
        hook.RegisterDebugFlags();
        GameSpecific::RegisterBehaviors();
        for (const char* name : {"flythrough_camera", GameCamera::kBehaviorName})
            new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr, vyk::String::FromText(name), nullptr,
                                vyk::String(), vyk::String(), {}, nullptr, {});
        vyk::LightingManager::Instance()->ReadSettings(vyk::Symbol::FromText("testcrypt"));
        group = vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        ASSERT_TRUE(group) << log.All();
        group->SetSpace(CommonSpaceManager::Common());
        for (int32_t i = 0; i < vyk::MainLayer::kLightCount; ++i)
            lights[i] = vyk::MainLayer::MakeDefaultLight(i);
        // The nave's purple background (half strength on the device) shows where nothing is drawn.
        vyk::Cell* nave = vyk::CellManager::Instance()->FindCell(vyk::Symbol::FromText("nave"));
        ASSERT_NE(nave, nullptr);
        nave->SetBackgroundColor({0.5f, 0.25f, 1, 1});
    }
    void ReleaseDeviceObjects() override
    {
        if (CamViewManager::Instance()) {
            CamViewManager::Destroy();
            CamViewManager::Create();
        }
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
        hook.LevelTeardown();
        for (vyk::RefCountPtr<vyk::DirectedLight>& light : lights)
            light.Release();
        GlWorldSceneFixture::ReleaseDeviceObjects();
    }

    // The views' frame: their update, then their drawing under the default lights, read back.
    void DrawViews()
    {
        CamViewManager::Instance()->Update(1.0f / 30);
        render->BeginFrame();
        for (const vyk::RefCountPtr<vyk::DirectedLight>& light : lights)
            render->AddLight(light.Get());
        CamViewManager::Instance()->Render(render.get());
        render->ClearLights();
        DrawFrame();
    }
    // The first frame sets the environment blend's targets, which its update reaches by the second.
    void DrawViewsSettled()
    {
        DrawViews();
        vyk::EnvironmentBlend::Instance()->Update(1.0f / 30);
        DrawViews();
    }

    // A box creature standing at the point, turned about z, of a class posed by its walk taken from the
    // reel alone; null (the test failed) when the class cannot be made.
    Creature* SpawnBox(const Vec3& at, float heading)
    {
        if (!boxClassMade) {
            vyk::BehaviorManager::Instance()->Register("donothing", vyk::CreateDoNothingBehavior);
            const vyk::RefCountPtr<vyk::Model> boxModel =
                vyk::ModelManager::Instance()->GetModel(vyk::Symbol::FromText("boxcreature"));
            EXPECT_TRUE(boxModel) << log.All();
            vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
            vyk::AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
            reels.Add(animations->LoadReel(vyk::Symbol::FromText("box_walk")));
            EXPECT_TRUE(reels[0]) << log.All();
            if (!boxModel || !reels[0])
                return nullptr;
            const vyk::RefCountPtr<vyk::Animation> walk = animations->GetAnimation(
                reels, boxModel->GetSkeleton(), vyk::String(), vyk::Symbol::FromText("box"), nullptr);
            EXPECT_TRUE(walk) << log.All();
            if (!walk)
                return nullptr;
            new CreatureFactory(vyk::String::FromText("boxcreature"), boxModel.Get(), walk.Get(),
                                vyk::String::FromText("donothing"), nullptr, vyk::String(), vyk::String(), {},
                                nullptr, {});
            boxClassMade = true;
        }
        return SpawnCreatureScaled(vyk::String::FromText("boxcreature"), at, {0, 0, heading}, {1, 1, 1}, nullptr,
                                   vyk::String());
    }

    // The game's view, made as the game makes it, and its free-fly camera's creature; null (the test failed)
    // without them.
    Creature* FreeFlyCamera()
    {
        hook.RegisterDebugBehaviors();
        hook.CreateCamView();
        GameCamView* view = GetSingleCamView();
        EXPECT_NE(view, nullptr);
        Creature* fly = view ? view->FlythroughCreature() : nullptr;
        EXPECT_NE(fly, nullptr);
        return fly;
    }
    // How many pixels of two frames differ in colour.
    static int32_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int32_t count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
        return count;
    }

    MsgTypeScope msgTypes;
    GameSpecific hook;
    bool boxClassMade = false;
    vyk::RefCountPtr<vyk::DirectedLight> lights[vyk::MainLayer::kLightCount];
};

TEST_F(CamViewPictureTest, TheFreeFlyCameraPlacedByItsMessageSeesTheNavesLitTexturedWalls)
{
    Creature* fly = FreeFlyCamera();
    ASSERT_NE(fly, nullptr);
    // In the nave, where the world's own picture test stands.
    const Vec3 position{0, 384, 64};
    const Vec3 angles{0, 0, -std::numbers::pi_v<float> / 2};
    SetCameraPosMsg place(position, angles);
    fly->HandleMsg(place);
    DrawViewsSettled();
    const std::vector<uint32_t> throughView = frame;
    // The level has no roof: over the wall to the yard the sky is the background colour. Through the yard
    // door the yard's far wall closes the view, in the planks' tones under the yard's ambient light alone
    // (the moon does not reach a wall that faces the nave), darker than the nave's walls.
    ExpectPixelNear(throughView, kFrameWidth, 320, 15, 0x402080, 4, "the sky over the wall to the yard");
    const Rgb yardWall = RgbOf(throughView[size_t(240 * kFrameWidth + 320)]);
    EXPECT_TRUE(yardWall.red >= 30 && yardWall.red <= 70) << "the yard's far wall: " << yardWall;
    EXPECT_GT(yardWall.red, yardWall.green) << "the yard's far wall: " << yardWall;
    EXPECT_GT(yardWall.green, yardWall.blue) << "the yard's far wall: " << yardWall;
    // Looking down the nave, its two walls fill the frame's sides above the horizon, in the crate's plank
    // tones under the warm light the nave's torch bakes into them: texels of (120, 85, 45) and
    // (150, 110, 60) times vertex colours of about a half to four fifths in red, less in green and blue
    // (the nave's ambient light alone, about a quarter, would leave them near black).
    for (const int32_t x : {10, 40, 600, 630}) {
        for (const int32_t y : {60, 120, 200}) {
            const Rgb pixel = RgbOf(throughView[size_t(y * kFrameWidth + x)]);
            const std::string where = "the nave's wall at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            EXPECT_TRUE(pixel.red >= 60 && pixel.red <= 130) << where << ": " << pixel;
            EXPECT_TRUE(pixel.green >= 34 && pixel.green <= 90) << where << ": " << pixel;
            EXPECT_TRUE(pixel.blue >= 15 && pixel.blue <= 50) << where << ": " << pixel;
            EXPECT_GT(pixel.red, pixel.green) << where << ": " << pixel;
            EXPECT_GT(pixel.green, pixel.blue) << where << ": " << pixel;
        }
    }
    EXPECT_EQ(log.Count("Error"), 0) << log.All();

    // The same placement drawn straight through the world drawing.
    camera.SetPositionAngles(position, angles);
    camera.SetFieldOfView(CamView::kFieldOfView);
    camera.SetAspect(CamView::kAspect);
    camera.SetNear(CamView::kNear);
    camera.SetFar(CamView::kFar);
    render->BeginFrame();
    vyk::RenderView(&viewport, &camera, CommonSpaceManager::Common(), nullptr, nullptr, true, nullptr);
    DrawFrame();
    EXPECT_EQ(DifferingPixels(frame, throughView), 0) << "the view draws what its camera sees";
}

TEST_F(CamViewPictureTest, InModeOneTheGameCameraBehindABoxCreatureSeesTheBox)
{
    // Against the nave's west wall, turned so that the game camera 320 units behind it stands inside the
    // nave near the east wall.
    const Vec3 boxAt{-160, 320, 0};
    Creature* box = SpawnBox(boxAt, std::numbers::pi_v<float>);
    ASSERT_NE(box, nullptr) << log.All();

    // The game's view, and its game camera with the camera package's script, following the box with a
    // setup of the test's: 320 units behind, its focus 16 units up, where the follow camera's collision
    // probe (a sphere of 10) starts clear of the floor. The camera eases out to it within the script's
    // limits on the collided range's acceleration, in under three seconds.
    constexpr float kFocusHeight = 16.0f;
    hook.RegisterDebugBehaviors();
    hook.CreateCamView();
    GameCamView* view = GetSingleCamView();
    ASSERT_NE(view, nullptr);
    view->SpawnGameCamera();
    GameCamera* gameCamera = view->GetGameCamera();
    ASSERT_NE(gameCamera, nullptr) << log.All();
    EXPECT_NE(gameCamera->GetScript(), nullptr) << log.All();
    CameraSetup* behind = gameCamera->CreateSetup(vyk::String::FromText("behind"));
    behind->SetRange(320.0f);
    behind->SetFocusHeight(kFocusHeight);
    gameCamera->SetCurrentSetup(behind);
    gameCamera->FollowCreature(box, true);
    view->SetMode(1);
    ASSERT_EQ(view->CameraCreature(), view->GameCameraCreature());
    for (int i = 0; i < 150; ++i)
        gameCamera->Update(1.0f / 30);
    DrawViewsSettled();
    const std::vector<uint32_t> withBox = frame;
    vyk::Vec3 eye;
    view->MainCamera()->GetTransform().GetTranslation(&eye);
    EXPECT_NEAR((eye - Vec3{boxAt.x + 320, boxAt.y, boxAt.z + kFocusHeight}).Length(), 0.0f, 1e-3f)
        << "behind the box";

    // The box gone, the camera holds where it stood: what the frame lost is the box, about the frame's
    // middle (its focus), in its body's brown checks under the default lights and its head's pale face.
    vyk::CreatureTick::Instance()->ScheduleCreatureForDeletion(box);
    vyk::CreatureTick::Instance()->DeleteScheduledCreatures();
    gameCamera->Update(1.0f / 30);
    EXPECT_EQ(gameCamera->GetFocusCreature(), nullptr);
    DrawViews();
    vyk::Vec3 heldEye;
    view->MainCamera()->GetTransform().GetTranslation(&heldEye);
    EXPECT_NEAR((heldEye - eye).Length(), 0.0f, 1e-4f) << "the camera holds";
    // The focus is on the box's axis, level with the eye: the box rises from its feet about 20 rows below
    // the frame's middle row (its crown 54 units above the eye, about 70 rows above the middle at this
    // range) and stands upright, its pale head above its brown body (rows count down from the top).
    int32_t differing = 0, outside = 0, body = 0, face = 0;
    int64_t bodyRows = 0, faceRows = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const size_t at = size_t(y * kFrameWidth + x);
            if ((withBox[at] & 0xFFFFFF) == (frame[at] & 0xFFFFFF))
                continue;
            ++differing;
            outside += std::abs(x - kFrameWidth / 2) > 60 || y > kFrameHeight / 2 + 30 || y < kFrameHeight / 2 - 120;
            const Rgb c = RgbOf(withBox[at]);
            const bool brown = c.red >= 60 && c.red <= 130 && c.red > c.green && c.green > c.blue;
            const bool pale = c.red >= 170 && c.red > c.green && c.green > c.blue;
            body += brown;
            face += pale;
            bodyRows += brown ? y : 0;
            faceRows += pale ? y : 0;
        }
    }
    EXPECT_GT(differing, 800) << "the box is seen";
    EXPECT_EQ(outside, 0) << "the box stands at the camera's focus";
    EXPECT_GT(body, 300) << "the box's body";
    EXPECT_GT(face, 300) << "the box's head";
    if (body > 0 && face > 0) {
        const double bodyRow = double(bodyRows) / body, faceRow = double(faceRows) / face;
        EXPECT_LT(faceRow, bodyRow - 20.0) << "the head is above the body: the box stands upright";
    }
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

// The crypt's walls and floors, and the crates, are drawn with the crate texture; the creatures with the box
// creature's textures and the figures' palettes. The opaque ones ship as DDS files of opaque RGB pixels, so
// that materials over them write depth as they draw: the walls then hide what stands behind them, and a
// creature is not covered by world geometry that the frame queued before it (a cell drawn first, through
// whose portal the creature is seen), whatever order the frame draws them in. Over a texture of another
// format they would not write depth. The box creature's head, half see-through at its rim, is blended, and
// so drawn after every opaque batch.
TEST_F(CamViewPictureTest, TheWorldsAndTheCreaturesOpaqueTexturesWriteDepth)
{
    std::vector<std::string> opaque = {"crate", "boxcreature_body"};
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path() + "/data/assets/textures")) {
        if (entry.path().filename().string().ends_with("_palette"))
            opaque.push_back(entry.path().filename().string());
    }
    ASSERT_GT(opaque.size(), 8u) << "the figures' palettes, malrek's among them";
    for (const std::string& name : opaque) {
        const vyk::RefCountPtr<vyk::Pixmap> pixmap =
            vyk::PixmapManager::Instance()->GetPixmap(vyk::Symbol::FromText(name.c_str()));
        ASSERT_TRUE(pixmap) << name << log.All();
        EXPECT_TRUE(pixmap->WritesDepth()) << name;
        EXPECT_FALSE(pixmap->IsTranslucent()) << name;
    }
    const vyk::RefCountPtr<vyk::Pixmap> head =
        vyk::PixmapManager::Instance()->GetPixmap(vyk::Symbol::FromText("boxcreature_head"));
    ASSERT_TRUE(head) << log.All();
    EXPECT_TRUE(head->IsTranslucent());
}

// The yard and the nave, joined by the yard door's portal. From the yard, looking through the door, the
// view walks into the nave and a box creature standing there is seen in the doorway, though the yard's
// floor and walls were queued before it; with the door behind the camera the nave is not drawn and the box
// changes nothing.
TEST_F(CamViewPictureTest, ABoxCreatureInTheNaveIsSeenFromTheYardThroughTheDoorOnly)
{
    Creature* fly = FreeFlyCamera();
    ASSERT_NE(fly, nullptr);
    const auto drawWithAndWithoutBox = [&](float heading, std::vector<uint32_t>* with, std::vector<uint32_t>* without) {
        // In the yard, 200 units from the wall to the nave, level with the box's head.
        SetCameraPosMsg place(Vec3{0, -200, 64}, Vec3{0, 0, heading});
        fly->HandleMsg(place);
        DrawViewsSettled();
        *without = frame;
        Creature* box = SpawnBox({0, 96, 0}, -std::numbers::pi_v<float> / 2);
        ASSERT_NE(box, nullptr);
        DrawViews();
        *with = frame;
        vyk::CreatureTick::Instance()->ScheduleCreatureForDeletion(box);
        vyk::CreatureTick::Instance()->DeleteScheduledCreatures();
    };

    std::vector<uint32_t> with, without;
    drawWithAndWithoutBox(std::numbers::pi_v<float> / 2, &with, &without);
    // Seen through the door: its brown body and pale head about the frame's middle columns.
    int32_t body = 0, face = 0, outside = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const size_t at = size_t(y * kFrameWidth + x);
            if ((with[at] & 0xFFFFFF) == (without[at] & 0xFFFFFF))
                continue;
            const Rgb c = RgbOf(with[at]);
            body += c.red >= 60 && c.red <= 130 && c.red > c.green && c.green > c.blue;
            face += c.red >= 140 && c.red >= c.green && c.green >= c.blue;
            outside += std::abs(x - kFrameWidth / 2) > 80;
        }
    }
    EXPECT_GT(body, 200) << "the box's body through the door";
    EXPECT_GT(face, 50) << "the box's head through the door";
    EXPECT_EQ(outside, 0) << "the box stands in the doorway, straight ahead";

    // Turned away from the door: the same box draws nothing.
    drawWithAndWithoutBox(-std::numbers::pi_v<float> / 2, &with, &without);
    EXPECT_EQ(DifferingPixels(with, without), 0) << "the box beyond the unseen door";
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

// A creature's debug text stands where the view's camera sees its point, in the text's colour, and the
// world drawn under it is left as it was elsewhere; a point behind the camera writes nothing.
TEST_F(CamViewPictureTest, DebugTextAtAWorldPointStandsWhereTheViewSeesIt)
{
    hook.RegisterDebugBehaviors();
    hook.CreateCamView();
    GameCamView* view = GetSingleCamView();
    ASSERT_NE(view, nullptr);
    SetCameraPosMsg place(Vec3{0, 384, 64}, Vec3{0, 0, -std::numbers::pi_v<float> / 2});
    view->FlythroughCreature()->HandleMsg(place);
    DrawViewsSettled();
    const std::vector<uint32_t> plain = frame;
    const vyk::Matrix& eye = view->MainCamera()->GetTransform();
    Vec3 from;
    eye.GetTranslation(&from);
    Vec3 ahead;
    eye.RotateVector(Vec3{0, 0, -200}, &ahead);
    const vyk::Vec4 green{0, 1, 0, 1};
    const auto drawWithText = [&](const Vec3& point) {
        CamViewManager::Instance()->Update(1.0f / 30);
        render->BeginFrame();
        for (const vyk::RefCountPtr<vyk::DirectedLight>& light : lights)
            render->AddLight(light.Get());
        CamViewManager::Instance()->Render(render.get());
        hook.DrawTextInCamViews(point, green, "WATCHMAN");
        render->ClearLights();
        DrawFrame();
    };

    // The point straight ahead projects to the frame's middle, where the text starts.
    drawWithText(from + ahead);
    int32_t greenNear = 0;
    int32_t changedElsewhere = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const size_t at = size_t(y * kFrameWidth + x);
            const bool nearPoint = x >= kFrameWidth / 2 - 8 && x < kFrameWidth / 2 + 160 &&
                                   y >= kFrameHeight / 2 - 24 && y < kFrameHeight / 2 + 24;
            const Rgb pixel = RgbOf(frame[at]);
            if (nearPoint)
                greenNear += pixel.green > pixel.red + 60 && pixel.green > pixel.blue + 60;
            else
                changedElsewhere += (frame[at] & 0xFFFFFF) != (plain[at] & 0xFFFFFF);
        }
    }
    EXPECT_GT(greenNear, 40) << "the text's strokes at the point";
    EXPECT_EQ(changedElsewhere, 0);

    drawWithText(from - ahead);
    EXPECT_EQ(DifferingPixels(frame, plain), 0) << "nothing for a point behind the camera";
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

} // namespace
