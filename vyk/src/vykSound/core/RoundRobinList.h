#pragma once

#include "vykSys/containers/Array.h"

#include <algorithm>
#include <cstdint>

namespace vyk {

// A list of instances that a sound type looks at a few per frame, round robin, with the cursor of that
// walk. A visit may take instances off the list; Remove keeps the cursor on the instance it stood on, so
// that no instance is skipped or looked at twice because another left.
template <class T>
class RoundRobinList {
public:
    enum class Cursor {
        // The cursor names the next instance to visit; a walk from the start begins at the head.
        kNextToVisit,
        // The cursor names the last instance visited and moves on before each visit, so that a walk from
        // the start begins after the head.
        kLastVisited,
    };

    RoundRobinList(AllocKind kind, Cursor cursor) : m_items(kind), m_mode(cursor) {}

    const Array<T*>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.IsEmpty(); }
    T* First() const { return m_items[0]; }

    void Add(T* instance) { m_items.Add(instance); }

    void Remove(T* instance)
    {
        const int32_t index = m_items.RemoveFirst(instance);
        if (index < 0)
            return;
        const bool behind = m_mode == Cursor::kLastVisited ? m_cursor >= index && m_cursor > 0 : m_cursor > index;
        if (behind)
            --m_cursor;
    }

    // Visits up to most instances from the cursor on, each once at most while none leaves the list.
    template <class Visit>
    void VisitSome(int32_t most, Visit visit)
    {
        const int32_t visits = std::min(most, m_items.Count());
        for (int32_t i = 0; i < visits && !m_items.IsEmpty(); ++i) {
            T* instance = nullptr;
            if (m_mode == Cursor::kLastVisited) {
                m_cursor = (m_cursor + 1) % m_items.Count();
                instance = m_items[m_cursor];
            } else {
                // A visit may shorten the list, leaving the cursor past its end.
                if (m_cursor >= m_items.Count())
                    m_cursor = 0;
                instance = m_items[m_cursor++];
            }
            visit(instance);
        }
    }

private:
    Array<T*> m_items;
    Cursor m_mode;
    int32_t m_cursor = 0;
};

} // namespace vyk
