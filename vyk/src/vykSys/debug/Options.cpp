/*
 * Parses option text into named integers and texts, and looks options up by name in the store in
 * use. Args keeps no values itself: its calls go to Store(), which picks the installed store or a
 * built-in one in memory. Text is cut into lines by ParseOptionText and into name and value by
 * ParseOptionLine, then passes SetIntFrom or SetStringFrom, which check range and kind before the
 * virtual SetInt or SetString stores it. Direct sets skip those checks. A range or default only
 * guards against text parsed after it was set.
 */
#include "vykSys/debug/Options.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

namespace vyk {

bool MemoryOptionStore::FindInt(const char* name, int32_t* value) const
{
    // On a miss *value is left as it was, so callers may pass an uninitialised variable and must
    // read it only after true.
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

void MemoryOptionStore::Names(Array<String>& names) const
{
    // Appends without clearing the array; a name that has both an integer and a text is added
    // twice.
    for (const auto& [name, value] : m_ints)
        names.Add(name);
    for (const auto& [name, value] : m_texts)
        names.Add(name);
}

} // namespace vyk

namespace {

vyk::OptionStore* g_store = nullptr;

} // namespace

const vyk::String Args::EmptyString;

vyk::OptionStore& Args::Store()
{
    // Built on the first call, so options work even in static initialisers of other files.
    static vyk::MemoryOptionStore programStore;
    return g_store ? *g_store : programStore;
}

vyk::OptionStore* Args::SetStore(vyk::OptionStore* store)
{
    // Read before g_store changes. Going through Store() makes the answer non-null: with nothing
    // installed it is the built-in store, and passing that back later selects the same options
    // again.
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

bool Args::TypedOnCommandLine(const char* name)
{
    return Store().TypedOnCommandLine(name);
}

namespace {

// At most this much of a name or value is shown in a message: a line can be megabytes long.
constexpr uint32_t kShownLength = 40;

// A name or value as a message shows it: escaped, since a damaged file can hold any bytes, and cut short.
vyk::String Shown(const char* text)
{
    // Looking one byte past the limit is enough to tell a cut text from a whole one without
    // scanning it all: 40 bytes are shown whole, 41 or more as the first 40 and dots. The limit
    // counts bytes before escaping.
    const uint32_t length = static_cast<uint32_t>(strnlen(text, kShownLength + 1));
    vyk::String shown;
    shown.AppendEscaped(vyk::String::FromTextLen(text, std::min(length, kShownLength)));
    if (length > kShownLength)
        shown.AppendCText("...");
    return shown;
}

// The whole text as a decimal integer of 32 bits: an optional sign, then digits and nothing else.
// kNotNumber when it is not one, kTooLarge when it is one that 32 bits cannot hold.
enum class IntReading { kRead, kNotNumber, kTooLarge };

IntReading ReadInt(const vyk::String& text, int32_t* value)
{
    const char* c = text.CText();
    const char* end = c + text.Length();
    bool negative = false;
    if (c < end && (*c == '+' || *c == '-'))
        negative = *c++ == '-';
    if (c == end)
        return IntReading::kNotNumber;
    int64_t magnitude = 0;
    for (; c < end; ++c) {
        if (!vyk::IsAsciiDigit(*c))
            return IntReading::kNotNumber;
        // Clamping at 2147483649 keeps the next product well inside 64 bits, and that value is out
        // of range with either sign. The loop still runs to the end, so a long digit run followed
        // by a letter is kNotNumber, not kTooLarge. -2147483648 stays below the clamp and is
        // accepted.
        magnitude = std::min<int64_t>(magnitude * 10 + (*c - '0'), int64_t(INT32_MAX) + 2);
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return IntReading::kTooLarge;
    *value = static_cast<int32_t>(signedValue);
    return IntReading::kRead;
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

void ParseOptionLine(vyk::OptionStore& store, const char* begin, const char* end, const char* where)
{
    // The first two non-empty pieces between equals signs.
    vyk::String pieces[2];
    int found = 0;
    // Empty pieces are skipped, so "speed==5=9" gives "speed" and "5", and the 9 is never looked
    // at.
    for (const char* piece = begin; piece < end && found < 2;) {
        const char* stop = static_cast<const char*>(memchr(piece, '=', size_t(end - piece)));
        if (!stop)
            stop = end;
        if (stop > piece)
            pieces[found++] = vyk::String::FromRange(piece, stop);
        piece = stop + 1;
    }
    vyk::String& name = pieces[0];
    vyk::String& value = pieces[1];
    // Blanks are kept, so "speed = 5" sets an option whose name ends in a blank.
    RemoveChars(name, "\"");
    if (found < 2) {
        // "Name=" with nothing after it is a value left out, not a line to pass over in silence.
        if (found == 1 && *begin != '=' && memchr(begin, '=', size_t(end - begin)) && !name.IsEmpty())
            DebugPrint("Options: '%s' in %s: there is no value after '='; the option keeps its value\n",
                       Shown(name.CText()).CText(), where);
        return;
    }
    const uint32_t firstQuote = value.FindCText("\"", 0);
    if (firstQuote == vyk::String::kNotFound) {
        // Blanks inside the number go too: "1 000" is read as 1000.
        RemoveChars(value, " \t");
    } else {
        const uint32_t lastQuote = value.ReverseFindChar('"', value.Length());
        if (lastQuote == firstQuote && !name.IsEmpty()) {
            DebugPrint("Options: '%s' in %s: the text '%s' has no closing double quote; the option keeps its "
                       "value\n", Shown(name.CText()).CText(), where, Shown(value.CText()).CText());
            return;
        }
        // In x "ab" y the quotes are at 2 and 5, so 4 characters remain: "ab" with its quotes. The
        // leading quote is what marks the value as text below.
        value = vyk::String::Substring(value, firstQuote, lastQuote - firstQuote + 1);
    }
    if (name.IsEmpty())
        return;
    // Name="" stores an empty text, since the test comes before the quotes are removed; a value of
    // blanks alone is empty by now and is reported as not a whole number.
    if (!value.IsEmpty() && value[0] == '"') {
        RemoveChars(value, "\"");
        store.SetStringFrom(name.CText(), value, where);
        return;
    }
    int32_t number = 0;
    const IntReading reading = ReadInt(value, &number);
    if (reading == IntReading::kRead) {
        store.SetIntFrom(name.CText(), number, where);
        return;
    }
    DebugPrint("Options: '%s' in %s: '%s' is %s; the option keeps its value\n", Shown(name.CText()).CText(), where,
               Shown(value.CText()).CText(), reading == IntReading::kTooLarge ? "out of range" : "not a whole number");
}

// The line ends of a run of CR and LF bytes: a CR LF pair is one, any other CR or LF one each.
int32_t LineEnds(const char* begin, const char* end)
{
    int32_t count = 0;
    // The test for end comes before c[1] is read. CR LF CR LF counts two, LF CR also two.
    for (const char* c = begin; c < end; ++c)
        if (*c == '\n' || c + 1 == end || c[1] != '\n')
            ++count;
    return count;
}

} // namespace

void vyk::OptionStore::SetIntRange(const char* name, int32_t least, int32_t most)
{
    // Replaces an earlier range and does not check a value already stored.
    m_ranges[String::FromText(name)] = IntRange{least, most};
}

bool vyk::OptionStore::FindIntRange(const char* name, int32_t* least, int32_t* most) const
{
    auto found = m_ranges.Find(String::FromText(name));
    if (found == m_ranges.end())
        return false;
    *least = found->second.least;
    *most = found->second.most;
    return true;
}

bool vyk::OptionStore::SetIntFrom(const char* name, int32_t value, const char* where)
{
    int32_t least;
    int32_t most;
    if (FindIntRange(name, &least, &most) && (value < least || value > most)) {
        DebugPrint("Options: '%s' in %s: %d is out of the option's range %d to %d; the option keeps its value\n",
                   Shown(name).CText(), where, static_cast<int>(value), static_cast<int>(least), static_cast<int>(most));
        return false;
    }
    int32_t number;
    String text;
    // Refused only when the name has a text and no integer. A name with both, or with neither,
    // takes the integer, so unknown options are created.
    if (FindString(name, &text) && !FindInt(name, &number)) {
        DebugPrint("Options: '%s' in %s: the option is a text, written in double quotes; %d is ignored\n",
                   Shown(name).CText(), where, static_cast<int>(value));
        return false;
    }
    SetInt(name, value);
    return true;
}

bool vyk::OptionStore::SetStringFrom(const char* name, const String& value, const char* where)
{
    int32_t least;
    int32_t most;
    int32_t number;
    String text;
    // A declared range marks the option as an integer even before it has a value, so text is
    // refused then too, also when a text of that name exists.
    if (FindIntRange(name, &least, &most) || (FindInt(name, &number) && !FindString(name, &text))) {
        DebugPrint("Options: '%s' in %s: the option is a whole number; the text '%s' is ignored\n",
                   Shown(name).CText(), where, Shown(value.CText()).CText());
        return false;
    }
    SetString(name, value);
    return true;
}

bool vyk::OptionStore::ParseOptionText(const char* bytes, uint32_t length, const char* source, bool numberLines)
{
    const char* end = bytes + length;
    const char* line = bytes;
    int32_t lineNumber = 1;
    String where = String::FromText(source);
    while (line < end) {
        const char* lineStart = line;
        while (line < end && (*line == '\r' || *line == '\n'))
            ++line;
        lineNumber += LineEnds(lineStart, line);
        // The cast matters where char is signed: 0xFF would compare as -1 and never match.
        if (line == end || static_cast<unsigned char>(*line) == 0xFF)
            break;
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        if (numberLines)
            where.Format(uint32_t(strlen(source)) + 32, "line %d of %s", static_cast<int>(lineNumber), source);
        if (memchr(line, '\0', size_t(lineEnd - line)))
            DebugPrint("OptionStore::ParseOptionText: %s holds a NUL byte; the line is ignored\n", where.CText());
        else
            ParseOptionLine(*this, line, lineEnd, where.CText());
        line = lineEnd;
    }
    return true;
}

bool Args::ParseOptionText(const char* bytes, uint32_t length, const char* source)
{
    return Store().ParseOptionText(bytes, length, source);
}
