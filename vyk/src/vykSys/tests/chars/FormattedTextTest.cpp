#include "vykSys/chars/FormattedText.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// A printer as the engine's printers are: a format and its arguments, formatted into eight bytes.
__attribute__((format(printf, 1, 2))) std::string PrintIntoEight(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const vyk::FormattedText<8> text(format, args);
    va_end(args);
    return text.CText();
}

TEST(FormattedTextTest, ATextLongerThanTheBufferIsCutAtItsEndAndStaysTerminated)
{
    struct Case {
        const char* expected;
        std::string printed;
    };
    const Case cases[] = {
        {"", PrintIntoEight("%s", "")},
        {"seven!!", PrintIntoEight("%s", "seven!!")},
        {"seven!!", PrintIntoEight("%s", "seven!!8")},
        {"1234567", PrintIntoEight("%d%d", 1234, 56789)},
        {"line\n", PrintIntoEight("%s\n", "line")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

// A wide character the "C" locale cannot write makes vsnprintf fail, leaving its buffer undefined.
TEST(FormattedTextTest, AFormatTheLibraryCannotApplyGivesAnEmptyText)
{
    EXPECT_EQ(PrintIntoEight("%ls", L"\u00e9t\u00e9"), "");
}

} // namespace
