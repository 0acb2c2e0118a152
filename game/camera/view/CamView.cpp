/*
 * Moves a view's cameras and draws what they see. SetMode chooses the creature whose placement
 * counts, Update copies that placement into the main camera and then works out the region and the
 * UI's matrix from it, and Render draws through one viewport. That viewport is shared, so a step
 * that puts the overlay camera on it puts the main camera back afterwards. The game's view adds
 * its own camera by overriding GetCameraCreature, which the base SetMode calls.
 */
#include "game/camera/view/CamView.h"

#include "game/camera/GameCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/view/CamViewCameras.h"
#include "game/camera/view/CamViewManager.h"
#include "game/input/Input.h"
#include "game/ui/GameUI.h"
#include "vykInput/common/CommonInput.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/PortalWalk.h"
#include "vykScene/world/Spline.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Timer.h"

#include <cmath>
#include <numbers>

namespace {

// The overlay spaces the views have taken in this run.
int32_t s_overlayCount = 0;

// The radius of the region query around the camera.
constexpr float kRegionProbeRadius = 1.0f;

bool CommonFlag(uint32_t flag)
{
    return DebugFlags::IsSet(kDebugCommon, flag);
}

void SendTo(Creature* creature, vyk::Msg& msg)
{
    if (creature)
        creature->HandleMsg(msg);
}

// Deletion is handed to the creature tick rather than done here; without a tick nothing is
// scheduled.
void DeleteCreature(Creature* creature)
{
    if (!creature)
        return;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->ScheduleCreatureForDeletion(creature);
}

} // namespace

CamView::CamView(bool noDebugCameras)
{
    DebugTrace("Setup camera\n");
    m_mainCamera = ::new (vyk::AllocKind::Camera) vyk::Camera(kFieldOfView, kAspect, kNear, kFar);
    m_overlayCamera = ::new (vyk::AllocKind::Camera) vyk::Camera(0.0f, 0.0f, 0.0f, kOverlayFar);
    m_space = CommonSpaceManager::Common();
    // The number is used up even when no space is found, and destroying a view does not give it
    // back; the count runs on until ResetOverlayCount.
    const int32_t overlay = s_overlayCount++;
    if (CommonSpaceManager* spaces = CommonSpaceManager::Instance())
        m_overlaySpace = spaces->OverlaySpace(overlay);
    if (!m_overlaySpace)
        DebugPrint("CamView: there is no overlay space %d for this view; it draws no user interface\n", overlay);
    DebugTrace("Setup viewport\n");
    m_mainViewport = std::make_unique<vyk::Viewport>(0.0f, 0.0f, 1.0f, 1.0f);
    m_cullCamera = ::new (vyk::AllocKind::Camera) vyk::Camera(kFieldOfView, kAspect, kNear, kFar);
    m_cullViewport = std::make_unique<vyk::Viewport>(0.0f, 0.0f, 1.0f, 1.0f);
    m_cullViewport->SetCamera(m_cullCamera.Get());
    CamViewCameras::Add(m_mainCamera.Get());

    if (!noDebugCameras) {
        m_commonInput.reset(::new (vyk::AllocKind::VykInput) CommonInput);
        const vyk::String flyClass = vyk::String::FromText("flythrough_camera");
        // Without the factory both free-fly handles stay empty, and Update falls back to its fixed
        // placement.
        if (CreatureFactory* factory = FindCreatureFactory(flyClass)) {
            const vyk::Vec3 position{kFlyStart[0], kFlyStart[1], kFlyStart[2]};
            const vyk::Vec3 angles{0.0f, kFlyStartPitch, 0.0f};
            const vyk::Vec3 scale{1.0f, 1.0f, 1.0f};
            const vyk::String none;
            m_flythroughCreature.Set(factory->CreateCreature(position, angles, scale,
                                                             vyk::String::FromText("flythrough_camera"), nullptr,
                                                             none, nullptr, nullptr, nullptr));
            m_debugflyCreature.Set(factory->CreateCreature(position, angles, scale,
                                                           vyk::String::FromText("debugfly_camera"), nullptr, none,
                                                           nullptr, nullptr, nullptr));
        }
        // This sets up mode 0 by hand: the flythrough camera places the view and holds the keys.
        // The debugfly camera is sent no input message until the first SetMode.
        m_cameraCreature = m_flythroughCreature;
        m_mode = 0;
        SetCameraInputMsg input(m_commonInput.get());
        SendTo(m_flythroughCreature, input);
        m_drawRecord = std::make_unique<vyk::LastGoodPosition>();
    }
}

