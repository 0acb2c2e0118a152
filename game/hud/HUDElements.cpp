/*
 * Turns player, enemy and charm state into what the HUD entities show. The awareness glow and the
 * enemy bar read fresh state on each update and write it to their entity as an animation time and
 * a tint. The charm haze and the enemy icon are instead driven by setters. The haze shows either a
 * full-screen warp on the render device or an overlay texture, whose frame SetMode records and the
 * next Update commits. The enemy icon must be prepared once before its texture frame follows the
 * enemy kind.
 */
#include "game/hud/HUDElements.h"

#include "game/hud/HUD.h"
#include "game/hud/HUDLayout.h"
#include "game/player/classdata/MalrekHUDTune.h"
#include "game/player/state/MalrekState.h"
#include "game/ui/component/ColorSettable.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

#include <algorithm>
#include <cmath>

namespace {

// The haze's overlay texture: key 0, layer 0, a frame a charm phase.
constexpr int32_t kHazeTextureKey = 0;
constexpr int32_t kHazeTextureLayer = 0;

bool ShowUIDebugInfo()
{
    return DebugFlags::IsSet(kDebugCommon, HUDAwarenessGlow::kShowUIDebugInfo);
}

// Settings that do not exist yet count as motion blur off, which sends the haze down its overlay
// path.
bool MotionBlurOn()
{
    const PcSettings* settings = PcSettings::Instance();
    return settings && settings->MotionBlur != 0;
}

// The entity's animation at its start and its own colours back; the colour a component then holds.
vyk::Vec4 EmptyAndUntinted(Creature* entity)
{
    SetEntityAnimTime(entity, 0.0f);
    ResetEntityColor(entity);
    return vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

} // namespace

// --- The awareness glow ---

const vyk::Vec4& HUDAwarenessGlow::LevelColour(int32_t level)
{
    static const vyk::Vec4 kColours[kLevelCount] = {{0.5f, 0.5f, 0.5f, 1.0f},
                                                     {0.0f, 1.0f, 0.0f, 1.0f},
                                                     {1.0f, 1.0f, 0.0f, 1.0f},
                                                     {1.0f, 0.0f, 0.0f, 1.0f},
                                                     {0.0f, 0.0f, 1.0f, 1.0f}};
    // A level outside the table takes the colour of the nearest end, so a bad level never indexes
    // past the array.
    return kColours[std::clamp(level, 0, kLevelCount - 1)];
}

float HUDAwarenessGlow::Distance(float distance, float nearDistance, float farDistance, int32_t level)
{
    // The share of the way from the near to the far distance: with 10 and 30, a distance of 15
    // gives 0.25. A far distance not beyond the near one would divide by zero or flip the sign, so
    // the result becomes a plain step at the near distance.
    float v = 0.0f;
    if (farDistance > nearDistance)
        v = (distance - nearDistance) / (farDistance - nearDistance);
    else
        v = distance > nearDistance ? 1.0f : 0.0f;
    // Level 0 never drops below 0.2, so Update, which inverts the value, stops at 0.8 of the
    // animation however close the distance is.
    return std::clamp(v, level == 0 ? 0.2f : 0.0f, 1.0f);
}

void HUDAwarenessGlow::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    m_animTime = 0.0f;
    m_colour = EmptyAndUntinted(Entity());
}

void HUDAwarenessGlow::OnAttach(UI* ui)
{
    MalrekModeHUDComponent::OnAttach(ui);
    if (OwnVisible())
        SetVisible(ShowUIDebugInfo());
}

void HUDAwarenessGlow::Update(float /*dt*/)
{
    // A glow that is already hidden is left alone, so the flag can keep or hide it here but not
    // show it.
    if (OwnVisible())
        SetVisible(ShowUIDebugInfo());
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    if (!state)
        return;
    const MalrekHUDTune tune = ReadMalrekHUDTune(state->ClassData().Image(), int32_t(state->ClassData().View().Size()));
    const int32_t level = state->highestAwareness;
    const float v = Distance(state->awareDistance, tune.glowNearDistance, tune.glowFarDistance, level);
    // Only the top level pulses. The step is taken once per update and ignores the frame time, so
    // the pulse runs faster at a higher update rate.
    if (level == kLevelCount - 1) {
        // Six tenths taken from 1 in floats land a hair below 0.4: the floor is still a step of the run.
        s_pulse -= kPulseStep;
        if (s_pulse < kPulseFloor - 0.001f)
            s_pulse = 1.0f;
    } else {
        // Back to full, so the next alarm starts its pulse from the brightest point.
        s_pulse = 1.0f;
    }
    const vyk::Vec4& colour = LevelColour(level);
    m_colour = vyk::Vec4{s_pulse * colour.x, s_pulse * colour.y, s_pulse * colour.z, s_pulse * colour.w};
    SetEntityColor(Entity(), m_colour);
    // Inverted, so nearer means further into the animation: a share of 0.25 gives 0.75.
    m_animTime = 1.0f - v;
    SetEntityAnimTime(Entity(), m_animTime);
}

// --- The charm haze ---

void HUDCharmHaze::Init(const InitArgs& args)
{
    AnimTimeSettable::Init(args);
    m_dirty = false;
    m_mode = 0;
    SetVisible(false);
}

