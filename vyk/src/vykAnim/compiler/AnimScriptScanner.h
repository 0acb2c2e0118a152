#pragma once

#include "vykAnim/compiler/AnimScriptTokens.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class FileReader;

namespace vyk {

class AnimScriptCompiler;

// The value of the token just returned: the number of INT and FLOAT, the text of a text token.
struct AnimScriptTokenValue {
    int32_t integer = 0;
    float real = 0.0f;
    const char* text = nullptr;
};

// Reel time labels and frame units are frame numbers at 30 frames a second.
constexpr float kSecondsPerFrame = 0.033333335f;

// Turns animation-script text, and the files it includes, into the grammar's tokens. The rules are the
// flex rules of AnimScriptRules.l: the longest match wins, and the earlier rule between matches of one
// length. Names come back lower-cased; labels get the compiler's extern name as a suffix. The scanner
// keeps the compiler's file and line current. Include names are resolved below the entity-template folder
// only; an include that cannot be followed is a compile error that ends the scan, never the end of the
// program.
class AnimScriptScanner {
public:
    static constexpr int32_t kMaxTokenLength = 99;
    static constexpr int32_t kMaxIncludeDepth = 10;
    static constexpr int32_t kMaxIncludeNameLength = 79;
    // Token texts stay valid while this many further tokens are read: the grammar looks one ahead.
    static constexpr int32_t kTextSlots = 16;

    // Scans the file at path; a file that cannot be opened is a compile error and gives no tokens.
    AnimScriptScanner(AnimScriptCompiler& compiler, const String& path);
    // Scans text held in memory, named file in messages.
    AnimScriptScanner(AnimScriptCompiler& compiler, const char* text, size_t size, const String& file);
    ~AnimScriptScanner();
    AnimScriptScanner(const AnimScriptScanner&) = delete;
    AnimScriptScanner& operator=(const AnimScriptScanner&) = delete;

    // The next token, 0 at the end of the main file or once an include could not be followed: the
    // compile has failed then, and a file that includes itself must not be read again and again.
    int32_t Next();
    bool Stopped() const { return m_stopped; }
    const AnimScriptTokenValue& Value() const { return m_value; }
    bool Opened() const { return m_opened; }
    // Whether included files may be read at all; a scanner of untrusted bytes alone refuses them.
    void AllowIncludes(bool allow) { m_includesAllowed = allow; }

    // Bytes of unfinished tokens that refills carried to the start of the buffer, which the rules then
    // scan again: the scan's work beyond one pass over the text. For tests.
    int64_t CarriedBytes() const { return m_carriedBytes; }

    // The rules' actions. ReadInput fills buffer with up to size bytes; carried bytes of an unfinished
    // token stand before it.
    int32_t ReadInput(char* buffer, size_t size, size_t carried);
    void NewLine();
    void BeginInclude(bool optional, bool templateOnly);
    // Opens the named include; true when its text is to be scanned next.
    bool Include(const char* name);
    // At the end of a file: true when an including file goes on.
    bool EndOfFile();
    int32_t Integer(int32_t token, const char* digits, int base);
    int32_t Real(const char* digits, int32_t unit);
    // A text token of the text (length bytes), with the extern-name suffix when suffixed.
    int32_t Text(int32_t token, const char* text, size_t length, bool suffixed);
    // A name-char run: a declared function of the current table, else a STRING.
    int32_t Identifier(const char* text, size_t length);
    void SelectTable(int32_t table);

private:
    struct Source;

    void Start(const String& file);
    // Ends the scan after an include that failed the compile; always false.
    bool Stop();
    void PushSource(std::unique_ptr<Source> source);

    AnimScriptCompiler& m_compiler;
    void* m_rules = nullptr;
    AnimScriptTokenValue m_value;
    char m_texts[kTextSlots][kMaxTokenLength + 1] = {};
    int32_t m_nextText = 0;
    // The main file's source and one for each include being read.
    std::unique_ptr<Source> m_sources[kMaxIncludeDepth + 1];
    int32_t m_depth = -1;
    bool m_doInclude = true;
    bool m_optionalInclude = false;
    bool m_includesAllowed = true;
    bool m_opened = false;
    bool m_stopped = false;
    int64_t m_carriedBytes = 0;
};

} // namespace vyk
