#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/reel/AnimChan.h"

#include <gtest/gtest.h>

namespace {

// Each curve runs through its samples over the times 0 to 1, linearly between them, and maps to its
// number and back; null, other channels and numbers outside the seven have no curve.
TEST(AnimBlendCurveTest, TheSevenCurvesShapeTheBlendAndMapToTheirNumbers)
{
    const struct {
        int32_t number;
        float atHalf;
        float atEnd;
    } curves[] = {
        {1, 0.15625f, 1.0f},      {2, 0.84375f, 1.0f}, {3, 0.5f, 1.0f}, {4, 0.078125f, 1.0f},
        {5, 0.924072265625f, 1.0f}, {6, 1.0f, 1.0f},   {7, 0.0f, 0.0f},
    };
    for (const auto& curve : curves) {
        const vyk::AnimChan* channel = vyk::CurveFromNumber(curve.number);
        ASSERT_NE(channel, nullptr) << curve.number;
        EXPECT_EQ(vyk::CurveNumber(channel), curve.number);
        EXPECT_EQ(channel->GetKind(), vyk::AnimChan::kUncompressed) << curve.number;
        EXPECT_FLOAT_EQ(channel->Evaluate(0.5f, 0, nullptr), curve.atHalf) << curve.number;
        EXPECT_FLOAT_EQ(channel->Evaluate(1.0f, 0, nullptr), curve.atEnd) << curve.number;
        EXPECT_FLOAT_EQ(channel->Evaluate(2.0f, 0, nullptr), curve.atEnd) << curve.number;
    }
    EXPECT_FLOAT_EQ(vyk::CurveFromNumber(5)->Evaluate(2.0f / 3.0f, 0, nullptr), 0.97314453125f);

    float samples[] = {0.0f, 0.0625f, 0.25f, 1.0f};
    const vyk::AnimChanUC lookalike(3, 4, samples);
    EXPECT_EQ(vyk::CurveNumber(nullptr), 0);
    EXPECT_EQ(vyk::CurveNumber(&lookalike), -1) << "a channel with a curve's samples is not that curve";
    for (int32_t none : {0, -1, vyk::kBlendCurveCount + 1})
        EXPECT_EQ(vyk::CurveFromNumber(none), nullptr) << none;
}

} // namespace
