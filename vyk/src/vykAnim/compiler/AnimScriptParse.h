#pragma once

#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class AnimScriptScanner;

// What one parse keeps between the tokens of a construct, beside the compile context: the vector of a
// vector literal, the structure access being made, whether the last call matched its declaration and
// whether an optional time label was missing, and the parse's own copies of token texts, which stay valid
// until the parse ends however far the rule that uses them reaches.
class AnimScriptParse {
public:
    AnimScriptParse(AnimScriptCompiler& compiler, AnimScriptScanner& scanner);
    ~AnimScriptParse();
    AnimScriptParse(const AnimScriptParse&) = delete;
    AnimScriptParse& operator=(const AnimScriptParse&) = delete;

    // 0 when the whole input was accepted, 1 after a syntax error, 2 when the parser's stack is full.
    int32_t Run();

    // A copy of the token text that lives as long as the parse; null stays null.
    const char* Keep(const char* text);

    // Rule actions that need more than one call into the context.
    float AnimationTime(const char* animation, const char* label);
    // A time label of the current clip's reel; an optional one that the reel lacks drops the next event.
    float ClipTime(const char* label, bool optional);
    float EndOfReel();
    // Integer division, truncating; dividing by zero is reported and gives 0.
    int32_t Divide(int32_t dividend, int32_t divisor);
    void AddEvent(bool by, float seconds);
    void PushCallTest();
    void AddActionTarget();
    void SetUserData(const char* state);

    // The name syntax errors give a token code: the character in single quotes for a character token.
    static const char* TokenName(int32_t code);
    // The token code of a name the parser tables give.
    static int32_t TokenCode(const char* symbolName);

    AnimScriptCompiler& compiler;
    AnimScriptScanner& scanner;
    Vec3 vector;
    AnimStructAccess access;
    bool callUsable = false;
    bool missingTimeLabel = false;

private:
    static constexpr int32_t kTextBlockSize = 65536;

    Array<char*> m_textBlocks{AllocKind::Animation};
    int32_t m_textUsed = kTextBlockSize;
};

} // namespace vyk
