#include "vykRender/device/FogSettings.h"

#include <cmath>

namespace vyk {

float FogSettings::Amount(float distance) const
{
    if (!enabled)
        return 0.0f;
    switch (mode) {
    case kLinear:
        // Tested against end first, so that start == end never divides by zero.
        if (distance > end)
            return 1.0f;
        if (distance > start)
            return (distance - start) / (end - start);
        return 0.0f;
    case kExponential:
        return 1.0f - std::exp(-density * distance);
    case kExponentialSquared: {
        const float scaled = density * distance;
        return 1.0f - std::exp(-(scaled * scaled));
    }
    default:
        return 0.0f;
    }
}

} // namespace vyk
