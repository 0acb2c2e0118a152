/*
 * Stores text as counted UTF-16 blocks and converts it to and from 8-bit text. An operation that
 * sets new text builds a complete block with NewUnits first and only then passes it to Adopt,
 * which frees the old one, so the units passed in may lie inside the text being changed. Moves
 * hand the block over without copying and leave the source on the shared empty unit. Both
 * conversions work unit by unit through the same small table.
 */
#include "vykSys/text/WString.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstring>

namespace {

// Every empty WString points here until it gets a block of its own; it is never written or freed.
char16_t g_emptyUnits[1] = {0};

// Windows-1252 bytes 0x80 to 0x9F; every other byte is the unit of the same number. The five bytes the
// code page leaves undefined are the control characters of their own number, so that they read back.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A block of length + 1 units ending with 0; the caller fills the others.
char16_t* NewUnits(int64_t length)
{
    // Tested in 64 bits before anything is allocated: the longest accepted length is INT32_MAX -
    // 1, so the count with its closing 0 still fits an int32_t.
    if (length >= INT32_MAX)
        FatalError("WString: text of %lld units is too long\n", static_cast<long long>(length));
    auto* units = static_cast<char16_t*>(vyk::Alloc((length + 1) * sizeof(char16_t), vyk::AllocKind::String));
    units[length] = 0;
    return units;
}

} // namespace

char16_t WideFromNarrow(unsigned char byte)
{
    // Byte 0x80 takes entry 0 and becomes 0x20AC, while 0xE9 lies outside the table and stays
    // 0x00E9.
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

char NarrowFromWide(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    // The position in the table gives the byte back: 0x20AC is entry 0, so 0x80. A unit such as
    // 0x0080 is not in the table and ends as '?'.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

int32_t WideTextLength(const char16_t* units)
{
    int32_t length = 0;
    while (units[length] != 0)
        ++length;
    return length;
}

WString::WString() : m_length(0), m_units(g_emptyUnits) {}

// Starts as the empty text because Adopt, called by Assign, reads m_units to decide whether there
// is a block to free.
WString::WString(const WString& other) : WString()
{
    Assign(other.m_units, other.m_length);
}

WString::WString(WString&& other) noexcept : m_length(other.m_length), m_units(other.m_units)
{
    other.m_length = 0;
    other.m_units = g_emptyUnits;
}

WString& WString::operator=(const WString& other)
{
    if (this != &other)
        Assign(other.m_units, other.m_length);
    return *this;
}

WString& WString::operator=(WString&& other) noexcept
{
    // Without this test a move onto itself would free the block and lose the text.
    if (this != &other) {
        Adopt(other.m_units, other.m_length);
        other.m_length = 0;
        other.m_units = g_emptyUnits;
    }
    return *this;
}

WString::~WString()
{
    Free();
}

// Takes ownership of units, which must be a block from NewUnits or g_emptyUnits itself.
void WString::Adopt(char16_t* units, int32_t length)
{
    if (m_units != g_emptyUnits)
        vyk::Free(m_units);
    m_units = units;
    m_length = length;
}

void WString::Assign(const char16_t* units, int32_t n)
{
    if (n < 1)
        n = 0;
    char16_t* block = NewUnits(n);
    // With n at 0 the source is not read, so it may be null; the text still gets a one-unit block.
    if (n > 0)
        memcpy(block, units, n * sizeof(char16_t));
    Adopt(block, n);
}

void WString::FromNarrow(const char* text, int32_t length)
{
    if (length < 1)
        length = 0;
    char16_t* block = NewUnits(length);
    for (int32_t i = 0; i < length; ++i)
        block[i] = WideFromNarrow(static_cast<unsigned char>(text[i]));
    Adopt(block, length);
}

void WString::Append(const char16_t* units, int32_t n)
{
    if (n < 1)
        return;
    // The sum is made in 64 bits so that two long texts reach the length check in NewUnits instead
    // of overflowing.
    char16_t* block = NewUnits(static_cast<int64_t>(m_length) + n);
    memcpy(block, m_units, m_length * sizeof(char16_t));
    memcpy(block + m_length, units, n * sizeof(char16_t));
    Adopt(block, m_length + n);
}

void WString::Resize(int32_t count, char16_t fill)
{
    if (count < 0)
        count = 0;
    if (count == m_length)
        return;
    char16_t* block = NewUnits(count);
    // Cutting 5 units to 3 keeps 3 and the fill loop does not run; growing 2 to 4 keeps 2 and
    // fills positions 2 and 3.
    int32_t kept = count < m_length ? count : m_length;
    memcpy(block, m_units, kept * sizeof(char16_t));
    for (int32_t i = kept; i < count; ++i)
        block[i] = fill;
    Adopt(block, count);
}

bool WString::Equals(const char16_t* units, int32_t n) const
{
    // The length goes first, so memcmp reads no further than either text, and an empty comparison
    // does not touch units.
    return n == m_length && (n == 0 || memcmp(units, m_units, n * sizeof(char16_t)) == 0);
}

void WString::Free()
{
    // May be repeated: the second time Adopt finds g_emptyUnits and frees nothing.
    Adopt(g_emptyUnits, 0);
}

vyk::String WString::ToNarrow() const
{
    // One byte per unit at most: a surrogate pair gives one byte for two units.
    char* bytes = static_cast<char*>(vyk::Alloc(m_length + 1, vyk::AllocKind::String));
    uint32_t size = 0;
    for (int32_t i = 0; i < m_length; ++i) {
        // Steps to the low half, which is not in the table and gives the pair's single '?'. An
        // unpaired half gives a '?' of its own.
        if (IsHighSurrogate(m_units[i]) && i + 1 < m_length && IsLowSurrogate(m_units[i + 1]))
            ++i;
        bytes[size++] = NarrowFromWide(m_units[i]);
    }
    vyk::String text = vyk::String::FromTextLen(bytes, size);
    vyk::Free(bytes);
    return text;
}
