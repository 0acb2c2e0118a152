/*
 * Compiles the body of a script method into code words and stores them, with the links they name,
 * in the method. CompileBody sets up the per-method state and visits the body; inner statements
 * then pass through CompileStatement, which emits a marker and dispatches to a Visit method. Two
 * records move in step: the context's depth counts operand-stack words, and its expressions list
 * holds the types of the values compiled so far. A Visit method leaves its outcome in m_ok; a
 * statement that fails is rolled back and replaced by a placeholder with its source text, so
 * compiling goes on after it.
 */
#include "vykScript/compiler/Compiler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/vm/ScriptOpcode.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

// Operands reach 24 bits.
constexpr int64_t kMaxOperand = 0xFFFFFF;

// The extra operand-stack words a frame gets above the deepest point its code reaches.
constexpr int32_t kStackReserve = 5;

// A missing method or declaration counts as no sequence.
bool IsSequence(const ScriptMethod* method)
{
    return method && method->declaration && method->declaration->kind == ScriptMethodDecl::kSequence;
}

// A statement as the source writer prints it, without its line end: the text a placeholder keeps.
String SourceText(Statement* statement)
{
    String text;
    SourceTextOut(text, 0, "\n").WriteNode(statement);
    text.TrimRight("\n");
    return text;
}

} // namespace

// Returns the index of the new word, which callers keep to fill in a jump once its target is
// known.
int32_t Compiler::Emit(uint32_t word)
{
    Array<uint32_t>& code = Code();
    code.Add(word);
    return code.Count() - 1;
}

void Compiler::EmitLink(const ScriptLink& link)
{
    // The same link is named once however often the code refers to it.
    uintptr_t bits;
    // The link's bit pattern is the map key, so a link must be exactly as large as the integer.
    static_assert(sizeof bits == sizeof link);
    memcpy(&bits, &link, sizeof bits);
    LookupSteps::Add();
    // The count is read before the link is added, so with three links stored a new one gets index
    // 3, the place Add then gives it; a repeated link gets its earlier index back.
    auto [entry, added] = m_linkIndex.Insert(bits, m_links.Count());
    if (added)
        m_links.Add(link);
    Emit(uint32_t(entry->second));
}

// The distance counts from the word after the jump: a jump at 10 to 15 holds 4. A target before
// the jump gives a negative distance, as for the loop jump of VisitWhile.
void Compiler::PatchJump(int32_t position, uint8_t opcode, int32_t target)
{
    Code()[position] = MakeCodeWord(ScriptOpcode(opcode), uint32_t(target - (position + 1)));
}

void Compiler::CutCode(int32_t length)
{
    Array<uint32_t>& code = Code();
    while (code.Count() > length)
        code.RemoveLast();
}

// Keeps the high-water mark too, since CompileBody sizes the method's operand stack from it.
void Compiler::Push(int32_t words)
{
    m_context->depth += words;
    if (m_context->depth > m_context->maxDepth)
        m_context->maxDepth = m_context->depth;
}

ExprInfo& Compiler::PushExpression(uint32_t kind)
{
    m_context->expressions.Add(ExprInfo());
    ExprInfo& info = m_context->expressions.Last();
    info.kind = kind;
    return info;
}

