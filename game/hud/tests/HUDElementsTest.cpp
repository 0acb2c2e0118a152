#include "game/hud/tests/HUDFixture.h"

#include "tests/support/DebugFlagScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

#include <cmath>

namespace {

constexpr float kElementFrame = 1.0f / 60.0f;

class HUDElementsTest : public HUDFixture {
protected:
    HUDElementsTest()
    {
        vyk::RenderDevice::SetInstance(&device);
        HUDAwarenessGlow::ResetPulse();
        BuildHUD();
        Play();
        glow = hud->AwarenessGlow();
        haze = hud->CharmHaze();
    }
    ~HUDElementsTest() override { vyk::RenderDevice::SetInstance(nullptr); }
    int32_t Effects() const { return device.CallsOf(vyk::RenderOp::SetFullScreenFx).Count(); }
    const void* LastEffect() const
    {
        const auto calls = device.CallsOf(vyk::RenderOp::SetFullScreenFx);
        return calls.IsEmpty() ? nullptr : calls[calls.Count() - 1]->object;
    }

    vyktest::DebugFlagScope flags;
    vyk::RecordingRenderDevice device;
    HUDAwarenessGlow* glow = nullptr;
    HUDCharmHaze* haze = nullptr;
};

// v between the near (0) and the far distance (1), at least 0.2 while no creature is aware; a far distance
// not above the near one divides by nothing.
TEST(HUDAwarenessGlowTest, TheDistanceLiesBetweenNearAndFar)
{
    struct Case {
        float distance, nearDistance, farDistance;
        int32_t level;
        float v;
    };
    const Case cases[] = {
        {2000.0f, 100.0f, 900.0f, 0, 1.0f}, {100.0f, 100.0f, 900.0f, 0, 0.2f}, {50.0f, 100.0f, 900.0f, 2, 0.0f},
        {500.0f, 100.0f, 900.0f, 3, 0.5f},  {300.0f, 100.0f, 900.0f, 0, 0.25f}, {100.0f, 100.0f, 100.0f, 1, 0.0f},
        {101.0f, 100.0f, 100.0f, 1, 1.0f},  {150.0f, 200.0f, 100.0f, 0, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HUDAwarenessGlow::Distance(c.distance, c.nearDistance, c.farDistance, c.level), c.v)
            << c.distance << " between " << c.nearDistance << " and " << c.farDistance << " at " << c.level;
    EXPECT_EQ(HUDAwarenessGlow::LevelColour(3).x, 1.0f);
    EXPECT_EQ(HUDAwarenessGlow::LevelColour(4).z, 1.0f);
    EXPECT_EQ(HUDAwarenessGlow::LevelColour(9).z, 1.0f) << "the top level's";
}

// At level 4 the pulse drops a tenth an update and starts again at full below 0.4; other levels are full.
// The glow shows only with "Show UI debug info", and once hidden by it stays hidden until re-attached.
TEST_F(HUDElementsTest, TheGlowPulsesAtTheTopLevelAndShowsOnlyWithItsDebugFlag)
{
    ASSERT_NE(glow, nullptr);
    state.highestAwareness = 4;
    state.awareDistance = 10.0f;
    std::vector<float> pulses;
    for (int32_t i = 0; i < 8; ++i) {
        Frames(1, kElementFrame);
        pulses.push_back(std::round(glow->Colour().z * 10.0f) / 10.0f);
    }
    EXPECT_EQ(pulses, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 1.0f, 0.9f}));
    EXPECT_EQ(glow->Colour().w, 0.9f) << "all four components";
    state.highestAwareness = 2;
    Frames(1, kElementFrame);
    EXPECT_EQ(glow->Colour().x, 1.0f);
    EXPECT_EQ(glow->AnimTime(), 0.0f) << "the class data's distances are 0: beyond them, empty";