CamView::~CamView()
{
    DeleteCreature(m_flythroughCreature);
    DeleteCreature(m_debugflyCreature);
    MarkClosed();
    CamViewCameras::Remove(m_mainCamera.Get());
    if (m_cullViewport)
        m_cullViewport->SetCamera(nullptr);
    if (m_mainViewport)
        m_mainViewport->SetCamera(nullptr);
}

void CamView::MarkClosed()
{
    m_closed = true;
    m_overlayList = nullptr;
}

// After this, Update returns at once and Render leaves out the world and the view volume. The
// pointer is cleared last because Remove needs it.
void CamView::DropMainCamera()
{
    CamViewCameras::Remove(m_mainCamera.Get());
    if (m_mainViewport)
        m_mainViewport->SetCamera(nullptr);
    m_mainCamera = nullptr;
}

void CamView::ResetOverlayCount()
{
    s_overlayCount = 0;
}

// Mode 2 shares mode 0's creature, but SetMode gives it no keys, so the camera stands still. Mode
// 3 answers with the creature in use now, so the view keeps its place; with the flag off it gives
// null, which SetMode turns into mode 0.
Creature* CamView::GetCameraCreature(int32_t mode)
{
    switch (mode) {
    case 0:
    case 2:
        return m_flythroughCreature;
    case 3:
        return CommonFlag(CommonDebugFlag::FlythruCameraNotCulling) ? m_cameraCreature.Get() : nullptr;
    default:
        return nullptr;
    }
}

// True means the request was accepted, not that the mode was kept: in a plain view SetMode(1)
// finds no creature, ends in mode 0 and still returns true.
bool CamView::SetMode(int32_t mode)
{
    if (mode < 0)
        return false;
    m_mode = mode;
    Creature* camera = GetCameraCreature(mode);
    if (!camera) {
        m_mode = 0;
        camera = GetCameraCreature(0);
    }
    m_cameraCreature.Set(camera);
    Creature* first = m_flythroughCreature;
    Creature* second = m_debugflyCreature;
    vyk::ChannelSource* input = nullptr;
    // In the other modes both free-fly cameras get a null source, so neither is steered by the
    // keys.
    if (m_mode == 0 || m_mode == 3)
        input = m_commonInput.get();
    if (m_mode == 3)
        std::swap(first, second);
    SetCameraInputMsg toFirst(input);
    SendTo(first, toFirst);
    SetCameraInputMsg toSecond(nullptr);
    SendTo(second, toSecond);
    return true;
}

void CamView::HideCameras(bool hidden)
{
    HideCameraMsg msg(hidden);
    SendTo(m_flythroughCreature, msg);
    SendTo(m_debugflyCreature, msg);
    // The camera in use can be one of the two free-fly cameras, which then gets the message twice.
    SendTo(m_cameraCreature, msg);
}

int32_t CamView::PollModeKeys()
{
    if (!CommonFlag(CommonDebugFlag::EnableDebugMenus) || !m_commonInput)
        return -1;
    const CommonInput& keys = *m_commonInput;
    auto pressed = [&](int32_t channel) { return (keys.Digital(channel) & vyk::DigitalPressed) != 0; };
    // The first match wins: channel 8, then channel 1 while 0 is held, then 4 to 7 for modes 0 to
    // 3, so channel 6 asks for mode 2. Stepping on from mode 3 asks for 4, which SetMode turns
    // into 0.
    if (pressed(8))
        return m_mode + 1;
    if ((keys.Digital(0) & vyk::DigitalDown) != 0 && pressed(1))
        return m_mode + 1;
    for (int32_t channel = 4; channel <= 7; ++channel)
        if (pressed(channel))
            return channel - 4;
    return -1;
}

void CamView::PlaceFrom(vyk::Camera* camera, const Creature* creature)
{
    camera->SetPositionAngles(creature->Position(), creature->Rotation());
}