// Returns false only when a method with a result does not end in a return; a statement that failed
// inside has become a placeholder and does not count. The context lives on this call's stack, so
// m_context is valid only during the call.
bool Compiler::CompileBody(ScriptType* type, ScriptMethod* method)
{
    Array<uint32_t> code(AllocKind::ScriptType);
    CompileContext context;
    m_emitters.Clear();
    m_emitters.Add(&code);
    m_context = &context;
    m_type = type;
    m_method = method;
    m_locals.Clear();
    for (const ScriptVariable& local : method->locals)
        m_locals.Add(local);
    m_declaredLocals = m_locals.Count();
    // Parameters first: a local of a parameter's name is not found.
    m_localIndex.Clear();
    for (const ScriptVariable& parameter : method->declaration->parameters)
        m_localIndex.Insert(parameter.name.canonical, &parameter);
    for (const ScriptVariable& local : method->locals)
        m_localIndex.Insert(local.name.canonical, &local);
    m_links.Clear();
    m_linkIndex.Clear();
    m_ok = true;

    Statement* body = method->source->Body();
    body->Accept(*this);
    // A deepest point of 12 gives 17; the cap keeps the value within 16 bits.
    method->operandDepth = uint16_t(std::min<int32_t>(context.maxDepth + kStackReserve, 0xFFFF));

    const StBlock* block = body->Kind() == kStBlock ? static_cast<const StBlock*>(body) : nullptr;
    const int32_t last = block ? block->ChildCount() - 1 : -1;
    // Checked after the visit, when a last statement that failed has already been replaced. Only a
    // return that is the last direct child of a body block counts: an 'if' that returns in both
    // branches still needs a return after it.
    const bool endsInReturn = last >= 0 && block->Child(last)->Kind() == kStReturn;
    bool done = true;
    if (!endsInReturn) {
        if (method->declaration->ReturnsValue()) {
            ReportNodeError(body, "Script function must return a value.");
            done = false;
        } else {
            Emit(kOpEnd, 0);
        }
    }
    if (done) {
        method->code.Allocate(code.Count());
        for (int32_t i = 0; i < code.Count(); ++i)
            method->code[i] = code[i];
        method->links.Allocate(m_links.Count());
        for (int32_t i = 0; i < m_links.Count(); ++i)
            method->links[i] = m_links[i];
        // Compiling may have added locals to m_locals. They are written back only now because
        // m_localIndex holds addresses of records in method->locals while the body compiles.
        if (m_locals.Count() > method->locals.Count()) {
            method->locals.Allocate(m_locals.Count());
            for (int32_t i = 0; i < m_locals.Count(); ++i)
                method->locals[i] = m_locals[i];
        }
    }
    m_context = nullptr;
    m_method = nullptr;
    return done;
}

// Follows the right operands of member accesses until a call or a placeholder settles the matter:
// a.b() passes, a.b does not.
bool Compiler::IsStatementExpression(const Statement* statement)
{
    for (;;) {
        if (statement->Kind() == kExUnknown)
            return true;
        if (statement->Kind() != kExBinary)
            return false;
        const auto* binary = static_cast<const ExBinary*>(statement);
        if (binary->Op() == kBinaryCall)
            return true;
        if (binary->Op() != kBinaryMember || !binary->Right())
            return false;
        statement = binary->Right();
    }
}

// On failure the caller has to put a placeholder in the statement's place, as CompileNested and
// VisitBlock do.
bool Compiler::CompileStatement(Statement* statement)
{
    // Both are taken before the marker is emitted and its number drawn, so Restore gets the state
    // from before the statement began.
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    Emit(kOpStmt, uint32_t(m_context->statementCounter++));
    const int32_t kind = statement->Kind();
    // Only a statement compiled outside a block finds no mode here; it counts as serial, so that a
    // block nested in it has a mode to compare with.
    if (m_context->blockMode == CompileContext::kNoMode && kind != kStBlock)
        m_context->blockMode = CompileContext::kSerial;

    m_ok = true;
    // Nested statements come through here as well, so the enclosing one is put back for errors
    // reported after they are done.
    Statement* const enclosing = m_statement;
    m_statement = statement;
    const bool expression = statement->IsExpression();
    if (expression && !IsStatementExpression(statement))
        Fail(statement, "Expression not allowed as a statement.");
    else if (m_context->blockMode == CompileContext::kParallel && kind != kStBlock && kind != kStComment && !expression)
        Fail(statement, "Invalid statement for a parallel block.");
    else
        statement->Accept(*this);
    m_statement = enclosing;

    if (m_ok) {
        // An expression statement's value goes unused. Any type but void has left a word on the
        // stack that must be popped, while the type record is dropped in either case.
        if (expression && !m_context->expressions.IsEmpty()) {
            if (m_context->expressions.Last().Type().Kind() != kTypeVoid) {
                Emit(kOpPop, 0);
                Pop(1);
            }
            PopExpression();
        }
        return true;
    }
    Restore(snapshot, position);
    return false;
}

