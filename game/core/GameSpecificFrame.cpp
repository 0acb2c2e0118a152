#include "game/core/GameSpecific.h"

#include "game/camera/GameCamera.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/core/GameCameraLink.h"
#include "game/core/GameDebugMenus.h"
#include "game/input/Input.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "vykApp/frame/GameBase.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/fx/FullScreenWarpSetup.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykScene/region/RegionManager.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// The class of the level's box creatures, which the camera follows while the level has no player.
constexpr const char* kBoxCreatureClass = "boxcreature";

// The common keys on the virtual gamepad's channels, in the order they are wired: common channel, pad
// channel, and whether the pair is analog.
struct CommonWire {
    int32_t common;
    int32_t pad;
    bool analog;
};
constexpr CommonWire kCommonWires[] = {
    {47, 10, false}, {48, 0, false}, {49, 1, false}, {51, 2, false}, {50, 3, false}, {52, 11, false},
    {2, 2, false}, {4, 0, true}, {5, 1, true}, {28, 6, false}, {29, 7, false}, {32, 10, false},
    {33, 11, false}, {34, 4, false}, {35, 5, false}, {38, 8, false}, {12, 3, false}, {0, 15, false},
    {1, 1, false}, {3, 0, false},
};
// The console's channels the keyboard's console key reaches: the open pair and back.
constexpr int32_t kConsoleOpenHold = 45;
constexpr int32_t kConsoleOpenPress = 46;
constexpr int32_t kConsoleBack = 52;

// The loading screen's warp: the last picture of the level left behind shrinks into a small rippling disc
// and fades in, then fades out once the region queue has been worked off.
struct LoadingWarpParameters {
    float fadeOutTime = 1.0f;
    float fadeInTime = 3.0f;
    // Screen fractions of width and height.
    float centreU = 0.502f;
    float centreV = 0.119f;
    // In screen widths; the disc is aspect times as high.
    float radius = 0.037f;
    float aspect = 1.33f;
    float grid = 32.0f;
    float timeFactor = 1.0f;
    float rippleAmplitude = 0.05f;
    float rippleFrequency = 5.0f;
    uint32_t parameter3 = 2;
    uint32_t parameter4 = 3;
};
constexpr LoadingWarpParameters kWarp;

GameSpecific::LoadingWarpState s_loadingWarp;

float Frac(float x)
{
    return x - std::trunc(x);
}

// One screen coordinate of a grid point shrunk into the disc's box (centre c, half-size radius). The
// outermost grid lines, and coordinates at the screen's very edge, make the point an edge point.
float ShrinkIntoDisc(float coordinate, float centre, float radius, bool& edge)
{
    if (!(coordinate > 0.01f && coordinate < 0.99f)) {
        edge = true;
        return coordinate;
    }
    const float line = kWarp.grid * coordinate - 1.0f;
    edge = edge || line < 0.1f || line > kWarp.grid - 3.1f;
    return line / (kWarp.grid - 2.0f) * 2.0f * radius + (centre - radius);
}

void LoadingNoProgress() {}

// The region queue was worked off: the warp starts fading out at its next timer call.
void LoadingDone()
{
    s_loadingWarp.loadDone = true;
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        regions->SetProgressHook(nullptr);
        regions->SetDoneHook(nullptr);
    }
}

void SetOverlayOn()
{
    if (vyk::GameBase* game = vyk::GameBase::Instance())
        game->SetOverlayOn(true);
}

} // namespace

void GameSpecific::SetInputPaused(bool paused)
{
    if (Input* input = Input::Instance())
        input->SetGameSourcesUpdating(!paused);
}

bool GameSpecific::SetupInputMap(vyk::ChannelMap& map, vyk::Gamepad& gamepad)
{
    for (const CommonWire& wire : kCommonWires) {
        if (wire.analog)
            map.SetAnalog(wire.common, &gamepad, wire.pad);
        else
            map.SetDigital(wire.common, &gamepad, wire.pad);
    }
    if (auto* pad = dynamic_cast<vyk::VirtualGamepad*>(&gamepad)) {
        if (!m_consoleKey)
            m_consoleKey.reset(new (vyk::AllocKind::VykInput) ConsoleKeyboardKey(pad));
        map.SetDigital(kConsoleOpenHold, m_consoleKey.get(), ConsoleKeyboardKey::kKeyOnly);
        map.SetDigital(kConsoleOpenPress, m_consoleKey.get(), ConsoleKeyboardKey::kKeyOnly);
        map.SetDigital(kConsoleBack, m_consoleKey.get(), ConsoleKeyboardKey::kKeyOrPadBack);
    }
    return true;
}

void GameSpecific::UpdateViews()
{
    if (CamViewManager* views = CamViewManager::Instance())
        views->PollModeKeys();
    StartCameraOnBox();
}

