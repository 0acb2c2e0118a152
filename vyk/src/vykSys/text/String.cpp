/*
 * Builds, changes, compares and searches counted texts. A change of length fills a new buffer
 * first, often one from Spliced with a gap left for the caller, and only then does Adopt put it in
 * place and release the old one, so the source may lie inside the string being changed. Edits that
 * keep the length write in place, once the buffer is known to have one handle. The C-text variants
 * measure their argument, null counting as empty. Share counts are plain integers, so handles
 * sharing a non-empty buffer must not be copied or dropped on two threads at once.
 */
#include "vykSys/text/String.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

// Kept per thread, so AllocBuffer adds to it without a lock and other threads do not disturb a
// reading.
thread_local uint64_t t_charactersMade = 0;

// Lengths stay below kNotFound, so that every position of a character is a valid result.
constexpr uint64_t kMaxLength = String::kNotFound - 1;

// Callers add in 64 bits first: 0xFFFFFFFE + 1 arrives as 0xFFFFFFFF and is fatal, where a 32-bit
// sum could wrap to a small length and a buffer too short for the copy.
uint32_t CheckedLength(uint64_t length)
{
    if (length > kMaxLength)
        FatalError("String: a text of %llu characters is too long\n", static_cast<unsigned long long>(length));
    return static_cast<uint32_t>(length);
}

uint32_t CTextLength(const char* text)
{
    return text ? CheckedLength(strlen(text)) : 0;
}

uint32_t Min(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// A set of byte values, for the FindFirstOf family.
class CharSet {
public:
    // Each byte value has one bit, in word value / 64: 'a' is 97, so it is bit 33 of m_bits[1]. A
    // test then costs the same however long the set is.
    CharSet(const char* set, uint32_t length)
    {
        for (uint32_t i = 0; i < length; ++i) {
            // Without the cast a byte from 0x80 up could be negative as a plain char and index
            // outside m_bits.
            unsigned char c = static_cast<unsigned char>(set[i]);
            m_bits[c >> 6] |= uint64_t(1) << (c & 63);
        }
    }
    bool Has(char value) const
    {
        unsigned char c = static_cast<unsigned char>(value);
        return (m_bits[c >> 6] >> (c & 63)) & 1;
    }

private:
    uint64_t m_bits[4] = {};
};

// The searches of FindFirstOf, FindFirstNotOf, FindLastOf and FindLastNotOf: for a character in the set
// (inSet) or out of it (!inSet), up from start or down from below position.
uint32_t FindFirstIn(const char* text, uint32_t length, const char* set, uint32_t setLength, uint32_t start,
                     bool inSet)
{
    // An empty set: FindFirstOf answers 0 and FindFirstNotOf the start, whatever the text holds.
    if (setLength == 0)
        return inSet ? 0 : start;
    const CharSet chars(set, setLength);
    // A start at or past the length skips the loop and gives kNotFound.
    for (uint32_t i = start; i < length; ++i) {
        if (chars.Has(text[i]) == inSet)
            return i;
    }
    return String::kNotFound;
}

uint32_t FindLastIn(const char* text, uint32_t length, const char* set, uint32_t setLength, uint32_t position,
                    bool inSet)
{
    position = Min(position, length);
    if (position == 0)
        return String::kNotFound;
    if (setLength == 0)
        return position - 1;
    const CharSet chars(set, setLength);
    // The comparison uses i before the decrement: index 0 is still visited, and the unsigned
    // counter ends the loop once it has reached 0.
    for (uint32_t i = position; i-- > 0;) {
        if (chars.Has(text[i]) == inSet)
            return i;
    }
    return String::kNotFound;
}

// Writes the escaped form of c into out (when given) and returns its length.
uint32_t Escape(unsigned char c, char* out)
{
    char named = 0;
    switch (c) {
    case '\0': named = '0'; break;
    case '\t': named = 't'; break;
    case '\n': named = 'n'; break;
    case '\r': named = 'r'; break;
    case '\\': named = '\\'; break;
    case '"': named = '"'; break;
    default: break;
    }
    if (named) {
        if (out) {
            out[0] = '\\';
            out[1] = named;
        }
        return 2;
    }
    // Control bytes without a name and bytes from 0x80 up take four characters: 0x07 becomes \x07.
    // A null out lets AppendEscaped measure with the same code that writes.
    if (c < 0x20 || c >= 0x80) {
        if (out) {
            out[0] = '\\';
            out[1] = 'x';
            out[2] = kHexDigits[c >> 4];
            out[3] = kHexDigits[c & 15];
        }
        return 4;
    }
    if (out)
        out[0] = static_cast<char>(c);
    return 1;
}

} // namespace

