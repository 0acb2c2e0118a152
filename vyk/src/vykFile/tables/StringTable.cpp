/*
 * Keeps a loaded keyword table together with its name and its place in a list of tables, and turns
 * the bytes of a source file into such a keyword table. The constructor enters the table in the
 * owner's list and the destructor takes it out, so the list must outlive the table or m_owner must
 * be set to null first. Source bytes are sorted by their opening bytes: UTF-16 is assembled into
 * units for ParseWideText, and the rest goes to ParseText.
 */
#include "vykFile/tables/StringTable.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/text/WString.h"

namespace vyk {

StringTable::StringTable(const KeywordTable& table, const Symbol& name, Array<StringTable*>* owner)
    : m_table(table), m_name(name), m_owner(owner)
{
    if (m_owner)
        m_owner->Add(this);
}

StringTable::~StringTable()
{
    if (!m_owner)
        return;
    // Runs downwards so that a removal does not move entries that are still to be checked.
    for (int32_t i = m_owner->Count() - 1; i >= 0; --i) {
        if ((*m_owner)[i] == this)
            m_owner->RemoveAt(i);
    }
}

bool StringTable::Lookup(const Symbol& key, String& out) const
{
    return m_table.GetString(key, out, 0);
}

bool StringTable::LookupWide(const Symbol& key, WString& out) const
{
    return m_table.GetWString(key, out, 0);
}

namespace {

const uint8_t kUtf8Signature[] = {0xEF, 0xBB, 0xBF};

enum class SourceEncoding { Narrow, Utf16LE, Utf16BE };

SourceEncoding EncodingOf(const uint8_t* bytes, uint32_t size)
{
    if (size < 2)
        return SourceEncoding::Narrow;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return SourceEncoding::Utf16LE;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return SourceEncoding::Utf16BE;
    return SourceEncoding::Narrow;
}

void ParseWide(const uint8_t* bytes, uint32_t size, bool bigEndian, const String& sourceName, KeywordTable& table)
{
    if (size % 2 != 0)
        DebugPrint("StringTableManager::Build: odd trailing byte ignored in UTF-16 text of '%s'\n",
                   sourceName.CText());
    // The byte-order mark is the first unit; the text proper follows it.
    int32_t unitCount = static_cast<int32_t>(size / 2) - 1;
    // EncodingOf reports UTF-16 only from two bytes up, so the count is at least 0. Seven bytes
    // give 7 / 2 - 1 = 2 units.
    Array<char16_t> units(AllocKind::String);
    units.Reserve(unitCount);
    for (int32_t i = 0; i < unitCount; ++i) {
        const uint8_t* unit = bytes + 2 + 2 * i;
        // The bytes 20 AC in big-endian text give low 0xAC and high 0x20, hence 0x20AC on any
        // host.
        uint32_t low = bigEndian ? unit[1] : unit[0];
        uint32_t high = bigEndian ? unit[0] : unit[1];
        units.Add(static_cast<char16_t>(low | high << 8));
    }
    WString text;
    text.Assign(units.begin(), unitCount);
    table.ParseWideText(text, sourceName.CText());
}

} // namespace

void ParseStringTableSource(const uint8_t* bytes, uint32_t size, const String& sourceName, KeywordTable& table)
{
    switch (EncodingOf(bytes, size)) {
    case SourceEncoding::Utf16LE:
        ParseWide(bytes, size, false, sourceName, table);
        return;
    case SourceEncoding::Utf16BE:
        ParseWide(bytes, size, true, sourceName, table);
        return;
    case SourceEncoding::Narrow:
        break;
    }
    uint32_t start = 0;
    // The size is tested first, so that short input is not read past its end.
    if (size >= sizeof kUtf8Signature && bytes[0] == kUtf8Signature[0] && bytes[1] == kUtf8Signature[1] &&
        bytes[2] == kUtf8Signature[2])
        start = sizeof kUtf8Signature;
    String text = String::FromTextLen(reinterpret_cast<const char*>(bytes) + start, size - start);
    table.ParseText(text, sourceName.CText());
}

} // namespace vyk
