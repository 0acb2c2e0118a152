/*
 * Each update moves the values by at most rate times dt and lands exactly on the target; a value
 * with no usable current state jumps there instead.
 */
#include "vykScene/world/EnvironmentBlend.h"

namespace vyk {

namespace {

// current moves toward target by at most limit.
void Step(float& current, float target, float limit)
{
    // With a limit of 2, going from 10 to 13 gives 12, then 13, with no overshoot.
    const float change = target - current;
    if (change > limit)
        current += limit;
    else if (change < -limit)
        current -= limit;
    else
        current = target;
}

} // namespace

EnvironmentBlend::EnvironmentBlend()
{
    for (float& rate : m_rates)
        rate = kInitialRate;
}

void EnvironmentBlend::SetRates(const float rates[kRateCount])
{
    for (int32_t i = 0; i < kRateCount; ++i)
        m_rates[i] = rates[i];
}

void EnvironmentBlend::SetBackgroundTarget(const Vec4& color)
{
    m_backgroundTargetSet = true;
    m_target.backgroundColor = color;
}

void EnvironmentBlend::Update(float dt)
{
    FogSettings& fog = m_current.fog;
    const FogSettings& fogTarget = m_target.fog;
    // One step serves the fog and the background, channel by channel, so a channel with less to
    // change arrives earlier.
    const float colorStep = m_rates[kColorRate] * dt;
    // The flag left by the previous update picks the branch. The update that turns fog off still
    // steps it; later ones copy the target whole, so fog turned on again starts at its target
    // values.
    if (fog.enabled) {
        fog.enabled = fogTarget.enabled;
        Step(fog.start, fogTarget.start, m_rates[kNearFogRate] * dt);
        Step(fog.end, fogTarget.end, m_rates[kFarFogRate] * dt);
        Step(fog.color.x, fogTarget.color.x, colorStep);
        Step(fog.color.y, fogTarget.color.y, colorStep);
        Step(fog.color.z, fogTarget.color.z, colorStep);
        fog.color.w = fogTarget.color.w;
    } else {
        fog = fogTarget;
    }

    Vec4& background = m_current.backgroundColor;
    const Vec4& backgroundTarget = m_target.backgroundColor;
    if (m_backgroundTargetSet) {
        Step(background.x, backgroundTarget.x, colorStep);
        Step(background.y, backgroundTarget.y, colorStep);
        Step(background.z, backgroundTarget.z, colorStep);
        background.w = backgroundTarget.w;
    } else {
        background = backgroundTarget;
    }

    // A target of 0 is stepped toward as well; after landing there, the next target is taken at
    // once.
    if (m_current.clipDistance > 0.0f)
        Step(m_current.clipDistance, m_target.clipDistance, m_rates[kClipRate] * dt);
    else
        m_current.clipDistance = m_target.clipDistance;
}

} // namespace vyk
