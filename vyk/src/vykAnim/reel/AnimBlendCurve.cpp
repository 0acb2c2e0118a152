#include "vykAnim/reel/AnimBlendCurve.h"

#include "vykAnim/reel/AnimChan.h"

namespace vyk {

namespace {

// The samples, at three per unit for the shaped curves; the last two are flat, at 1 and at 0.
constexpr float kEaseIn[] = {0.0f, 0.0625f, 0.25f, 1.0f};
constexpr float kEaseOut[] = {0.0f, 0.75f, 0.9375f, 1.0f};
constexpr float kEaseInOut[] = {0.0f, 0.0625f, 0.9375f, 1.0f};
constexpr float kSteepIn[] = {0.0f, 0.03125f, 0.125f, 1.0f};
constexpr float kSteepOut[] = {0.0f, 0.875f, 0.97314453125f, 1.0f};
constexpr float kOne[] = {1.0f, 1.0f};
constexpr float kZero[] = {0.0f, 0.0f};

// The channels never scale their samples: they are const, so the samples they point at are never written.
AnimChanUC Curve(const float* samples, int16_t count, int16_t rate)
{
    return AnimChanUC(rate, count, const_cast<float*>(samples));
}

const AnimChanUC kCurves[kBlendCurveCount] = {
    Curve(kEaseIn, 4, 3),    Curve(kEaseOut, 4, 3), Curve(kEaseInOut, 4, 3), Curve(kSteepIn, 4, 3),
    Curve(kSteepOut, 4, 3), Curve(kOne, 2, 1),     Curve(kZero, 2, 1),
};

} // namespace

int32_t CurveNumber(const AnimChan* channel)
{
    if (!channel)
        return 0;
    for (int32_t i = 0; i < kBlendCurveCount; ++i) {
        if (channel == &kCurves[i])
            return i + 1;
    }
    return -1;
}

const AnimChan* CurveFromNumber(int32_t number)
{
    return number >= 1 && number <= kBlendCurveCount ? &kCurves[number - 1] : nullptr;
}

} // namespace vyk
