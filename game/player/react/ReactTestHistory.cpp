#include "game/player/react/ReactTestHistory.h"

bool ReactTestHistory::Holds(const ReactTerm* test, int32_t windowMin, int32_t windowMax) const
{
    for (const Entry& entry : m_entries) {
        if (entry.test != test)
            continue;
        // Ages stay within half a second, so the sixtieths fit any integer.
        const int32_t sixtieths = int32_t(entry.age * kSixtiethsPerSecond);
        if (sixtieths >= windowMin && sixtieths <= windowMax)
            return true;
    }
    return false;
}

void ReactTestHistory::NoteHeld(const ReactTerm* test)
{
    for (const Entry& entry : m_entries) {
        if (entry.age != 0.0f)
            break;
        if (entry.test == test)
            return;
    }
    m_entries.Insert(0, Entry{test, 0.0f});
}

void ReactTestHistory::Age(float dt)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        Entry entry = m_entries[i];
        entry.age += dt;
        if (entry.age <= kMaxAge)
            m_entries[kept++] = entry;
    }
    while (m_entries.Count() > kept)
        m_entries.RemoveLast();
}
