#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyk {

class Symbol;

// The engine's text value: a handle to a counted, copy-on-write buffer {32-bit length, 16-bit count,
// the characters, NUL} of exactly length + 7 bytes from the pool for that size. A buffer shared by
// several handles is never written, and a buffer's length never changes: writers copy first, and every
// change of length builds a new buffer. Characters are bytes of any value, NUL included.
// Positions and lengths are unsigned 32-bit; kNotFound (all bits set) means "not found".
class String {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    String() = default;
    String(const String& other) : m_buffer(other.m_buffer) { AddRef(); }
    String(String&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = Empty(); }
    ~String() { ReleaseBuffer(m_buffer); }

    static String FromText(const char* text);
    static String FromTextLen(const char* text, uint32_t length);
    static String FromRange(const char* begin, const char* end);
    static String FromFill(uint32_t count, char c);
    static String FromTwoTexts(const char* first, uint32_t firstLength, const char* second, uint32_t secondLength);
    // The characters from start, length cut at the other's end; empty when start is at or past it.
    static String Substring(const String& other, uint32_t start, uint32_t length);
    // The symbol's name; empty for the empty symbol.
    static String FromSymbol(const Symbol& symbol);

    // Nothing when both handles share a buffer already.
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    void AssignText(const char* text, uint32_t length);
    void AssignCText(const char* text);
    void AssignSubstring(const String& other, uint32_t start, uint32_t length);
    void AssignSymbol(const Symbol& symbol);

    uint32_t Length() const { return m_buffer->length; }
    bool IsEmpty() const { return m_buffer->length == 0; }
    // The characters, always followed by a NUL.
    const char* CText() const { return m_buffer->Text(); }
    char operator[](uint32_t i) const { return m_buffer->Text()[i]; }