uint64_t String::CharactersMadeOnThisThread()
{
    return t_charactersMade;
}

// Length 0 takes no memory and gives the shared empty buffer, which the caller must not write.
// Otherwise the size is header, characters and NUL: a text of 5 takes 6 + 5 + 1 = 12 bytes.
String::Buffer* String::AllocBuffer(uint32_t length)
{
    if (length == 0)
        return Empty();
    t_charactersMade += length;
    size_t size = BufferSize(length);
    auto* buffer = static_cast<Buffer*>(Allocator::ForSize(size)->Alloc(size, MakeAllocTag(AllocKind::String)));
    buffer->length = length;
    buffer->count = 1;
    buffer->Text()[length] = '\0';
    return buffer;
}

// The pool is found again from the length, as AllocBuffer chose it, so a length changed in place
// could send the block to the wrong pool.
void String::FreeBuffer(Buffer* buffer)
{
    Allocator::ForSize(BufferSize(buffer->length))->Free(buffer);
}

String::Buffer* String::CopyOf(const char* text, uint32_t length)
{
    Buffer* buffer = AllocBuffer(length);
    // For length 0 the buffer is the shared constant and text may be null, so nothing is copied.
    if (length > 0)
        memcpy(buffer->Text(), text, length);
    return buffer;
}

// The caller keeps position + removed within the length, or tail would wrap. With "abcdef",
// position 2, removed 3 and added 1, tail is 1 and the new length 4: "ab" goes to the front, "f"
// from index 5 to index 3, and index 2 is left to fill.
String::Buffer* String::Spliced(uint32_t position, uint32_t removed, uint32_t added) const
{
    uint32_t length = m_buffer->length;
    uint32_t tail = length - position - removed;
    Buffer* buffer = AllocBuffer(CheckedLength(uint64_t(length) - removed + added));
    const char* text = m_buffer->Text();
    if (position > 0)
        memcpy(buffer->Text(), text, position);
    if (tail > 0)
        memcpy(buffer->Text() + position + added, text + position + removed, tail);
    return buffer;
}

void String::Adopt(Buffer* buffer)
{
    Buffer* old = m_buffer;
    m_buffer = buffer;
    ReleaseBuffer(old);
}

// Called with a count above 1, so the decrement cannot reach 0 and nothing has to be freed.
void String::Unshare()
{
    Buffer* copy = CopyOf(m_buffer->Text(), m_buffer->length);
    --m_buffer->count;
    m_buffer = copy;
}

// AddRef took the count from 65535 to 0. Putting 65535 back keeps it right for the other handles,
// and this one goes on with a copy of count 1.
void String::CountWrapped()
{
    m_buffer->count = 0xFFFF;
    m_buffer = CopyOf(m_buffer->Text(), m_buffer->length);
}

String String::FromText(const char* text)
{
    return FromTextLen(text, CTextLength(text));
}

String String::FromTextLen(const char* text, uint32_t length)
{
    return String(CopyOf(text, length));
}

// An end at or before begin gives the empty string instead of a huge unsigned length.
String String::FromRange(const char* begin, const char* end)
{
    return FromTextLen(begin, end > begin ? CheckedLength(uint64_t(end - begin)) : 0);
}

String String::FromFill(uint32_t count, char c)
{
    Buffer* buffer = AllocBuffer(count);
    if (count > 0)
        memset(buffer->Text(), c, count);
    return String(buffer);
}

String String::FromTwoTexts(const char* first, uint32_t firstLength, const char* second, uint32_t secondLength)
{
    Buffer* buffer = AllocBuffer(CheckedLength(uint64_t(firstLength) + secondLength));
    if (firstLength > 0)
        memcpy(buffer->Text(), first, firstLength);
    if (secondLength > 0)
        memcpy(buffer->Text() + firstLength, second, secondLength);
    return String(buffer);
}

