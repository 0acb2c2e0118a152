#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class DataSrc;
class EnumSrc;
class Expression;
class MemberSrc;
class PackageSource;
class PrototypeSrc;
class ScriptNameTable;
class ScriptSource;
class ScriptTypeDesc;
class StateSrc;
class Statement;

// What a package manifest lists: its flags (PackageSourceFlag bits), the name ids of the packages it
// uses and the file indices of its script files, both in the order of their lines.
struct PackageManifest {
    int32_t flags = 0;
    Array<int32_t> packages{AllocKind::ScriptSource};
    Array<int32_t> scripts{AllocKind::ScriptSource};
};

// The reader of package manifests and script source text: it owns or borrows one NUL-terminated text,
// reads it forward with a hand-written lexer, counts its lines and knows which source file it came from.
// Identifiers, strings and comments are interned as they are read, so later stages compare ids. The
// parse steps of declarations, statements and expressions are further operations of the same reader.
// Every parse step stops at the first error: it queues one message (the reader's file and current line)
// in the script message log and fails, and its caller gives up the whole declaration. Nesting is
// bounded (statements, expression trees, types), so that no input can exhaust the stack of the
// parser or of whoever walks the trees it builds. The script manager must exist while a reader lives.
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

    // Manifests: lines of "flags" words, "package" name and "script" file, each name on its keyword's
    // line. A file is taken relative to the manifest's folder and registered. False when a message was
    // queued; reading goes on with the next word, so whatever was read is kept. A reader without a path
    // has no folder to take files from: false at once.
    bool ParseManifest(PackageManifest& manifest);
    // The package source the manifest text describes, with the scripts of every file it lists.
    RefCountPtr<PackageSource> LoadPackage(int32_t packageNameId);

    enum class ReadResult { Ok, CannotOpen, CannotRead };
    // Reads a whole file through the default file system into a new NUL-terminated buffer (allocation
    // kind Script Source), which the caller frees.
    static ReadResult ReadWholeFile(const String& path, char*& text);

    // Script files: every declaration of the text into the package (later ones replace earlier ones
    // of the same name); false after the first declaration that fails, the ones before it kept.
    bool ParseScripts(PackageSource* package);
    // One declaration, marked parsed and read from text, or null; reports the length consumed and the
    // line reached through the out pointers.
    RefCountPtr<ScriptSource> ParseFile();
    // Skips space and comments and reports as ParseFile does.
    void SkipTrailing();

    // Declarations. One script or type declaration becomes the current script.
    bool ParseTypeDeclaration();
    // The header words native, final, noedit and nodelete as script flags; never fails.
    void ParseTypeFlags(int32_t& flags);
    // Members of the current script up to and including its closing brace.
    bool ParseMembers();
    // A member header: modifiers, group and documentation comment, with the position where it starts.
    bool ParseMemberFlags(MemberSrc& header);
    // A function, event or sequence of the current script, its keyword still unread.
    bool ParseFunction(const MemberSrc& header, StateSrc* state);
    // A member header and then the function, event or sequence it heads; badHeader is the error for a
    // header that does not read, notMethod the one for a member of another kind.
    bool ParseMethod(StateSrc* state, const char* badHeader, const char* notMethod);
    bool ParseParameters(PrototypeSrc& prototype);
    // A state label and its methods, the label's name still unread. The script's state names are in the
    // set given, which takes the new one.
    bool ParseState(Set<uint16_t>& stateNames);
    // One member added to a script from a text of its own (generated declarations): a header and
    // then the member's keyword, which must be the one named.
    bool ParseDataMember(ScriptSource* script);
    bool ParseEnumMember(ScriptSource* script);
    bool ParseFunctionMember(ScriptSource* script, StateSrc* state);
    bool ParseMembersOf(ScriptSource* script);
    // The header of a lone data or enum member of the script, then its keyword, read; expected is the
    // error for another keyword.
    bool ParseLoneMemberHead(ScriptSource* script, MemberSrc& header, int32_t keyword, const char* expected);

    // Types, data and enums. The record is appended to its list before it is read, so a failed one
    // stays there with what was read of it.
    bool ParseType(ScriptTypeDesc& type);
    bool ParseData(const MemberSrc& header, Array<RefCountPtr<DataSrc>>& list);
    bool ParseEnum(const MemberSrc& header, Array<RefCountPtr<EnumSrc>>& list);
    // A limits list after its "(", up to and including ")".
    bool ParseLimits(Array<int32_t>& words);
    // The constant after "=".
    bool ParseInitializer(DataSrc& data);
    // The whole rest of the text as a limits list, its parentheses optional; the reader is at the end
    // of the text afterwards.
    bool ParseLimitsText(Array<int32_t>& words);

    // One statement of a method body, or null. With commentFirst a comment that comes first is the
    // statement; comments anywhere else inside the statement are skipped.
    RefCountPtr<Statement> ParseStatement(bool commentFirst);
    // One expression, or null. The token that ends it is given back.
    RefCountPtr<Expression> ParseExpression();

