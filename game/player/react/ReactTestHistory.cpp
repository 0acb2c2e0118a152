#include "game/player/react/ReactTestHistory.h"

bool ReactTestHistory::Holds(const ReactTerm* test, int32_t windowMin, int32_t windowMax) const
{
    // Every entry aged by the same steps since it was put at the front, so ages only grow along the list:
    // past the first entry older than the window, none can lie within it.
    for (const Entry& entry : m_entries) {
        // Ages stay within half a second, so the sixtieths fit any integer.
        const int32_t sixtieths = int32_t(entry.age * kSixtiethsPerSecond);
        if (sixtieths > windowMax)
            return false;
        if (entry.test == test && sixtieths >= windowMin)
            return true;
    }
    return false;
}

bool ReactTestHistory::NoteHeld(const ReactTerm* test)
{
    for (const Entry& entry : m_entries) {
        if (entry.age != 0.0f)
            break;
        if (entry.test == test)
            return false;
    }
    m_entries.Insert(0, Entry{test, 0.0f});
    return true;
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
