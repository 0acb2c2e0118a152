/*
 * Lists the keyword texts in the order of their token codes, so that code minus 129 is the index:
 * "void" is 129 at 0, "int" 135 at 6.
 */
#include "vykScript/core/ScriptToken.h"

namespace vyk {

const char* const kScriptKeywords[kKeywordCount] = {
    "void", "and", "or", "not", "bool", "char", "int", "float", "string", "true", "false",
    "enum", "struct", "static", "native", "script", "state", "data", "function", "event", "sequence",
    "array", "map", "while", "if", "else", "switch", "case", "default", "set", "return",
    "parallel", "serial", "branch", "super", "start", "break", "continue", "sleep", "private", "final",
    "const", "group", "protected",
};

static_assert(kKeywordCount == 44);

} // namespace vyk
