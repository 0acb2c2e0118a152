#pragma once

#include "vykRender/device/FogSettings.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Service.h"

namespace vyk {

// The values of the scene's environment that change gradually as the camera passes between cells.
struct Environment {
    FogSettings fog;
    Vec4 backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    // The camera's far distance; 0 until a cell gives one.
    float clipDistance = 0.0f;
};

// The one blend of the scene's environment: the world drawing sets the fog, background colour and far
// clip of the camera's cells as targets, and Update moves the current values toward them at fixed rates
// per second, once per simulation frame. The current values change only in Update, so a target set while
// a frame is drawn shows from the next frame's update on.
class EnvironmentBlend : public Service<EnvironmentBlend, AllocKind::VykScene, "EnvironmentBlend"> {
public:
    enum Rate : int32_t { kNearFogRate, kFarFogRate, kColorRate, kClipRate, kRateCount };
    // Units per second until the level sets its own: every change takes effect within one frame.
    static constexpr float kInitialRate = 1000000.0f;

    EnvironmentBlend();
    virtual ~EnvironmentBlend() = default;
    EnvironmentBlend(const EnvironmentBlend&) = delete;
    EnvironmentBlend& operator=(const EnvironmentBlend&) = delete;

    // Units per second, in the order of Rate.
    void SetRates(const float rates[kRateCount]);
    void SetFogTarget(const FogSettings& fog) { m_target.fog = fog; }
    void GetFog(FogSettings* out) const { *out = m_current.fog; }
    // The first target is approached from the current colour; before it, the target is taken as it is.
    void SetBackgroundTarget(const Vec4& color);
    void GetBackgroundColor(Vec4* out) const { *out = m_current.backgroundColor; }
    void SetClipTarget(float distance) { m_target.clipDistance = distance; }
    void GetClipDistance(float* out) const { *out = m_current.clipDistance; }

    // Steps the current values toward the targets over dt seconds. An enabled fog takes the target's
    // enable flag and steps its distances and colour, alpha at once, keeping its mode and density; a
    // disabled fog takes the whole target. A far distance of 0 takes the target at once.
    virtual void Update(float dt);

    const Environment& Current() const { return m_current; }
    const Environment& Target() const { return m_target; }
    const float* Rates() const { return m_rates; }

private:
    float m_rates[kRateCount];
    Environment m_current;
    Environment m_target;
    bool m_backgroundTargetSet = false;
};

} // namespace vyk
