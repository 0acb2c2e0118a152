/*
 * Keeps each distinct text once, in pages of 256 strings, and finds it again through an
 * open-addressed index that holds ids, not texts. Intern looks the text up first; a new one takes
 * the next id through Append and becomes findable through AddToIndex, in that order, since the
 * index reads the text back by its id. EnterAt does the same at a chosen id. Lookups hash the raw
 * characters and settle a hit by comparing length and bytes.
 */
#include "vykScript/core/ScriptNameTable.h"

#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kFirstIndexSize = 1024;
const String kNoName;

} // namespace

ScriptNameTable::ScriptNameTable(int32_t reserve) : m_pages(AllocKind::ScriptId), m_slots(AllocKind::ScriptId)
{
    if (reserve > 0)
        m_pages.Reserve((reserve + kPageSize - 1) / kPageSize);
    // Doubling from 1024 keeps the size a power of two, which the slot masks need, and gives room
    // for reserve texts without growing: a reserve of 3000 ends at 8192.
    int32_t size = kFirstIndexSize;
    while (size < reserve * 2)
        size *= 2;
    m_slots = Array<int32_t>(size, -1, AllocKind::ScriptId);
}

ScriptNameTable::~ScriptNameTable()
{
    for (String* page : m_pages)
        delete[] page;
}

void ScriptNameTable::Append(String&& text)
{
    // A count that is a multiple of the page size means the last page is full or there is none
    // yet, so NameAt needs a new page first.
    if ((m_count & (kPageSize - 1)) == 0)
        m_pages.Add(new (AllocKind::ScriptId) String[kPageSize]);
    NameAt(m_count++) = std::move(text);
}

uint32_t ScriptNameTable::Hash(const char* text, uint32_t length)
{
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return hash;
}

uint32_t ScriptNameTable::SlotOf(const char* text, uint32_t length, uint32_t hash) const
{
    const uint32_t mask = static_cast<uint32_t>(m_slots.Count()) - 1;
    // The probe ends because the index is at most half full, so a free slot lies ahead.
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int32_t id = m_slots[static_cast<int32_t>(slot)];
        if (id < 0)
            return slot;
        const String& name = NameAt(id);
        if (name.Length() == length && (length == 0 || memcmp(name.CText(), text, length) == 0))
            return slot;
    }
}

int32_t ScriptNameTable::Find(const char* text, uint32_t length) const
{
    return m_slots[static_cast<int32_t>(SlotOf(text, length, Hash(text, length)))];
}

int32_t ScriptNameTable::Intern(const char* text, uint32_t length)
{
    const int32_t found = Find(text, length);
    if (found >= 0)
        return found;
    if (m_count >= kMaxNames) {
        if (!m_fullReported) {
            DebugPrint("ScriptNameTable::Intern: the table is full; new names read as no name\n");
            m_fullReported = true;
        }
        return 0;
    }
    const int32_t id = m_count;
    Append(String::FromTextLen(text, length));
    AddToIndex(id);
    return id;
}

void ScriptNameTable::EnterAt(int32_t id, const char* text)
{
    const uint32_t length = static_cast<uint32_t>(strlen(text));
    if (id < m_count || id >= kMaxNames || Find(text, length) >= 0)
        return;
    // The fillers skip AddToIndex, which is what keeps lookups from finding them.
    while (m_count < id)
        Append(String());
    Append(String::FromTextLen(text, length));
    AddToIndex(id);
}

void ScriptNameTable::AddToIndex(int32_t id)
{
    const String& name = NameAt(id);
    m_slots[static_cast<int32_t>(SlotOf(name.CText(), name.Length(), Hash(name.CText(), name.Length())))] = id;
    // With 1024 slots the 513th text doubles the index.
    if (++m_indexed * 2 > m_slots.Count())
        GrowIndex();
}

void ScriptNameTable::GrowIndex()
{
    Array<int32_t> old(std::move(m_slots));
    m_slots = Array<int32_t>(old.Count() * 2, -1, AllocKind::ScriptId);
    const uint32_t mask = static_cast<uint32_t>(m_slots.Count()) - 1;
    for (int32_t id : old) {
        if (id < 0)
            continue;
        const String& name = NameAt(id);
        uint32_t slot = Hash(name.CText(), name.Length()) & mask;
        // The old ids have distinct texts, so a free slot is enough and no text is compared.
        while (m_slots[static_cast<int32_t>(slot)] >= 0)
            slot = (slot + 1) & mask;
        m_slots[static_cast<int32_t>(slot)] = id;
    }
}

const String& ScriptNameTable::GetName(int32_t id) const
{
    return id >= 0 && id < m_count ? NameAt(id) : kNoName;
}

} // namespace vyk
