#include "game/player/react/ReactTest.h"

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactRun.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"

#include <cmath>
#include <iterator>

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

// The stick values the analog opcodes compare, in opcode order from kAnalogXLte: each value has a "<=" opcode
// and then a ">" one.
constexpr int16_t ReactInputSnapshot::*kAnalogValues[] = {
    &ReactInputSnapshot::leftX,  &ReactInputSnapshot::leftY,  &ReactInputSnapshot::leftMagnitude,
    &ReactInputSnapshot::rightX, &ReactInputSnapshot::rightY, &ReactInputSnapshot::rightMagnitude,
};
static_assert(kAnalog2MagGt - kAnalogXLte + 1 == 2 * std::size(kAnalogValues));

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

[[gnu::always_inline]] inline bool ReactRun::TermValue(const ReactTerm& term, bool result)
{
    switch (term.opcode) {
    // A skipped term: either combine leaves the result as it is.
    case kControlRelease:
    case kBitRelease:
        return result;
    case kControlPress:
    case kBitPress:
        return (Digital(term.operand) & vyk::DigitalPressed) != 0;
    case kControlOn:
    case kBitOn:
        return (Digital(term.operand) & vyk::DigitalDown) != 0;
    case kControlOff:
    case kBitOff:
        return (Digital(term.operand) & vyk::DigitalDown) == 0;
    case kAnalogXLte:
    case kAnalogXGt:
    case kAnalogYLte:
    case kAnalogYGt:
    case kAnalogMagLte:
    case kAnalogMagGt:
    case kAnalog2XLte:
    case kAnalog2XGt:
    case kAnalog2YLte:
    case kAnalog2YGt:
    case kAnalog2MagLte:
    case kAnalog2MagGt: {
        const int32_t index = term.opcode - kAnalogXLte;
        const int16_t value = m_snapshot.*kAnalogValues[index / 2];
        return (index & 1) != 0 ? value > term.operand : value <= term.operand;
    }
    case kFlagOn:
        return PlayerFlag(term.operand);
    case kFlagOff:
        return !PlayerFlag(term.operand);
    case kInBehavior:
        return CallerKind() == term.creator;
    case kNotInBehavior:
        return CallerKind() != term.creator;
    default:
        return false;
    }
}

bool ReactRun::Evaluate(const ReactTerm* test)
{
    bool result = true;
    for (const ReactTerm* term = test; term->opcode != 0; ++term) {
        if (term->opcode != kTestReference) {
            const bool value = TermValue(*term, result);
            // Both joins are formed and the combine field picks one: no branch waits on the term's value.
            const bool both = ReactCombineAnd(result, value);
            const bool either = ReactCombineOr(result, value);
            result = term->combine == 0 ? both : either;
        } else if (term->windowMax < 1) {
            // Not evaluated at all after a false result; one that would close a cycle has no test and is false.
            result = result && term->test && ReferencedTestHolds(*term);
        } else {
            result = JoinTimedReference(*term, result);
        }
        // Bit 0 of the flow says whether to stop at a false result, bit 1 at a true one.
        if ((term->flow >> int32_t(result)) & 1)
            break;
    }
    return result;
}

vyk::BehaviorCreator ReactRun::RunList(const ReactEntry* entries)
{
    for (const ReactEntry* entry = entries; entry->kind != ReactEntry::kEnd; ++entry) {
        if (entry->kind == ReactEntry::kRule) {
            // A rule whose behaviour was never defined ends the list.
            if (!entry->creator)
                return nullptr;
            if (entry->test && Evaluate(entry->test))
                return entry->creator;
        } else if (entry->nested) {
            if (vyk::BehaviorCreator creator = RunList(entry->nested))
                return creator;
        }
    }
    return nullptr;
}

bool ReactRun::JoinTimedReference(const ReactTerm& reference, bool result)
{
    // The window is asked before this frame's answer is noted; the test is evaluated whatever the result.
    if (!m_history)
        m_history = &m_state.TestHistory();
    if (result)
        result = reference.test && m_history->Holds(reference.test, reference.windowMin, reference.windowMax);
    if (reference.test && ReferencedTestHolds(reference))
        m_history->NoteHeld(reference.test);
    return result;
}

bool ReactRun::AnswerOnce(const ReactTerm* test)
{
    const bool holds = Evaluate(test);
    if (m_answerCount < kAnswerSlots)
        m_answers[m_answerCount++] = {test, holds};
    return holds;
}
