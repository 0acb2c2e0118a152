#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "tests/support/EngineScope.h"
#include "tests/support/GlScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScene/world/PortalWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>

namespace {

using vyk::Vec3;

// The test crypt drawn through the game's camera view, on the machine's OpenGL.
class CamViewPictureTest : public GlSceneFixture {
protected:
    void SetUp() override
    {
        GlSceneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(vyk::SetInstallPath(scratch.Path().c_str()));
        for (const char* file : {"/resources/levels/testcrypt/testcrypt.chn"}) {
            const std::filesystem::path to = scratch.Path() + "/data" + file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, to);
        }
        vyk::HDPathMode = vyk::kHDPathDataFolder;
        vyk::CreateFileSystemManager(vyk::String());
        EngineSettings settings;
        settings.loadOverrideFile = false;
        engine.emplace(std::initializer_list<EngineService>{EngineService::Collision, EngineService::Cells,
                                                           EngineService::EnvironmentBlend, EngineService::Behaviors,
                                                           EngineService::CamViews, EngineService::GameInput},
                       settings);
        vyk::RenderDevice::SetInstance(render.get());
        vyk::RegisterCommonMsgTypes();
        RegisterCameraBehaviors();
        new CreatureFactory(vyk::String::FromText("flythrough_camera"), nullptr, nullptr,
                            vyk::String::FromText("flythrough_camera"), nullptr, vyk::String(), vyk::String(), {},
                            nullptr, {});
        group = vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        ASSERT_TRUE(group) << log.All();
        group->SetSpace(CommonSpaceManager::Common());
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
        group.Release();
        engine.reset();
        vyk::RenderDevice::SetInstance(nullptr);
        if (vyk::FileSystemManager::Instance())
            vyk::DeleteFileSystemManager();
        vyk::SetInstallPath("");
    }

    LogCapture log;
    ScratchFolder scratch;
    std::optional<EngineScope> engine;
    vyk::RefCountPtr<vyk::CellGroup> group;
};

TEST_F(CamViewPictureTest, TheFreeFlyCameraPlacedByItsMessageSeesTheNave)
{
    auto* view = new GameCamView;
    CamViewManager::Instance()->AddView(view);
    Creature* fly = view->FlythroughCreature();
    ASSERT_NE(fly, nullptr);
    // In the nave, where the world's own picture test stands.
    const Vec3 position{0, 2, 12};
    const Vec3 angles{-std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, 0};
    SetCameraPosMsg place(position, angles);
    fly->HandleMsg(place);
    // The nave's purple background (half strength on the device) shows where the camera stands in it.
    vyk::Cell* nave = vyk::CellManager::Instance()->FindCell(vyk::Symbol::FromText("nave"));
    ASSERT_NE(nave, nullptr);
    nave->SetBackgroundColor({0.5f, 0.25f, 1, 1});
    const auto drawView = [&] {
        CamViewManager::Instance()->Update(1.0f / 30);
        render->BeginFrame();
        CamViewManager::Instance()->Render(render.get());
        DrawFrame();
    };
    // The first view sets the environment blend's targets, which its update reaches.
    drawView();
    vyk::EnvironmentBlend::Instance()->Update(1.0f / 30);
    drawView();
    const std::vector<uint32_t> throughView = frame;
    ExpectPixelNear(throughView, kFrameWidth, 320, 240, 0x402080, 4, "the nave's open far end");
    // Looking down the nave, its two walls fill the frame's sides above the horizon: drawn, not background.
    for (const int32_t x : {10, 40, 600, 630}) {
        for (const int32_t y : {60, 120, 200}) {
            const uint32_t pixel = throughView[size_t(y * kFrameWidth + x)];
            int32_t apart = 0;
            for (int32_t shift : {16, 8, 0})
                apart = std::max(apart, std::abs(int32_t(pixel >> shift & 255) - int32_t(0x402080u >> shift & 255)));
            EXPECT_GT(apart, 16) << "the nave's wall at (" << x << ", " << y << "): " << std::hex << (pixel & 0xFFFFFF);
        }
    }

    // The same placement drawn straight through the world drawing.
    camera.SetPositionAngles(position, angles);
    camera.SetFieldOfView(CamView::kFieldOfView);
    camera.SetAspect(CamView::kAspect);
    camera.SetNear(CamView::kNear);
    camera.SetFar(CamView::kFar);
    render->BeginFrame();
    vyk::RenderView(&viewport, &camera, CommonSpaceManager::Common(), nullptr, nullptr, true, nullptr);
    DrawFrame();
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        differing += (frame[i] & 0xFFFFFF) != (throughView[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << "the view draws what its camera sees";
}

} // namespace
