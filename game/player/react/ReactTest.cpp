/*
 * Turns the analog sticks into the whole numbers that rules compare, and starts runs of single
 * tests. Raw channels pass through the dead zone, then scaling, then the magnitudes. Each
 * evaluation builds its own ReactRun, so remembered answers end with the call.
 */
#include "game/player/react/ReactTest.h"

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactRun.h"
#include "vykInput/channels/ChannelSource.h"

#include <cmath>

namespace {

constexpr float kDeadZone = 0.2f;
// Stretches the 0.8 left beyond the dead zone back to 1.
constexpr float kLiveScale = 1.25f;
constexpr float kSnapshotScale = 255.0f;

int16_t Scaled(float value)
{
    // The cast drops the fraction: a raw 0.5 becomes 0.375, then 95.625, stored as 95.
    return int16_t(int32_t(value * kSnapshotScale));
}

int16_t Magnitude(int16_t x, int16_t y)
{
    // Squares are summed in 32 bits, as 255 and 255 give 130050, too large for int16_t; the root
    // is stored as 360.
    return int16_t(int32_t(std::sqrt(float(int32_t(x) * x + int32_t(y) * y))));
}

} // namespace

float ReadStickAxis(const vyk::ChannelSource& channels, int32_t channel)
{
    const float value = channels.Analog(channel);
    if (value < -kDeadZone)
        return (value + kDeadZone) * kLiveScale;
    if (value > kDeadZone)
        return (value - kDeadZone) * kLiveScale;
    return 0.0f;
}

void SampleReactInput(const vyk::ChannelSource& channels, ReactInputSnapshot& snapshot)
{
    snapshot.leftX = Scaled(ReadStickAxis(channels, 0));
    snapshot.leftY = Scaled(ReadStickAxis(channels, 1));
    snapshot.rightX = Scaled(ReadStickAxis(channels, 2));
    snapshot.rightY = Scaled(ReadStickAxis(channels, 3));
    snapshot.leftMagnitude = Magnitude(snapshot.leftX, snapshot.leftY);
    snapshot.rightMagnitude = Magnitude(snapshot.rightX, snapshot.rightY);
}

bool ReactTest::Evaluate(const ReactTerm* test, const vyk::ChannelSource& channels, ReactSubject& state,
                         vyk::Behavior* caller, const ReactInputSnapshot& snapshot)
{
    ReactRun run(channels, state, caller, snapshot);
    return run.Evaluate(test);
}

bool ReactTest::EvaluateNow(const ReactTerm* test, ReactSubject& state, vyk::Behavior* caller)
{
    if (!test)
        return false;
    return RunOnInputNow(state, caller, [&](ReactRun& run) { return run.Evaluate(test); });
}
