#pragma once

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"

#include <cstdint>

// The evaluation as the rules define it, to hold the engine's run against: every term in turn, every
// referenced test evaluated again wherever it is named, nothing left out or remembered, on one snapshot
// and the subject's own history. Its time grows with every path through the references, so it spends
// from a budget of terms shared by the caller and stops, exhausted, once the budget or the nesting runs
// out; an exhausted definition's answers and history mean nothing.
class ReactDefinition {
public:
    static constexpr int32_t kMaxDepth = 1000;

    ReactDefinition(ReactSubject& state, vyk::Behavior* caller, int64_t& budget)
        : m_state(state), m_caller(caller), m_budget(budget)
    {
        SampleReactInput(state.InputChannels(), m_snapshot);
    }

    bool Exhausted() const { return m_budget < 0 || m_depth > kMaxDepth; }

    bool Evaluate(const ReactTerm* test)
    {
        if (!Enter())
            return false;
        bool result = true;
        for (const ReactTerm* term = test; term->opcode != 0 && !Exhausted(); ++term) {
            --m_budget;
            if (term->opcode == kControlRelease || term->opcode == kBitRelease)
                continue;
            if (term->opcode != kTestReference) {
                const bool value = TermValue(*term);
                result = term->combine == 0 ? ReactCombineAnd(result, value) : ReactCombineOr(result, value);
            } else if (term->windowMax < 1) {
                if (result)
                    result = term->test && Evaluate(term->test);
            } else {
                if (result)
                    result = term->test && HeldWithin(term->test, term->windowMin, term->windowMax);
                if (term->test && Evaluate(term->test))
                    m_state.TestHistory().NoteHeld(term->test);
            }
        }
        --m_depth;
        return result;
    }

    vyk::BehaviorCreator RunList(const ReactEntry* entries)
    {
        if (!Enter())
            return nullptr;
        vyk::BehaviorCreator decided = nullptr;
        for (const ReactEntry* entry = entries; entry && entry->kind != ReactEntry::kEnd && !Exhausted(); ++entry) {
            --m_budget;
            if (entry->kind == ReactEntry::kRule) {
                if (!entry->creator)
                    break;
                if (entry->test && Evaluate(entry->test)) {
                    decided = entry->creator;
                    break;
                }
            } else if ((decided = RunList(entry->nested))) {
                break;
            }
        }
        --m_depth;
        return decided;
    }

private:
    bool Enter()
    {
        ++m_depth;
        if (!Exhausted())
            return true;
        --m_depth;
        // Once out of depth, stay exhausted.
        m_budget = -1;
        return false;
    }

    bool TermValue(const ReactTerm& term)
    {
        const vyk::ChannelSource& channels = m_state.InputChannels();
        const int32_t sticks[] = {m_snapshot.leftX,  m_snapshot.leftY,  m_snapshot.leftMagnitude,
                                  m_snapshot.rightX, m_snapshot.rightY, m_snapshot.rightMagnitude};
        const vyk::BehaviorCreator kind = m_caller ? m_caller->Kind() : nullptr;
        switch (term.opcode) {
        case kControlPress:
        case kBitPress:
            return channels.Digital(term.operand) & vyk::DigitalPressed;
        case kControlOn:
        case kBitOn:
            return channels.Digital(term.operand) & vyk::DigitalDown;
        case kControlOff:
        case kBitOff:
            return !(channels.Digital(term.operand) & vyk::DigitalDown);
        case kFlagOn:
            return m_state.PlayerFlag(term.operand);
        case kFlagOff:
            return !m_state.PlayerFlag(term.operand);
        case kInBehavior:
            return kind == term.creator;
        case kNotInBehavior:
            return kind != term.creator;
        default:
            break;
        }
        if (term.opcode < kAnalogXLte || term.opcode > kAnalog2MagGt)
            return false;
        const int32_t value = sticks[(term.opcode - kAnalogXLte) / 2];
        return (term.opcode - kAnalogXLte) % 2 == 0 ? value <= term.operand : value > term.operand;
    }

    // Any entry of the test, wherever it lies, whose age in whole sixtieths lies within the window.
    bool HeldWithin(const ReactTerm* test, int32_t windowMin, int32_t windowMax)
    {
        for (const ReactTestHistory::Entry& entry : m_state.TestHistory().Entries()) {
            const int32_t sixtieths = int32_t(entry.age * ReactTestHistory::kSixtiethsPerSecond);
            if (entry.test == test && sixtieths >= windowMin && sixtieths <= windowMax)
                return true;
        }
        return false;
    }

    ReactSubject& m_state;
    vyk::Behavior* m_caller;
    int64_t& m_budget;
    int32_t m_depth = 0;
    ReactInputSnapshot m_snapshot;
};
