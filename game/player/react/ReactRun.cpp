#include "game/player/react/ReactRun.h"

#include "game/player/react/ReactTestHistory.h"

#include <iterator>

namespace {

// The stick values the analog opcodes compare, in opcode order from kAnalogXLte: each value has a "<=" opcode
// and then a ">" one.
constexpr int16_t ReactInputSnapshot::*kAnalogValues[] = {
    &ReactInputSnapshot::leftX,  &ReactInputSnapshot::leftY,  &ReactInputSnapshot::leftMagnitude,
    &ReactInputSnapshot::rightX, &ReactInputSnapshot::rightY, &ReactInputSnapshot::rightMagnitude,
};
static_assert(kAnalog2MagGt - kAnalogXLte + 1 == 2 * std::size(kAnalogValues));

// Bit 0 of a term's flow says whether to stop at a false result, bit 1 at a true one.
bool Stops(const ReactTerm& term, bool result)
{
    return (term.flow >> int32_t(result)) & 1;
}

} // namespace

int32_t ReactRunAnswers::SlotOf(const vyk::Array<Slot>& table, const void* key) const
{
    // Fibonacci hashing of the address: its low bits are alike for every key, its high ones for many.
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15u;
    const int32_t mask = table.Count() - 1;
    int32_t slot = int32_t(mixed >> 32) & mask;
    while (table[slot].key && table[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

bool ReactRunAnswers::Find(const void* key, bool& holds) const
{
    const Slot* found = nullptr;
    if (m_table.IsEmpty()) {
        for (int32_t i = 0; i < m_count && !found; ++i)
            found = m_few[i].key == key ? &m_few[i] : nullptr;
    } else {
        const Slot& slot = m_table[SlotOf(m_table, key)];
        found = slot.key ? &slot : nullptr;
    }
    if (found)
        holds = found->holds;
    return found != nullptr;
}

void ReactRunAnswers::Add(const void* key, bool holds)
{
    if (m_table.IsEmpty() && m_count < kFew) {
        m_few[m_count++] = {key, holds};
        return;
    }
    if (2 * (m_count + 1) > m_table.Count())
        Grow();
    m_table[SlotOf(m_table, key)] = {key, holds};
    ++m_count;
}

void ReactRunAnswers::Grow()
{
    const int32_t capacity = m_table.IsEmpty() ? 4 * kFew : 2 * m_table.Count();
    vyk::Array<Slot> grown(capacity, Slot{nullptr, false}, vyk::AllocKind::Player);
    const Slot* first = m_table.IsEmpty() ? m_few : m_table.begin();
    const Slot* last = m_table.IsEmpty() ? m_few + m_count : m_table.end();
    for (const Slot* slot = first; slot != last; ++slot) {
        if (slot->key)
            grown[SlotOf(grown, slot->key)] = *slot;
    }
    m_table.Swap(grown);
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

inline bool ReactRun::Joined(TestStep& step, const ReactTerm& reference, bool holds, bool settled)
{
    step.settled = step.settled && settled;
    if (reference.windowMax < 1)
        return holds;
    // Noting a test whose window from 0 was found empty changes what that window would answer now.
    if (holds && History().NoteHeld(reference.test) && step.missed)
        step.settled = false;
    return step.held;
}

[[gnu::always_inline]] inline const ReactTerm* ReactRun::Advance(TestStep& step)
{
    bool result = step.result;
    const ReactTerm* term = step.term;
    for (; term->opcode != 0; ++term) {
        if (term->opcode != kTestReference) {
            const bool value = TermValue(*term, result);
            // Both joins are formed and the combine field picks one: no branch waits on the term's value.
            const bool both = ReactCombineAnd(result, value);
            const bool either = ReactCombineOr(result, value);
            result = term->combine == 0 ? both : either;
        } else if (!term->test) {
            // One that would close a cycle has no test: it is false, and no window holds for it.
            result = false;
        } else if (term->windowMax >= 1 || result) {
            // An untimed reference is not evaluated at all after a false result. A timed one asks its window
            // before this frame's answer is noted, and evaluates its test whatever the result.
            if (term->windowMax >= 1) {
                step.held = result && History().Holds(term->test, term->windowMin, term->windowMax);
                step.missed = result && !step.held && term->windowMin <= 0;
            }
            bool holds = false;
            if (!m_answers.Find(term->test, holds)) {
                m_steps += term - step.term + 1;
                step.term = term;
                step.result = result;
                return term->test;
            }
            result = Joined(step, *term, holds, true);
        }
        if (Stops(*term, result)) {
            ++term;
            break;
        }
    }
    m_steps += term - step.term;
    step.result = result;
    return nullptr;
}

bool ReactRun::Evaluate(const ReactTerm* test, bool& settled)
{
    bool holds = false;
    if ((test->flow & kAskedAgain) && m_answers.Find(test, holds)) {
        settled = true;
        return holds;
    }
    // The step at work is here; the stack holds the steps that wait for the test it refers to.
    const int32_t base = m_tests.Count();
    TestStep step{test, test, true, true, false, false};
    for (;;) {
        if (const ReactTerm* referenced = Advance(step)) {
            m_tests.Push(step);
            step = {referenced, referenced, true, true, false, false};
            continue;
        }
        // The step is done: its answer goes to the steps waiting for it, as far as it completes them.
        for (;;) {
            // Every test a reference leads to is marked kAskedAgain.
            if (step.settled && (step.test->flow & kAskedAgain))
                m_answers.Add(step.test, step.result);
            if (m_tests.Count() == base) {
                settled = step.settled;
                return step.result;
            }
            const TestStep done = step;
            step = m_tests.Last();
            m_tests.Pop();
            step.result = Joined(step, *step.term, done.result, done.settled);
            if (!Stops(*step.term, step.result)) {
                ++step.term;
                break;
            }
        }
    }
}

vyk::BehaviorCreator ReactRun::RunList(const ReactEntry* entries)
{
    m_lists.Push({entries, entries, true});
    for (;;) {
        ListStep& step = m_lists.Last();
        const ReactEntry* entry = step.entry++;
        ++m_steps;
        // A rule whose behaviour was never defined ends its list, as the end does.
        const bool ends = entry->kind == ReactEntry::kEnd || (entry->kind == ReactEntry::kRule && !entry->creator);
        if (ends) {
            // A nested list that decided nothing, on settled answers, decides nothing again within the run.
            const ListStep done = step;
            m_lists.Pop();
            if (m_lists.IsEmpty())
                return nullptr;
            if (done.settled)
                m_answers.Add(done.entries, false);
            m_lists.Last().settled = m_lists.Last().settled && done.settled;
            continue;
        }
        if (entry->kind == ReactEntry::kRule) {
            if (!entry->test)
                continue;
            bool settled = false;
            if (Evaluate(entry->test, settled)) {
                while (!m_lists.IsEmpty())
                    m_lists.Pop();
                return entry->creator;
            }
            step.settled = step.settled && settled;
            continue;
        }
        bool nothing = false;
        if (entry->nested && !m_answers.Find(entry->nested, nothing))
            m_lists.Push({entry->nested, entry->nested, true});
    }
}