    EXPECT_FALSE(glow->OwnVisible());
    DebugFlags::Set(kDebugCommon, HUDAwarenessGlow::kShowUIDebugInfo);
    hud->SetActive(HUD::kModePlayer);
    EXPECT_TRUE(glow->OwnVisible());
    Frames(1, kElementFrame);
    EXPECT_TRUE(glow->OwnVisible());
    DebugFlags::Clear(kDebugCommon, HUDAwarenessGlow::kShowUIDebugInfo);
    Frames(1, kElementFrame);
    EXPECT_FALSE(glow->OwnVisible());
    DebugFlags::Set(kDebugCommon, HUDAwarenessGlow::kShowUIDebugInfo);
    Frames(1, kElementFrame);
    EXPECT_FALSE(glow->OwnVisible()) << "until the HUD re-attaches";
}

// With "MotionBlur", which gives the device its full-screen effects, phase 1 starts the warp once, phase 2
// keeps it, 0 ends it; without it the overlay shows frame 0 and 1. The mode acts on a change only.
TEST_F(HUDElementsTest, TheHazeStartsOneWarpAPhaseOrShowsItsOverlayFrames)
{
    ASSERT_NE(haze, nullptr);
    EXPECT_FALSE(haze->OwnVisible());
    settings->MotionBlur = 1;
    device.ClearCalls();
    state.charmBand = 1;
    state.charmHaze = 0.25f;
    Frames(2, kElementFrame);
    EXPECT_EQ(Effects(), 1) << "one warp for two frames of phase 1";
    EXPECT_NE(LastEffect(), nullptr);
    EXPECT_EQ(haze->AnimTime(), 0.25f);
    state.charmBand = 2;
    Frames(1, kElementFrame);
    EXPECT_EQ(Effects(), 1) << "phase 2 keeps the warp";
    state.charmBand = 0;
    Frames(1, kElementFrame);
    EXPECT_EQ(Effects(), 2);
    EXPECT_EQ(LastEffect(), nullptr) << "cleared";

    settings->MotionBlur = 0;
    for (int32_t mode : {1, 2, 0}) {
        state.charmBand = mode;
        Frames(1, kElementFrame);
        EXPECT_EQ(haze->OwnVisible(), mode != 0) << mode;
        if (mode != 0) {
            EXPECT_EQ(haze->Frame(), mode - 1) << mode;
        }
    }
    EXPECT_EQ(Effects(), 2) << "the overlay starts no warp";
    // "MotionBlur" is read on a change only.
    haze->SetMode(1);
    settings->MotionBlur = 1;
    haze->SetMode(1);
    EXPECT_EQ(Effects(), 2);
}

