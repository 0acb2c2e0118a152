/*
 * Checks the colour ramps that fade a creature or highlight it over time. A ramp walks through
 * keys, each a duration and a target, and Advance adds time, passes the finished keys and writes
 * the mix of start and target to the creature. A ramp made from an earlier one takes over that
 * one's start value, so the tests chain ramps to see where the next begins. They also settle when
 * a ramp counts as finished.
 */
#include "vykRender/fx/CreatureRamps.h"

#include "vykRender/tests/fx/FxFakes.h"

#include <gtest/gtest.h>

#include <initializer_list>

using fxtest::FakeCreature;
using vyk::Array;
using vyk::FadeRamp;
using vyk::HilitRamp;
using vyk::Vec4;
namespace Mode = vyk::RampMode;

namespace {

constexpr Vec4 kWhite{1, 1, 1, 1};
// White with no alpha, so a fade from kWhite to it changes the alpha and leaves the colour alone.
constexpr Vec4 kClear{1, 1, 1, 0};
constexpr Vec4 kRed{1, 0, 0, 1};

// With an empty list the type cannot be deduced, hence the Of<float>({}) and Of<Vec4>({}) below.
template <typename T>
Array<T> Of(std::initializer_list<T> values)
{
    Array<T> array(vyk::AllocKind::Debug);
    for (const T& value : values)
        array.Add(value);
    return array;
}

void ExpectColour(const Vec4& actual, const Vec4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

TEST(FadeRampTest, FadesOutFromWhiteAndStops)
{
    FakeCreature creature;
    // With no earlier ramp the start is opaque white.
    FadeRamp ramp(nullptr, Of({1.0f}), Of({kClear}), Mode::Once);
    ramp.Advance(0.5f, creature);
    ExpectColour(creature.modelColors.kind2, {1, 1, 1, 0.5f});
    EXPECT_EQ(creature.modelColors.kind8, (Vec4{0, 0, 0, 1}));
    ramp.Advance(0.5f, creature); // exactly at the key's end: not passed yet
    EXPECT_TRUE(ramp.IsRunning());
    ramp.Advance(0.01f, creature);
    ExpectColour(creature.modelColors.kind2, kClear);
    EXPECT_FALSE(ramp.IsRunning());
    ramp.Advance(1.0f, creature);
    ExpectColour(creature.modelColors.kind2, kClear); // the last target stays
}

TEST(FadeRampTest, AKeyOfNoLengthIsPassedAtOnce)
{
    FakeCreature creature;
    FadeRamp ramp(nullptr, Of({0.0f, 2.0f}), Of({kRed, kWhite}), Mode::Once);
    ramp.Advance(0.0f, creature);
    ExpectColour(creature.modelColors.kind2, kWhite); // no time spent: where it starts
    // 0.001 is past the end of the first key, so red becomes the start, and the rest goes towards
    // white: 0.001 / 2 is 0.0005.
    ramp.Advance(0.001f, creature);
    EXPECT_EQ(ramp.Index(), 1);
    ExpectColour(creature.modelColors.kind2, {1, 0.0005f, 0.0005f, 1});
}

TEST(FadeRampTest, ALoopCarriesItsLeftOverTimeIntoTheFirstKey)
{
    FakeCreature creature;
    FadeRamp ramp(nullptr, Of({1.0f, 1.0f}), Of({kRed, kClear}), Mode::Loop);
    // Two keys of 1 use up 2.0, and the 0.5 left counts in the first key again.
    ramp.Advance(2.5f, creature);
    EXPECT_EQ(ramp.Index(), 0);
    EXPECT_FLOAT_EQ(ramp.Time(), 0.5f);
    // The call that wraps still shows the last target. Halfway to red, (1, 0.5, 0.5, 0.5), is not
    // what it writes.
    ExpectColour(creature.modelColors.kind2, kClear);
    ramp.Advance(0.25f, creature);
    ExpectColour(creature.modelColors.kind2, {1, 0.25f, 0.25f, 0.75f}); // 0.75 of the way from clear to red
    EXPECT_TRUE(ramp.IsRunning());
}

TEST(FadeRampTest, ANewFadeStartsFromTheOldOnesStartNotFromWhatItShows)
{
    FakeCreature creature;
    FadeRamp first(nullptr, Of({1.0f, 1.0f}), Of({kRed, kClear}), Mode::Once);
    // The first ramp now shows (1, 0.5, 0.5, 1), but its key is not passed, so its start is still
    // white.
    first.Advance(0.5f, creature);
    FadeRamp halfway(&first, Of({1.0f}), Of({kClear}), Mode::Once);
    ExpectColour(halfway.Start(), kWhite);
    // At 1.5 the first key is passed and its target, red, has become the start.
    first.Advance(1.0f, creature);
    FadeRamp passed(&first, Of({1.0f}), Of({kClear}), Mode::Once);
    ExpectColour(passed.Start(), kRed);
}

TEST(FadeRampTest, WithoutKeysTheStartColourShows)
{
    FakeCreature creature;
    FadeRamp shown(nullptr, Of<float>({}), Of<Vec4>({}), Mode::Once);
    shown.Advance(0.1f, creature);
    ExpectColour(creature.modelColors.kind2, kWhite);
    EXPECT_TRUE(shown.IsRunning());

    // A key of length 0 is passed by the next Advance, which leaves a ramp whose start is clear.
    FadeRamp faded(nullptr, Of({0.0f}), Of({kClear}), Mode::Once);
    faded.Advance(0.1f, creature);
    FadeRamp invisible(&faded, Of<float>({}), Of<Vec4>({}), Mode::Once);
    invisible.Advance(0.1f, creature);
    // Without keys a ramp run once ends when its start has no alpha; the opaque one above keeps
    // running.
    EXPECT_FALSE(invisible.IsRunning());
    FadeRamp kept(&faded, Of<float>({}), Of<Vec4>({}), 2);
    kept.Advance(0.1f, creature);
    EXPECT_TRUE(kept.IsRunning()) << "other modes keep running";
}

TEST(FadeRampTest, KeysStopWhereTheColoursRunOut)
{
    // Three durations but one colour: the two durations without a partner are dropped.
    FadeRamp ramp(nullptr, Of({1.0f, 1.0f, 1.0f}), Of({kRed}), Mode::Once);
    EXPECT_EQ(ramp.KeyCount(), 1);
}

TEST(HilitRampTest, DrivesTheFadeColourAndAmountAndStopsWhenTheAmountIsGone)
{
    FakeCreature creature;
    HilitRamp up(nullptr, Of({1.0f}), Of({kRed}), Of({0.8f}), Mode::Once);
    up.Advance(0.5f, creature);
    ExpectColour(creature.fadeColor, {1, 0.5f, 0.5f, 1});
    // The amount starts at 0 and is halfway to 0.8.
    EXPECT_FLOAT_EQ(creature.fadeAmount, 0.4f);
    up.Advance(1.0f, creature);
    // Its key is passed at 1.5, but with an amount of 0.8 there is still something to show.
    EXPECT_TRUE(up.IsRunning());

    HilitRamp down(&up, Of({1.0f}), Of({kWhite}), Of({0.0f}), Mode::Once);
    EXPECT_FLOAT_EQ(down.Start().amount, 0.8f);
    down.Advance(0.5f, creature);
    EXPECT_FLOAT_EQ(creature.fadeAmount, 0.4f);
    // 0.5 + 0.6 passes the end at 1.0, so the amount lands on exactly 0 and the ramp stops.
    down.Advance(0.6f, creature);
    EXPECT_EQ(creature.fadeAmount, 0.0f);
    EXPECT_FALSE(down.IsRunning());
}

} // namespace