// A length of kNotFound takes the rest: "abcdef" from start 4 gives Min(length, 2) characters.
// They are copied even when the whole text is asked for.
String String::Substring(const String& other, uint32_t start, uint32_t length)
{
    uint32_t otherLength = other.Length();
    if (start >= otherLength)
        return String();
    return FromTextLen(other.CText() + start, Min(length, otherLength - start));
}

String String::FromSymbol(const Symbol& symbol)
{
    return FromText(symbol.CText());
}

String& String::operator=(const String& other)
{
    if (m_buffer == other.m_buffer)
        return *this;
    // The buffers differ and other still holds its own, so releasing first cannot free the text
    // being taken. AddRef comes last because it counts whatever m_buffer points to.
    ReleaseBuffer(m_buffer);
    m_buffer = other.m_buffer;
    AddRef();
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        // The share held by other passes to this handle uncounted, so other must let go of the
        // pointer or the buffer would be released twice. If both shared one buffer, Adopt takes
        // off just this handle's old share.
        Adopt(other.m_buffer);
        other.m_buffer = Empty();
    }
    return *this;
}

// Asking for a length above 0 keeps the shared empty buffer from being written, as it too reads
// count 1.
void String::AssignText(const char* text, uint32_t length)
{
    // A buffer of this handle's own that has the length already is written over: nobody else sees it and
    // its size stays that of its pool. The text may lie inside it.
    if (length > 0 && m_buffer->length == length && m_buffer->count == 1) {
        memmove(m_buffer->Text(), text, length);
        return;
    }
    Adopt(CopyOf(text, length));
}

void String::AssignCText(const char* text)
{
    AssignText(text, CTextLength(text));
}

void String::AssignSubstring(const String& other, uint32_t start, uint32_t length)
{
    *this = Substring(other, start, length);
}

void String::AssignSymbol(const Symbol& symbol)
{
    AssignCText(symbol.CText());
}

// An append copies the whole text into a new buffer, so building n characters one at a time copies
// about n * n / 2 of them.
void String::AppendText(const char* text, uint32_t length)
{
    if (length == 0)
        return;
    uint32_t position = Length();
    Buffer* buffer = Spliced(position, 0, length);
    memcpy(buffer->Text() + position, text, length);
    Adopt(buffer);
}

void String::AppendCText(const char* text)
{
    AppendText(text, CTextLength(text));
}

String& String::operator+=(const String& other)
{
    AppendText(other.CText(), other.Length());
    return *this;
}

void String::AppendSubstring(const String& other, uint32_t start, uint32_t count)
{
    if (start < other.Length())
        AppendText(other.CText() + start, Min(count, other.Length() - start));
}

void String::AppendFill(uint32_t count, char c)
{
    InsertFill(Length(), count, c);
}

void String::Replace(uint32_t position, uint32_t count, const char* text, uint32_t length)
{
    if (position >= Length())
        return;
    // The cut keeps the range inside the text, as Spliced needs, and lets TrimRight pass kNotFound
    // for the rest.
    count = Min(count, Length() - position);
    if (count == 0 && length == 0)
        return;
    Buffer* buffer = Spliced(position, count, length);
    if (length > 0)
        memcpy(buffer->Text() + position, text, length);
    Adopt(buffer);
}

void String::ReplaceCText(uint32_t position, uint32_t count, const char* text)
{
    Replace(position, count, text, CTextLength(text));
}

// Goes through Replace, so a position at the length, and thus any position in an empty string,
// inserts nothing; InsertFill appends there.
void String::InsertCText(uint32_t position, const char* text)
{
    ReplaceCText(position, 0, text);
}

void String::InsertFill(uint32_t position, uint32_t count, char c)
{
    if (count == 0)
        return;
    position = Min(position, Length());
    Buffer* buffer = Spliced(position, 0, count);
    memset(buffer->Text() + position, c, count);
    Adopt(buffer);
}

void String::Resize(uint32_t length, char c)
{
    if (length < Length())
        Adopt(CopyOf(CText(), length));
    else if (length > Length())
        AppendFill(length - Length(), c);
}

// The index of the first character to keep is also the count to remove. When there is none,
// Replace cuts kNotFound to the length and the string ends up empty.
void String::TrimLeft(const char* set)
{
    Replace(0, FindFirstNotOfCText(set, 0), "", 0);
}

// Cuts just after the last character to keep. When every character is in the set, kNotFound + 1
// wraps to 0 and the whole text goes; when the last one is kept, the position is the length and
// Replace does nothing.
void String::TrimRight(const char* set)
{
    Replace(FindLastNotOfCText(set, Length()) + 1, kNotFound, "", 0);
}

