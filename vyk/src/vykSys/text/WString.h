#pragma once

#include <cstdint>

namespace vyk {
class String;
}

// An owning text of UTF-16 code units, for text that must hold any language (string tables, chunk-file
// texts, save names). Unlike vyk::String it is a plain value: every copy owns a block of its own, and
// the units always end with a 0 that the length does not count.
//
// 8-bit text converts through one fixed table, Windows code page 1252, so that results never depend on
// the machine's locale. The five bytes that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the control characters of the same number, so every byte converts and reads back unchanged;
// a unit with no byte in the table becomes '?' (a surrogate pair becomes one '?').
class WString {
public:
    WString();
    WString(const WString& other);
    WString(WString&& other) noexcept;
    WString& operator=(const WString& other);
    WString& operator=(WString&& other) noexcept;
    ~WString();

    int32_t Length() const { return m_length; }
    const char16_t* Units() const { return m_units; }

    // Replaces the text with n units (none when n is below 1).
    void Assign(const char16_t* units, int32_t n);
    // Replaces the text with the conversion of length bytes of 8-bit text.
    void FromNarrow(const char* text, int32_t length);
    vyk::String ToNarrow() const;
    void Append(const char16_t* units, int32_t n);
    // Cuts the text to count units, or pads it with fill up to count.
    void Resize(int32_t count, char16_t fill);
    // Same units, compared exactly.
    bool Equals(const char16_t* units, int32_t n) const;
    // Back to the empty text.
    void Free();

private:
    // Frees the old block and takes a new one of length + 1 units.
    void Adopt(char16_t* units, int32_t length);

    int32_t m_length;
    char16_t* m_units;
};

// Units before the first 0.
int32_t WideTextLength(const char16_t* units);

// One byte of Windows-1252 text as a UTF-16 unit, and back ('?' for a unit the code page cannot show).
char16_t WideFromNarrow(unsigned char byte);
char NarrowFromWide(char16_t unit);
