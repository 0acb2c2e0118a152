#pragma once

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include <concepts>
#include <string>
#include <string_view>

// Conversions between the engine's texts and the standard library's, so that tests build arguments from
// literals and compare results with EXPECT_EQ. Every byte and unit is kept, NULs included where the
// length is known.

vyk::String S(std::string_view text);
std::string Std(const vyk::String& text);
// The symbol of the text; needs a symbol manager.
vyk::Symbol Sym(const char* text);
WString W(std::u16string_view units);
std::u16string Units(const WString& text);

namespace testtext {

inline void AppendPart(std::string& text, std::string_view part)
{
    text.append(part);
}

inline void AppendPart(std::string& text, char part)
{
    text.push_back(part);
}

template <std::integral Number>
    requires(!std::same_as<Number, char>)
void AppendPart(std::string& text, Number part)
{
    text.append(std::to_string(part));
}

} // namespace testtext

// The parts one after another in one text: texts (C strings, standard strings, views), single characters
// and whole numbers (in decimal). Tests build their texts with it rather than with chains of `+`: GCC 12,
// optimising, takes the moves and inserts of strings just appended to, which such chains make, for copies
// past std::string's inline buffer (GCC bugs 105329 and 105651), and with warnings as errors those
// warnings on correct code stop an optimised build.
template <typename... Parts>
std::string Cat(const Parts&... parts)
{
    std::string text;
    (testtext::AppendPart(text, parts), ...);
    return text;
}