void CamView::Update(float dt)
{
    if (!m_mainCamera || !m_mainViewport)
        return;
    if (Creature* creature = m_cameraCreature)
        PlaceFrom(m_mainCamera.Get(), creature);
    else
        m_mainCamera->LookAt({-200.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f});
    CamViewManager* manager = CamViewManager::Instance();
    if (manager && manager->SeparateCulling())
        if (Creature* creature = m_debugflyCreature)
            PlaceFrom(m_cullCamera.Get(), creature);
    // Both calls read the transform placed above; run earlier, they would lag a frame behind the
    // camera.
    TrackRegion();
    UpdateGameUI(dt);
}

void CamView::UpdateGameUI(float dt)
{
    GameUI* ui = GetGameUI();
    if (!ui || ui->View() != this)
        return;
    const vyk::Camera& camera = *m_mainCamera;
    vyk::Matrix view;
    camera.GetTransform().Inverted(&view);
    vyk::Matrix projection;
    projection.SetPerspective(camera.GetFieldOfView(), camera.GetAspect(), camera.GetNear(), camera.GetFar());
    vyk::Matrix viewProjection;
    viewProjection.Multiply(projection, view);
    // Handed over before the tree updates, so the tree works with this frame's camera.
    ui->SetCameraViewProjection(viewProjection);
    ui->UpdateTree(dt);
}

void CamView::DrawGameUI(vyk::RenderDevice* device)
{
    GameUI* ui = GetGameUI();
    if (!ui || ui->View() != this)
        return;
    // The UI's entities stand in the overlay camera's space, as the overlay's do.
    m_mainViewport->SetCamera(m_overlayCamera.Get());
    device->SetView(m_mainViewport.get());
    ui->DrawTree();
    // The line-of-sight and debug lines that Render draws next belong to the world, so the main
    // camera has to be back on the viewport and the device given the view again.
    m_mainViewport->SetCamera(m_mainCamera.Get());
    device->SetView(m_mainViewport.get());
}

void CamView::TrackRegion()
{
    vyk::Vec3 position;
    m_mainCamera->GetTransform().GetTranslation(&position);
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        vyk::Array<RegionDBase*> found{vyk::AllocKind::Camera};
        regions->RegionsTouchingSphere(position, kRegionProbeRadius, true, found);
        // The region changes only when the sphere touches exactly one. In a doorway between two
        // regions, or outside them all, the last region stays, so the level keeper is not applied
        // back and forth while the camera crosses.
        if (found.Count() == 1 && found[0] != m_currentRegion) {
            m_currentRegion = found[0];
            vyk::ApplyRegionLevelKeeper(m_currentRegion);
            if (CommonFlag(CommonDebugFlag::DrawHelperCreatures))
                vyk::DebugMessages::Add("moved to region '%s'", m_currentRegion->Name().CText());
        }
    }
    if (CommonFlag(CommonDebugFlag::ShowCameraInfo))
        if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
            device->PrintAtPixel(kInfoX * 2, kInfoY * 2, "Camera pos (%.3f,%.3f,%.3f)", position.x, position.y,
                                 position.z);
}

void CamView::DrawViewVolume(vyk::RenderDevice* device) const
{
    const vyk::Camera& camera = *m_mainCamera;
    // Half the height at distance d is t * d, and half the width is r times that. With the default
    // lens t is about 0.577, so the far corners at 4000 lie about 2309 up or down and 3079 to the
    // sides.
    const float t = std::tan(camera.GetFieldOfView() * 0.5f);
    const float r = camera.GetAspect();
    auto corners = [&](float d, vyk::Vec3* out) {
        out[0] = {d, -r * t * d, -t * d};
        out[1] = {d, r * t * d, -t * d};
        out[2] = {d, r * t * d, t * d};
        out[3] = {d, -r * t * d, t * d};
    };
    vyk::Vec3 nearCorners[4];
    vyk::Vec3 farCorners[4];
    corners(camera.GetNear(), nearCorners);
    corners(camera.GetFar(), farCorners);
    // The corners are in the frame that looks along +x; the camera's transform looks along its own -z.
    vyk::Matrix frame = camera.GetTransform();
    frame.PreRotateZ(std::numbers::pi_v<float> / 2.0f);
    frame.PreRotateY(std::numbers::pi_v<float> / 2.0f);
    for (int i = 0; i < 4; ++i) {
        // The argument is a copy because the result is written over the same corner.
        frame.Transform(&nearCorners[i], vyk::Vec3(nearCorners[i]));
        frame.Transform(&farCorners[i], vyk::Vec3(farCorners[i]));
    }
    vyk::Matrix identity;
    device->SetWorldTransform(identity);
    const vyk::Vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const int next = (i + 1) % 4;
        device->DrawLine(nearCorners[i], farCorners[i], green);
        device->DrawLine(nearCorners[i], nearCorners[next], green);
        device->DrawLine(farCorners[i], farCorners[next], green);
    }
}

