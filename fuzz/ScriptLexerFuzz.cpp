// Feeds arbitrary text to the script lexer: every token with comments skipped and with comments
// returned, with a token given back now and then, and the text read as manifest words. The lexer must
// end on every text, never read past its end, and consume at least one character per token.

#include "fuzz/FuzzSupport.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/TextIn.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ScriptLexerFuzz {

namespace {

void LexAll(const char* text, size_t length, bool skipComments)
{
    vyk::TextIn reader(text, -1, 1);
    int32_t code = 0;
    int32_t value = 0;
    int32_t line = 1;
    // A token takes one character at least, so a text of n characters has at most n tokens.
    for (size_t tokens = 0;; ++tokens) {
        if (tokens > length)
            abort();
        reader.NextToken(code, value, skipComments);
        if (code == vyk::kTokenEnd)
            break;
        if (tokens % 7 == 3) {
            reader.PushBack(code, value);
            reader.NextToken(code, value, skipComments);
        }
        if (reader.Line() < line || reader.Position() > text + length)
            abort();
        line = reader.Line();
    }
    if (!reader.AtEnd())
        abort();
}

void ReadAllWords(const char* text, size_t length)
{
    vyk::TextIn reader(text, -1, 1);
    vyk::String word;
    for (size_t words = 0;; ++words) {
        if (words > length)
            abort();
        reader.ReadWord(word);
        if (word.IsEmpty())
            break;
    }
    if (!reader.AtEnd())
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    const size_t length = strlen(text.get());
    fuzz::ScriptManagerScope manager;
    LexAll(text.get(), length, true);
    LexAll(text.get(), length, false);
    ReadAllWords(text.get(), length);
    return 0;
}

} // namespace ScriptLexerFuzz
