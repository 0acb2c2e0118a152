/*
 * A plain four-float value with exact, component-wise comparison, and a set of named opaque
 * colours built from it. A default value is all zeros, so as a colour it has alpha 0 and differs
 * from ColorBlack.
 */
#pragma once

namespace vyk {

// A homogeneous point or a colour (red, green, blue, alpha). Four floats, in this order.
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    void Set(float newX, float newY, float newZ, float newW) { x = newX; y = newY; z = newZ; w = newW; }
    bool operator==(const Vec4&) const = default;
};

// Being inline constexpr, these can sit in a header included many times and still be one object
// each.
inline constexpr Vec4 ColorBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Vec4 ColorRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Vec4 ColorGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Vec4 ColorBlue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Vec4 ColorCyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vec4 ColorMagenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Vec4 ColorYellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Vec4 ColorWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vec4 ColorPurple{0.5f, 0.0f, 1.0f, 1.0f};
inline constexpr Vec4 ColorOrange{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Vec4 ColorLightBlue{0.4f, 0.4f, 1.0f, 1.0f};

}  // namespace vyk
