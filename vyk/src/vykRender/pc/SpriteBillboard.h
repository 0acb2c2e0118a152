#pragma once

#include <cstdint>

namespace vyk {

class Matrix;
class RenderDevice;

// The world matrix of a sprite with the given transform that faces the camera of the device's current view:
// mode 1 turns it to the camera's orientation (the transform's rotation after the camera's); mode 2 turns it
// about its own z axis towards the camera; mode 3 is mode 1 scaled by the distance to the camera, so that the
// sprite keeps its size on screen. The translation stays the transform's. Any other mode leaves out alone.
void SpriteBillboardTransform(const RenderDevice& device, const Matrix& transform, int32_t mode, Matrix* out);

} // namespace vyk
