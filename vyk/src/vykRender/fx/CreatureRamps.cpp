/*
 * Steps timed colour ramps and writes what they show into a creature's render record. The shared
 * Advance spends the frame's time on the keys in order, keeps what is left over and blends within
 * the current key. The fade ramp turns the answer into model colours, the highlight ramp into a
 * tint and its amount.
 */
#include "vykRender/fx/CreatureRamps.h"

#include "vykRender/fx/CreatureRenderState.h"

#include <algorithm>

namespace vyk {

namespace {

// Below this a ramp's alpha or amount no longer shows.
constexpr float kInvisible = 0.001f;

const Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

Vec4 Lerp(const Vec4& from, const Vec4& to, float u)
{
    return {from.x + u * (to.x - from.x), from.y + u * (to.y - from.y), from.z + u * (to.z - from.z),
            from.w + u * (to.w - from.w)};
}

HilitValue Lerp(const HilitValue& from, const HilitValue& to, float u)
{
    return {Lerp(from.colour, to.colour, u), from.amount + u * (to.amount - from.amount)};
}

bool AlphaShows(const Vec4& colour)
{
    return !(colour.w < kInvisible);
}

bool AmountShows(const HilitValue& value)
{
    return !(value.amount < kInvisible);
}

} // namespace

template <typename Value>
Value TimedRamp<Value>::Advance(float dt, bool (*stillShown)(const Value& value))
{
    m_time += dt;
    // With keys of 1 s and 2 s, a first advance of 1.5 s passes the first key, keeps 0.5 s and
    // shows the second a quarter of the way. A time equal to the duration stays on the key and
    // shows its full target.
    while (m_index < m_keys.Count() && m_time > m_keys[m_index].duration) {
        m_time -= m_keys[m_index].duration;
        m_start = m_keys[m_index].target;
        ++m_index;
    }
    if (m_index < m_keys.Count()) {
        const Key& key = m_keys[m_index];
        // Only a key of no length can be stood at with no time spent: it shows where it starts.
        return Lerp(m_start, key.target, key.duration > 0.0f ? m_time / key.duration : 0.0f);
    }
    // At the end. A looping ramp carries its left-over time into the first key at the next advance.
    if (m_mode == RampMode::Loop)
        m_index = 0;
    else if (m_mode == RampMode::Once && !stillShown(m_start))
        m_running = false;
    // Holds the last target passed, or the constructor's start value when there are no keys. The
    // next lap of a loop blends from it, not from the original start.
    return m_start;
}

// The template's body is in this file, so a ramp of another value type used elsewhere needs its
// own instantiation here.
template class TimedRamp<Vec4>;
template class TimedRamp<HilitValue>;

FadeRamp::FadeRamp(const FadeRamp* previous, const Array<float>& durations, const Array<Vec4>& colours, int32_t mode)
    : TimedRamp(previous ? previous->Start() : kWhite, mode)
{
    int32_t count = std::min(durations.Count(), colours.Count());
    m_keys.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        m_keys.Add(Key{durations[i], colours[i]});
}

void FadeRamp::Advance(float dt, CreatureRenderState& creature)
{
    Vec4 colour = TimedRamp::Advance(dt, AlphaShows);
    // Kind 8 stays opaque black, so the ramp's alpha reaches the model through kinds 2 and 1
    // alone.
    creature.modelColors = CreatureModelColors{colour, colour, kOpaqueBlack};
}

HilitRamp::HilitRamp(const HilitRamp* previous, const Array<float>& durations, const Array<Vec4>& colours,
                     const Array<float>& amounts, int32_t mode)
    : TimedRamp(previous ? previous->Start() : HilitValue{kWhite, 0.0f}, mode)
{
    int32_t count = std::min({durations.Count(), colours.Count(), amounts.Count()});
    m_keys.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        m_keys.Add(Key{durations[i], HilitValue{colours[i], amounts[i]}});
}

void HilitRamp::Advance(float dt, CreatureRenderState& creature)
{
    HilitValue value = TimedRamp::Advance(dt, AmountShows);
    creature.fadeColor = value.colour;
    creature.fadeAmount = value.amount;
}

} // namespace vyk
