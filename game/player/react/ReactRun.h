#pragma once

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

// A stack whose first N items lie in the object itself and the rest on the heap, so that a shallow run
// allocates nothing and a deep one is no danger to the machine's stack. A reference to an item holds
// until the next Push.
template <class T, int32_t N>
class ReactRunStack {
public:
    int32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    T& Last() { return m_count <= N ? m_inline[m_count - 1] : m_heap.Last(); }
    void Push(const T& item)
    {
        if (m_count < N)
            m_inline[m_count] = item;
        else
            m_heap.Add(item);
        ++m_count;
    }
    void Pop()
    {
        if (m_count > N)
            m_heap.RemoveLast();
        --m_count;
    }

private:
    int32_t m_count = 0;
    T m_inline[N];
    vyk::Array<T> m_heap{vyk::AllocKind::Player};
};

// The answers a run keeps: a test's by its first term, and a nested reaction list that decided nothing by
// its first entry. The first few lie in the run itself and are searched in turn, as most runs keep no
// more; past them all move to a hash table on the heap, with open addressing, never more than half full.
class ReactRunAnswers {
public:
    // Whether the key has an answer, then given in holds.
    bool Find(const void* key, bool& holds) const;
    // Keeps the answer of a key that has none yet.
    void Add(const void* key, bool holds);

private:
    static constexpr int32_t kFew = 8;

    struct Slot {
        const void* key;
        bool holds;
    };

    // The slot of the key in the table, or the empty slot where it would go.
    int32_t SlotOf(const vyk::Array<Slot>& table, const void* key) const;
    // Moves every answer to a table twice as large (the first one: four times kFew).
    void Grow();

    int32_t m_count = 0;
    Slot m_few[kFew];
    // Empty while the answers fit m_few; then its count is a power of two.
    vyk::Array<Slot> m_table{vyk::AllocKind::Player};
};

// One run of the rules: a reaction with its nested lists, or a single test, on one snapshot. Reading
// the player and the channels again within a run gives the same answers, so each flag, each digital
// channel and the caller's kind is read at most once. Only the history changes within a run, and only by
// gaining this frame's entries, which can turn a window that starts at 0 from false to true: an answer
// can only grow from false to true. An answer is settled when it used settled answers only and no window
// from 0 that it found empty had its test noted before the answer was complete; evaluating it again
// would then read the same and note nothing new, so the run keeps it where it may be asked again (a test
// marked kAskedAgain, a nested list) and never evaluates it again. An answer that is not settled is
// evaluated afresh wherever it is asked, as it may differ now. Each such evaluation noted some test for
// the first time in the frame, so a test is evaluated once, plus at most once per test first noted while
// it was being evaluated. Tests and nested lists are walked with stacks of their own, not by recursion.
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
    bool Evaluate(const ReactTerm* test)
    {
        bool settled = false;
        return Evaluate(test, settled);
    }
    // The creator the first holding rule of the list names, nested lists included; null for none.
    vyk::BehaviorCreator RunList(const ReactEntry* entries);
    // The terms and list entries the run has taken so far; an answer the run kept costs none.
    int64_t StepsTaken() const { return m_steps; }

private:
    // Channels and flags the run remembers: the range every keyword falls in; others are read each time.
    static constexpr int32_t kRememberedChannels = 128;
    static constexpr int32_t kRememberedFlags = 64;
    // Tests and nested lists deeper than these wait on the heap.
    static constexpr int32_t kInlineTests = 16;
    static constexpr int32_t kInlineLists = 8;

    // A test being evaluated: its next term and its result so far. A step that waits for a referenced
    // test is at the reference, on the stack.
    struct TestStep {
        const ReactTerm* test;
        const ReactTerm* term;
        bool result;
        bool settled;
        // A timed reference waiting for its test: the window's answer, and whether the window starts at 0
        // and was asked and found nothing (this frame noting the test would change its answer).
        bool held;
        bool missed;
    };
    struct ListStep {
        const ReactEntry* entries;
        const ReactEntry* entry;
        bool settled;
    };

    bool Evaluate(const ReactTerm* test, bool& settled);
    // Takes the step's terms from its next one until a reference whose test has no kept answer and is to be
    // evaluated (returned, with the step at the reference), or until its result is known (null).
    const ReactTerm* Advance(TestStep& step);
    // The step's result after its reference joined the referenced test's answer.
    bool Joined(TestStep& step, const ReactTerm& reference, bool holds, bool settled);
    // The value of a term of opcodes 1 to 24; a skipped term gives the result so far.
    bool TermValue(const ReactTerm& term, bool result);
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
    ReactTestHistory& History()
    {
        if (!m_history)
            m_history = &m_state.TestHistory();
        return *m_history;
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
    int64_t m_steps = 0;
    ReactRunAnswers m_answers;
    ReactRunStack<TestStep, kInlineTests> m_tests;
    ReactRunStack<ListStep, kInlineLists> m_lists;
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
