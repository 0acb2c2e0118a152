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

int32_t ReactRunAnswers::SlotOf(const Slot* slots, const void* key) const
{
    // Fibonacci hashing of the address: its low bits are alike for every key, its high ones for many.
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15u;
    const int32_t mask = m_capacity - 1;
    int32_t slot = int32_t(mixed >> 32) & mask;
    while (slots[slot].key && slots[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

bool ReactRunAnswers::Find(const void* key, bool& holds) const
{
    const Slot* slots = Slots();
    const Slot& slot = slots[SlotOf(slots, key)];
    if (!slot.key)
        return false;
    holds = slot.holds;
    return true;
}

void ReactRunAnswers::Add(const void* key, bool holds)
{
    if (2 * (m_count + 1) > m_capacity)
        Grow();
    Slot* slots = Slots();
    slots[SlotOf(slots, key)] = {key, holds};
    ++m_count;
}

void ReactRunAnswers::Grow()
{
    vyk::Array<Slot> grown(2 * m_capacity, Slot{nullptr, false}, vyk::AllocKind::Player);
    const Slot* old = Slots();
    const int32_t oldCapacity = m_capacity;
    m_capacity *= 2;
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].key)
            grown[SlotOf(grown.begin(), old[i].key)] = old[i];
    }
    m_heap.Swap(grown);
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

const ReactTerm* ReactRun::Advance(TestStep& step)
{
    bool result = step.result;
    for (const ReactTerm* term = step.term; term->opcode != 0; ++term) {
        ++m_steps;
        if (term->opcode != kTestReference) {
            const bool value = TermValue(*term, result);
            // Both joins are formed and the combine field picks one: no branch waits on the term's value.
            const bool both = ReactCombineAnd(result, value);
            const bool either = ReactCombineOr(result, value);
            result = term->combine == 0 ? both : either;
        } else if (term->windowMax < 1) {
            // Not evaluated at all after a false result; one that would close a cycle has no test and is false.
            if (result && term->test) {
                step.term = term;
                step.result = result;
                return term->test;
            }
            result = false;
        } else {
            // The window is asked before this frame's answer is noted; the test is evaluated whatever the
            // result. One that would close a cycle has no test, and no window holds for it.
            const bool asked = result && term->test;
            step.held = asked && History().Holds(term->test, term->windowMin, term->windowMax);
            step.missed = asked && !step.held && term->windowMin <= 0;
            if (term->test) {
                step.term = term;
                step.result = result;
                return term->test;
            }
            result = false;
        }
        if (Stops(*term, result))
            break;
    }
    step.result = result;
    return nullptr;
}

bool ReactRun::Join(TestStep& step, bool holds, bool settled)
{
    const ReactTerm& reference = *step.term;
    step.settled = step.settled && settled;
    if (reference.windowMax < 1) {
        step.result = holds;
    } else {
        // Noting a test whose window from 0 was found empty changes what that window would answer now.
        if (holds && History().NoteHeld(reference.test) && step.missed)
            step.settled = false;
        step.result = step.held;
    }
    ++step.term;
    return Stops(reference, step.result);
}

bool ReactRun::Evaluate(const ReactTerm* test, bool& settled)
{
    bool holds = false;
    if (m_answers.Find(test, holds)) {
        settled = true;
        return holds;
    }
    const int32_t base = m_tests.Count();
    m_tests.Push({test, test, true, true, false, false});
    bool known = false;
    for (;;) {
        TestStep& step = m_tests.Last();
        const ReactTerm* referenced = known ? nullptr : Advance(step);
        if (referenced) {
            if (m_answers.Find(referenced, holds)) {
                known = Join(step, holds, true);
            } else {
                m_tests.Push({referenced, referenced, true, true, false, false});
            }
            continue;
        }
        const TestStep done = step;
        m_tests.Pop();
        if (done.settled)
            m_answers.Add(done.test, done.result);
        if (m_tests.Count() == base) {
            settled = done.settled;
            return done.result;
        }
        known = Join(m_tests.Last(), done.result, done.settled);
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
            // A list that decided nothing, on settled answers, decides nothing again within the run.
            const ListStep done = step;
            m_lists.Pop();
            if (done.settled)
                m_answers.Add(done.entries, false);
            if (m_lists.IsEmpty())
                return nullptr;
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