// The swirl about (0.5, 0.65): w = 0.5 sin(30 r + t) moves the point along the turned offset; alpha
// min(1.5 r, 0.9); the centre stays put; the parameters 3 and 4 are its own.
TEST(HUDCharmHazeTest, TheWarpSwirlsAboutItsCentreAndAnswersItsParameters)
{
    struct Case {
        float u, v, t;
    };
    const Case cases[] = {{0.5f, 0.65f, 1.0f}, {0.6f, 0.65f, 0.0f}, {0.5f, 0.25f, 2.0f}, {0.0f, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        float depth = 0.0f, u = 0.0f, v = 0.0f, w = 0.0f, colour[4] = {};
        HUDCharmHaze::WarpVertex(c.u, c.v, c.t, &depth, &u, &v, &w, colour);
        const float du = c.u - 0.5f, dv = c.v - 0.65f, r = std::sqrt(du * du + dv * dv);
        const float swirl = r < 0.001f ? 0.0f : 0.5f * std::sin(30.0f * r + c.t);
        EXPECT_NEAR(u, c.u + swirl * dv, 1e-6f) << c.u << " " << c.v;
        EXPECT_NEAR(v, c.v - swirl * du, 1e-6f) << c.u << " " << c.v;
        EXPECT_EQ(w, 1.0f);
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_NEAR(colour[3], r < 0.001f ? 1.0f : std::fmin(1.5f * r, 0.9f), 1e-6f) << c.u << " " << c.v;
    }
    float depth = 0.0f, u = 0.0f, v = 0.0f, w = 0.0f, colour[4] = {};
    HUDCharmHaze::WarpVertex(0.6f, 0.65f, 0.0f, &depth, &u, &v, &w, colour);
    EXPECT_NEAR(v, 0.65f - 0.05f * std::sin(3.0f), 1e-6f) << "w = 0.5 sin(3) at r = 0.1";

    const struct {
        int32_t code;
        uint32_t value;
    } parameters[] = {{1, uint32_t(-1)}, {2, uint32_t(-1)}, {3, 1},  {4, 2},  {8, 0x80808080u},
                      {9, 16},           {10, 16},          {13, 1}, {15, 1}, {0, 0},  {5, 0}, {20, 0}};
    for (const auto& p : parameters)
        EXPECT_EQ(HUDCharmHaze::WarpParameter(p.code), p.value) << p.code;
    EXPECT_FALSE(vyk::WarpNeverFinishes(1e6f));
}

// f = current / maximum, 0 without a maximum above 0; brightness 1 below a third, 0.7 below two thirds,
// else 0.4. The glass and bottom keep their places; the bar shows only in mode 3.
TEST_F(HUDElementsTest, TheEnemyBarFillsByTheEnemysHealthAndBrightensAsItWeakens)
{
    HUDEnemyHealthBar* bar = hud->EnemyHealthBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        float maxHealth, health, fill, shade;
    };
    const Case cases[] = {
        {0.0f, 10.0f, 0.0f, 1.0f},      {-5.0f, 10.0f, 0.0f, 1.0f},    {100000.0f, 33332.0f, 0.33332f, 1.0f},
        {100000.0f, 33333.0f, 0.33333f, 0.7f}, {1000000.0f, 666666.0f, 0.666666f, 0.7f},
        {1000000.0f, 666667.0f, 0.666667f, 0.4f}, {80.0f, 80.0f, 1.0f, 0.4f},
    };
    EnemyHealthRecord enemy;
    ui.SetEnemy(&enemy);
    for (const Case& c : cases) {
        enemy.maxHealth = c.maxHealth;
        enemy.health = c.health;
        Frames(1, kElementFrame);
        EXPECT_FLOAT_EQ(bar->Fill(), c.fill) << c.health << " of " << c.maxHealth;
        EXPECT_EQ(bar->Colour().x, c.shade) << c.health << " of " << c.maxHealth;
    }
    ui.SetEnemy(nullptr);
    Frames(1, kElementFrame);
    EXPECT_EQ(bar->Fill(), 0.0f) << "no enemy";
    EXPECT_TRUE(hud->EnemyGlass()->GetTransform() == hud->EnemyGlass()->GetWorldMatrix());
    EXPECT_TRUE(hud->EnemyBottom()->GetTransform() == hud->EnemyBottom()->GetWorldMatrix());

    ui.SetEnemy(&enemy);
    EXPECT_FALSE(bar->OwnVisible()) << "mode 1 hides it, an enemy named or not";
    EXPECT_FALSE(hud->EnemyIcon()->OwnVisible());
    hud->SetActive(HUD::kModePlayerAndEnemy);
    EXPECT_TRUE(bar->OwnVisible());
    EXPECT_TRUE(hud->EnemyIcon()->OwnVisible());
    ui.SetEnemy(nullptr);
}

TEST_F(HUDElementsTest, TheEnemyIconIsPreparedOnceAndShowsTheKindsFrame)
{
    HUDEnemyIcon* icon = hud->EnemyIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->IsPrepared());
    icon->SetEnemyKind(3);
    EXPECT_EQ(icon->EnemyKind(), 3);
    icon->Prepare();
    EXPECT_EQ(icon->EnemyKind(), 3);
}

} // namespace
