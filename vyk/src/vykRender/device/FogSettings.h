#pragma once

#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

// How distance fades the picture into the fog colour. Copied whole into and out of the render device;
// the member values are the device's fog before the level sets any.
struct FogSettings {
    static constexpr int32_t kLinear = 0;
    static constexpr int32_t kExponential = 1;
    static constexpr int32_t kExponentialSquared = 2;

    bool enabled = false;
    int32_t mode = kLinear;
    // Linear fog begins at start and is full at end (distances).
    float start = 100.0f;
    float end = 500.0f;
    // For the two exponential modes.
    float density = 0.5f;
    // Components 0 to 1.
    Vec4 color{0.0f, 0.0f, 0.0f, 1.0f};

    // How much fog covers a point at this distance: 0 (none) to 1 (full). 0 when the fog is off or its
    // mode is unknown.
    float Amount(float distance) const;
};

} // namespace vyk
