#pragma once

#include <cstdint>

// The character classes of ASCII, whatever the locale: data files, scripts and settings are read byte by
// byte or code unit by code unit, and nothing above 0x7F is a letter or a digit to them. C is any
// character or code unit type. It needs nothing, so that the log and the allocators, below the strings,
// read characters the same way.

namespace vyk {

template <class C>
constexpr bool IsUpperAscii(C c)
{
    return c >= 'A' && c <= 'Z';
}

template <class C>
constexpr bool IsLowerAscii(C c)
{
    return c >= 'a' && c <= 'z';
}

template <class C>
constexpr bool IsAsciiLetter(C c)
{
    return IsUpperAscii(c) || IsLowerAscii(c);
}

template <class C>
constexpr bool IsAsciiDigit(C c)
{
    return c >= '0' && c <= '9';
}

// The white space of C's isspace in the "C" locale: blank, tab, line feed, vertical tab, form feed, return.
template <class C>
constexpr bool IsAsciiSpace(C c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 'A' to 'Z' become 'a' to 'z'; everything else stays.
template <class C>
constexpr C LowerAscii(C c)
{
    return IsUpperAscii(c) ? C(c + ('a' - 'A')) : c;
}

// 'a' to 'z' become 'A' to 'Z'; everything else stays.
template <class C>
constexpr C UpperAscii(C c)
{
    return IsLowerAscii(c) ? C(c - ('a' - 'A')) : c;
}

// The value 0 to 15 of a hexadecimal digit of either case; -1 for any other character or code unit.
constexpr int HexDigit(uint32_t c)
{
    if (IsAsciiDigit(c))
        return int(c - '0');
    const uint32_t lower = LowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? int(lower - 'a' + 10) : -1;
}

// The digits written for the values 0 to 15: upper-case hexadecimal.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace vyk
