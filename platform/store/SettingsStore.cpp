#include "platform/store/SettingsStore.h"

#include "platform/process/UserFolders.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/TextTools.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vyk {

namespace {

SettingsStore* g_instance = nullptr;

bool SameName(const String& a, const char* b)
{
    return strcasecmp(a.CText(), b) == 0 && strlen(b) == a.Length();
}

void AppendQuoted(String& out, const String& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.AppendCText("\"");
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out.AppendCText("\\\\"); break;
        case '"': out.AppendCText("\\\""); break;
        case '\n': out.AppendCText("\\n"); break;
        case '\r': out.AppendCText("\\r"); break;
        case '\t': out.AppendCText("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
                out.AppendText(escape, 4);
            } else {
                out.AppendText(reinterpret_cast<const char*>(&c), 1);
            }
        }
    }
    out.AppendCText("\"");
}

// Reads a quoted text starting at position; answers the position after its closing quote, or
// String::kNotFound when the text is malformed.
uint32_t ReadQuoted(const String& line, uint32_t position, String* text)
{
    if (position >= line.Length() || line[position] != '"')
        return String::kNotFound;
    String result;
    for (uint32_t i = position + 1; i < line.Length(); ++i) {
        char c = line[i];
        if (c == '"') {
            *text = result;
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
        result.AppendText(&c, 1);
    }
    return String::kNotFound;
}

bool ReadDword(const char* text, uint32_t* value)
{
    uint32_t result = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        const int digit = HexDigit(*text);
        if (digit < 0 || digits == 8)
            return false;
        result = result * 16 + uint32_t(digit);
    }
    if (digits == 0)
        return false;
    *value = result;
    return true;
}

bool ReadBytes(const char* text, String* bytes)
{
    String result;
    while (*text) {
        const int high = HexDigit(text[0]);
        const int low = high < 0 ? -1 : HexDigit(text[1]);
        if (low < 0)
            return false;
        const char byte = static_cast<char>(high * 16 + low);
        result.AppendText(&byte, 1);
        text += 2;
        if (*text == ',' && text[1] != '\0')
            ++text;
        else if (*text != '\0')
            return false;
    }
    *bytes = result;
    return true;
}

// Writes the text to a new file beside the path and renames it over the path, making the path's folders
// first. Answers 0, or the error that stopped it (the path is then untouched).
int WriteReplacing(const String& path, const String& text)
{
    const uint32_t slash = path.ReverseFindChar('/', path.Length());
    errno = 0;
    if (slash != String::kNotFound && slash > 0 && !UserFolders::MakeFolders(String::Substring(path, 0, slash)))
        return errno != 0 && errno != EEXIST ? errno : ENOTDIR;
    std::string temporary = std::string(path.CText()) + ".XXXXXX";
    const int file = mkstemp(temporary.data());
    if (file < 0)
        return errno;
    int error = 0;
    const char* data = text.CText();
    for (uint32_t left = text.Length(); left > 0 && error == 0;) {
        const ssize_t written = write(file, data, left);
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0)
            data += written, left -= uint32_t(written);
    }
    if (error == 0 && fsync(file) != 0)
        error = errno;
    if (close(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.CText()) != 0)
        error = errno;
    if (error != 0)
        unlink(temporary.c_str());
    return error;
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
    if (!*current || afterName == String::kNotFound || afterName >= line.Length() || line[afterName] != '=')
        return false;
    const String value = String::Substring(line, afterName + 1, line.Length());
    const String key = (*current)->name;
    if (value.CompareAt(0, 6, "dword:") == 0) {
        uint32_t number;
        if (!ReadDword(value.CText() + 6, &number))
            return false;
        SetDword(key.CText(), name.CText(), number);
    } else if (value.CompareAt(0, 4, "hex:") == 0) {
        String bytes;
        if (!ReadBytes(value.CText() + 4, &bytes))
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
    String text;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.AppendText(buffer, static_cast<uint32_t>(count));
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        m_unreadable = true;
        DebugPrint("SettingsStore::Load: cannot read '%s'\n", m_path.CText());
        return false;
    }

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
        if (!ParseLine(line, &current))
            DebugPrint("SettingsStore::Load: line %d of '%s' is not a setting; ignored\n", lineNumber,
                       m_path.CText());
    }
    return true;
}

bool SettingsStore::Save() const
{
    static const char kHex[] = "0123456789ABCDEF";
    String text = String::FromText("; Settings of the game, rewritten whenever it saves them.\n");
    for (const Key& key : m_keys) {
        text.AppendCText("\n[");
        text += key.name;
        text.AppendCText("]\n");
        for (const Value& value : key.values) {
            AppendQuoted(text, value.name);
            text.AppendCText("=");
            if (value.kind == kDword) {
                String number;
                number.Format(16, "dword:%08X", value.dword);
                text += number;
            } else if (value.kind == kBinary) {
                text.AppendCText("hex:");
                for (uint32_t i = 0; i < value.bytes.Length(); ++i) {
                    const unsigned char byte = static_cast<unsigned char>(value.bytes[i]);
                    const char digits[3] = {',', kHex[byte >> 4], kHex[byte & 15]};
                    text.AppendText(i == 0 ? digits + 1 : digits, i == 0 ? 2 : 3);
                }
            } else {
                AppendQuoted(text, value.bytes);
            }
            text.AppendCText("\n");
        }
    }

    if (m_path.IsEmpty()) {
        DebugPrint("SettingsStore::Save: the user has no config folder to write the settings to\n");
        return false;
    }
    if (m_unreadable) {
        DebugPrint("SettingsStore::Save: '%s' could not be read, so it is not written over\n", m_path.CText());
        return false;
    }
    if (const int error = WriteReplacing(m_path, text); error != 0) {
        DebugPrint("SettingsStore::Save: cannot write '%s': %s\n", m_path.CText(), strerror(error));
        return false;
    }
    return true;
}

} // namespace vyk
