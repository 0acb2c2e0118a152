#pragma once

#include "vykSys/Array.h"
#include "vykSys/RefCountPtr.h"
#include "vykSys/String.h"

#include <cstdint>

namespace vyk {

class ScriptNameTable;
class ScriptSource;

// The reader of package manifests and script source text: it owns or borrows one NUL-terminated text,
// reads it forward with a hand-written lexer, counts its lines and knows which source file it came from.
// Identifiers, strings and comments are interned as they are read, so later stages compare ids. The
// parse steps of declarations, statements and expressions are further operations of the same reader.
// The script manager must exist while a reader lives.
class TextIn {
public:
    // Reads a caller's text in place (the caller keeps it alive); its lines count from firstLine.
    TextIn(const char* text, int32_t fileIndex, int32_t firstLine);
    // The same, with the lines counting from *lineInOut + 1; both pointers are kept for the parse steps
    // to report the length consumed and the line reached after each declaration.
    TextIn(const char* text, int32_t* lengthOut, int32_t* lineInOut, int32_t fileIndex);
    // Opens the registered source file of that index through the default file system and reads it whole.
    // A file that cannot be opened (or is no regular file) or that reads short queues a message and
    // leaves the reader on an empty text.
    explicit TextIn(int32_t fileIndex);
    ~TextIn();

    TextIn(const TextIn&) = delete;
    TextIn& operator=(const TextIn&) = delete;

    // The next token's code and, for tokens that carry one, its value (see ScriptTokenCode); a single
    // character or an operator leaves the value as it was. With skipComments off, comments come out as
    // tokens of their own.
    void NextToken(int32_t& code, int32_t& value, bool skipComments);
    // Gives one token back to this reader: its next NextToken returns it.
    void PushBack(int32_t code, int32_t value);
    // Skips space and, when skipComments is on, comments. With it off, a comment stops the skipping and
    // comes out as a token: true then.
    bool SkipSpaceAndComments(int32_t& code, int32_t& value, bool skipComments);
    // The next run of characters up to space, skipping space and comments before it; empty at the end.
    void ReadWord(String& word);

    // The read position and the line there; Rewind goes back to a place noted earlier and drops a
    // token given back since.
    const char* Position() const { return m_position; }
    int32_t Line() const { return m_line; }
    void Rewind(const char* position, int32_t line);
    bool AtEnd() const { return *m_position == '\0'; }

    // The file stamped on every message and record read here; fixed at construction.
    int32_t SourceFile() const { return m_sourceFile; }
    // The file whose path the reader's text has, -1 for none; may be given later.
    int32_t PathIndex() const { return m_pathIndex; }
    void SetPathIndex(int32_t pathIndex) { m_pathIndex = pathIndex; }
    int32_t DeclarationLine() const { return m_declarationLine; }
    void SetDeclarationLine(int32_t line) { m_declarationLine = line; }
    int32_t* LengthOut() const { return m_lengthOut; }
    int32_t* LineOut() const { return m_lineOut; }
    ScriptSource* CurrentScript() const { return m_currentScript.Get(); }
    void SetCurrentScript(ScriptSource* script);

private:
    // Reads the whole file into the owned buffer, or queues why it could not.
    void Open(int32_t fileIndex);
    void SkipBlockComment();
    // Reads the comment text after "//" or "/*" and interns it.
    int32_t ReadLineComment();
    int32_t ReadBlockComment(bool& documentation);
    void ReadIdentifier(int32_t& code, int32_t& value);
    void ReadString(int32_t& value);
    void ReadNumber(int32_t& code, int32_t& value);
    int32_t Intern(const char* text, uint32_t length);
    int32_t InternScratch();

    const char* m_position;
    char* m_ownedText = nullptr;
    int32_t* m_lengthOut = nullptr;
    int32_t* m_lineOut = nullptr;
    int32_t m_pathIndex;
    int32_t m_declarationLine;
    int32_t m_sourceFile;
    int32_t m_line;
    RefCountPtr<ScriptSource> m_currentScript;

    // The one token given back, if any; it belongs to this reader alone.
    bool m_hasPushBack = false;
    int32_t m_pushBackCode = 0;
    int32_t m_pushBackValue = 0;

    ScriptNameTable& m_names;
    // Texts that differ from the source characters (escapes, comment lines joined) are built here.
    Array<char> m_scratch;
};

} // namespace vyk