    void AppendText(const char* text, uint32_t length);
    void AppendCText(const char* text);
    String& operator+=(const String& other);
    // Up to count characters of other from start; nothing when start is at or past its end.
    void AppendSubstring(const String& other, uint32_t start, uint32_t count);
    void AppendFill(uint32_t count, char c);
    // Replaces count characters at position (count cut at the end) by the text; nothing when position
    // is at or past the end, so a replace never appends.
    void Replace(uint32_t position, uint32_t count, const char* text, uint32_t length);
    void ReplaceCText(uint32_t position, uint32_t count, const char* text);
    void InsertCText(uint32_t position, const char* text);
    // count copies of c at position, which is cut to the length.
    void InsertFill(uint32_t position, uint32_t count, char c);
    // Cuts to length, or appends copies of c up to it.
    void Resize(uint32_t length, char c);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    // Appends the other's characters as C escapes; bytes 0x80 and up are written as \x80 .. \xFF.
    void AppendEscaped(const String& other);
    // Replaces the text by the formatted one when it has at most maximum characters and returns its
    // length; a longer text leaves the string empty and returns -1. Maximum 0 does nothing.
    int Format(uint32_t maximum, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int FormatV(uint32_t maximum, const char* format, va_list args);

    // Gives this handle a buffer of its own when it shares one.
    void MakeUnique();
    // Only A to Z or a to z change, whatever the locale.
    void ToLower();
    void ToUpper();
    void ReplaceChar(char from, char to);

    // -1, 0 or 1, comparing unsigned bytes up to the first difference or the first NUL of either.
    int Compare(const char* text) const;
    // Lower-cased bytes compared as signed values; on a common prefix the shorter string is less.
    int CompareNoCase(const String& other) const;
    // Compares up to count characters from position with text, as strncmp does: -1, 0 or 1. A position
    // past the end compares from the end.
    int CompareAt(uint32_t position, uint32_t count, const char* text) const;
    uint32_t FindText(const char* text, uint32_t length, uint32_t start) const;
    uint32_t FindCText(const char* text, uint32_t start) const;
    // The highest index below position (cut to the length) holding c.
    uint32_t ReverseFindChar(char c, uint32_t position) const;
    // An empty set gives 0 whatever start is.
    uint32_t FindFirstOf(const char* set, uint32_t setLength, uint32_t start) const;
    uint32_t FindFirstOfCText(const char* set, uint32_t start) const;
    // An empty set gives start itself.
    uint32_t FindFirstNotOf(const char* set, uint32_t setLength, uint32_t start) const;
    uint32_t FindFirstNotOfCText(const char* set, uint32_t start) const;
    // Search below position (cut to the length); an empty set gives position - 1.
    uint32_t FindLastOf(const char* set, uint32_t setLength, uint32_t position) const;
    uint32_t FindLastOfCText(const char* set, uint32_t position) const;
    uint32_t FindLastNotOf(const char* set, uint32_t setLength, uint32_t position) const;
    uint32_t FindLastNotOfCText(const char* set, uint32_t position) const;
    // Copies up to count characters from position (no NUL added); returns how many.
    uint32_t CopyTo(char* destination, uint32_t count, uint32_t position) const;

    // How many handles share this buffer (the shared empty buffer always reads 1).
    uint16_t ShareCount() const { return m_buffer->count; }
    // Bytes of a buffer for a text of length characters.
    static constexpr size_t BufferSize(uint32_t length) { return size_t(length) + 7; }
    const void* BufferAddress() const { return m_buffer; }
    // Characters this thread has put into new buffers since it started: the copying that making and
    // changing texts costs, for tests that hold a reader's work to the size of its input.
    static uint64_t CharactersMadeOnThisThread();

    friend bool operator==(const String& a, const String& b);
    friend bool operator==(const String& a, const char* b);
    // Unsigned bytes in order, a prefix before the longer text. Inline: ordered maps of texts compare
    // a key on every level of their trees.
    friend bool operator<(const String& a, const String& b)
    {
        const uint32_t lengthA = a.Length(), lengthB = b.Length();
        const int order = std::memcmp(a.CText(), b.CText(), lengthA < lengthB ? lengthA : lengthB);
        return order != 0 ? order < 0 : lengthA < lengthB;
    }

private:
    struct Buffer {
        uint32_t length;
        uint16_t count;
        char firstChar;

        char* Text() { return reinterpret_cast<char*>(this) + kTextOffset; }
        const char* Text() const { return reinterpret_cast<const char*>(this) + kTextOffset; }
    };
    static constexpr size_t kTextOffset = 6;
    static_assert(offsetof(Buffer, firstChar) == kTextOffset, "the text follows the 6-byte header");

    // The one buffer of every empty string. It is never counted, written or freed, so that handles on
    // any thread may point to it.
    static constexpr Buffer kEmpty{0, 1, '\0'};
    static Buffer* Empty() { return const_cast<Buffer*>(&kEmpty); }

    explicit String(Buffer* buffer) : m_buffer(buffer) {}

    // A buffer of length characters with count 1; the caller fills it, the NUL is set.
    static Buffer* AllocBuffer(uint32_t length);
    static void FreeBuffer(Buffer* buffer);
    static Buffer* CopyOf(const char* text, uint32_t length);
    // A new buffer of this text with removed characters at position replaced by a gap of added
    // characters, which the caller fills.
    Buffer* Spliced(uint32_t position, uint32_t removed, uint32_t added) const;
    // Replaces this handle's buffer, releasing the old one afterwards.
    void Adopt(Buffer* buffer);
    void Unshare();
    // The 16-bit count wrapped: this handle takes a private copy and the shared count reads 65535.
    void CountWrapped();

    void AddRef()
    {
        if (m_buffer != Empty() && ++m_buffer->count == 0)
            CountWrapped();
    }
    static void ReleaseBuffer(Buffer* buffer)
    {
        if (buffer != Empty() && --buffer->count == 0)
            FreeBuffer(buffer);
    }

    Buffer* m_buffer = Empty();
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);

} // namespace vyk
