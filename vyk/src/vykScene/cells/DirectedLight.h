#pragma once

#include "vykRender/device/Light.h"

namespace vyk {

// A light from a direction, as the render device takes it: its direction is kept normalised.
class DirectedLight : public Light {
public:
    int32_t GetType() const override { return kDirected; }
    void GetColor(Vec4* out) const override { *out = m_color; }
    void GetAmbient(Vec4* out) const override { *out = m_ambient; }
    void GetDirection(Vec3* out) const override { *out = m_direction; }

    void SetDirection(const Vec3& direction) { m_direction = direction.Normalized(); }
    void SetAmbient(const Vec4& ambient) { m_ambient = ambient; }
    void SetColor(const Vec4& color) { m_color = color; }

private:
    Vec3 m_direction{0.0f, 0.0f, -1.0f};
    Vec4 m_ambient;
    Vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace vyk
