#pragma once

#include <cstdint>

namespace vyk {

// A table of the handlers of one family of messages, found by index. The handlers are stored at start-up:
// the first store empties the whole table, and an index at kCount or above stores nothing.
template <class Handler, uint32_t kCount>
class MsgHandlerTable {
public:
    // Returns the index, stored or not.
    uint32_t Set(uint32_t index, Handler handler)
    {
        if (!m_cleared) {
            for (Handler& entry : m_entries)
                entry = nullptr;
            m_cleared = true;
        }
        if (index < kCount)
            m_entries[index] = handler;
        return index;
    }
    // The entry at an index below kCount; null while it is empty.
    Handler operator[](uint32_t index) const { return m_entries[index]; }

private:
    Handler m_entries[kCount] = {};
    bool m_cleared = false;
};

} // namespace vyk