Statement* Compiler::CompileNested(Statement* statement)
{
    if (!statement || CompileStatement(statement))
        return statement;
    return MakeStatementPlaceholder(statement);
}

// Called after CompileStatement has failed and rolled back, so the placeholder's code starts where
// the failed statement's did. The old statement must still be alive, since its text is read here.
ExUnknown* Compiler::MakeStatementPlaceholder(Statement* statement)
{
    const int32_t id = ScriptManager::Instance()->Names().Intern(SourceText(statement));
    ExUnknown* placeholder = new ExUnknown(ScriptTypeDesc::Plain(kTypeVoid), uint16_t(id));
    placeholder->SetSourcePos(statement->SrcFile(), statement->SrcLine());
    // Nothing takes a reference while it compiles; the caller stores it in the tree, which then holds it.
    CompileStatement(placeholder);
    return placeholder;
}

// Spawn and join words are emitted only where the mode changes: serial inside parallel, or
// parallel inside serial. A block in a block of the same mode, and the outermost block, compile in
// line. The mode is set before the children compile, since CompileStatement checks them against
// it, and put back afterwards.
void Compiler::VisitBlock(StBlock* node)
{
    const int32_t outer = m_context->blockMode;
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    int32_t spawn = -1;
    const char* error = nullptr;
    if (node->BlockKind() == kBlockParallel) {
        if (!IsSequence(m_method))
            error = "Parallel block used in function or event.";
        m_context->blockMode = CompileContext::kParallel;
        // The word is reserved here and filled in when the join's position is known.
        if (outer == CompileContext::kSerial)
            spawn = Emit(0);
    } else if (node->BlockKind() == kBlockPlain && outer != CompileContext::kNoMode) {
        // A plain block in a serial block only groups statements.
        if (outer == CompileContext::kParallel)
            error = "Invalid code block in parallel block (use 'serial' or 'parallel')";
    } else {
        if (node->BlockKind() == kBlockSerial && !IsSequence(m_method))
            error = "Serial block used in function or event.";
        m_context->blockMode = CompileContext::kSerial;
        if (outer == CompileContext::kParallel)
            spawn = Emit(0);
    }
    // By now the mode may be changed and a word reserved, so the snapshot from before both goes
    // along.
    if (error) {
        FailBack(node, error, snapshot, position);
        return;
    }

    for (int32_t i = 0; i < node->ChildCount(); ++i) {
        Statement* child = node->Child(i);
        if (!CompileStatement(child))
            node->SetChild(i, MakeStatementPlaceholder(child));
    }

    const int32_t mode = m_context->blockMode;
    // With the spawn at 10 and the join at 17 the operand is 7, which is what PatchJump would give
    // for the word after the join, 18.
    if (outer != CompileContext::kNoMode && outer != mode && spawn >= 0) {
        const int32_t join = Emit(kOpJoin, 0);
        const uint8_t opcode = mode == CompileContext::kParallel ? kOpSpawnParallel : kOpSpawnSerial;
        Code()[spawn] = MakeCodeWord(ScriptOpcode(opcode), uint32_t(join - spawn));
    }
    m_context->blockMode = outer;
    // Children that failed have been replaced, so their failure does not fail the block.
    m_ok = true;
}

// CompileOperand may return a different node, so the condition is passed by reference and changes
// even when the check fails.
bool Compiler::CompileCondition(Expression*& condition, const char* message)
{
    condition = CompileOperand(condition, ScriptTypeDesc::Plain(kTypeBool));
    // The test counts the whole list, so it holds only if no expression was pending when the
    // statement began.
    if (m_context->expressions.Count() != 1 || m_context->expressions.Last().Type().Kind() != kTypeBool) {
        Fail(condition, message);
        return false;
    }
    // No conversion: an int condition is an error, not a test against zero.
    PopExpression();
    Pop(1);
    return true;
}

