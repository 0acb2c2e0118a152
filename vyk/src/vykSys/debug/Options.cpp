#include "vykSys/debug/Options.h"

#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugLog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

namespace vyk {

bool MemoryOptionStore::FindInt(const char* name, int32_t* value) const
{
    auto found = m_ints.Find(String::FromText(name));
    if (found == m_ints.end())
        return false;
    *value = found->second;
    return true;
}

bool MemoryOptionStore::FindString(const char* name, String* value) const
{
    auto found = m_texts.Find(String::FromText(name));
    if (found == m_texts.end())
        return false;
    *value = found->second;
    return true;
}

void MemoryOptionStore::SetInt(const char* name, int32_t value)
{
    m_ints[String::FromText(name)] = value;
}

void MemoryOptionStore::SetString(const char* name, const String& value)
{
    m_texts[String::FromText(name)] = value;
}

} // namespace vyk

namespace {

vyk::OptionStore* g_store = nullptr;

} // namespace

const vyk::String Args::EmptyString;

vyk::OptionStore& Args::Store()
{
    static vyk::MemoryOptionStore programStore;
    return g_store ? *g_store : programStore;
}

vyk::OptionStore* Args::SetStore(vyk::OptionStore* store)
{
    vyk::OptionStore* previous = &Store();
    g_store = store;
    return previous;
}

int32_t Args::GetInt(const char* name, int32_t defaultValue)
{
    int32_t value;
    return Store().FindInt(name, &value) ? value : defaultValue;
}

void Args::SetInt(const char* name, int32_t value)
{
    Store().SetInt(name, value);
}

vyk::String Args::GetString(const char* name, const vyk::String& defaultValue)
{
    vyk::String value;
    return Store().FindString(name, &value) ? value : defaultValue;
}

void Args::SetString(const char* name, const vyk::String& value)
{
    Store().SetString(name, value);
}

const vyk::String& vyk::OptionStore::Word(int32_t) const
{
    return Args::EmptyString;
}

int32_t Args::WordCount()
{
    return Store().WordCount();
}

const vyk::String& Args::Word(int32_t index)
{
    const vyk::OptionStore& store = Store();
    if (index < 0 || index >= store.WordCount())
        return EmptyString;
    return store.Word(index);
}

bool Args::HasSwitch(const vyk::String& text)
{
    const vyk::OptionStore& store = Store();
    for (int32_t i = 0; i < store.WordCount(); ++i)
        if (store.Word(i) == text)
            return true;
    return false;
}

namespace {

// The leading decimal integer of the text, as the C runtime's "%d" reads it, held to 32 bits; 0 when
// there is none.
int32_t LeadingInt(const vyk::String& text)
{
    const char* c = text.CText();
    bool negative = false;
    if (*c == '+' || *c == '-')
        negative = *c++ == '-';
    int64_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(value);
}

// Removes every character of the set (NUL counts as one of it). The kept characters are gathered first
// and made into one string: appending them one by one would copy the string for every character, and a
// line of an option file can be megabytes long.
void RemoveChars(vyk::String& text, const char* set)
{
    vyk::Array<char> kept(vyk::AllocKind::VykSys);
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (!strchr(set, text[i]))
            kept.Add(text[i]);
    text = vyk::String::FromTextLen(kept.begin(), static_cast<uint32_t>(kept.Count()));
}

void ParseOptionLine(vyk::OptionStore& store, const char* begin, const char* end)
{
    // The first two non-empty pieces between equals signs.
    vyk::String pieces[2];
    int found = 0;
    for (const char* piece = begin; piece < end && found < 2;) {
        const char* stop = static_cast<const char*>(memchr(piece, '=', size_t(end - piece)));
        if (!stop)
            stop = end;
        if (stop > piece)
            pieces[found++] = vyk::String::FromRange(piece, stop);
        piece = stop + 1;
    }
    if (found < 2)
        return;
    vyk::String& name = pieces[0];
    vyk::String& value = pieces[1];
    RemoveChars(name, "\"");
    const uint32_t firstQuote = value.FindCText("\"", 0);
    if (firstQuote == vyk::String::kNotFound) {
        RemoveChars(value, " \t");
    } else {
        const uint32_t lastQuote = value.ReverseFindChar('"', value.Length());
        value = vyk::String::Substring(value, firstQuote, lastQuote - firstQuote + 1);
    }
    if (name.IsEmpty())
        return;
    if (!value.IsEmpty() && value[0] == '"') {
        RemoveChars(value, "\"");
        store.SetString(name.CText(), value);
    } else {
        store.SetInt(name.CText(), LeadingInt(value));
    }
}

} // namespace

bool vyk::OptionStore::ParseOptionText(const char* bytes, uint32_t length, const char* source)
{
    const char* end = bytes + length;
    const char* line = bytes;
    // Counted as an editor counts them, CR LF being one line end, for the messages.
    int32_t lineNumber = 1;
    while (line < end) {
        for (; line < end && (*line == '\r' || *line == '\n'); ++line)
            lineNumber += *line == '\n' || line + 1 == end || line[1] != '\n';
        if (line == end || static_cast<unsigned char>(*line) == 0xFF)
            break;
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        if (memchr(line, '\0', size_t(lineEnd - line)))
            DebugPrint("OptionStore::ParseOptionText: '%s' line %d holds a NUL byte; the line is ignored\n", source,
                       lineNumber);
        else
            ParseOptionLine(*this, line, lineEnd);
        line = lineEnd;
    }
    return true;
}

bool Args::ParseOptionText(const char* bytes, uint32_t length, const char* source)
{
    return Store().ParseOptionText(bytes, length, source);
}