void String::AppendEscaped(const String& other)
{
    // Holding the other's text keeps it alive and unchanged when it is this very string.
    const String source(other);
    const char* text = source.CText();
    // The first pass only adds up lengths, in 64 bits since a character can grow to four. An a, a
    // tab and a b give 1 + 2 + 1 = 4 characters for the second pass to fill.
    uint64_t added = 0;
    for (uint32_t i = 0; i < source.Length(); ++i)
        added += Escape(static_cast<unsigned char>(text[i]), nullptr);
    if (added == 0)
        return;
    uint32_t position = Length();
    Buffer* buffer = Spliced(position, 0, CheckedLength(added));
    char* out = buffer->Text() + position;
    for (uint32_t i = 0; i < source.Length(); ++i)
        out += Escape(static_cast<unsigned char>(text[i]), out);
    Adopt(buffer);
}

int String::Format(uint32_t maximum, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatV(maximum, format, args);
    va_end(args);
    return result;
}

// Formats twice, once to measure and once into a buffer of exactly that size; measuring uses up a
// va_list, hence the copy. With maximum 3, 123 fits and returns 3, while 1234 empties the string
// and returns -1, as a formatting error does. The old buffer lives until Adopt, so arguments may
// point into this string.
int String::FormatV(uint32_t maximum, const char* format, va_list args)
{
    if (maximum == 0)
        return 0;
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0 || static_cast<uint32_t>(length) > maximum) {
        Adopt(Empty());
        return -1;
    }
    Buffer* buffer = AllocBuffer(static_cast<uint32_t>(length));
    // vsnprintf also writes the NUL, for which AllocBuffer left room. At length 0 the buffer is
    // the shared empty one and must not be written.
    if (length > 0)
        vsnprintf(buffer->Text(), size_t(length) + 1, format, args);
    Adopt(buffer);
    return length;
}

void String::MakeUnique()
{
    if (m_buffer->count > 1)
        Unshare();
}

void String::ToLower()
{
    // This comes before Text() is taken, as it may change m_buffer. The shared empty buffer is not
    // copied, and its length 0 keeps the loop from writing it.
    MakeUnique();
    char* text = m_buffer->Text();
    for (uint32_t i = 0; i < m_buffer->length; ++i)
        text[i] = LowerAscii(text[i]);
}

void String::ToUpper()
{
    MakeUnique();
    char* text = m_buffer->Text();
    for (uint32_t i = 0; i < m_buffer->length; ++i)
        text[i] = UpperAscii(text[i]);
}

void String::ReplaceChar(char from, char to)
{
    MakeUnique();
    char* text = m_buffer->Text();
    for (uint32_t i = 0; i < m_buffer->length; ++i) {
        if (text[i] == from)
            text[i] = to;
    }
}

int String::Compare(const char* text) const
{
    // The buffer ends with a NUL, so the C comparison stops where the rules say.
    return Sign(strcmp(CText(), text ? text : ""));
}

