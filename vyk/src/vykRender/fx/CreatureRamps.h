#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

struct CreatureRenderState;

// Play modes of the colour ramps: once (then stopped once it ends invisible), loop, and any other value
// once, still running.
namespace RampMode {
enum : int32_t { Once = 0, Loop = 1 };
}

// A timed ramp through keys, each a duration and a target: from where it stands it moves linearly to each
// key's target in turn. Its start value changes only when a key is passed, so a ramp that replaces another
// starts from the other's start value, never from the value shown. After its last key it keeps showing the
// last target.
template <typename Value>
class TimedRamp {
public:
    struct Key {
        float duration;
        Value target;
    };

    int32_t KeyCount() const { return m_keys.Count(); }
    bool IsRunning() const { return m_running; }
    int32_t Index() const { return m_index; }
    float Time() const { return m_time; }
    // The value the current key starts from.
    const Value& Start() const { return m_start; }

protected:
    TimedRamp(const Value& start, int32_t mode) : m_keys(AllocKind::Creature), m_start(start), m_mode(mode) {}

    // Moves the ramp on by dt and answers the value to show; stillShown tells whether a value at the end
    // of a play-once ramp keeps it running.
    Value Advance(float dt, bool (*stillShown)(const Value& value));

    Array<Key> m_keys;

private:
    bool m_running = true;
    int32_t m_index = 0;
    float m_time = 0.0f;
    Value m_start;
    int32_t m_mode;
};

// What the highlight ramp drives: the fog-like tint around the creature and its strength.
struct HilitValue {
    Vec4 colour;
    float amount = 0.0f;
};

// The creature's fade ramp: drives its model's colours (fading it in and out, as on death).
class FadeRamp : public TimedRamp<Vec4> {
public:
    // One key per duration with the colour of the same index (a colour missing for a duration ends the
    // keys there), starting from previous's start colour, or white without one.
    FadeRamp(const FadeRamp* previous, const Array<float>& durations, const Array<Vec4>& colours, int32_t mode);
    // Advances by dt and writes the model colours the result asks for into the creature's render record.
    void Advance(float dt, CreatureRenderState& creature);
};

// The creature's highlight ramp: drives its fade colour and amount.
class HilitRamp : public TimedRamp<HilitValue> {
public:
    // One key per duration, as FadeRamp, with the amount of the same index; starts from previous's start
    // colour and amount, or white and 0.
    HilitRamp(const HilitRamp* previous, const Array<float>& durations, const Array<Vec4>& colours,
              const Array<float>& amounts, int32_t mode);
    // Advances by dt and writes the fade colour and amount into the creature's render record.
    void Advance(float dt, CreatureRenderState& creature);
};

} // namespace vyk
