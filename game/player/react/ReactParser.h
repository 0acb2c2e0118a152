#pragma once

#include <cstdint>

class ReactParseContext;
class reactFlexLexer;

// The react-rule grammar's table-driven parser (ReactGrammar.y), whose rule actions call the context.
struct ReactParser {
    // 0 when the whole input was accepted, non-zero after a syntax error or a full parser stack.
    static int32_t Parse(ReactParseContext& context, reactFlexLexer& scanner);
    // Prints "Error: <text> in file <file> at line <line>" and fails the compile; returns 1.
    static int32_t Error(ReactParseContext& context, const char* text);
};
