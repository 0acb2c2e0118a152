/*
 * Checks how a curve moves its phase through [0, 1), counts down its cycles and fills a sample
 * buffer. Advance moves the phase by rate times dt first and samples afterwards, while SetRate and
 * ChooseFunction may also reset the phase. The tables give the state before and after one call,
 * and every case starts from a new curve.
 */
#include "vykRender/renderdata/VMOCurve.h"

#include <gtest/gtest.h>

using vyk::VMOCurve;

namespace {

// Returns the phase itself, so each sample taken through it shows the phase at which it was taken.
float Rising(float phase)
{
    return phase;
}

struct AdvanceCase {
    const char* name;
    // Cycles left to run: 0 is stopped and -1 is endless, which is why -1 comes back unchanged
    // after a wrap.
    int32_t loops;
    float phase;
    float rate;
    float dt;
    int32_t loopsAfter;
    float phaseAfter;
};

const AdvanceCase kAdvanceCases[] = {
    {"the last cycle ending stops the curve at phase 0", 1, 0.9f, 1.0f, 0.2f, 0, 0.0f},
    {"an endless curve wraps its phase", -1, 0.75f, 1.0f, 0.5f, -1, 0.25f},
    {"a cycle that is not the last wraps and counts down", 2, 0.5f, 1.0f, 0.5f, 1, 0.0f},
    {"running backwards wraps below 0", -1, 0.1f, -1.0f, 0.2f, -1, 0.9f},
    {"a stopped curve stands still", 0, 0.3f, 1.0f, 0.5f, 0, 0.3f},
    {"within a cycle only the phase moves", 3, 0.25f, 2.0f, 0.25f, 3, 0.75f},
    // -1e-9 + 1 rounds to 1 in floats: the wrapped phase must still stay below 1.
    {"a step just below 0 wraps to 0, never to 1", -1, 0.0f, -1.0f, 1e-9f, -1, 0.0f},
};

TEST(VMOCurveTest, AdvanceMovesThePhaseAndCountsCycles)
{
    for (const AdvanceCase& c : kAdvanceCases) {
        SCOPED_TRACE(c.name);
        VMOCurve curve;
        curve.Init(c.rate, nullptr);
        curve.loops = c.loops;
        curve.phase = c.phase;
        curve.Advance(c.dt, nullptr);
        EXPECT_EQ(curve.loops, c.loopsAfter);
        EXPECT_NEAR(curve.phase, c.phaseAfter, 1e-6f);
        // The tolerance above would let a tiny negative phase pass for 0, so the half-open range
        // is tested without any tolerance.
        EXPECT_TRUE(curve.phase >= 0.0f && curve.phase < 1.0f) << curve.phase;
    }
}

TEST(VMOCurveTest, SamplesAreTakenAtSixteenWrappedPhases)
{
    VMOCurve curve;
    curve.Init(1.0f, Rising);
    curve.loops = -1;
    curve.phase = 0.125f;
    float samples[VMOCurve::kSampleCount];
    curve.Advance(0.125f, samples);
    for (int32_t i = 0; i < VMOCurve::kSampleCount; ++i) {
        // The phase moves from 0.125 to 0.25 before sampling, and samples lie 1/16 apart. Sample
        // 12 reaches 0.25 + 0.75 = 1 and so wraps to 0.
        float expected = 0.25f + 0.0625f * static_cast<float>(i);
        EXPECT_FLOAT_EQ(samples[i], expected < 1.0f ? expected : expected - 1.0f) << "sample " << i;
    }
    // Without a function the samples must be written as zeros; the buffer still holds the rising
    // values from the first half.
    curve.Init(1.0f, nullptr);
    curve.Advance(0.5f, samples);
    for (float sample : samples)
        EXPECT_EQ(sample, 0.0f);
}

TEST(VMOCurveTest, SetRateTurnsAroundAtTheEnds)
{
    struct Case {
        float phase;
        float rate;
        float phaseAfter;
    };
    // Only a phase at the end towards which the rate runs is moved to the other end: 0 going
    // backwards becomes 0.999, and 0.9995 going forwards becomes 0.
    const Case cases[] = {{0.0f, -1.0f, 0.999f}, {0.9995f, 1.0f, 0.0f}, {0.5f, -1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        VMOCurve curve;
        curve.phase = c.phase;
        curve.SetRate(c.rate);
        EXPECT_EQ(curve.phase, c.phaseAfter) << "phase " << c.phase << " rate " << c.rate;
        EXPECT_EQ(curve.rate, c.rate);
    }
}

TEST(VMOCurveTest, ChooseFunctionPicksTheNumberedFunctionAndRestartsThePhase)
{
    // Samples 0, 4, 8 and 12 of a stopped curve at phase 0: the functions at 0, 0.25, 0.5 and 0.75.
    struct Case {
        int32_t type;
        float at[4];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},       {1, {1, 1, 1, 1}},   {2, {1, 0.5f, 0, 0.5f}},   {3, {1, 0.75f, 0.5f, 0.25f}},
        {4, {0, 0.25f, 0.5f, 0.75f}}, {5, {0, 0, 0, 1}}, {6, {1, 1, 1, 0}}, {7, {0, 0.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        VMOCurve curve;
        curve.phase = 0.4f;
        curve.ChooseFunction(c.type);
        EXPECT_EQ(curve.phase, 0.0f);
        float samples[VMOCurve::kSampleCount];
        // A new curve has no loops, so this step leaves the phase at 0 and only fills the samples.
        curve.Advance(0.1f, samples);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(samples[4 * i], c.at[i], 1e-6f) << "type " << c.type << " at " << 0.25f * i;
    }
    // Numbers just outside 0 to 7 must leave both the function and the phase as they were.
    for (int32_t type : {-1, 8}) {
        VMOCurve curve;
        curve.ChooseFunction(4);
        curve.phase = 0.4f;
        curve.ChooseFunction(type);
        EXPECT_EQ(curve.phase, 0.4f) << "type " << type;
        EXPECT_NE(curve.sample, nullptr);
        EXPECT_EQ(curve.sample(0.25f), 0.25f) << "type " << type << " keeps the rising function";
    }
}

} // namespace
