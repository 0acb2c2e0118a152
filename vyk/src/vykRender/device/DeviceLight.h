#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

// What the render device reads of a light: its type, colour, ambient contribution and, for a directed
// light, the direction it shines in. The world's lights implement it. Counted: the device only borrows
// the lights it is given for the frame. Colours are r, g, b, a.
class DeviceLight : public TaggedRefCount<AllocKind::VykRender> {
public:
    enum Type : int32_t { kDirected = 0, kOmni = 1, kSpot = 2 };

    virtual int32_t GetType() const = 0;
    virtual void GetColor(Vec4* out) const = 0;
    virtual void GetAmbient(Vec4* out) const = 0;
    // The direction a directed light shines in, normalised; the others answer (0, 0, 0).
    virtual void GetDirection(Vec3* out) const { out->Zero(); }
};

// At most four directed lights and the sum of every added light's ambient part, as the model drawing
// reads them.
struct DeviceLightSet {
    static constexpr int32_t kMaxLights = 4;
    struct Record {
        Vec3 direction;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
    };
    int32_t count = 0;
    Record lights[kMaxLights];
    Vec4 ambient;

    // Takes a directed light's direction and colour and adds its ambient part; false, changing nothing, for
    // any other light and for a fifth one.
    bool Add(const DeviceLight& light)
    {
        if (light.GetType() != DeviceLight::kDirected || count >= kMaxLights)
            return false;
        Record& record = lights[count++];
        light.GetDirection(&record.direction);
        Vec4 color, lightAmbient;
        light.GetColor(&color);
        light.GetAmbient(&lightAmbient);
        record.red = color.x;
        record.green = color.y;
        record.blue = color.z;
        ambient.x += lightAmbient.x;
        ambient.y += lightAmbient.y;
        ambient.z += lightAmbient.z;
        ambient.w += lightAmbient.w;
        return true;
    }
    void Clear()
    {
        count = 0;
        ambient = Vec4();
    }
};

} // namespace vyk
