#pragma once

#include <cstdint>

namespace vyk {

// The token codes of script text, shared by the lexer, the parsers and the declaration records that
// store limits and initializers as token words. Single characters are their own code (1-127); a byte
// of 0x80 or above reads as kTokenHighByte. Keyword codes equal the string ids under which the script
// manager interns the keyword texts.
enum ScriptTokenCode : int32_t {
    kTokenEnd = 0,
    kTokenHighByte = 128,

    kTokenVoid = 129, kTokenAnd, kTokenOr, kTokenNot, kTokenBool, kTokenChar, kTokenInt, kTokenFloat,
    kTokenString, kTokenTrue, kTokenFalse, kTokenEnum, kTokenStruct, kTokenStatic, kTokenNative,
    kTokenScript, kTokenState, kTokenData, kTokenFunction, kTokenEvent, kTokenSequence, kTokenArray,
    kTokenMap, kTokenWhile, kTokenIf, kTokenElse, kTokenSwitch, kTokenCase, kTokenDefault, kTokenSet,
    kTokenReturn, kTokenParallel, kTokenSerial, kTokenBranch, kTokenSuper, kTokenStart, kTokenBreak,
    kTokenContinue, kTokenSleep, kTokenPrivate, kTokenFinal, kTokenConst, kTokenGroup, kTokenProtected,

    kTokenEqual = 257,        // "=="
    kTokenLessEqual = 258,    // "<="
    kTokenGreaterEqual = 259, // ">="
    kTokenUnaryMinus = 260,   // never lexed: the expression parser's prefix minus
    kTokenCall = 261,         // never lexed: the expression parser's call parenthesis
    kTokenComment = 262,
    kTokenUnknownOpen = 263,  // "?<"
    kTokenUnknownClose = 264, // ">?"
    kTokenDocComment = 265,
    kTokenRange = 266,        // ".."

    kTokenBoolConst = 385,
    kTokenIntConst = 386,
    kTokenFloatConst = 387,
    kTokenStringConst = 388,
    kTokenIdent = 389,
};

constexpr int32_t kFirstKeyword = kTokenVoid;
constexpr int32_t kLastKeyword = kTokenProtected;
constexpr int32_t kKeywordCount = kLastKeyword - kFirstKeyword + 1;
// Every text interned after the keywords gets an id from here on.
constexpr int32_t kFirstFreeNameId = kLastKeyword + 1;

// The keyword texts, indexed by code - kFirstKeyword.
extern const char* const kScriptKeywords[kKeywordCount];

} // namespace vyk
