#include "game/player/react/ReactTest.h"

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"

#include <cmath>

namespace {

constexpr float kDeadZone = 0.2f;
constexpr float kLiveScale = 1.25f;
constexpr float kSnapshotScale = 255.0f;

int16_t Scaled(float value)
{
    return int16_t(int32_t(value * kSnapshotScale));
}

int16_t Magnitude(int16_t x, int16_t y)
{
    return int16_t(int32_t(std::sqrt(float(int32_t(x) * x + int32_t(y) * y))));
}

// The stick value of a pair of analog comparison opcodes: x, y and magnitude of the left stick, then of
// the right one.
int16_t StickValue(int16_t opcode, const ReactInputSnapshot& snapshot)
{
    const int16_t values[] = {snapshot.leftX,  snapshot.leftY,  snapshot.leftMagnitude,
                              snapshot.rightX, snapshot.rightY, snapshot.rightMagnitude};
    return values[(opcode - kAnalogXLte) / 2];
}

bool TermValue(const ReactTerm& term, const vyk::ChannelSource& channels, ReactSubject& state,
               vyk::Behavior* caller, const ReactInputSnapshot& snapshot)
{
    switch (term.opcode) {
    case kControlPress:
    case kBitPress:
        return (channels.Digital(term.operand) & vyk::DigitalPressed) != 0;
    case kControlOn:
    case kBitOn:
        return (channels.Digital(term.operand) & vyk::DigitalDown) != 0;
    case kControlOff:
    case kBitOff:
        return (channels.Digital(term.operand) & vyk::DigitalDown) == 0;
    case kFlagOn:
        return state.PlayerFlag(term.operand);
    case kFlagOff:
        return !state.PlayerFlag(term.operand);
    case kInBehavior:
        return (caller ? caller->Kind() : nullptr) == term.creator;
    case kNotInBehavior:
        return (caller ? caller->Kind() : nullptr) != term.creator;
    default:
        break;
    }
    if (term.opcode >= kAnalogXLte && term.opcode <= kAnalog2MagGt) {
        const int32_t value = StickValue(term.opcode, snapshot);
        // Odd opcodes ask "at most", even ones "above".
        return (term.opcode & 1) ? value <= term.operand : value > term.operand;
    }
    return false;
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

bool ReactCombineAnd(bool result, bool value)
{
    return result && value;
}

bool ReactCombineOr(bool result, bool value)
{
    return result || value;
}

bool ReactTest::Evaluate(const ReactTerm* test, const vyk::ChannelSource& channels, ReactSubject& state,
                         vyk::Behavior* caller, const ReactInputSnapshot& snapshot)
{
    bool result = true;
    for (const ReactTerm* term = test; term->opcode != 0; ++term) {
        if (term->opcode == kControlRelease || term->opcode == kBitRelease)
            continue;
        if (term->opcode != kTestReference) {
            const bool value = TermValue(*term, channels, state, caller, snapshot);
            result = term->combine == 0 ? ReactCombineAnd(result, value) : ReactCombineOr(result, value);
            continue;
        }
        // A reference always joins with "and"; one that would close a cycle has no test and is false.
        if (term->windowMax < 1) {
            if (result)
                result = term->test && Evaluate(term->test, channels, state, caller, snapshot);
            continue;
        }
        ReactTestHistory& history = state.TestHistory();
        if (result)
            result = term->test && history.Holds(term->test, term->windowMin, term->windowMax);
        if (term->test && Evaluate(term->test, channels, state, caller, snapshot))
            history.NoteHeld(term->test);
    }
    return result;
}

bool ReactTest::EvaluateNow(const ReactTerm* test, ReactSubject& state, vyk::Behavior* caller)
{
    if (!test)
        return false;
    ReactInputSnapshot snapshot;
    SampleReactInput(state.InputChannels(), snapshot);
    return Evaluate(test, state.InputChannels(), state, caller, snapshot);
}
