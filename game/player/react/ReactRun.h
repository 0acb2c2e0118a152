#pragma once

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"

#include <cstdint>

// One run of the rules: a reaction with its nested lists, or a single test, on one snapshot. Reading
// the player and the channels again within a run gives the same answers, so each flag, each digital
// channel and the caller's kind is read at most once, and a referenced test that can reach no timed
// reference is evaluated once and its answer reused. Tests that read the history are asked afresh each
// time: timed references add to the history within the run. Lives on the caller's stack; allocates
// nothing.
class ReactRun {
public:
    ReactRun(const vyk::ChannelSource& channels, ReactSubject& state, vyk::Behavior* caller,
             const ReactInputSnapshot& snapshot)
        : m_channels(channels), m_state(state), m_caller(caller), m_snapshot(snapshot)
    {
    }
    ReactRun(const ReactRun&) = delete;
    ReactRun& operator=(const ReactRun&) = delete;

    // The test's terms left to right; the result is that of evaluating every term.
    bool Evaluate(const ReactTerm* test);
    // The creator the first holding rule of the list names, nested lists included; null for none.
    vyk::BehaviorCreator RunList(const ReactEntry* entries);

private:
    // Channels and flags the run remembers: the range every keyword falls in; others are read each time.
    static constexpr int32_t kRememberedChannels = 128;
    static constexpr int32_t kRememberedFlags = 64;
    // Answers of referenced tests kept per run; a run that refers to more evaluates the rest each time.
    static constexpr int32_t kAnswerSlots = 16;

    struct Answer {
        const ReactTerm* test;
        bool holds;
    };

    // The value of a term of opcodes 1 to 24; a skipped term gives the result so far.
    bool TermValue(const ReactTerm& term, bool result);
    // A reference with a window joined to the result so far, always with "and".
    bool JoinTimedReference(const ReactTerm& reference, bool result);
    // The referenced test evaluated now, or its answer earlier in the run when it reaches no timed reference.
    bool ReferencedTestHolds(const ReactTerm& reference)
    {
        if (!(reference.flow & kSteadyTest))
            return Evaluate(reference.test);
        for (int32_t i = 0; i < m_answerCount; ++i) {
            if (m_answers[i].test == reference.test)
                return m_answers[i].holds;
        }
        return AnswerOnce(reference.test);
    }
    // Evaluates a test that reaches no timed reference and keeps its answer while a slot is free.
    bool AnswerOnce(const ReactTerm* test);
    bool PlayerFlag(int32_t flag)
    {
        if (flag < 0 || flag >= kRememberedFlags)
            return m_state.PlayerFlag(flag);
        const uint64_t bit = uint64_t(1) << flag;
        if (!(m_flagsRead & bit)) {
            m_flagsRead |= bit;
            if (m_state.PlayerFlag(flag))
                m_flags |= bit;
        }
        return (m_flags & bit) != 0;
    }
    int32_t Digital(int32_t channel)
    {
        if (channel < 0 || channel >= kRememberedChannels)
            return m_channels.Digital(channel);
        uint64_t& read = m_channelsRead[channel >> 6];
        const uint64_t bit = uint64_t(1) << (channel & 63);
        if (!(read & bit)) {
            read |= bit;
            m_digital[channel] = m_channels.Digital(channel);
        }
        return m_digital[channel];
    }
    vyk::BehaviorCreator CallerKind()
    {
        if (!m_kindRead) {
            m_kindRead = true;
            m_kind = m_caller ? m_caller->Kind() : nullptr;
        }
        return m_kind;
    }

    const vyk::ChannelSource& m_channels;
    ReactSubject& m_state;
    vyk::Behavior* m_caller;
    const ReactInputSnapshot& m_snapshot;
    ReactTestHistory* m_history = nullptr;
    // Bit n of the read mask: flag or channel n was read, and its answer is kept.
    uint64_t m_flagsRead = 0;
    uint64_t m_flags = 0;
    uint64_t m_channelsRead[kRememberedChannels / 64] = {};
    int32_t m_digital[kRememberedChannels];
    bool m_kindRead = false;
    vyk::BehaviorCreator m_kind = nullptr;
    int32_t m_answerCount = 0;
    Answer m_answers[kAnswerSlots];
};

// What f returns of a run over the subject's own input channels and a snapshot of them taken now.
template <class F>
auto RunOnInputNow(ReactSubject& state, vyk::Behavior* caller, F&& f)
{
    const vyk::ChannelSource& channels = state.InputChannels();
    ReactInputSnapshot snapshot;
    SampleReactInput(channels, snapshot);
    ReactRun run(channels, state, caller, snapshot);
    return f(run);
}