void CamView::Render(vyk::RenderDevice* device)
{
    CamViewManager* manager = CamViewManager::Instance();
    const bool separate = manager && manager->SeparateCulling();
    if (separate)
        device->SetCullingViewport(m_cullViewport.get());
    m_mainViewport->SetCamera(m_mainCamera.Get());
    device->SetView(m_mainViewport.get());
    if (separate && m_mainCamera)
        DrawViewVolume(device);
    if (m_mainCamera && m_space) {
        const uint32_t start = ReadCycleCounter();
        vyk::RenderView(m_mainViewport.get(), m_mainCamera.Get(), m_space, m_overlayList, nullptr, true,
                        m_drawRecord.get());
        device->Counters().worldView += ElapsedMicroseconds(start);
    }
    if (s_afterWorldDraw)
        s_afterWorldDraw();
    vyk::DrawSplines();
    if (CommonFlag(CommonDebugFlag::DrawUi) && m_overlaySpace) {
        const uint32_t start = ReadCycleCounter();
        // The culling viewport looks at the world, not at the overlay space, so it is taken off
        // while the interface draws and put back after.
        device->SetCullingViewport(nullptr);
        vyk::RenderView(m_mainViewport.get(), m_overlayCamera.Get(), m_overlaySpace, nullptr, nullptr, false, nullptr);
        m_mainViewport->SetCamera(m_mainCamera.Get());
        device->SetView(m_mainViewport.get());
        if (separate)
            device->SetCullingViewport(m_cullViewport.get());
        device->Counters().userInterface += ElapsedMicroseconds(start);
    }
    DrawGameUI(device);
    vyk::DrawLineOfSightDebug(device);
    device->DebugLines().Draw(*device);
    device->EndView();
}

// Null also when the creature's top behavior is not a GameCamera, since the cast then fails.
GameCamera* CamView::GetGameCamera() const
{
    Creature* creature = m_gameCameraCreature;
    return creature ? dynamic_cast<GameCamera*>(creature->TopBehavior()) : nullptr;
}

// The base leaves the view in mode 0, so it starts on the free-fly camera; the game camera or
// staticCam comes into use only with SetMode(1).
GameCamView::GameCamView() : CamView(false)
{
    CreateGameUI(this);
    CreatureCreateInfo info;
    const vyk::String name = vyk::String::FromText("staticCam");
    info.name = &name;
    m_staticCam.Set(::new (vyk::AllocKind::Creature) Creature(info));
}

GameCamView::~GameCamView()
{
    DeleteCreature(m_staticCam);
}

// The static camera stands in for a missing game camera, so mode 1 does not fall back to 0 here as
// it does in a plain view.
Creature* GameCamView::GetCameraCreature(int32_t mode)
{
    if (mode == 1)
        return m_gameCameraCreature ? m_gameCameraCreature.Get() : m_staticCam.Get();
    return CamView::GetCameraCreature(mode);
}

bool GameCamView::SetMode(int32_t mode)
{
    if (!CamView::SetMode(mode))
        return false;
    // Read back through Mode() because the base may have replaced the request: asking for 3 with
    // its flag off ends in 0, and the player's input must then be off.
    const bool play = Mode() == 1 || Mode() == 2;
    Input::SetHudEnabled(play);
    Input::SetEnabled(play);
    Input::SetOffPlayEnabled(!play);
    return true;
}

void GameCamView::SpawnGameCamera()
{
    Creature* creature = SpawnCreature(vyk::String::FromText("GameCamera"), nullptr);
    if (creature)
        creature->SetFlags(Creature::kUpdateRateAlways | Creature::kUpdateRateOption);
    m_gameCameraCreature.Set(creature);
}

void GameCamView::DespawnGameCamera()
{
    DeleteCreature(m_gameCameraCreature);
    // Deletion is only scheduled, so the handle is cleared by hand before SetMode, which would
    // otherwise pick the departing creature again.
    m_gameCameraCreature.Set(nullptr);
    SetMode(Mode());
}
