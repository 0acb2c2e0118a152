#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "game/ui/component/AnimTimeSettable.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

// The glow that shows how aware the creatures around are of the player: its colour the highest awareness
// (grey, green, yellow, red, pulsing blue), its size how near the nearest aware creature is. A debug
// display: it shows only while the debug flag "Show UI debug info" is on.
class HUDAwarenessGlow : public MalrekModeHUDComponent {
public:
    // The flag "Show UI debug info" of the common debug flags.
    static constexpr uint32_t kShowUIDebugInfo = 26;
    static constexpr int32_t kLevelCount = 5;
    // At the top level the glow pulses: this much dimmer each update, back to full below the floor.
    static constexpr float kPulseStep = 0.1f;
    static constexpr float kPulseFloor = 0.4f;

    // Empty and untinted.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // The visibility rule, and only with the debug flag on.
    void OnAttach(UI* ui) override;
    // Colour and size from the player's awareness; a glow once hidden by the flag stays hidden.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;

    // The colour of an awareness level (levels outside 0 to 4 take the nearest one's).
    static const vyk::Vec4& LevelColour(int32_t level);
    // How far the nearest aware creature stands between the near (0) and the far distance (1): at least
    // 0.2 while no creature is aware. A far distance not above the near one: 0 up to near, 1 beyond.
    static float Distance(float distance, float nearDistance, float farDistance, int32_t level);
    // The pulse every glow shares.
    static float Pulse() { return s_pulse; }
    static void ResetPulse() { s_pulse = 1.0f; }

    float AnimTime() const { return m_animTime; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    static inline float s_pulse = 1.0f;

    float m_animTime = 0.0f;
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The haze over the screen while the player charms a creature: its animation shows the charm's progress
// and its mode the charm's phase (0 none, 1 and 2). With the display setting "MotionBlur" on (the
// setting that gives the device its full-screen effects) a swirling full-screen warp about (0.5, 0.65)
// runs from the first phase until the charm ends; with it off, when the device shows no full-screen
// effect, it is an overlay model showing a frame a phase. It follows no HUD mode.
class HUDCharmHaze : public AnimTimeSettable {
public:
    // The warp's centre in unit screen coordinates.
    static constexpr float kCentreU = 0.5f;
    static constexpr float kCentreV = 0.65f;

    // Hidden, mode 0.
    void Init(const InitArgs& args) override;
    using AnimTimeSettable::Init;
    // Shows a changed texture frame.
    void Update(float dt) override;
    using AnimTimeSettable::Update;
    void SetAnimTime(float fraction) override;
    // Acts on a change of mode only; "MotionBlur" is read then.
    void SetMode(int32_t mode);
    int32_t Mode() const { return m_mode; }
    int32_t Frame() const { return m_textureFrame; }
    float AnimTime() const { return m_animTime; }

    // The charm warp's grid point at (u, v) and time t: a swirl about the centre, fading in away from it.
    static void WarpVertex(float u, float v, float time, float* depth, float* outU, float* outV, float* outW,
                           float color[4]);
    // Parameters 3 and 4 its own (1 and 2), the rest the default effect's.
    static uint32_t WarpParameter(int32_t code);

private:
    int32_t m_textureFrame = 0;
    bool m_dirty = false;
    int32_t m_mode = 0;
    float m_animTime = 0.0f;
};

// The health of the enemy a level script named for the HUD, as a smaller bar with its own glass and
// bottom: the weaker the enemy, the brighter the bar.
class HUDEnemyHealthBar : public EnemyModeHUDComponent {
public:
    // Below these shares of its health the bar brightens from 0.4 to 0.7 and to 1.
    static constexpr float kWeak = 0.33333f;
    static constexpr float kHurt = 0.666667f;

    // Empty and untinted.
    void Init(const InitArgs& args) override;
    using EnemyModeHUDComponent::Init;
    // Fill and brightness from the game UI's enemy; the bar, the HUD's enemy glass and bottom at their
    // places.
    void Update(float dt) override;
    using EnemyModeHUDComponent::Update;

    // The fill of an enemy's health (0 without a maximum above 0) and the brightness of a fill.
    static float FillOf(const EnemyHealthRecord* enemy);
    static float ShadeOf(float fill);

    float Fill() const { return m_fill; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    float m_fill = 0.0f;
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The kind of the enemy the player fights: a frame of the icon texture (key 1).
class HUDEnemyIcon : public EnemyModeHUDComponent {
public:
    static constexpr int32_t kTextureKey = 1;
    static constexpr int32_t kTextureLayer = 0;

    // Prepares the icon's own texture layer.
    void Init(const InitArgs& args) override;
    using EnemyModeHUDComponent::Init;
    // Once: the model's own copy of the icon texture's layer, at the kind's frame.
    void Prepare();
    // Shows the kind's frame.
    void SetEnemyKind(int32_t kind);
    int32_t EnemyKind() const { return m_enemyKind; }
    bool IsPrepared() const { return m_prepared; }

private:
    int32_t m_enemyKind = 0;
    bool m_prepared = false;
};
