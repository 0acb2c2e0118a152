#pragma once

#include "vykScript/source/Statement.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class DataSrc;
class EnumSrc;
class FunctionSrc;
class MemberSrc;
class PrototypeSrc;
class ScriptSource;
class ScriptTypeDesc;

enum CommentMode : int32_t {
    kCommentInBody = 0, // "// text" when it is one line, else a block comment
    kCommentBlock = 1,
    kCommentDoc = 2,
};

// Writes syntax trees and source declarations as script text. The one-line form renders an
// expression or the head of a statement for messages; the multi-line form writes whole scripts, which
// the script reader reads back into the same model. The text is gathered here and appended to the
// output String when the outermost Write operation returns (and at Flush), so that long texts are not
// copied at every append; whoever calls a Visit operation directly calls Flush afterwards.
class TextOut : public StatementVisitor {
public:
    // One-line form: line end "\n", no indentation.
    explicit TextOut(String& output);
    // Multi-line form, starting at depth tabs of indentation.
    TextOut(String& output, int32_t depth, const char* lineEnd);
    ~TextOut() override;

    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Flush();

    // A node as a statement of a body (its own indentation and line end) or as an expression.
    void WriteStatement(Statement* node);
    void WriteExpression(Statement* node);
    // A node as what it is: an expression node as an expression, any other as a statement.
    void WriteNode(Statement* node);

    void WriteScript(const ScriptSource& script);
    void WriteFunction(const FunctionSrc& function, bool withModifiers);
    void WriteData(const DataSrc& data);
    void WriteEnum(const EnumSrc& item);
    // Type, name, sizes, limits and initializer of a data member, local or parameter.
    void WriteDataDecl(const DataSrc& data);
    // The type's name. With sizes, leading array levels are not written but their sizes added to the
    // list, outermost first (for WriteDims after a name); without, arrays are written whole.
    void WriteType(const ScriptTypeDesc& type, Array<int32_t>* sizes);
    // The sizes as brackets after a name, in the order that reads back as the same array type.
    void WriteDims(const Array<int32_t>& sizes);
    void WriteComment(const String& text, CommentMode mode);
    void WriteMemberModifiers(const MemberSrc& member);

    VYK_STATEMENT_VISITS(override)

protected:
    // Counts the Write operations under way; the outermost one flushes when it ends.
    class WriteScope {
    public:
        explicit WriteScope(TextOut& out) : m_out(out) { ++m_out.m_openWrites; }
        ~WriteScope()
        {
            if (--m_out.m_openWrites == 0)
                m_out.Flush();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        TextOut& m_out;
    };

    void Append(const char* text);
    void Append(const char* text, uint32_t length);
    void Append(const String& text) { Append(text.CText(), text.Length()); }
    void AppendName(int32_t id);
    void WriteIndent();
    // The line end, always (inside comments).
    void WriteLineEnd();
    // The line end in the multi-line form only.
    void EndLine();

    // An assignment, with the keyword that the source form writes before it.
    void WriteAssignment(StAssignment* node, const char* keyword);
    // Starts an expression: when it stands as a statement, leaves the statement context and indents.
    // Returns whether it stood as a statement.
    bool BeginExpression();
    // Ends an expression that stood as a statement: back in the statement context, the semicolon
    // (when asked) and the line end.
    void EndExpression(bool statement, bool semicolon);
    // An expression inside a statement, written outside the statement context.
    void WriteSubExpression(Expression* node);
    // A string literal in double quotes, escaped so that it reads back as the same text.
    void WriteString(const String& text);
    // Characters escaped as inside a string literal, without the quotes.
    void WriteEscaped(const char* text, uint32_t length);

    String& m_output;
    String m_lineEnd;
    bool m_multiLine;
    bool m_statementContext = false;
    int32_t m_depth;

private:
    // An operand of a unary or binary operation (parentOp the BinaryOp, -1 for the others), in
    // parentheses where it would not read back as the same tree without them.
    void WriteOperand(Expression* operand, int32_t parentOp);
    // The right side of a member access.
    void WriteMemberName(Expression* operand);
    void WriteEnclosed(Expression* operand, bool parenthesised);
    // A statement below an if or a while: one level deeper unless it is a block.
    void WriteNested(Statement* node);
    void WriteMethodHead(const PrototypeSrc& prototype);
    void WritePrototypeDeclaration(const PrototypeSrc& prototype);
    // The functions of a script, state by state, with the declarations that keep its prototype order.
    void WriteMethods(const ScriptSource& script);
    void WriteLimits(const Array<int32_t>& words);
    void WriteInitializer(const DataSrc& data);
    // A value word pair of a limit or initializer; false for a word that is no value.
    bool WriteValueWord(int32_t code, int32_t value);
    void WriteTypeName(const ScriptTypeDesc& type);
    void WriteFloat(uint32_t bits);

    Array<char> m_text;
    int32_t m_openWrites = 0;
};

} // namespace vyk