// Signed order puts bytes from 0x80 up before ASCII: 0xE9 counts as -23, less than 'a' at 97,
// while Compare puts it after. A NUL does not end this comparison.
int String::CompareNoCase(const String& other) const
{
    uint32_t common = Min(Length(), other.Length());
    const char* a = CText();
    const char* b = other.CText();
    for (uint32_t i = 0; i < common; ++i) {
        auto ca = static_cast<signed char>(LowerAscii(a[i]));
        auto cb = static_cast<signed char>(LowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return Length() < other.Length() ? -1 : Length() > other.Length() ? 1 : 0;
}

// In "/usr/lib", position 5 and count 3 give 0 against "lib" and 1 against "li", whose NUL is
// compared with the b.
int String::CompareAt(uint32_t position, uint32_t count, const char* text) const
{
    return Sign(strncmp(CText() + Min(position, Length()), text ? text : "", count));
}

uint32_t String::FindText(const char* text, uint32_t length, uint32_t start) const
{
    // The length is tested first so that the subtraction cannot wrap.
    if (length > Length() || start > Length() - length)
        return kNotFound;
    if (length == 0)
        return start;
    // Names and paths are short: look for the first character, then compare the rest.
    const char* base = CText();
    const char* last = base + (Length() - length);
    // last is the final place where the whole text still fits, so memcmp stays inside the buffer.
    // For "ab" in "abcab" from start 1, last is 3, memchr goes to the a at 3, and 3 is returned.
    for (const char* p = base + start; p <= last; ++p) {
        p = static_cast<const char*>(memchr(p, text[0], size_t(last - p) + 1));
        if (!p)
            break;
        // Length 1 is settled by memchr alone; without that test length - 2 would wrap.
        if (length == 1 || (p[1] == text[1] && memcmp(p + 2, text + 2, length - 2) == 0))
            return static_cast<uint32_t>(p - base);
    }
    return kNotFound;
}

uint32_t String::FindCText(const char* text, uint32_t start) const
{
    return FindText(text, CTextLength(text), start);
}

// In "a/b/c" position 4 gives 3 and position 3 gives 1, so passing each result back in walks the
// matches from the end until kNotFound.
uint32_t String::ReverseFindChar(char c, uint32_t position) const
{
    position = Min(position, Length());
    if (position == 0)
        return kNotFound;
    const void* found = memrchr(CText(), c, position);
    return found ? static_cast<uint32_t>(static_cast<const char*>(found) - CText()) : kNotFound;
}

// An empty set never gives kNotFound, so a loop that advances start until then must rule it out
// first, as SplitAt and Tokenize do.
uint32_t String::FindFirstOf(const char* set, uint32_t setLength, uint32_t start) const
{
    return FindFirstIn(CText(), Length(), set, setLength, start, true);
}

uint32_t String::FindFirstOfCText(const char* set, uint32_t start) const
{
    return FindFirstOf(set, CTextLength(set), start);
}

uint32_t String::FindFirstNotOf(const char* set, uint32_t setLength, uint32_t start) const
{
    return FindFirstIn(CText(), Length(), set, setLength, start, false);
}

uint32_t String::FindFirstNotOfCText(const char* set, uint32_t start) const
{
    return FindFirstNotOf(set, CTextLength(set), start);
}

uint32_t String::FindLastOf(const char* set, uint32_t setLength, uint32_t position) const
{
    return FindLastIn(CText(), Length(), set, setLength, position, true);
}

uint32_t String::FindLastOfCText(const char* set, uint32_t position) const
{
    return FindLastOf(set, CTextLength(set), position);
}

uint32_t String::FindLastNotOf(const char* set, uint32_t setLength, uint32_t position) const
{
    return FindLastIn(CText(), Length(), set, setLength, position, false);
}

uint32_t String::FindLastNotOfCText(const char* set, uint32_t position) const
{
    return FindLastNotOf(set, CTextLength(set), position);
}

uint32_t String::CopyTo(char* destination, uint32_t count, uint32_t position) const
{
    if (position >= Length())
        return 0;
    uint32_t copied = Min(count, Length() - position);
    if (copied > 0)
        memcpy(destination, CText() + position, copied);
    return copied;
}

bool operator==(const String& a, const String& b)
{
    return a.m_buffer == b.m_buffer ||
           (a.Length() == b.Length() && memcmp(a.CText(), b.CText(), a.Length()) == 0);
}

// b ends at its first NUL, so a string that holds a NUL never equals it. A null b equals the empty
// string, and the test for length 0 keeps it out of memcmp.
bool operator==(const String& a, const char* b)
{
    uint32_t length = CTextLength(b);
    return length == a.Length() && (length == 0 || memcmp(a.CText(), b, length) == 0);
}

String operator+(const String& a, const String& b)
{
    return String::FromTwoTexts(a.CText(), a.Length(), b.CText(), b.Length());
}

String operator+(const String& a, const char* b)
{
    return String::FromTwoTexts(a.CText(), a.Length(), b, CTextLength(b));
}

// The log's prints of a string: defined here, since the log lies below the strings it is handed.

void DebugLog::PrintChannelString(DebugChannel channel, const String& text)
{
    // The text goes in as an argument, not as the format, so a % in it is printed as it stands.
    PrintChannel(channel, "%s", text.CText());
}

void DebugLog::PrintString(const String& text)
{
    Write(text.CText());
}

} // namespace vyk

void DebugPrintString(const vyk::String& text)
{
    DebugPrint("%s", text.CText());
}

DebugStream& DebugStream::operator<<(const vyk::String& text)
{
    return Print("%s", text.CText());
}
