#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The script manager's table of interned texts: every script name, string literal and comment is
// stored once and known by its id, the index of its text. Ids never change and texts are never removed
// or moved: running code holds the addresses of the table's strings, so they live in pages that never
// grow. Names carry ids in 16 bits, so the table holds at most kMaxNames texts; the lexer interns while it
// reads, so lookups hash the characters without building a String.
class ScriptNameTable {
public:
    static constexpr int32_t kMaxNames = 0x10000;

    // Storage for reserve texts is taken at once.
    explicit ScriptNameTable(int32_t reserve = 0);
    ~ScriptNameTable();

    ScriptNameTable(const ScriptNameTable&) = delete;
    ScriptNameTable& operator=(const ScriptNameTable&) = delete;

    // The id of the text, appended at the next id when new. A full table prints a message (once) and
    // answers 0, the id of no name.
    int32_t Intern(const char* text, uint32_t length);
    int32_t Intern(const String& text) { return Intern(text.CText(), text.Length()); }
    // The id of the text, or -1 when it was never interned.
    int32_t Find(const char* text, uint32_t length) const;

    // Puts the text at exactly id when id is at or beyond the end and the text is new, filling the ids
    // before it with empty texts that no lookup finds. Used for the keywords, whose ids are their codes.
    void EnterAt(int32_t id, const char* text);

    // The text of an id; the empty text for an id the table does not hold. Its address stays valid
    // while the table lives.
    const String& GetName(int32_t id) const;
    int32_t Count() const { return m_count; }

private:
    static constexpr int32_t kPageShift = 8;
    static constexpr int32_t kPageSize = 1 << kPageShift;

    String& NameAt(int32_t id) const { return m_pages[id >> kPageShift][id & (kPageSize - 1)]; }
    void Append(String&& text);
    static uint32_t Hash(const char* text, uint32_t length);
    // The slot of the text, or the empty slot where it would go.
    uint32_t SlotOf(const char* text, uint32_t length, uint32_t hash) const;
    void AddToIndex(int32_t id);
    void GrowIndex();

    // The texts, kPageSize to a page; a page is never reallocated.
    Array<String*> m_pages;
    int32_t m_count = 0;
    // Open-addressed hash index of the findable texts: an id per slot, -1 when free; a power of two
    // long, at most half full.
    Array<int32_t> m_slots;
    int32_t m_indexed = 0;
    bool m_fullReported = false;
};

} // namespace vyk