private:
    struct Token {
        int32_t code = 0;
        int32_t value = 0;
    };
    // A finished operand of the expression parser and the depth of its tree.
    struct Operand {
        RefCountPtr<Expression> node;
        int32_t depth = 0;
    };
    // A place to come back to, with the token given back there.
    struct Mark {
        const char* position;
        int32_t line;
        bool hasPushBack;
        Token pushBack;
    };

    Token Next(bool skipComments = true);
    void PushBack(const Token& token) { PushBack(token.code, token.value); }
    // The next token with comments returned, plain comments passed over (documentation comments stay).
    Token NextSkippingPlainComments();
    Mark Save() const;
    void Restore(const Mark& mark);
    // Queues the message at the current line; always false.
    bool Error(const char* text);
    // Reads a token that must be code, else queues the message (when there is one).
    bool Expect(int32_t code, const char* message);
    void StampNode(Statement* node) const;
    void ReportConsumed(const char* start) const;

    bool ParseNestedType(ScriptTypeDesc& type, int32_t depth);
    // The array sizes, limits and initializer after a data or parameter name; next is the token after.
    bool ParseDeclarator(DataSrc& data, Token& next);
    // A number after an optional "-", negated by it; first is the token already read.
    bool ReadSignedNumber(Token first, Token& number);
    void StoreNativeBytes(DataSrc& data, int32_t textId);

    RefCountPtr<Statement> ParseBlock(int32_t blockKind);
    RefCountPtr<Statement> ParseIf();
    RefCountPtr<Statement> ParseWhile();
    RefCountPtr<Statement> ParseExpressionStatement(bool withSet);
    RefCountPtr<Statement> ParseReturn();
    RefCountPtr<Statement> ParseBranch();
    // The condition in parentheses of an if or a while.
    RefCountPtr<Expression> ParseCondition();

    bool PushLeaf(const Token& token);
    bool PushUnknown();
    // Reduces the waiting operators that bind at least as tightly as an operator of the level.
    bool ReduceTo(int32_t level);
    bool ReduceOperator();
    bool PushOperand(Expression* node, int32_t depth);
    RefCountPtr<Expression> FinishExpression();
    RefCountPtr<Expression> FailExpression(const char* text);

    // Ids of the words that are names rather than keywords in declaration headers.
    uint16_t WordId(int32_t& cache, const char* text);
    ScriptName DefaultStateName();

    // Reads the whole file into the owned buffer, or queues why it could not.
    void Open(int32_t fileIndex);
    void SkipBlockComment();
    // Reads the comment text after "//" or "/*" and interns it.
    int32_t ReadLineComment();
    int32_t ReadBlockComment(bool& documentation);
    void ReadIdentifier(int32_t& code, int32_t& value);
    void ReadString(int32_t& value);
    void ReadNumber(int32_t& code, int32_t& value);
    // The token after the pushed-back one, read from the text.
    void ReadToken(int32_t& code, int32_t& value, bool skipComments);
    // The id of a text read. A text the full name table cannot take answers 0 (no name) and marks the
    // token refused: the tree must not keep a name or text that writes back as nothing.
    int32_t Intern(const char* text, uint32_t length);
    int32_t InternScratch();
    // Reports a refused text, once; true when there was one.
    bool TakeRefusedName();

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
    // Set when the name table refused a text of the token being read.
    bool m_nameRefused = false;

    ScriptNameTable& m_names;
    // Texts that differ from the source characters (escapes, comment lines joined) are built here.
    Array<char> m_scratch;

    // The stacks of the expression parser, kept between expressions for their storage.
    Array<int32_t> m_operators;
    Array<Operand> m_operands;
    // The statements of the blocks being read, innermost last: a block takes its children from here
    // when it ends, so that its list is allocated once.
    Array<RefCountPtr<Statement>> m_blockChildren;
    // How deep ParseStatement is nested now.
    int32_t m_statementDepth = 0;
    // Name ids looked up on first use; -1 until then.
    int32_t m_typeWordId = -1;
    int32_t m_noEditWordId = -1;
    int32_t m_noDeleteWordId = -1;
    int32_t m_defaultWordId = -1;
};

} // namespace vyk
