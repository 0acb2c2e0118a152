#pragma once

#include <cstdint>

namespace vyk {

class AnimChan;

// The seven blend curves that shape how a transition blends one clip into the next: fixed uncompressed
// channels over the time range 0 to 1, alive for the whole program and never changed. Compiled
// animations store a curve as its number, 1 to kBlendCurveCount, 0 standing for none.
constexpr int32_t kBlendCurveCount = 7;

// 0 for null, 1 to kBlendCurveCount for the seven curves, -1 for any other channel.
int32_t CurveNumber(const AnimChan* channel);
// Null for 0, a negative number or one beyond the seven; else that curve.
const AnimChan* CurveFromNumber(int32_t number);

} // namespace vyk