bool GameSpecific::StartCameraOnBox()
{
    GameCamView* view = GetSingleCamView();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!view || !tick || view->GameCameraCreature())
        return false;
    Creature* box = nullptr;
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        const CreatureFactory* type = creature->GetClass();
        if (!box && type && type->GetClassName() == kBoxCreatureClass)
            box = creature;
    });
    if (!box)
        return false;
    // The box takes the player's place: the camera follows it as it follows the player.
    GameCameraLink link;
    link.SpawnGameCamera();
    if (!view->GetGameCamera())
        return false;
    link.FollowPlayer(box);
    return true;
}

bool GameSpecific::GetCameraFocus(vyk::Vec3& position, vyk::Vec3& angles)
{
    GameCamView* view = GetSingleCamView();
    GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    if (!camera)
        return false;
    const vyk::Matrix transform = camera->GetTransform();
    transform.GetTranslation(&position);
    angles.SetEulerFromMatrix(transform);
    return true;
}

void GameSpecific::PlaceEffect(vyk::ParticleEffect* effect, uint32_t bone, const vyk::Vec3& offset,
                               const vyk::Matrix& rotation, vyk::PhysAnimEntity* entity)
{
    if (!effect || !entity)
        return;
    vyk::ParticleType* type = effect->GetType();
    auto* game = dynamic_cast<GameParticleEffect*>(effect);
    GameEffectState* state = game ? game->state : nullptr;
    if (type && type->effectRelative && state) {
        // The effect follows the bone from its start on.
        state->trackBone = int32_t(bone);
        state->trackHandle = entity->GetHandle();
        state->trackOffset = offset;
        state->trackMatrix = rotation;
    } else {
        vyk::Vec3 at;
        if (bone > 0) {
            at = entity->GetBonePosition(int16_t(bone), false);
            at += offset;
        } else {
            entity->GetTransform()->Transform(&at, offset);
        }
        vyk::Matrix placed = rotation;
        placed.SetTranslation(at);
        effect->SetTransform(placed);
    }
    effect->SetDeleteOnStop(true);
}

void GameSpecific::AfterFrame(float)
{
    UpdateAITimings();
    // The loading screen's timer sets the flag every frame it runs: the overlay stays off under the warp.
    if (s_loadingWarp.active)
        s_loadingWarp.active = false;
    else
        SetOverlayOn();
}

void GameSpecific::BeginLoadingScreen(const vyk::String& name)
{
    if (!name.IsEmpty()) {
        s_loadingWarp.loadDone = false;
        s_loadingWarp.fadeOutStart = -1.0f;
        vyk::SetupFullScreenWarp(name.CText(), LoadingWarpVertex, LoadingWarpParameter, LoadingWarpTimer);
        s_loadingWarp.active = true;
    }
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance()) {
        regions->SetProgressHook(LoadingNoProgress);
        regions->SetDoneHook(LoadingDone);
    }
}

GameSpecific::LoadingWarpState& GameSpecific::LoadingWarp()
{
    return s_loadingWarp;
}

void GameSpecific::LoadingWarpVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW,
                                     float color[4])
{
    float f = time < kWarp.fadeInTime ? time / kWarp.fadeInTime : 1.0f;
    const float fadeOutStart = s_loadingWarp.fadeOutStart;
    if (fadeOutStart > 0.0f)
        f *= 1.0f - std::min(time - fadeOutStart, kWarp.fadeOutTime) / kWarp.fadeOutTime;
    const float radius = kWarp.radius;
    const float height = kWarp.aspect * radius;
    bool edge = false;
    const float du = ShrinkIntoDisc(u, kWarp.centreU, radius, edge);
    const float dv = ShrinkIntoDisc(v, kWarp.centreV, height, edge);
    float dx = du - kWarp.centreU;
    float dy = (dv - kWarp.centreV) / kWarp.aspect;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (edge || r >= radius) {
        *outU = du;
        *outV = dv;
    } else {
        if (r > 0.001f) {
            dx /= r;
            dy /= r;
        }
        const float s =
            kWarp.rippleAmplitude * std::sin(kWarp.rippleFrequency * (kWarp.timeFactor * time - r / radius));
        *outU = kWarp.centreU + radius * Frac(s * dx / radius);
        *outV = kWarp.centreV + height * Frac(s * dy / height);
    }
    *outW = 1.0f;
    color[0] = color[1] = color[2] = f;
    color[3] = 1.0f;
}

uint32_t GameSpecific::LoadingWarpParameter(int32_t code)
{
    switch (code) {
    case 3: return kWarp.parameter3;
    case vyk::kWarpGrabMode: return kWarp.parameter4;
    case vyk::kWarpColumns:
    case vyk::kWarpRows: return uint32_t(kWarp.grid);
    default: return vyk::FullScreenFxDefaultParameter(code);
    }
}

bool GameSpecific::LoadingWarpTimer(float time)
{
    s_loadingWarp.active = true;
    if (s_loadingWarp.loadDone) {
        s_loadingWarp.loadDone = false;
        s_loadingWarp.fadeOutStart = time;
    }
    if (s_loadingWarp.fadeOutStart >= 0.0f && s_loadingWarp.fadeOutStart + kWarp.fadeOutTime < time) {
        s_loadingWarp.fadeOutStart = -1.0f;
        SetOverlayOn();
        return true;
    }
    return false;
}
