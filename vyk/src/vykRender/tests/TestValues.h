#pragma once

#include "vykSys/math/Vec4.h"

#include <limits>

// Values the render tests set and expect: colours (red, green, blue, alpha) and the floats past the finite
// ones.
inline constexpr vyk::Vec4 kWhite{1, 1, 1, 1};
inline constexpr vyk::Vec4 kRed{1, 0, 0, 1};
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
