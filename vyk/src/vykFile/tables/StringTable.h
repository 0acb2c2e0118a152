#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

class WString;

namespace vyk {

// One loaded string table: the texts the game shows, keyed by symbol. Texts of 8 bits are symbol fields,
// texts that need more are wide-string fields. A table sits in its manager's list while it lives and leaves
// it when its last reference goes; a table that outlives its manager no longer has a list to leave.
class StringTable : public TaggedRefCount<AllocKind::String> {
public:
    // Appends the table to the owner's list when there is one.
    StringTable(const KeywordTable& table, const Symbol& name, Array<StringTable*>* owner);
    ~StringTable() override;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Element 0 of the key's field; false, with out unchanged, when the key is missing or of the other width.
    bool Lookup(const Symbol& key, String& out) const;
    bool LookupWide(const Symbol& key, WString& out) const;

    const Symbol& Name() const { return m_name; }
    const KeywordTable& Table() const { return m_table; }

private:
    friend class StringTableManager;

    KeywordTable m_table;
    Symbol m_name;
    // The manager's list of loaded tables, or null.
    Array<StringTable*>* m_owner;
};

// Reads the text of a string-table source into table. The text is UTF-16 when it starts with a byte-order
// mark (FF FE little-endian, FE FF big-endian), else 8-bit text, whose UTF-8 signature is skipped. An odd
// byte at the end of UTF-16 text is reported with sourceName and ignored.
void ParseStringTableSource(const uint8_t* bytes, uint32_t size, const String& sourceName, KeywordTable& table);

} // namespace vyk
