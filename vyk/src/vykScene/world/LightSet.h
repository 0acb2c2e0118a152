#pragma once

#include "vykScene/world/Light.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

// The lights that reach a cell or a cell group, each held once with a reference, in the order they were
// added, and the ambient colour of the place.
class LightSet {
public:
    using Lights = List<RefCountPtr<Light>>;

    // The ambient colour of a place before any is set: a dim grey.
    LightSet() : m_ambient{0.3f, 0.3f, 0.3f, 1.0f} {}
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    // The light's entry, added at the end only when the light is not in the set yet.
    Lights::iterator Add(Light* light);
    // Adds the light at the end without looking for it: for a caller that knows the set does not hold it,
    // such as the builder filing each of a group's lights once in each cell it reaches.
    void AddNew(Light* light);
    // Takes red, green and blue; alpha becomes 1.
    void SetAmbient(const Vec4& color) { m_ambient = {color.x, color.y, color.z, 1.0f}; }
    const Vec4& GetAmbient() const { return m_ambient; }
    const Lights& GetLights() const { return m_lights; }
    // Every light's debug shape, in order.
    void DrawDebug(int32_t viewStamp) const;
    // Releases every light.
    void Clear() { m_lights.Clear(); }

private:
    Vec4 m_ambient;
    Lights m_lights;
};

} // namespace vyk
