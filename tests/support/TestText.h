#pragma once

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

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