template <class Node>
bool Compiler::CompileNodeCondition(Node* node, const char* message)
{
    Expression* condition = node->Condition();
    if (!condition)
        return false;
    const bool compiled = CompileCondition(condition, message);
    // Stored before the result is looked at, so that the tree holds the node CompileOperand
    // returned on failure too.
    node->SetCondition(condition);
    return compiled;
}

void Compiler::VisitIf(StIf* node)
{
    if (!CompileNodeCondition(node, "Boolean expression expected as 'if' condition.")) {
        m_ok = false;
        return;
    }
    // With this jump at 5, the then part at 6 to 9, the second jump at 10 and the else part at 11
    // to 14, the first holds 5 and lands on 11; the second holds 4 and lands on 15.
    const int32_t skipThen = Emit(0);
    node->SetThen(CompileNested(node->Then()));
    if (node->Else()) {
        const int32_t skipElse = Emit(0);
        PatchJump(skipThen, kOpJumpIfFalse, skipElse + 1);
        node->SetElse(CompileNested(node->Else()));
        PatchJump(skipElse, kOpJump, Code().Count());
    } else {
        PatchJump(skipThen, kOpJumpIfFalse, Code().Count());
    }
    m_ok = true;
}

void Compiler::VisitWhile(StWhile* node)
{
    // The loop goes back to the statement's own marker, which the interpreter passes again.
    const int32_t marker = Code().Count() - 1;
    if (!CompileNodeCondition(node, "Boolean expression expected as 'while' condition.")) {
        m_ok = false;
        return;
    }
    // With the marker at 4, this jump at 7 and the loop jump at 12, the loop jump holds -9 and
    // this one 5, leading to 13.
    const int32_t exit = Emit(0);
    node->SetBody(CompileNested(node->Body()));
    const int32_t loop = Emit(0);
    PatchJump(loop, kOpLoop, marker);
    PatchJump(exit, kOpJumpIfFalse, loop + 1);
    m_ok = true;
}

// The target compiles first, so its address lies below the value on the stack when EmitStore runs.
// The lvalue flag is on for the target alone; the value must compile as an ordinary read.
void Compiler::VisitAssignment(StAssignment* node)
{
    m_context->lvalue = true;
    const bool targetCompiled = node->Target() && CompileExpression(node->Target());
    m_context->lvalue = false;
    if (!targetCompiled) {
        m_ok = false;
        return;
    }
    if (m_context->expressions.Count() != 1) {
        Fail(node, "Invalid lvalue expression for 'set'.");
        return;
    }
    // Copied because PopExpression drops the record, and the value's type has to be the last one
    // in the list afterwards.
    const ScriptTypeDesc target(m_context->expressions.Last().Type());
    PopExpression();
    if (!node->Value()) {
        Fail(node, "Type of rvalue does not match lvalue in 'set'.");
        return;
    }
    node->SetValue(CompileOperand(node->Value(), ScriptTypeDesc::Plain(kTypeBool)));
    if (m_context->expressions.IsEmpty() || !CoerceTo(target, m_context->expressions.Last().Type())) {
        Fail(node, "Type of rvalue does not match lvalue in 'set'.");
        return;
    }
    PopExpression();
    EmitStore(target);
}

void Compiler::VisitBranch(StBranch* node)
{
    if (node->Target())
        node->SetTarget(CompileOperand(node->Target(), ScriptTypeDesc::Plain(kTypeState)));
    // A branch without a target gets this error too, as it adds no expression.
    if (m_context->expressions.Count() != 1 || m_context->expressions.Last().Type().Kind() != kTypeState) {
        Fail(node, "Invalid state expression for 'branch'.");
        return;
    }
    PopExpression();
    Emit(kOpBranch, 0);
    Pop(1);
    m_ok = true;
}

