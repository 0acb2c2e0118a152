#include "platform/store/SettingsStore.h"

#include "platform/files/HostFiles.h"
#include "platform/process/UserFolders.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace vyk {

namespace {

SettingsStore* g_instance = nullptr;

bool SameName(const String& a, const char* b)
{
    return strcasecmp(a.CText(), b) == 0 && strlen(b) == a.Length();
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
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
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

SettingsStore* SettingsStore::Instance()
{
    return g_instance;
}

void SettingsStore::SetInstance(SettingsStore* store)
{
    g_instance = store;
}

const SettingsStore::Key* SettingsStore::FindKey(const char* key) const
{
    for (const Key& k : m_keys)
        if (SameName(k.name, key))
            return &k;
    return nullptr;
}

bool SettingsStore::HasKey(const char* key) const
{
    return FindKey(key) != nullptr;
}

const Array<SettingsStore::Value>* SettingsStore::Values(const char* key) const
{
    const Key* found = FindKey(key);
    return found ? &found->values : nullptr;
}

const SettingsStore::Value* SettingsStore::FindValue(const char* key, const char* name) const
{
    const Key* found = FindKey(key);
    if (!found)
        return nullptr;
    for (const Value& value : found->values)
        if (SameName(value.name, name))
            return &value;
    return nullptr;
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

SettingsStore::Value& SettingsStore::ValueToSet(const char* key, const char* name)
{
    Key* found = const_cast<Key*>(FindKey(key));
    if (!found) {
        m_keys.Add(Key{String::FromText(key), Array<Value>()});
        found = &m_keys.Last();
    }
    for (Value& value : found->values)
        if (SameName(value.name, name))
            return value;
    Value added;
    added.name = String::FromText(name);
    found->values.Add(added);
    return found->values.Last();
}

void SettingsStore::SetDword(const char* key, const char* name, uint32_t value)
{
    Value& target = ValueToSet(key, name);
    target.kind = kDword;
    target.dword = value;
    target.bytes = String();
}

void SettingsStore::SetBinary(const char* key, const char* name, const void* data, uint32_t size)
{
    Value& target = ValueToSet(key, name);
    target.kind = kBinary;
    target.dword = 0;
    target.bytes = String::FromTextLen(static_cast<const char*>(data), size);
}

void SettingsStore::SetText(const char* key, const char* name, const String& text)
{
    Value& target = ValueToSet(key, name);
    target.kind = kText;
    target.dword = 0;
    target.bytes = text;
}

bool SettingsStore::ParseLine(const String& line, Key** current)
{
    if (line[0] == '[') {
        if (line[line.Length() - 1] != ']')
            return false;
        String name = String::Substring(line, 1, line.Length() - 2);
        if (HoldsNul(name))
            return false;
        Key* found = const_cast<Key*>(FindKey(name.CText()));
        if (!found) {
            m_keys.Add(Key{name, Array<Value>()});
            found = &m_keys.Last();
        }
        *current = found;
        return true;
    }
    String name;
    const uint32_t afterName = ReadQuoted(line, 0, &name);
    if (!*current || afterName == String::kNotFound || afterName >= line.Length() || line[afterName] != '=' ||
        HoldsNul(name))
        return false;
    const String value = String::Substring(line, afterName + 1, line.Length());
    const String key = (*current)->name;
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
        if (ReadQuoted(value, 0, &text) != value.Length())
            return false;
        SetText(key.CText(), name.CText(), text);
    }
    // Setting a value may have moved the keys.
    *current = const_cast<Key*>(FindKey(key.CText()));
    return true;
}

bool SettingsStore::Load()
{
    m_keys.FreeStorage();
    m_unreadable = false;
    if (m_path.IsEmpty())
        return false;
    FILE* file = fopen(m_path.CText(), "rb");
    if (!file) {
        if (errno != ENOENT) {
            m_unreadable = true;
            DebugPrint("SettingsStore::Load: cannot read '%s': %s\n", m_path.CText(), strerror(errno));
        }
        return false;
    }
    // Gathered in a growing buffer and made a String once (see AppendQuoted).
    std::string bytes;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, count);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        m_unreadable = true;
        DebugPrint("SettingsStore::Load: cannot read '%s'\n", m_path.CText());
        return false;
    }
    LoadText(ToString(bytes));
    return true;
}

void SettingsStore::LoadText(const String& text)
{
    m_keys.FreeStorage();
    Key* current = nullptr;
    int32_t lineNumber = 0;
    for (uint32_t start = 0; start < text.Length();) {
        uint32_t end = text.FindCText("\n", start);
        if (end == String::kNotFound)
            end = text.Length();
        String line = String::Substring(text, start, end - start);
        start = end + 1;
        ++lineNumber;
        line.TrimRight("\r");
        if (line.IsEmpty() || line[0] == ';')
            continue;
        // A NUL byte belongs in no line of the file (the file writes it as \x00): it would cut a name
        // short and put the setting under another name or key.
        const bool holdsNul = memchr(line.CText(), '\0', line.Length()) != nullptr;
        if (!holdsNul && ParseLine(line, &current))
            continue;
        DebugPrint("SettingsStore::Load: line %d of '%s' %s; ignored\n", lineNumber, m_path.CText(),
                   holdsNul ? "holds a NUL byte" : "is not a setting");
        // The values after a key line cut by a NUL belong to that key, not to the one before it.
        if (holdsNul && line[0] == '[')
            current = nullptr;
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
                snprintf(number, sizeof number, "dword:%08X", value.dword);
                text += number;
            } else if (value.kind == kBinary) {
                text += "hex:";
                for (uint32_t i = 0; i < value.bytes.Length(); ++i) {
                    const unsigned char byte = static_cast<unsigned char>(value.bytes[i]);
                    const char digits[3] = {',', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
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
    if (m_unreadable) {
        DebugPrint("SettingsStore::Save: '%s' could not be read, so it is not written over\n", m_path.CText());
        return false;
    }
    const uint32_t slash = m_path.ReverseFindChar('/', m_path.Length());
    if (slash != String::kNotFound && slash > 0 && !HostFiles::MakeDirectories(String::Substring(m_path, 0, slash))) {
        DebugPrint("SettingsStore::Save: cannot write '%s': cannot make its folder\n", m_path.CText());
        return false;
    }
    const String text = SaveText();
    String failure;
    if (!HostFiles::WriteWholeFile(m_path, text.CText(), text.Length(), &failure)) {
        DebugPrint("SettingsStore::Save: %s\n", failure.CText());
        return false;
    }
    return true;
}

} // namespace vyk
