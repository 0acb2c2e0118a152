/*
 * Keeps an array of method pointers that is either owned or borrowed from another table. Create
 * allocates, Share borrows, and Set replaces a borrowed array by an owned copy on the first
 * differing write. Borrowing counts no references, so the lender must keep its entries alive while
 * a borrower uses them.
 */
#include "vykScript/runtime/StateMethodTable.h"

#include "vykSys/memory/Allocator.h"

#include <cstring>

namespace vyk {

namespace {

ScriptMethod** NewEntries(uint16_t count)
{
    if (count == 0)
        return nullptr;
    auto** entries = static_cast<ScriptMethod**>(Alloc(sizeof(ScriptMethod*) * count, AllocKind::ScriptType));
    memset(entries, 0, sizeof(ScriptMethod*) * count);
    return entries;
}

} // namespace

void StateMethodTable::Release()
{
    if (m_owned && m_entries)
        Free(m_entries);
    m_entries = nullptr;
    m_count = 0;
    m_owned = false;
}

void StateMethodTable::Create(uint16_t count)
{
    Release();
    m_entries = NewEntries(count);
    m_count = count;
    m_owned = true;
}

void StateMethodTable::Share(const StateMethodTable& other)
{
    // Releasing first would free the very entries about to be shared.
    if (&other == this)
        return;
    Release();
    m_entries = other.m_entries;
    m_count = other.m_count;
}

void StateMethodTable::Set(int32_t index, ScriptMethod* method)
{
    // The cast turns -1 into 4294967295, so negative indices fail the range test too. An equal
    // method returns before the copy, which keeps the entries shared.
    if (uint32_t(index) >= m_count || m_entries[index] == method)
        return;
    if (!m_owned) {
        ScriptMethod** copy = NewEntries(m_count);
        memcpy(copy, m_entries, sizeof(ScriptMethod*) * m_count);
        m_entries = copy;
        m_owned = true;
    }
    m_entries[index] = method;
}

bool StateMethodTable::operator==(const StateMethodTable& other) const
{
    return m_count == other.m_count &&
           (m_count == 0 || memcmp(m_entries, other.m_entries, sizeof(ScriptMethod*) * m_count) == 0);
}

} // namespace vyk
