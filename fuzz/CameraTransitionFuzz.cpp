// Drives camera transitions and Hermite segments with tunings, transforms and steps taken from arbitrary
// bytes. Tunings come from a table that holds NaN, the infinities, 0 and negative values beside ordinary
// ones. Every runway transition must start with a finite current transform and value, keep them finite
// through every step whatever the step (negative, 0, NaN, infinite), never let elapsed fall or finishTime
// pass it, and be done after one more step of 1e30 seconds. A fitted Hermite segment over finite values
// must have a finite duration that is not negative, reach its end value at its end, and be finite between.

#include "fuzz/FuzzSupport.h"
#include "game/camera/transition/RunwayCameraTransition.h"
#include "vykSys/math/CubicHermiteSegment.h"
#include "vykSys/math/Matrix.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace CameraTransitionFuzz {

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The bytes read in order; past the end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_next < m_size ? m_data[m_next++] : 0; }
    bool More() const { return m_next < m_size; }
    // A value in [-range, range] in 65536 steps.
    float Signed(float range)
    {
        const int32_t raw = int32_t(uint32_t(Byte()) << 8 | Byte()) - 32768;
        return float(raw) / 32768.0f * range;
    }
    // A tuning: one of the odd values, or an ordinary one of either sign.
    float Tuning()
    {
        static const float kOdd[] = {kNan, kInfinity, -kInfinity, 0.0f, -0.0f, -1.0f, 1e-3f, 150.0f, 400.0f, 8000.0f};
        const uint8_t pick = Byte();
        if (pick < sizeof kOdd / sizeof kOdd[0])
            return kOdd[pick];
        return Signed(10000.0f);
    }
    // A step: mostly a frame or a few, sometimes an odd one.
    float Step()
    {
        static const float kOdd[] = {0.0f, -0.1f, kNan, kInfinity, 5.0f};
        const uint8_t pick = Byte();
        if (pick < sizeof kOdd / sizeof kOdd[0])
            return kOdd[pick];
        return float(pick) / 255.0f * 0.2f;
    }
    vyk::Matrix Transform()
    {
        const vyk::Vec3 angles{Signed(7.0f), Signed(7.0f), Signed(7.0f)};
        vyk::Vec3 position{Signed(5000.0f), Signed(5000.0f), Signed(5000.0f)};
        // Now and then the same position as another transform made from the same bytes would have.
        if (Byte() < 32)
            position.Zero();
        vyk::Matrix m;
        m.SetEulerTranslation(angles, position);
        return m;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
};

bool Finite(const vyk::Matrix& m)
{
    const vyk::Matrix e = m.Expanded();
    for (const auto& row : e.m)
        for (float v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

void CheckTransition(Bytes& bytes)
{
    vyk::RefCountPtr<RunwayCameraTransition> transition(new RunwayCameraTransition);
    transition->acceleration = bytes.Tuning();
    transition->maxSpeed = bytes.Tuning();
    transition->maxDistance = bytes.Tuning();
    transition->runway = bytes.Tuning();
    transition->flipAngle = bytes.Tuning();
    const vyk::Matrix from = bytes.Transform();
    const vyk::Matrix to = bytes.Transform();
    transition->Start(from, bytes.Signed(10.0f), to, bytes.Signed(10.0f));
    if (!transition->running || !Finite(transition->current) || !std::isfinite(transition->value))
        abort();
    for (int i = 0; i < 64 && bytes.More(); ++i) {
        const float before = transition->elapsed;
        transition->Step(bytes.Step());
        if (!Finite(transition->current) || !std::isfinite(transition->value) || transition->elapsed < before)
            abort();
        if (transition->IsDone() && !(transition->finishTime <= transition->elapsed))
            abort();
    }
    transition->Step(1e30f);
    if (!transition->IsDone() || !(transition->current == transition->to))
        abort();
}

void CheckSegment(Bytes& bytes)
{
    vyk::CubicHermiteSegment<float> segment(bytes.Signed(1000.0f), bytes.Signed(100.0f), bytes.Signed(1000.0f),
                                            bytes.Signed(100.0f));
    segment.FitDuration(bytes.Tuning());
    if (!std::isfinite(segment.duration) || segment.duration < 0.0f)
        abort();
    for (int i = 0; i <= 8; ++i) {
        const float t = segment.duration * float(i) / 8.0f;
        if (!std::isfinite(segment.Value(t)) || !std::isfinite(segment.Velocity(t)) ||
            !std::isfinite(segment.Acceleration(t)))
            abort();
    }
    // The cubic's terms cancel at the end: its rounding is relative to their size.
    const float size = 1.0f + std::fabs(segment.startValue) + std::fabs(segment.endValue) +
                       (std::fabs(segment.startVelocity) + std::fabs(segment.endVelocity)) * segment.duration;
    const float end = segment.Value(segment.duration);
    if (segment.duration > 0.0f && std::fabs(end - segment.endValue) > 1e-4f * size)
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    Bytes bytes(data, size);
    CheckSegment(bytes);
    CheckTransition(bytes);
    return 0;
}

} // namespace CameraTransitionFuzz