void Compiler::VisitReturn(StReturn* node)
{
    const ScriptTypeDesc& result = m_method->declaration->returnType;
    if (!node->Value()) {
        if (result.Kind() != kTypeVoid) {
            Fail(node, "Function requires a return value.");
            return;
        }
        Emit(kOpEnd, 0);
        m_ok = true;
        return;
    }
    if (result.Kind() == kTypeVoid) {
        Fail(node, "Function does not return a value.");
        return;
    }
    // Frame word 0 holds the address of the caller's result slot.
    Emit(kOpLoadLocalWord, 0);
    // The address takes a stack word but has no expression record, so the count below sees the
    // returned value alone.
    Push(1);
    node->SetValue(CompileOperand(node->Value(), result));
    if (m_context->expressions.Count() != 1) {
        Fail(node, "Invalid return value.");
        return;
    }
    if (!CoerceTo(result, m_context->expressions.Last().Type())) {
        Fail(node, "Return type does not match function definition.");
        return;
    }
    PopExpression();
    EmitStore(result);
    // EmitStore can refuse an array that is too large; the end word is then left out and the
    // statement fails.
    if (!m_ok)
        return;
    Emit(kOpEnd, 0);
}

void Compiler::VisitSleep(StSleep*)
{
    Emit(kOpYield, 0);
    m_ok = true;
}

// The marker from CompileStatement is all the code a comment gets.
void Compiler::VisitComment(StComment*) { m_ok = true; }

// Expects the destination address and, above it, the value on the operand stack. A native type is
// named by a link word directly after the opcode.
void Compiler::EmitStore(const ScriptTypeDesc& type)
{
    switch (type.Kind()) {
    case kTypeString: Emit(kOpStoreString, 0); break;
    case kTypeMap: Emit(kOpStoreMap, 0); break;
    case kTypeScriptRef: Emit(kOpStoreObject, 0); break;
    case kTypeNative: {
        Emit(kOpStoreNative, 0);
        ScriptLink link{};
        link.nativeType = type.GetNativeType();
        EmitLink(link);
        break;
    }
    case kTypeArray: {
        // The element count of the array and of the arrays directly inside it.
        int64_t count = 1;
        const ScriptTypeDesc* element = &type;
        while (element->Kind() == kTypeArray && element->Element()) {
            count *= element->Count();
            // Tested after every factor, so the product stays far from the limit of 64 bits
            // however deep the arrays nest.
            if (count < 0 || count > kMaxOperand) {
                Fail(m_statement, "Invalid array size.");
                return;
            }
            element = element->Element();
        }
        const int32_t n = int32_t(count);
        switch (element->Kind()) {
        case kTypeScriptRef: Emit(kOpCopyObjects, uint32_t(n)); break;
        case kTypeString: Emit(kOpCopyStrings, uint32_t(n)); break;
        case kTypeMap: Emit(kOpCopyMaps, uint32_t(n)); break;
        case kTypeNative: {
            Emit(kOpCopyNatives, uint32_t(n));
            ScriptLink link{};
            link.nativeType = element->GetNativeType();
            EmitLink(link);
            break;
        }
        // The cases above count elements, this one bytes: an array of 4 arrays of 3 four-byte
        // values has count 12 and copies 48.
        default: {
            // The byte count must fit the operand as well, or the copy would be cut short.
            const int64_t bytes = count * int64_t(element->Size());
            if (bytes > kMaxOperand) {
                Fail(m_statement, "Invalid array size.");
                return;
            }
            Emit(kOpCopyBytes, uint32_t(bytes));
            break;
        }
        }
        break;
    }
    default: {
        const uint32_t size = type.Size();
        if (size == 1)
            Emit(kOpStoreByte, 0);
        else if (size == 4)
            Emit(kOpStoreWord, 0);
        else
            Emit(kOpCopyBytes, size);
        break;
    }
    }
    // The error exits above skip this, which does no harm to the depth because CompileStatement
    // restores the context when m_ok is false.
    Pop(2);
    m_ok = true;
}

} // namespace vyk
