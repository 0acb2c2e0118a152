#pragma once

#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ReactParseContext;

// The value of the token just scanned: the number of INT and FLOAT, the code of a code-carrying keyword
// (opcode, channel or flag number) and the lower-cased name of labels and variables.
struct ReactTokenValue {
    int32_t integer = 0;
    float real = 0.0f;
    const char* name = nullptr;
};

// Turns react-rule text, and the files it includes, into the grammar's tokens (the flex rules of
// ReactRules.l). The scanner keeps the context's file and line current. An include that cannot be
// followed, or a name too long for the language, fails the compile; a failed include also ends the scan.
// Every input buffer, the includes' too, is freed whichever way the scan ends.
class reactFlexLexer {
public:
    // Names of this many characters or more do not fit the language's name buffers.
    static constexpr int32_t kNameBuffer = 40;
    static constexpr int32_t kIncludeNameBuffer = 80;
    static constexpr int32_t kMaxIncludeDepth = 10;
    static constexpr int32_t kBufferSize = 16384;
    // Names stay valid while this many further names are scanned: the grammar looks one token ahead.
    static constexpr int32_t kNameSlots = 4;

    enum Unit : int32_t {
        kPlain,
        // Degrees, given as radians.
        kDegrees,
        // Frames at 30 a second, given as seconds.
        kFrames,
    };

    // Scans the file at path; Opened tells whether it could be read.
    reactFlexLexer(ReactParseContext& context, const vyk::String& path);
    // Scans text held in memory, named file in messages.
    reactFlexLexer(ReactParseContext& context, const char* text, size_t size, const vyk::String& file);
    ~reactFlexLexer();
    reactFlexLexer(const reactFlexLexer&) = delete;
    reactFlexLexer& operator=(const reactFlexLexer&) = delete;

    bool Opened() const { return m_rules != nullptr; }
    // The next token, 0 at the end of the main file or once the scan was stopped.
    int32_t yylex();
    // yylex under a name the generated parser's macros leave alone: they define yylex.
    int32_t Next();
    const ReactTokenValue& Value() const { return m_value; }

    // The rules' actions.
    int32_t ReadInput(char* buffer, size_t size);
    void NewLine();
    // Opens the named include below the entity-template folder; true when its text is to be scanned next.
    bool Include(const char* name, size_t length);
    // At the end of a file: true when an including file goes on.
    bool EndOfFile();
    int32_t Integer(const char* digits, int base);
    int32_t Real(const char* digits, int32_t unit);
    int32_t Name(int32_t token, const char* text, size_t length);
    int32_t Code(int32_t token, int32_t code);

    // The generated rules' entry points (ReactRules.l) and their memory.
    void* CreateRules();
    static void DestroyRules(void* rules);
    static int32_t NextToken(void* rules);
    static void* Allocate(size_t size);
    static void* Reallocate(void* block, size_t size);
    static void Release(void* block);

private:
    struct Source;

    void Start(std::unique_ptr<Source> source);
    bool Stop();

    ReactParseContext& m_context;
    void* m_rules = nullptr;
    ReactTokenValue m_value;
    char m_names[kNameSlots][kNameBuffer] = {};
    int32_t m_nextName = 0;
    // The main file's source and one for each include being read.
    std::unique_ptr<Source> m_sources[kMaxIncludeDepth + 1];
    int32_t m_depth = -1;
    bool m_stopped = false;
};
