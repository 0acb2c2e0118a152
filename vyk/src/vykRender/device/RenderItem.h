#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// Something the render device draws when its bounding sphere is in view: the stamp of the last visibility
// pass that drew it keeps an item reached through several lists from being drawn twice.
class RenderItem {
public:
    virtual ~RenderItem() = default;
    // Draws the item's model with its draw record.
    virtual void Draw() = 0;

    Vec3 centre;
    float radius = 0.0f;
    uint32_t stamp = 0;
};

} // namespace vyk
