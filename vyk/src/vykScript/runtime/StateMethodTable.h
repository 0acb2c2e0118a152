#pragma once

#include <cstdint>

namespace vyk {

class ScriptMethod;

// The methods of one state of a script type by dispatch index (null: none in that state). A subtype's
// table may share the entries of its super type's table for the same state: writing a different method
// into a shared table first copies the entries, so the super type's table never changes through it.
class StateMethodTable {
public:
    StateMethodTable() = default;
    ~StateMethodTable() { Release(); }

    StateMethodTable(const StateMethodTable&) = delete;
    StateMethodTable& operator=(const StateMethodTable&) = delete;

    // count entries of its own, all null.
    void Create(uint16_t count);
    // The other's entries, shared.
    void Share(const StateMethodTable& other);
    void Set(int32_t index, ScriptMethod* method);
    // Null for an index beyond the table, so that a stored index never reads past it.
    ScriptMethod* Get(int32_t index) const { return uint32_t(index) < m_count ? m_entries[index] : nullptr; }

    uint16_t Count() const { return m_count; }
    bool Owned() const { return m_owned; }
    bool SharesEntriesWith(const StateMethodTable& other) const { return m_entries == other.m_entries; }
    // The same count and the same method at every index.
    bool operator==(const StateMethodTable& other) const;

private:
    void Release();

    ScriptMethod** m_entries = nullptr;
    uint16_t m_count = 0;
    bool m_owned = false;
};

} // namespace vyk