void HUDCharmHaze::Update(float /*dt*/)
{
    if (!m_dirty)
        return;
    if (vyk::RenderContext* context = Entity() ? Entity()->GetModelInstance().GetRenderContext() : nullptr) {
        context->SetTextureFrame(kHazeTextureKey, m_textureFrame, kHazeTextureLayer);
        context->Commit();
    }
    m_dirty = false;
}

void HUDCharmHaze::SetAnimTime(float fraction)
{
    m_animTime = fraction;
    AnimTimeSettable::SetAnimTime(fraction);
}

void HUDCharmHaze::SetMode(int32_t mode)
{
    // Setting the same mode again does nothing, so callers may repeat it without the warp being
    // installed anew.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_dirty = true;
    // The device shows a full-screen effect only while "MotionBlur" is on: without it the overlay stands
    // in for the warp, which would never reach the screen.
    if (!MotionBlurOn()) {
        if (mode == 0) {
            SetVisible(false);
        } else if (mode == 1 || mode == 2) {
            SetVisible(true);
            // Mode 1 shows frame 0 and mode 2 frame 1; the frame reaches the render context at the
            // next Update.
            m_textureFrame = mode - 1;
        }
        return;
    }
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device)
        return;
    if (mode == 0) {
        device->SetFullScreenFx(nullptr);
    } else if (mode == 1) {
        const vyk::FullScreenWarp warp(WarpVertex, WarpParameter, vyk::WarpNeverFinishes);
        device->SetFullScreenFx(&warp);
    }
}

// The engine's vertex function has no displacement flag: a point at the centre simply stays put.
void HUDCharmHaze::WarpVertex(float u, float v, float time, float* /*depth*/, float* outU, float* outV,
                              float* outW, float color[4])
{
    const float du = u - kCentreU;
    const float dv = v - kCentreV;
    const float r = std::sqrt(du * du + dv * dv);
    color[0] = color[1] = color[2] = color[3] = 1.0f;
    *outW = 1.0f;
    *outU = u;
    *outV = v;
    if (r < 0.001f)
        return;
    // The offset (dv, -du) is at right angles to the radius, so points swirl round the centre in
    // ripples. At time 0 a point 0.1 to the right has w = 0.5 * sin(3), about 0.07, and v shifts
    // by about -0.007.
    const float w = 0.5f * std::sin(30.0f * r + time);
    *outU = u + w * dv;
    *outV = v - w * du;
    // Alpha grows with the radius, 0.15 at 0.1, and stays at 0.9 from 0.6 outwards.
    color[3] = std::fmin(1.5f * r, 0.9f);
}

uint32_t HUDCharmHaze::WarpParameter(int32_t code)
{
    if (code == 3)
        return 1;
    if (code == 4)
        return 2;
    return vyk::FullScreenFxDefaultParameter(code);
}

// --- The enemy's bar and icon ---

float HUDEnemyHealthBar::FillOf(const EnemyHealthRecord* enemy)
{
    // No enemy, or a maximum of zero or less, reads as empty, which also avoids the division. 30
    // of 120 gives 0.25; health above the maximum is not clamped.
    return enemy && enemy->maxHealth > 0.0f ? enemy->health / enemy->maxHealth : 0.0f;
}

// The bar brightens as the enemy weakens. Both limits are exclusive: a fill of exactly kWeak gets
// 0.7 and one of exactly kHurt gets 0.4.
float HUDEnemyHealthBar::ShadeOf(float fill)
{
    if (fill < kWeak)
        return 1.0f;
    return fill < kHurt ? 0.7f : 0.4f;
}

void HUDEnemyHealthBar::Init(const InitArgs& args)
{
    EnemyModeHUDComponent::Init(args);
    m_fill = 0.0f;
    m_colour = EmptyAndUntinted(Entity());
}

void HUDEnemyHealthBar::Update(float /*dt*/)
{
    const GameUI* ui = GetGameUI();
    m_fill = FillOf(ui ? ui->Enemy() : nullptr);
    SetEntityAnimTime(Entity(), m_fill);
    const HUD* hud = HUDOf(ui);
    LayOutBar(*this, hud ? hud->EnemyGlass() : nullptr, hud ? hud->EnemyBottom() : nullptr, 1.0f);
    const float shade = ShadeOf(m_fill);
    m_colour = vyk::Vec4{shade, shade, shade, 1.0f};
    SetEntityColor(Entity(), m_colour);
}

void HUDEnemyIcon::Init(const InitArgs& args)
{
    EnemyModeHUDComponent::Init(args);
    Prepare();
}

void HUDEnemyIcon::Prepare()
{
    if (m_prepared)
        return;
    vyk::RenderContext* context = Entity() ? Entity()->GetModelInstance().GetRenderContext() : nullptr;
    if (context && context->OverrideMaterialLayer(kTextureKey, kTextureLayer)) {
        context->SetTextureFrame(kTextureKey, m_enemyKind, kTextureLayer);
        context->Commit();
    }
    // Set even when there was no context or the override failed, so later calls do not try again.
    m_prepared = true;
}

void HUDEnemyIcon::SetEnemyKind(int32_t kind)
{
    // Stored before the context is looked up, so a kind set while there is none is still the one
    // Prepare shows if it runs later.
    m_enemyKind = kind;
    if (vyk::RenderContext* context = Entity() ? Entity()->GetModelInstance().GetRenderContext() : nullptr) {
        context->SetTextureFrame(kTextureKey, kind, kTextureLayer);
        context->Commit();
    }
}
