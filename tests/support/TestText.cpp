/*
 * Converts by pointer and length together, so a view into a longer text needs no terminator; Sym
 * alone passes a bare pointer, whose text must end in a NUL.
 */
#include "tests/support/TestText.h"

vyk::String S(std::string_view text)
{
    return vyk::String::FromTextLen(text.data(), static_cast<uint32_t>(text.size()));
}

std::string Std(const vyk::String& text)
{
    return std::string(text.CText(), text.Length());
}

vyk::Symbol Sym(const char* text)
{
    return vyk::Symbol::FromText(text);
}

WString W(std::u16string_view units)
{
    WString text;
    text.Assign(units.data(), static_cast<int32_t>(units.size()));
    return text;
}

std::u16string Units(const WString& text)
{
    return std::u16string(text.Units(), static_cast<size_t>(text.Length()));
}
