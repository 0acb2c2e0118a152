#pragma once

#include "vykScene/message/CreatureMsgs.h"

#include <cstdint>

namespace vyk {
class Behavior;
class ChannelSource;
} // namespace vyk

struct ReactTerm;
class ReactTestHistory;

// The opcodes of a test's terms.
enum ReactOpcode : int16_t {
    kControlPress = 1, kControlRelease, kControlOn, kControlOff,
    kBitPress, kBitRelease, kBitOn, kBitOff,
    kAnalogXLte, kAnalogXGt, kAnalogYLte, kAnalogYGt, kAnalogMagLte, kAnalogMagGt,
    kAnalog2XLte, kAnalog2XGt, kAnalog2YLte, kAnalog2YGt, kAnalog2MagLte, kAnalog2MagGt,
    kFlagOn, kFlagOff, kInBehavior, kNotInBehavior, kTestReference,
};

// The sticks as the rules compare them: dead-zoned values times 255, and magnitudes from those values.
struct ReactInputSnapshot {
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t leftMagnitude = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
    int16_t rightMagnitude = 0;
};

// What the rules read of the player besides its input: the player flags, the history of timed test
// references and the input channel map. The player state implements it.
class ReactSubject {
public:
    virtual ~ReactSubject() = default;
    // The player flag of that number (0 to 49).
    virtual bool PlayerFlag(int32_t flag) const = 0;
    virtual ReactTestHistory& TestHistory() = 0;
    virtual const vyk::ChannelSource& InputChannels() const = 0;
};

// The analog value of the channel after the dead zone: values within 0.2 of rest read 0, the rest of the
// range is stretched back to [-1, 1].
float ReadStickAxis(const vyk::ChannelSource& channels, int32_t channel);
// Reads analog channels 0 to 3 into the snapshot.
void SampleReactInput(const vyk::ChannelSource& channels, ReactInputSnapshot& snapshot);

inline bool ReactCombineAnd(bool result, bool value)
{
    return result && value;
}

inline bool ReactCombineOr(bool result, bool value)
{
    return result || value;
}

// The evaluation of one compiled test. Terms apply strictly left to right, with the answer of evaluating
// every term; a test reference always joins with "and".
struct ReactTest {
    static bool Evaluate(const ReactTerm* test, const vyk::ChannelSource& channels, ReactSubject& state,
                         vyk::Behavior* caller, const ReactInputSnapshot& snapshot);
    // Samples a snapshot and evaluates the test; a null test is false.
    static bool EvaluateNow(const ReactTerm* test, ReactSubject& state, vyk::Behavior* caller);
};
