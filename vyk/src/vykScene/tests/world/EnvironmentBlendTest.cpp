/*
 * Steps the shared EnvironmentBlend through fog, background colour and clip distance targets and
 * checks what it holds afterwards. Each test starts from a fresh instance, hands it targets and
 * rates, and calls Update with the seconds passed, which is when the current values move. The
 * current values are then compared with steps worked out by hand as rate times seconds. The order
 * of updates matters, because a disabled fog or a clip distance of 0 is replaced outright, while
 * later updates step.
 */
#include "vykScene/world/EnvironmentBlend.h"

#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

namespace {

using vyk::EnvironmentBlend;
using vyk::FogSettings;
using vyk::Vec4;

// The default mode 0 and density 0.5 double as the values expected of a new blend's fog.
FogSettings Fog(bool enabled, float start, float end, const Vec4& color, int32_t mode = 0, float density = 0.5f)
{
    FogSettings fog;
    fog.enabled = enabled;
    fog.start = start;
    fog.end = end;
    fog.color = color;
    fog.mode = mode;
    fog.density = density;
    return fog;
}

// Colours are compared exactly, the distances and the density with a few units of float rounding
// allowed.
void ExpectFog(const FogSettings& actual, const FogSettings& expected)
{
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_FLOAT_EQ(actual.start, expected.start);
    EXPECT_FLOAT_EQ(actual.end, expected.end);
    EXPECT_FLOAT_EQ(actual.density, expected.density);
    EXPECT_EQ(actual.color, expected.color);
}

class EnvironmentBlendTest : public ::testing::Test {
protected:
    // Rates are in units per second, so a near rate of 10 over an update of 0.5 s moves the fog's
    // start by 5.
    void SetRates(float nearRate, float farRate, float colorRate, float clipRate)
    {
        const float rates[EnvironmentBlend::kRateCount] = {nearRate, farRate, colorRate, clipRate};
        blend->SetRates(rates);
    }

    vyktest::ScopedService<EnvironmentBlend> blend;
};

} // namespace

