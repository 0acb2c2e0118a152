#pragma once

#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

// A light handed to the render device. The device takes directed lights only; their direction is
// normalised. Colours are r, g, b, a.
class Light {
public:
    enum Type : int32_t { kDirected = 0, kOmni = 1, kSpot = 2 };

    virtual ~Light() = default;
    virtual int32_t GetType() const = 0;
    virtual void GetColor(Vec4* out) const = 0;
    virtual void GetAmbient(Vec4* out) const = 0;
    // The direction a directed light shines in; the others answer (0, 0, 0).
    virtual void GetDirection(Vec3* out) const { out->Zero(); }
};

} // namespace vyk
