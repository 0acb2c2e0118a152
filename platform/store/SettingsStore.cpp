/*
 * Keeps settings as typed values (number, bytes or text) under named keys and moves them to and
 * from a text file. m_keys holds the keys and their values in the order they were added, which is
 * also the order SaveText writes; m_keyIndex and m_valueIndex map lowered names to positions in
 * those arrays, so all three must change together. The parser stores what it reads through the
 * same setters as a caller, so the limit on entries holds for both. Load notes a file it could not
 * read, and Save then leaves that file alone.
 */
#include "platform/store/SettingsStore.h"

#include "platform/files/HostFiles.h"
#include "platform/process/UserFolders.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vyk {

namespace {

thread_local uint64_t t_namesCompared = 0;

std::string LowerCase(const char* name)
{
    std::string lowered(name);
    for (char& c : lowered)
        c = LowerAscii(c);
    return lowered;
}

// Names are looked for as C texts: a name holding a nul could never be found, and setting its value
// would reach the name before the nul instead.
bool HoldsNul(const String& name)
{
    return strlen(name.CText()) != name.Length();
}

String ToString(const std::string& bytes)
{
    return String::FromTextLen(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Texts are built in a growing buffer and made a String once: a String makes a new buffer for every
// change of length, so building one byte by byte would take time in the square of its length.
void AppendQuoted(std::string& out, const String& text)
{
    out += '"';
    for (uint32_t i = 0; i < text.Length(); ++i) {
        // Unsigned, because a byte from 0x80 up could be negative as a plain char and pass for a
        // control character below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Control characters are escaped so that a text stays on one line, as LoadText splits
            // the file at line feeds. Byte 0x1B becomes \x1B: 0x1B >> 4 is 1 and 0x1B & 15 is 11.
            // Bytes from 0x80 up are written as they are, so UTF-8 text stays readable.
            if (c < 0x20 || c == 0x7F) {
                const char escape[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 15]};
                out.append(escape, 4);
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// Reads a quoted text starting at position; answers the position after its closing quote, or
// String::kNotFound when the text is malformed.
uint32_t ReadQuoted(const String& line, uint32_t position, String* text)
{
    if (position >= line.Length() || line[position] != '"')
        return String::kNotFound;
    std::string result;
    for (uint32_t i = position + 1; i < line.Length(); ++i) {
        char c = line[i];
        if (c == '"') {
            *text = ToString(result);
            return i + 1;
        }
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the text is malformed.
            if (++i >= line.Length())
                return String::kNotFound;
            switch (line[i]) {
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'x': {
                const int high = i + 1 < line.Length() ? HexDigit(line[i + 1]) : -1;
                const int low = i + 2 < line.Length() ? HexDigit(line[i + 2]) : -1;
                if (high < 0 || low < 0)
                    return String::kNotFound;
                c = static_cast<char>(high * 16 + low);
                // Leaves i on the second digit, and the loop's own step then moves past it. For
                // \x1F the byte is 1 * 16 + 15 = 31.
                i += 2;
                break;
            }
            default: return String::kNotFound;
            }
        }
        result += c;
    }
    return String::kNotFound;
}

// The hex digits from start to the end of the value; a nul is no digit.
bool ReadDword(const String& value, uint32_t start, uint32_t* number)
{
    const uint32_t digits = value.Length() - start;
    // Eight digits fill 32 bits exactly, so the sum below cannot overflow. Fewer are accepted too:
    // "1F" gives 1 * 16 + 15 = 31. The caller must pass a start within the value, or the unsigned
    // subtraction above would wrap.
    if (digits == 0 || digits > 8)
        return false;
    uint32_t result = 0;
    for (uint32_t i = start; i < value.Length(); ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0)
            return false;
        result = result * 16 + uint32_t(digit);
    }
    *number = result;
    return true;
}

// Pairs of hex digits from start to the end of the value, separated by commas; none at all is no bytes.
bool ReadBytes(const String& value, uint32_t start, String* bytes)
{
    std::string result;
    for (uint32_t i = start; i < value.Length();) {
        const int high = HexDigit(value[i]);
        const int low = high < 0 || i + 1 >= value.Length() ? -1 : HexDigit(value[i + 1]);
        if (low < 0)
            return false;
        result += static_cast<char>(high * 16 + low);
        i += 2;
        // After a pair comes either the end or a comma with something behind it. "01,20" gives two
        // bytes, while "01," and "01 20" are refused.
        if (i < value.Length() && (value[i] != ',' || i + 1 == value.Length()))
            return false;
        ++i;
    }
    *bytes = ToString(result);
    return true;
}

} // namespace

String SettingsStore::DefaultPath(const char* folder)
{
    String home = UserFolders::ConfigHome();
    if (home.IsEmpty())
        return String();
    return home + "/" + folder + "/settings.reg";
}

uint64_t SettingsStore::NamesCompared()
{
    return t_namesCompared;
}

bool SettingsStore::SameIndexName::operator()(const std::string& a, const std::string& b) const
{
    // The count is kept outside the store and per thread, so counting works from const lookups and
    // threads do not disturb each other's numbers.
    ++t_namesCompared;
    return a == b;
}

std::string SettingsStore::KeyName(const char* key)
{
    // Only the index name is lowered; m_keys keeps the spelling the key was first added with.
    // After "Video" is added, "VIDEO" finds the same key, and SaveText still writes "Video".
    return LowerCase(key);
}

std::string SettingsStore::ValueName(const char* key, const char* name)
{
    // The nul keeps the two parts apart, as neither can hold one itself: key "ab" with name "c"
    // and key "a" with name "bc" would otherwise both become "abc". It is added as a single char,
    // since a C text would end before it.
    return LowerCase(key) + '\0' + LowerCase(name);
}

int32_t SettingsStore::FindKey(const char* key) const
{
    auto found = m_keyIndex.find(KeyName(key));
    return found == m_keyIndex.end() ? -1 : found->second;
}

bool SettingsStore::HasKey(const char* key) const
{
    return FindKey(key) >= 0;
}

const Array<SettingsStore::Value>* SettingsStore::Values(const char* key) const
{
    const int32_t found = FindKey(key);
    return found >= 0 ? &m_keys[found].values : nullptr;
}

const SettingsStore::Value* SettingsStore::FindValue(const char* key, const char* name) const
{
    const int32_t keyIndex = FindKey(key);
    if (keyIndex < 0)
        return nullptr;
    // The value index gives a position within one key's values, so the key must be known as well.
    auto found = m_valueIndex.find(ValueName(key, name));
    return found == m_valueIndex.end() ? nullptr : &m_keys[keyIndex].values[found->second];
}

bool SettingsStore::QueryDword(const char* key, const char* name, uint32_t* value) const
{
    const Value* found = FindValue(key, name);
    if (!found || found->kind != kDword)
        return false;
    *value = found->dword;
    return true;
}

bool SettingsStore::QueryBinary(const char* key, const char* name, void* data, uint32_t size) const
{
    const Value* found = FindValue(key, name);
    // The size must match exactly, so a caller never gets a partly filled structure; on any
    // failure its data is left untouched.
    if (!found || found->kind != kBinary || found->bytes.Length() != size)
        return false;
    found->bytes.CopyTo(static_cast<char*>(data), size, 0);
    return true;
}

bool SettingsStore::QueryText(const char* key, const char* name, String* text) const
{
    const Value* found = FindValue(key, name);
    if (!found || found->kind != kText)
        return false;
    *text = found->bytes;
    return true;
}

bool SettingsStore::HasRoom(const char* key, const char* name)
{
    // Keys and values count against one common limit, so the first value of a new key needs room
    // for two entries. What is already stored can still be changed in a full store, because the
    // callers look for an existing entry before they ask.
    if (m_keyIndex.size() + m_valueIndex.size() < size_t(kMaxEntries))
        return true;
    // KeyToSet passes an empty name when it asks for a key. m_full keeps the message to one until
    // Clear, and it also tells LoadText to stop reading.
    if (!m_full && *name)
        DebugPrint("SettingsStore: no room for the value '%s' of '%s' in '%s': a store holds at most %d keys and "
                   "values\n",
                   name, key, m_path.CText(), kMaxEntries);
    else if (!m_full)
        DebugPrint("SettingsStore: no room for the key '%s' in '%s': a store holds at most %d keys and values\n",
                   key, m_path.CText(), kMaxEntries);
    m_full = true;
    return false;
}

int32_t SettingsStore::KeyToSet(const char* key)
{
    const int32_t found = FindKey(key);
    // With no room, found is still -1, which tells the caller that there is no such key.
    if (found >= 0 || !HasRoom(key, ""))
        return found;
    m_keys.Add(Key{String::FromText(key), Array<Value>()});
    // The index takes the position just added, so this must follow the Add.
    m_keyIndex.emplace(KeyName(key), m_keys.Count() - 1);
    return m_keys.Count() - 1;
}

SettingsStore::Value* SettingsStore::ValueToSet(const char* key, const char* name)
{
    const int32_t keyIndex = KeyToSet(key);
    if (keyIndex < 0)
        return nullptr;
    Array<Value>& values = m_keys[keyIndex].values;
    std::string indexName = ValueName(key, name);
    auto found = m_valueIndex.find(indexName);
    if (found != m_valueIndex.end())
        return &values[found->second];
    // A key that KeyToSet has just added stays in the store even when there is no room left for
    // its value.
    if (!HasRoom(key, name))
        return nullptr;
    Value added;
    added.name = String::FromText(name);
    values.Add(added);
    m_valueIndex.emplace(std::move(indexName), values.Count() - 1);
    // The setters use this pointer at once; adding further values may move the array it points
    // into.
    return &values.Last();
}

void SettingsStore::SetDword(const char* key, const char* name, uint32_t value)
{
    Value* target = ValueToSet(key, name);
    if (!target)
        return;
    // A value may change its kind. The field the new kind does not use is reset, so nothing of the
    // old value stays behind.
    target->kind = kDword;
    target->dword = value;
    target->bytes = String();
}

void SettingsStore::SetBinary(const char* key, const char* name, const void* data, uint32_t size)
{
    Value* target = ValueToSet(key, name);
    if (!target)
        return;
    target->kind = kBinary;
    target->dword = 0;
    // Copied with its length, because the bytes may include nuls.
    target->bytes = String::FromTextLen(static_cast<const char*>(data), size);
}

void SettingsStore::SetText(const char* key, const char* name, const String& text)
{
    Value* target = ValueToSet(key, name);
    if (!target)
        return;
    target->kind = kText;
    target->dword = 0;
    target->bytes = text;
}

void SettingsStore::Clear()
{
    m_keys.FreeStorage();
    m_keyIndex.clear();
    m_valueIndex.clear();
    // m_unreadable is not reset here: emptying the store does not make an unreadable file fit to
    // be written over. Only Load resets it.
    m_full = false;
}

bool SettingsStore::ParseLine(const String& line, int32_t* current)
{
    // The line must not be empty, which LoadText makes sure of. A key line sets current for the
    // value lines that follow it.
    if (line[0] == '[') {
        if (line[line.Length() - 1] != ']')
            return false;
        String name = String::Substring(line, 1, line.Length() - 2);
        if (HoldsNul(name))
            return false;
        // A key with no room has its values go nowhere, as a refused line's.
        *current = KeyToSet(name.CText());
        return true;
    }
    String name;
    const uint32_t afterName = ReadQuoted(line, 0, &name);
    // A value line needs a key before it, then a quoted name followed directly by '='.
    if (*current < 0 || afterName == String::kNotFound || afterName >= line.Length() || line[afterName] != '=' ||
        HoldsNul(name))
        return false;
    const String value = String::Substring(line, afterName + 1, line.Length());
    const String key = m_keys[*current].name;
    if (value.CompareAt(0, 6, "dword:") == 0) {
        uint32_t number;
        if (!ReadDword(value, 6, &number))
            return false;
        SetDword(key.CText(), name.CText(), number);
    } else if (value.CompareAt(0, 4, "hex:") == 0) {
        String bytes;
        if (!ReadBytes(value, 4, &bytes))
            return false;
        SetBinary(key.CText(), name.CText(), bytes.CText(), bytes.Length());
    } else {
        String text;
        // ReadQuoted must end exactly at the end of the value, which refuses both a malformed text
        // and anything after its closing quote.
        if (ReadQuoted(value, 0, &text) != value.Length())
            return false;
        SetText(key.CText(), name.CText(), text);
    }
    return true;
}

bool SettingsStore::Load()
{
    Clear();
    m_unreadable = false;
    m_unreadableReported = false;
    if (m_path.IsEmpty())
        return false;
    std::string bytes;
    int error = 0;
    if (!ReadFile(&bytes, &error)) {
        // A file that does not exist is the normal case before the first save, so it is not
        // reported and Save may create it. After any other error the file may still hold settings,
        // and writing over it would lose them.
        if (error != ENOENT) {
            m_unreadable = true;
            DebugPrint("SettingsStore::Load: cannot read '%s': %s\n", m_path.CText(), strerror(error));
        }
        return false;
    }
    LoadText(ToString(bytes));
    return true;
}

bool SettingsStore::ReadFile(std::string* bytes, int* error) const
{
    FILE* file = fopen(m_path.CText(), "rb");
    if (!file) {
        *error = errno;
        return false;
    }
    // Gathered in a growing buffer and made a String once (see AppendQuoted).
    char buffer[4096];
    // fread answers 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart, and before fclose, after which the stream is gone. On an error, bytes may already
    // hold the part that was read.
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes->append(buffer, count);
    const bool failed = ferror(file) != 0;
    fclose(file);
    *error = failed ? EIO : 0;
    return !failed;
}

void SettingsStore::LoadText(const String& text)
{
    // Settings from before do not mix with the new text. Within the text a repeated name
    // overwrites the earlier value and keeps its place in the order.
    Clear();
    int32_t current = -1;
    int32_t lineNumber = 0;
    for (uint32_t start = 0; start < text.Length();) {
        uint32_t end = text.FindCText("\n", start);
        // The last line may lack its line feed; start then passes the length and ends the loop.
        if (end == String::kNotFound)
            end = text.Length();
        String line = String::Substring(text, start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files with Windows line ends.
        line.TrimRight("\r");
        if (line.IsEmpty() || line[0] == ';')
            continue;
        // A NUL byte belongs in no line of the file (the file writes it as \x00): it would cut a name
        // short and put the setting under another name or key.
        const bool holdsNul = memchr(line.CText(), '\0', line.Length()) != nullptr;
        const bool parsed = !holdsNul && ParseLine(line, &current);
        // The store said it is full; the rest of the file is not read, rather than refused line by line.
        if (m_full)
            break;
        if (parsed)
            continue;
        DebugPrint("SettingsStore::Load: line %d of '%s' %s; ignored\n", lineNumber, m_path.CText(),
                   holdsNul ? "holds a NUL byte" : "is not a setting");
        // The values after a key line cut by a NUL belong to that key, not to the one before it.
        if (holdsNul && line[0] == '[')
            current = -1;
    }
}

String SettingsStore::SaveText() const
{
    std::string text = "; Settings of the game, rewritten whenever it saves them.\n";
    for (const Key& key : m_keys) {
        text += "\n[";
        text.append(key.name.CText(), key.name.Length());
        text += "]\n";
        for (const Value& value : key.values) {
            AppendQuoted(text, value.name);
            text += '=';
            if (value.kind == kDword) {
                char number[16];
                // Always eight digits, so 31 becomes "dword:0000001F": 14 characters and the
                // closing nul, which fit the buffer.
                snprintf(number, sizeof number, "dword:%08X", value.dword);
                text += number;
            } else if (value.kind == kBinary) {
                text += "hex:";
                for (uint32_t i = 0; i < value.bytes.Length(); ++i) {
                    const unsigned char byte = static_cast<unsigned char>(value.bytes[i]);
                    const char digits[3] = {',', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
                    // The first byte leaves out the comma, so 0x01 and 0x20 become "hex:01,20". No
                    // bytes at all give "hex:", which ReadBytes reads back as empty.
                    text.append(i == 0 ? digits + 1 : digits, i == 0 ? 2 : 3);
                }
            } else {
                AppendQuoted(text, value.bytes);
            }
            text += '\n';
        }
    }
    return ToString(text);
}

bool SettingsStore::Save() const
{
    if (m_path.IsEmpty()) {
        DebugPrint("SettingsStore::Save: the user has no config folder to write the settings to\n");
        return false;
    }
    // Checked before anything is written, and reported once for each Load however often Save is
    // called.
    if (m_unreadable) {
        if (!m_unreadableReported)
            DebugPrint("SettingsStore::Save: '%s' could not be read, so it is not written over\n", m_path.CText());
        m_unreadableReported = true;
        return false;
    }
    const String text = SaveText();
    // The game saves its settings at every start and end, most often unchanged: a file that holds the
    // text already is left as it is, which spares the flushes to the disk of a rewrite.
    std::string current;
    int error = 0;
    // A failed read is no error here: the file is then simply written.
    if (ReadFile(&current, &error) && current.size() == text.Length() &&
        std::memcmp(current.data(), text.CText(), current.size()) == 0)
        return true;
    const uint32_t slash = m_path.ReverseFindChar('/', m_path.Length());
    // A path without a slash, or with its only slash at the start, has no folder to make.
    if (slash != String::kNotFound && slash > 0 && !HostFiles::MakeDirectories(String::Substring(m_path, 0, slash))) {
        DebugPrint("SettingsStore::Save: cannot write '%s': cannot make its folder\n", m_path.CText());
        return false;
    }
    String failure;
    if (!HostFiles::WriteWholeFile(m_path, text.CText(), text.Length(), &failure)) {
        DebugPrint("SettingsStore::Save: %s\n", failure.CText());
        return false;
    }
    return true;
}

} // namespace vyk