TEST_F(EnvironmentBlendTest, StartsAtTheDefaultsWithRatesThatReachAnyTargetInOneUpdate)
{
    EXPECT_EQ(EnvironmentBlend::Instance(), blend.Get());
    for (int32_t i = 0; i < EnvironmentBlend::kRateCount; ++i)
        EXPECT_EQ(blend->Rates()[i], 1000000.0f);
    ExpectFog(blend->Current().fog, Fog(false, 100, 500, {0, 0, 0, 1}));
    EXPECT_EQ(blend->Current().backgroundColor, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(blend->Current().clipDistance, 0.0f);
    ExpectFog(blend->Target().fog, Fog(false, 100, 500, {0, 0, 0, 1}));

    // An enabled fog first, so that the second update blends from it.
    blend->SetFogTarget(Fog(true, 10, 20, {0.1f, 0.2f, 0.3f, 0.4f}));
    blend->Update(1.0f / 30);
    blend->SetFogTarget(Fog(true, 9000, 20000, {1, 1, 1, 0.5f}));
    blend->SetBackgroundTarget({0.5f, 0.25f, 1.0f, 0.75f});
    blend->SetClipTarget(4000.0f);
    blend->Update(1.0f / 30);
    // The first clip target replaced 0 outright, so this second one tests the rate: 1000000 / 30
    // is about 33333, more than the 26000 still to go.
    blend->SetClipTarget(30000.0f);
    blend->Update(1.0f / 30);
    FogSettings fog;
    blend->GetFog(&fog);
    ExpectFog(fog, Fog(true, 9000, 20000, {1, 1, 1, 0.5f}));
    Vec4 background;
    blend->GetBackgroundColor(&background);
    EXPECT_EQ(background, (Vec4{0.5f, 0.25f, 1.0f, 0.75f}));
    float clip = 0.0f;
    blend->GetClipDistance(&clip);
    EXPECT_EQ(clip, 30000.0f);
}

TEST_F(EnvironmentBlendTest, AnEnabledFogStepsAtItsRatesTakesAlphaAtOnceAndKeepsModeAndDensity)
{
    // This update starts from a disabled fog and copies the whole target, so mode 1 and density
    // 0.25 are the values the next one must keep.
    blend->SetFogTarget(Fog(true, 100, 500, {0, 0, 0, 1}, 1, 0.25f));
    blend->Update(0.1f);
    SetRates(10, 100, 1, 0);
    blend->SetFogTarget(Fog(true, 50, 1000, {1, 0, 0.5f, 0.2f}, 2, 0.9f));
    blend->Update(0.5f);
    // Near by 5, far by 50, colour by 0.5 (blue reaches its target), alpha at once.
    ExpectFog(blend->Current().fog, Fog(true, 95, 550, {0.5f, 0, 0.5f, 0.2f}, 1, 0.25f));
}

TEST_F(EnvironmentBlendTest, ADisabledFogTakesTheWholeTargetAndAFogSwitchedOffGoesAfterTheNextUpdate)
{
    SetRates(0, 0, 0, 0);
    const FogSettings on = Fog(true, 30, 60, {0.2f, 0.4f, 0.6f, 0.8f}, 2, 0.1f);
    blend->SetFogTarget(on);
    blend->Update(1.0f);
    ExpectFog(blend->Current().fog, on);

    const FogSettings off = Fog(false, 1, 2, {1, 1, 1, 1});
    blend->SetFogTarget(off);
    blend->Update(1.0f);
    // The enable flag follows at once; with rate 0 the enabled branch moved nothing else.
    ExpectFog(blend->Current().fog, Fog(false, 30, 60, {0.2f, 0.4f, 0.6f, 1}, 2, 0.1f));
    // The fog was already off when this update began, so it copies the whole target in spite of
    // rate 0.
    blend->Update(1.0f);
    ExpectFog(blend->Current().fog, off);
}

TEST_F(EnvironmentBlendTest, TheBackgroundBlendsOnlyAfterItsFirstTarget)
{
    SetRates(0, 0, 0.5f, 0);
    // Before any target, the current colour is the target's, whatever the rate.
    blend->Update(1.0f);
    EXPECT_EQ(blend->Current().backgroundColor, (Vec4{0, 0, 0, 0}));
    blend->SetBackgroundTarget({1, 0.25f, 1, 0.5f});
    blend->Update(1.0f);
    // A step of 0.5 stops red and blue halfway, while green reaches 0.25 without overshooting and
    // alpha arrives at once.
    EXPECT_EQ(blend->Current().backgroundColor, (Vec4{0.5f, 0.25f, 0.5f, 0.5f}));
    SetRates(0, 0, 0, 0);
    blend->SetBackgroundTarget({0, 0, 0, 1});
    blend->Update(1.0f);
    EXPECT_EQ(blend->Current().backgroundColor, (Vec4{0.5f, 0.25f, 0.5f, 1})) << "rate 0 freezes all but alpha";
}

TEST_F(EnvironmentBlendTest, AClipTargetFromZeroIsTakenAtOnceThenStepped)
{
    SetRates(0, 0, 0, 100);
    blend->SetClipTarget(1000.0f);
    blend->Update(0.5f);
    EXPECT_EQ(blend->Current().clipDistance, 1000.0f);
    blend->SetClipTarget(500.0f);
    blend->Update(0.5f);
    EXPECT_EQ(blend->Current().clipDistance, 950.0f);
    blend->SetClipTarget(2000.0f);
    blend->Update(0.25f);
    // The step scales with the time: 100 * 0.25 = 25 up from 950.
    EXPECT_EQ(blend->Current().clipDistance, 975.0f);
    SetRates(0, 0, 0, 0);
    blend->Update(10.0f);
    EXPECT_EQ(blend->Current().clipDistance, 975.0f) << "rate 0 freezes a distance above 0";
}
