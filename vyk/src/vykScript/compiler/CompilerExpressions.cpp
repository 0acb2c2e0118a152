/*
 * Compiles expression trees to code words by visiting their nodes. Each visit appends to the
 * current emitter, adjusts the operand depth with Push and Pop, and records the type and origin of
 * its result on m_context->expressions. That stack also links the parts of an access: a name reads
 * its top entry to learn what stands left of the dot. CompileExpression makes each attempt all or
 * nothing, by returning context and code to where they were on failure. Calls and binary operators
 * first collect parts in separate buffers, because the order in which parts are checked differs
 * from the order in which they run.
 */
#include "vykScript/compiler/Compiler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/ScriptOpcode.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

// Messages told both for an operand of the wrong type and for a list standing where one value belongs.
constexpr const char* kNotMessage = "Boolean expression expected after 'not'.";
constexpr const char* kNegateMessage = "Float or integer expression expected after '-'.";
constexpr const char* kOperandMessage = "Invalid type for binary operator.";
constexpr const char* kIndexTypeMessage = "Invalid type for '[]' operator (map and arrays only).";
constexpr const char* kArgumentMessage = "Invalid method argument.";

// The limits of a signed 24-bit number, -2^23 to 2^23 - 1; integers outside them take a second
// code word.
constexpr int32_t kMinPushInt = -8388608;
constexpr int32_t kMaxPushInt = 8388607;

// The call flags of a method result.
enum CallFlag : int32_t {
    // Bits that VisitIdent combines and FormOf reads. A call of a virtual method through super
    // carries self, virtual and super: 1 + 4 + 0x10 = 0x15.
    kCallSelf = 1,
    kCallNativeType = 2,
    kCallVirtual = 4,
    kCallDefault = 8,
    kCallSuper = 0x10,
};

// The first load word of each place; the byte, word, address and object forms follow in that order.
constexpr uint8_t kLoadBase[] = {kOpLoadLocalByte, kOpLoadSelfByte, kOpLoadMemberByte};
enum LoadForm : uint8_t { kLoadByte = 0, kLoadWord = 1, kLoadAddress = 2, kLoadObject = 3 };

// Writes the expression back as source text; the placeholder for a failed expression keeps it. The
// writer has to be flushed before the text is returned.
String ExpressionText(Expression* expression)
{
    String text;
    SourceTextOut out(text, 0, "\n");
    out.WriteExpression(expression);
    out.Flush();
    return text;
}

// The text opens a quote before the name, so the tail has to begin with the closing one.
String Undeclared(ScriptName name, const char* tail)
{
    String text = String::FromText("Undeclared identifier '");
    text += ScriptManager::Instance()->GetName(name.spelled);
    text.AppendCText(tail);
    return text;
}

// These are the kinds that have a column in OperatorWords. Arrays, maps, natives, script
// references and void cannot be operands.
bool IsOperandKind(int32_t kind)
{
    return kind == kTypeBool || kind == kTypeInt || kind == kTypeFloat || kind == kTypeString || kind == kTypeState ||
           kind == kTypeEnum;
}

// The operator words by balanced kind. Arithmetic takes ints but not enumerations; comparisons take both.
struct OperatorWords {
    uint8_t boolWord, intWord, enumWord, floatWord, stringWord, stateWord;
    // When false, the result has the balanced kind of the operands: int plus float gives float.
    bool resultIsBool;
    const char* message;
};
// Marks a kind an operator does not take. In the conversion tables further down it means that the
// conversion is allowed and needs no code word.
constexpr uint8_t kNoWord = 0xFF;
// Indexed by operator minus kBinaryAnd, so the rows have to stay in the order of the operator
// values. The rows for > and >= hold the words of < and <=, because CompileOperator swaps their
// operands. The first two rows accept each kind and so need no message.
const OperatorWords kOperators[] = {
    /* and */ {kOpAnd, kOpAnd, kOpAnd, kOpAnd, kOpAnd, kOpAnd, true, nullptr},
    /* or  */ {kOpOr, kOpOr, kOpOr, kOpOr, kOpOr, kOpOr, true, nullptr},
    /* <   */ {kNoWord, kOpILt, kOpILt, kOpFLt, kNoWord, kNoWord, true, "Invalid type for '<' or '>' operator."},
    /* <=  */ {kNoWord, kOpILe, kOpILe, kOpFLe, kNoWord, kNoWord, true, "Invalid type for '<=' or '>=' operator."},
    /* >   */ {kNoWord, kOpILt, kOpILt, kOpFLt, kNoWord, kNoWord, true, "Invalid type for '<' or '>' operator."},
    /* >=  */ {kNoWord, kOpILe, kOpILe, kOpFLe, kNoWord, kNoWord, true, "Invalid type for '<=' or '>=' operator."},
    /* ==  */ {kOpIEq, kOpIEq, kOpIEq, kOpFEq, kOpSEq, kOpIEq, true, "Invalid type for '==' operator."},
    /* -   */ {kNoWord, kOpISub, kNoWord, kOpFSub, kNoWord, kNoWord, false, "Invalid type for '-' operator."},
    /* +   */ {kNoWord, kOpIAdd, kNoWord, kOpFAdd, kNoWord, kNoWord, false, "Invalid type for '+' operator."},
    /* *   */ {kNoWord, kOpIMul, kNoWord, kOpFMul, kNoWord, kNoWord, false, "Invalid type for '*' operator."},
    /* /   */ {kNoWord, kOpIDiv, kNoWord, kOpFDiv, kNoWord, kNoWord, false, "Invalid type for '/' operator."},
    /* %   */ {kNoWord, kOpIMod, kNoWord, kNoWord, kNoWord, kNoWord, false, "Invalid type for '%' operator."},
};

uint8_t OperatorWord(const OperatorWords& words, int32_t kind)
{
    switch (kind) {
    case kTypeBool: return words.boolWord;
    case kTypeInt: return words.intWord;
    case kTypeEnum: return words.enumWord;
    case kTypeFloat: return words.floatWord;
    case kTypeString: return words.stringWord;
    case kTypeState: return words.stateWord;
    default: return kNoWord;
    }
}

void Append(Array<uint32_t>& code, const Array<uint32_t>& part)
{
    for (uint32_t word : part)
        code.Add(word);
}

} // namespace

// Compiles one expression, or leaves no trace of it. The context is copied and the code position
// noted beforehand, so a failure halfway through also takes back words, depth and result entries
// already added.
bool Compiler::CompileExpression(Expression* expression)
{
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    m_ok = true;
    expression->Accept(*this);
    if (m_ok)
        return true;
    Restore(snapshot, position);
    return false;
}

// Returns the node that now stands for the expression. When it did not compile this is a new
// placeholder, which the caller has to put in the tree in its place.
Expression* Compiler::CompileOperand(Expression* expression, const ScriptTypeDesc& type)
{
    if (CompileExpression(expression))
        return expression;
    return MakeExpressionPlaceholder(type, expression);
}

ExUnknown* Compiler::MakeExpressionPlaceholder(const ScriptTypeDesc& type, Expression* expression)
{
    // The text is interned and the node keeps just its 16-bit id.
    const int32_t id = ScriptManager::Instance()->Names().Intern(ExpressionText(expression));
    ExUnknown* placeholder = new ExUnknown(type, uint16_t(id));
    placeholder->SetSourcePos(expression->SrcFile(), expression->SrcLine());
    // Nothing takes a reference while it compiles; the caller stores it in the tree.
    m_ok = true;
    placeholder->Accept(*this);
    return placeholder;
}

void Compiler::VisitUnknown(ExUnknown* node)
{
    // A placeholder with a type pushes 0 to keep the operand depth right. A void one emits
    // nothing, but still leaves a result entry.
    if (node->GetType().Kind() != kTypeVoid) {
        Emit(kOpPushInt, 0);
        Push(1);
    }
    ExprInfo& info = PushExpression(ExprInfo::kConstant);
    info.SetOwnType(node->GetType());
    m_ok = true;
}

void Compiler::VisitConstant(ExConstant* node)
{
    if (m_context->lvalue) {
        Fail(node, "Constant cannot be an lvalue.");
        return;
    }
    const int32_t kind = node->GetType().Kind();
    const uint32_t value = node->Value();
    switch (kind) {
    case kTypeBool:
    case kTypeInt:
        // 8388607 fits in the operand of a single word; 8388608 is emitted as a push word followed
        // by the value in a word of its own.
        if (int32_t(value) >= kMinPushInt && int32_t(value) <= kMaxPushInt) {
            Emit(kOpPushInt, value);
        } else {
            Emit(kOpPushWord, 0);
            Emit(value);
        }
        break;
    case kTypeFloat:
        // A float can have any bit pattern, so its bits go in a full word of their own.
        Emit(kOpPushWord, 0);
        Emit(value);
        break;
    case kTypeString: Emit(kOpPushString, value); break;
    // Other kinds have no constant form and fail here without a message.
    default: m_ok = false; return;
    }
    Push(1);
    ExprInfo& info = PushExpression(ExprInfo::kConstant);
    info.SetSharedType(ScriptTypeDesc::Plain(kind));
    info.target.value = value;
    m_ok = true;
}

// Finds a parameter or declared local, parameters first. The result points at the variable itself,
// from which LoadVariable takes the offset.
bool Compiler::LookupLocal(uint16_t key, ExprInfo& found) const
{
    const ScriptVariable* variable = nullptr;
    for (const ScriptVariable& parameter : m_method->declaration->parameters) {
        if (!variable && parameter.name.canonical == key)
            variable = &parameter;
    }
    // Only the declared locals have names a body can use; the hidden result slots come after them.
    for (int32_t i = 0; !variable && i < m_declaredLocals && i < m_method->locals.Count(); ++i) {
        if (m_method->locals[i].name.canonical == key)
            variable = &m_method->locals[i];
    }
    if (!variable)
        return false;
    found.kind = ExprInfo::kValue;
    found.place = ExprInfo::kLocal;
    found.target.variable = variable;
    found.SetSharedType(variable->type);
    return true;
}

// Searches from the given type up through its super types, and within each looks at states,
// enumeration values, data and then methods. The nearest type that knows the name wins, whatever
// kind of member it is there.
bool Compiler::LookupMember(const ScriptType* type, uint16_t key, ExprInfo& found) const
{
    for (const ScriptType* scope = type; scope; scope = scope->Super()) {
        for (int32_t i = 0; i < scope->NumStates(); ++i) {
            if (scope->States()[i].canonical == key) {
                found.kind = ExprInfo::kConstant;
                found.SetSharedType(ScriptTypeDesc::Plain(kTypeState));
                // The value of a state name is its index. A type's list starts with its super
                // type's states in the same order, so an inherited state has the same index in
                // both.
                found.target.value = uint32_t(i);
                return true;
            }
        }
        for (const ScriptEnum& scriptEnum : scope->Enums()) {
            for (const ScriptEnumValue& entry : scriptEnum.values) {
                if (entry.name.canonical != key)
                    continue;
                found.kind = ExprInfo::kConstant;
                ScriptTypeDesc enumType;
                enumType.SetEnumName(scriptEnum.name);
                // enumType ends with this block, so the result is given a type of its own instead
                // of sharing this one.
                found.SetOwnType(enumType);
                found.target.value = uint32_t(entry.value);
                return true;
            }
        }
        for (const ScriptVariable& member : scope->DataMembers()) {
            if (member.name.canonical == key) {
                found.kind = ExprInfo::kValue;
                found.place = ExprInfo::kSelf;
                found.target.variable = &member;
                found.SetSharedType(member.type);
                return true;
            }
        }
        for (const ScriptMethodDecl& declaration : scope->Declarations()) {
            if (declaration.name.canonical != key)
                continue;
            found.kind = ExprInfo::kMethod;
            found.SetSharedType(declaration.returnType);
            if (declaration.dispatch != ScriptMethodDecl::kNoDispatch) {
                // A virtual method is identified by its declaration, a direct one by its body.
                // CompileCall looks at kCallVirtual to know which of the two was stored.
                found.target.declaration = &declaration;
                found.flags = kCallVirtual;
                return true;
            }
            // Called directly: the body of the declaring type that implements it.
            found.flags = 0;
            // Stays null when no body implements the declaration; CompileCall reports that case.
            found.target.method = nullptr;
            for (const ScriptMethod& method : scope->Methods()) {
                if (method.declaration == &declaration) {
                    found.target.method = &method;
                    break;
                }
            }
            return true;
        }
    }
    return false;
}

// Looks only at the value type itself, not at a chain, and at its bodies, since these methods have
// no dispatch index. The package type of that name has to be flagged as a value type.
bool Compiler::LookupNativeMethod(const ScriptTypeDesc& native, uint16_t key, ExprInfo& found) const
{
    const ScriptType* declaring = FindPackageType(m_type, native.Name().canonical);
    if (!declaring || !(declaring->Flags() & ScriptType::kValueType))
        return false;
    for (const ScriptMethod& method : declaring->Methods()) {
        if (method.declaration && method.declaration->name.canonical == key) {
            found.kind = ExprInfo::kMethod;
            found.SetSharedType(method.declaration->returnType);
            found.target.method = &method;
            found.flags = 0;
            return true;
        }
    }
    return false;
}

void Compiler::LoadVariable(const ExprInfo& variable)
{
    const ScriptTypeDesc& type = variable.Type();
    const int32_t kind = type.Kind();
    LoadForm form = kLoadWord;
    // Arrays and natives are used through their address even when only read, and an lvalue needs
    // the address whatever its type.
    if (m_context->lvalue || kind == kTypeArray || kind == kTypeNative)
        form = kLoadAddress;
    else if (kind == kTypeBool || kind == kTypeState)
        form = kLoadByte;
    else if (kind == kTypeScriptRef)
        form = kLoadObject;
    // The form is added to the first word of the place: a float member of the script itself has
    // form 1 and becomes kOpLoadSelfByte + 1. This relies on the four forms having consecutive
    // opcodes.
    Emit(uint8_t(kLoadBase[variable.place] + form), variable.target.variable->offset);
}

// Looks the name up according to what stands on its left, emits the code for what it found and
// replaces the left side's entry with the result.
void Compiler::VisitIdent(ExIdent* node)
{
    const ScriptName name = node->Name();
    // Copied, because the stack changes below. An entry on top is taken as the left side of a dot,
    // so callers have to pop the result of one operand before compiling the next; otherwise a
    // plain name in it would be looked up as a member.
    const ExprInfo left = m_context->expressions.IsEmpty() ? ExprInfo() : m_context->expressions.Last();
    if (name.canonical == kTokenSuper || name.canonical == kTokenDefault) {
        const bool super = name.canonical == kTokenSuper;
        if (left.kind != ExprInfo::kNone) {
            Fail(node, super ? "Invalid use of 'super'." : "Invalid use of 'default'.");
            return;
        }
        if (super && !m_type->Super()) {
            Fail(node, "No super script for this script.");
            return;
        }
        ExprInfo& scope = PushExpression(ExprInfo::kScope);
        // -1 stands for super and 0 for default; the method branch below tells them apart by this.
        // A scope emits no code.
        scope.flags = super ? -1 : 0;
        scope.target.scope = super ? m_type->Super() : m_type;
        m_ok = true;
        return;
    }

    ExprInfo found;
    switch (left.kind) {
    case ExprInfo::kNone:
        // Locals and parameters are tried first, so they hide members of the same name.
        if (!LookupLocal(name.canonical, found) && !LookupMember(m_type, name.canonical, found)) {
            Fail(node, Undeclared(name, "'.").CText());
            return;
        }
        break;
    case ExprInfo::kScope:
        if (!LookupMember(left.target.scope, name.canonical, found)) {
            Fail(node, Undeclared(name, "' for script.").CText());
            return;
        }
        break;
    case ExprInfo::kMethod: Fail(node, "Invalid use of '.' after function name."); return;
    case ExprInfo::kValue:
        if (left.Type().Kind() == kTypeScriptRef) {
            // The reference's type is found by name from the type being compiled, and the lookup
            // then starts at that type.
            const ScriptType* object = FindPackageType(m_type, left.Type().Name().canonical);
            if (!object || !LookupMember(object, name.canonical, found)) {
                Fail(node, Undeclared(name, "' for script object.").CText());
                return;
            }
        } else if (left.Type().Kind() == kTypeNative) {
            if (!LookupNativeMethod(left.Type(), name.canonical, found)) {
                Fail(node, Undeclared(name, "' for native type.").CText());
                return;
            }
        } else {
            Fail(node, "Invalid use of '.'");
            return;
        }
        break;
    default: Fail(node, "Invalid use of '.' after constant."); return;
    }

    switch (found.kind) {
    case ExprInfo::kMethod:
        if (m_context->lvalue) {
            Fail(node, "Can't take address of a function.");
            return;
        }
        // A method's value exists only once it is called, and the call reads the return type from the
        // declaration: as an operand, a name of a method pushes nothing, so it must not pass for one.
        found.SetSharedType(ScriptTypeDesc::Plain(kTypeVoid));
        if (left.kind == ExprInfo::kScope) {
            found.flags |= kCallSelf;
            if ((found.flags & kCallVirtual) && left.flags == -1) {
                // The call reads the super type's tables when it runs.
                found.flags |= kCallSuper;
                // The super type's tables are emitted as a link word after whatever the callee
                // needed. CompileCall relies on it being the last word when it puts the call word
                // in front.
                ScriptLink link{};
                link.stateTables = &left.target.scope->StateTables();
                EmitLink(link);
            } else if (left.flags == 0) {
                found.flags |= kCallDefault;
            }
        } else if (left.kind == ExprInfo::kValue) {
            if (left.Type().Kind() == kTypeNative)
                found.flags |= kCallNativeType;
            // The object stays on the operand stack as the receiver.
            PopExpression();
        } else {
            // A bare method name is a call on the script itself.
            found.flags |= kCallSelf;
        }
        break;
    case ExprInfo::kValue:
        if (left.kind == ExprInfo::kScope) {
            Fail(node, "Cannot access non-static data member in script.");
            return;
        }
        if (left.kind == ExprInfo::kValue) {
            if (left.Type().Kind() != kTypeScriptRef) {
                m_ok = false;
                return;
            }
            // The member word replaces the object reference by the member.
            found.place = ExprInfo::kMember;
            LoadVariable(found);
            PopExpression();
        } else {
            LoadVariable(found);
            // Only a load without an object adds an operand; the branch above trades the reference
            // for its member and leaves the depth alone.
            Push(1);
        }
        break;
    default:
        // State and enumeration names are pushed as their integer value.
        Emit(kOpPushInt, found.target.value);
        Push(1);
        break;
    }
    // A scope entry has served its purpose once the member is found. Leaving it would add two
    // entries for one value, which CompileValue rejects.
    while (!m_context->expressions.IsEmpty() && m_context->expressions.Last().kind == ExprInfo::kScope)
        PopExpression();
    m_context->expressions.Add(found);
    m_ok = true;
}

// Pushes no result entry. CompileValue detects from this that a list stands where one value
// belongs.
void Compiler::VisitCommaList(ExCommaList*) {}

void Compiler::VisitUnary(ExUnary* node)
{
    if (m_context->lvalue) {
        Fail(node, "Invalid lvalue.");
        return;
    }
    const bool isNot = node->Op() == kUnaryNot;
    // A null result has been reported already, so it only has to be passed on.
    const ExprInfo* operand = CompileValue(node->Operand(), isNot ? kNotMessage : kNegateMessage);
    if (!operand) {
        m_ok = false;
        return;
    }
    const int32_t kind = operand->Type().Kind();
    if (node->Op() == kUnaryNot) {
        if (kind != kTypeBool) {
            Fail(node, kNotMessage);
            return;
        }
        Emit(kOpNot, 0);
    } else if (node->Op() == kUnaryNegate) {
        if (kind != kTypeFloat && kind != kTypeInt) {
            Fail(node, kNegateMessage);
            return;
        }
        // Neither operator changes the type or the operand count, so the operand's result entry
        // stays and serves as the result.
        Emit(kind == kTypeFloat ? kOpFNeg : kOpINeg, 0);
    } else {
        m_ok = false;
        return;
    }
    m_ok = true;
}

void Compiler::VisitBinary(ExBinary* node)
{
    switch (node->Op()) {
    case kBinaryMember: CompileMemberAccess(node); return;
    case kBinaryIndex: CompileIndex(node); return;
    case kBinaryCall: CompileCall(node); return;
    default:
        // The range check also keeps the index into kOperators within its rows.
        if (node->Op() >= kBinaryAnd && node->Op() <= kBinaryModulo) {
            CompileOperator(node);
            return;
        }
        m_ok = false;
        return;
    }
}

// Compiles an expression that has to leave exactly one result, and returns that entry or null
// after reporting. The pointer goes into the expression stack, so it has to be read or copied
// before the next push or pop.
const ExprInfo* Compiler::CompileValue(Expression* expression, const char* noValue)
{
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    const int32_t before = m_context->expressions.Count();
    if (!expression || !CompileExpression(expression))
        return nullptr;
    if (m_context->expressions.Count() != before + 1) {
        // The expression itself succeeded, so CompileExpression kept its code; it has to be undone
        // here.
        Restore(snapshot, position);
        ReportNodeError(expression, noValue);
        return nullptr;
    }
    return &m_context->expressions.Last();
}

void Compiler::CompileMemberAccess(ExBinary* node)
{
    if (!node->Right()) {
        Fail(node, "Member or type specifier expected after '.'");
        return;
    }
    const bool lvalue = m_context->lvalue;
    // In a.b as an lvalue only b needs its address taken. The object a is read as a value, so the
    // flag is cleared for the left side and put back before the right.
    m_context->lvalue = false;
    const bool left = node->Left() && CompileExpression(node->Left());
    m_context->lvalue = lvalue;
    // The name on the right finds the left side's result on top of the expression stack.
    m_ok = left && CompileExpression(node->Right());
}

void Compiler::CompileIndex(ExBinary* node)
{
    if (!node->Right()) {
        Fail(node, "Expression required for '[]' operator.");
        return;
    }
    const bool lvalue = m_context->lvalue;
    // Container and index are both read as values, even when the element is to be written. Each
    // way out below has to put the flag back.
    m_context->lvalue = false;
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    auto fail = [&](const char* text) {
        FailBack(node, text, snapshot, position);
        // The snapshot was taken with the flag cleared, so the caller's value is restored after
        // FailBack, not before.
        m_context->lvalue = lvalue;
    };
    const ExprInfo* compiled = CompileValue(node->Left(), kIndexTypeMessage);
    if (!compiled) {
        fail(nullptr);
        return;
    }
    // Copied, because the entry is popped and its place reused while the index compiles.
    const ExprInfo container(*compiled);
    PopExpression();
    const int32_t kind = container.Type().Kind();
    const ScriptTypeDesc* element = container.Type().Element();
    if ((kind != kTypeArray && kind != kTypeMap) || !element) {
        fail(kIndexTypeMessage);
        return;
    }
    const bool isArray = kind == kTypeArray;
    const char* const indexMessage =
        isArray ? "Integer expression expected in '[]'." : "String expression expected in '[]'.";
    const ExprInfo* index = CompileValue(node->Right(), indexMessage);
    if (!index) {
        fail(nullptr);
        return;
    }
    // The conversion is emitted right behind the index code, while the index is the top operand.
    if (!CoerceTo(ScriptTypeDesc::Plain(isArray ? kTypeInt : kTypeString), index->Type())) {
        fail(indexMessage);
        return;
    }
    PopExpression();
    const int32_t elementKind = element->Kind();
    // An element that is itself an array or a native yields its address. In a[2][3] the first step
    // gives the address of row 2 and the second reads the element from it.
    const bool address = lvalue || elementKind == kTypeArray || elementKind == kTypeNative;
    if (isArray) {
        // The element count travels in the operand of the bounds word and must not exceed what
        // that can hold.
        if (container.Type().Count() > int32_t(kScriptOperandMask)) {
            fail("Invalid array size.");
            return;
        }
        Emit(kOpBounds, uint32_t(container.Type().Count()));
        // The address form carries the element's size, while the byte, word and object forms imply
        // it.
        if (address)
            Emit(kOpIndexAddr, element->Size());
        else if (elementKind == kTypeBool || elementKind == kTypeState)
            Emit(kOpIndexByte, 0);
        else if (elementKind == kTypeScriptRef)
            Emit(kOpIndexObject, 0);
        else
            Emit(kOpIndexWord, 0);
    } else {
        Emit(address ? kOpMapAddr : elementKind == kTypeScriptRef ? kOpMapGetObject : kOpMapGet, 0);
    }
    // Container and index were two operands and the element is one.
    Pop(1);
    // The element type is reached through the local copy of the container, so the result keeps a
    // type of its own.
    PushExpression(ExprInfo::kValue).SetOwnType(*element);
    m_context->lvalue = lvalue;
    m_ok = true;
}

namespace {

// The call words by family (call, wait, start) are laid out alike, in the order of these forms.
enum CallForm : uint8_t { kFormNative, kFormSelf, kFormSuper, kFormSelfVirtual, kFormObject, kFormObjectVirtual };

// Picks the call form from the flags. Super matters only for a virtual method: 0x15 gives
// kFormSuper, while a direct method reached through super has just kCallSelf and is an ordinary
// self call.
CallForm FormOf(int32_t flags)
{
    if (flags & kCallNativeType)
        return kFormNative;
    const bool isVirtual = (flags & kCallVirtual) != 0;
    if (flags & kCallSelf) {
        if (!isVirtual)
            return kFormSelf;
        return flags & kCallSuper ? kFormSuper : kFormSelfVirtual;
    }
    return isVirtual ? kFormObjectVirtual : kFormObject;
}

bool IsSequenceDecl(const ScriptMethodDecl* declaration)
{
    return declaration && declaration->kind == ScriptMethodDecl::kSequence;
}

} // namespace

// Compiles the callee first, because its declaration decides how the arguments are converted, but
// places its code after theirs. On the operand stack the arguments come first, then the result
// address if there is one, then the receiver. A failure at any point rewinds the whole call.
void Compiler::CompileCall(ExBinary* node)
{
    if (m_context->lvalue) {
        Fail(node, "Invalid lvalue.");
        return;
    }
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    auto fail = [&](const char* text) { FailBack(node, text, snapshot, position); };

    Array<uint32_t> callee(AllocKind::ScriptType);
    // Redirects output to the side buffer. It is removed again before the result is tested, so the
    // emitter stack is balanced on failure too.
    m_emitters.Add(&callee);
    const bool compiled = node->Left() && CompileExpression(node->Left());
    m_emitters.RemoveLast();
    if (!compiled) {
        fail(nullptr);
        return;
    }
    if (m_context->expressions.IsEmpty() || m_context->expressions.Last().kind != ExprInfo::kMethod) {
        fail("Function call on non-function.");
        return;
    }
    const ExprInfo method = m_context->expressions.Last();
    PopExpression();
    const bool isVirtual = (method.flags & kCallVirtual) != 0;
    const ScriptMethod* target = isVirtual ? nullptr : method.target.method;
    const ScriptMethodDecl* declaration = isVirtual ? method.target.declaration
                                          : target  ? target->declaration
                                                    : nullptr;
    if (!declaration) {
        // A declaration without a dispatch index is called through its body; with none there is nothing
        // the call word could name.
        fail("Function has no body in any state.");
        return;
    }
    const bool sequence = IsSequenceDecl(declaration);
    const Statement* parent = node->Parent();
    // Applies to a call that is itself a statement of a parallel block; there only sequences can
    // be started.
    if (parent && parent->Kind() == kStBlock && m_context->blockMode == CompileContext::kParallel && !sequence) {
        fail("Function or event called from parallel block.");
        return;
    }
    if (!CompileArguments(*declaration, node)) {
        fail(nullptr);
        return;
    }
    const ScriptTypeDesc& result = declaration->returnType;
    uint32_t slot = 0;
    if (declaration->ReturnsValue()) {
        if (!AddResultSlot(result, slot)) {
            fail(nullptr);
            return;
        }
        // The address the callee writes its result to; the call takes it off again.
        Emit(kOpAddrLocal, slot);
        // The two cancel out: the depth counts the address while it is on the stack, and is then
        // back to the arguments alone.
        Push(1);
        Pop(1);
    }
    Pop(declaration->ParameterCount());
    Append(Code(), callee);

    if (sequence && !IsSequenceDecl(m_method->declaration)) {
        fail("Cannot call sequence from a function/event.");
        return;
    }
    const CallForm form = FormOf(method.flags);
    uint8_t base = kOpCallNative;
    if (sequence)
        base = m_context->blockMode == CompileContext::kParallel ? kOpStartNative : kOpWaitNative;
    const bool formIsVirtual = form == kFormSuper || form == kFormSelfVirtual || form == kFormObjectVirtual;
    // Operand 1 marks a virtual call made through default. A direct call names its body in the
    // link and needs no mark.
    const uint32_t operand = formIsVirtual && (method.flags & kCallDefault) ? 1 : 0;
    // A virtual sequence on another object, outside a parallel block, becomes kOpWaitNative + 5,
    // since kFormObjectVirtual is the sixth form.
    const uint32_t word = MakeCodeWord(ScriptOpcode(base + form), operand);
    if (form == kFormSuper) {
        // The super table word came with the callee: the call word goes before it.
        Array<uint32_t>& code = Code();
        // The words end up as call word, super tables, then the declaration link emitted below.
        const uint32_t tables = code.Last();
        code.Last() = word;
        code.Add(tables);
    } else {
        Emit(word);
    }
    // These forms take a receiver from the operand stack; the self forms do not.
    if (form == kFormNative || form == kFormObject || form == kFormObjectVirtual)
        Pop(1);
    ScriptLink link{};
    if (formIsVirtual)
        link.declaration = declaration;
    else
        link.method = target;
    EmitLink(link);

    if (declaration->ReturnsValue()) {
        // Loaded like any local, by the type of the slot.
        ExprInfo load;
        load.place = ExprInfo::kLocal;
        // The slot was added after the arguments were compiled, so slots of calls nested in them
        // come earlier and the last one belongs to this call.
        load.target.variable = &m_locals.Last();
        load.SetSharedType(result);
        LoadVariable(load);
        Push(1);
    }
    // A call without a value still leaves an entry, of type void, so that it counts as one result;
    // as an operand it is then refused by its type.
    PushExpression(ExprInfo::kValue)
        .SetSharedType(declaration->ReturnsValue() ? result : ScriptTypeDesc::Plain(kTypeVoid));
    m_ok = true;
}

// Adds a hidden local for the result of one call and returns its offset. Each call that returns a
// value gets a slot of its own, so an earlier result is still intact while later ones are
// computed. False means the frame would pass 16 bits.
bool Compiler::AddResultSlot(const ScriptTypeDesc& type, uint32_t& offset)
{
    char name[24];
    // The name is numbered by position, for instance local#007 for the eighth local.
    snprintf(name, sizeof name, "local#%03d", m_locals.Count());
    const uint16_t id = uint16_t(ScriptManager::Instance()->Names().Intern(name, uint32_t(strlen(name))));
    uint32_t end = m_method->frameSize;
    ScriptVariable slot;
    slot.name = ScriptName{id, id};
    slot.type.Copy(type);
    slot.offset = AllocateScriptSlot(end, slot.type);
    // Tested before frameSize or m_locals is touched, so a refusal leaves the method as it was.
    if (end > 0xFFFF)
        return false;
    m_method->frameSize = uint16_t(end);
    // A slot holding a value that needs constructing makes every frame of the body do so.
    m_method->plainFrame = m_method->plainFrame && type.IsPlain();
    m_locals.Add(slot);
    offset = slot.offset;
    return true;
}

void Compiler::PushPlaceholder(const ScriptTypeDesc& type)
{
    RefCountPtr<ExUnknown> placeholder(new ExUnknown(type, 0));
    placeholder->Accept(*this);
}

// Leaves one operand per declared parameter, whatever the call supplied, because the callee's
// frame is laid out for that number. Missing, faulty or surplus arguments are reported and the
// call goes on; only an argument that cannot be converted makes it fail.
bool Compiler::CompileArguments(const ScriptMethodDecl& declaration, ExBinary* call)
{
    Expression* right = call->Right();
    ExCommaList* list = right && right->Kind() == kExCommaList ? static_cast<ExCommaList*>(right) : nullptr;
    // A single argument is the right side itself, not a list: f() gives 0, f(a) gives 1 and f(a,
    // b) takes the list's count.
    const int32_t given = list ? list->Count() : right ? 1 : 0;
    const int32_t count = declaration.ParameterCount();
    // Surplus arguments are reported and then ignored, as the loop ends at the declared count.
    if (given > count) {
        String text = String::FromText("Incorrect number of arguments for function '");
        text += ScriptManager::Instance()->GetName(declaration.name.spelled);
        text.AppendCText("'.");
        ReportNodeError(call, text.CText());
    }
    for (int32_t i = 0; i < count; ++i) {
        const ScriptVariable& parameter = declaration.parameters[i];
        const bool isExplicit = i < given;
        RefCountPtr<Expression> argument;
        if (isExplicit) {
            argument = list ? list->Item(i) : right;
        } else if (parameter.source && !parameter.source->InitWords().IsEmpty()) {
            argument = BuildDefaultArgument(declaration, parameter);
            if (argument)
                argument->SetSourcePos(call->SrcFile(), call->SrcLine());
            else
                ReportNodeError(call, "Invalid initializer for default parameter.");
        } else {
            ReportNodeError(call, "Unspecified argument for non-default parameter.");
        }
        const int32_t before = m_context->expressions.Count();
        if (!argument) {
            PushPlaceholder(parameter.type);
        } else if (const ExprInfo* value = CompileValue(argument.Get(), kArgumentMessage)) {
            // Any conversion is emitted directly after the argument, while its value is still on
            // top.
            if (!CoerceTo(parameter.type, value->Type())) {
                ReportNodeError(argument.Get(), kArgumentMessage);
                return false;
            }
        } else if (isExplicit) {
            // The call still compiles, with 0 where the argument was; the tree keeps its text.
            ExUnknown* placeholder = MakeExpressionPlaceholder(parameter.type, argument.Get());
            if (list)
                list->SetItem(i, placeholder);
            else
                call->SetRight(placeholder);
        } else {
            // A default that names nothing still takes its word, or the callee would read the caller's
            // operand stack below the arguments.
            PushPlaceholder(parameter.type);
        }
        if (m_context->expressions.Count() > before)
            PopExpression();
    }
    m_ok = true;
    return true;
}

// Builds a node from a parameter's default, or returns null when the token does not suit the type.
// The node is new for each call and belongs to the caller.
Expression* Compiler::BuildDefaultArgument(const ScriptMethodDecl& declaration, const ScriptVariable& parameter)
{
    const Array<int32_t>& words = parameter.source->InitWords();
    // Only a single token (its kind and value) makes a default.
    if (words.Count() != 2)
        return nullptr;
    const int32_t token = words[0];
    const uint32_t value = uint32_t(words[1]);
    const int32_t kind = parameter.type.Kind();
    switch (kind) {
    case kTypeBool:
        return token == kTokenBoolConst ? new ExConstant(ScriptTypeDesc::Plain(kind), value) : nullptr;
    case kTypeInt:
        // Int and float constants convert into each other by value: 2 as the default of a float
        // parameter becomes 0x40000000, the bits of 2.0.
        if (token == kTokenIntConst)
            return new ExConstant(ScriptTypeDesc::Plain(kind), value);
        if (token == kTokenFloatConst)
            return new ExConstant(ScriptTypeDesc::Plain(kind), uint32_t(ScriptFloatToInt(std::bit_cast<float>(value))));
        return nullptr;
    case kTypeFloat:
        if (token == kTokenIntConst)
            return new ExConstant(ScriptTypeDesc::Plain(kind), std::bit_cast<uint32_t>(float(int32_t(value))));
        if (token == kTokenFloatConst)
            return new ExConstant(ScriptTypeDesc::Plain(kind), value);
        return nullptr;
    case kTypeString:
        return token == kTokenStringConst ? new ExConstant(ScriptTypeDesc::Plain(kind), value & 0xFFFF) : nullptr;
    case kTypeState:
    // Only a name node is made here; VisitIdent looks it up when the argument is compiled.
    case kTypeEnum: return token == kTokenIdent ? new ExIdent(ScriptName::FromWord(value)) : nullptr;
    default:
        ReportMemberError(declaration.owner, parameter.source.Get(), "Invalid initializer.");
        return nullptr;
    }
}

// Finds the kind both operands are compared or computed in. The conversion word is added to the
// buffer of the operand that needs it, so it runs before the other operand is pushed and acts on
// the right value.
bool Compiler::BalanceOperands(int32_t left, int32_t right, Array<uint32_t>& leftCode, Array<uint32_t>& rightCode,
                               int32_t& common)
{
    if (left == right) {
        common = left;
        return true;
    }
    // Toward bool, then float, then int; a string takes the other operand's kind.
    struct Rule {
        int32_t from;
        int32_t to;
        uint8_t word;
    };
    // For 1 + 2.5 the int and float pair matches the fourth rule: the left buffer gets kOpI2F and
    // the common kind is float. A pair listed in neither direction, such as state and int, is
    // refused.
    static const Rule kRules[] = {
        {kTypeInt, kTypeBool, kOpI2B},    {kTypeFloat, kTypeBool, kOpF2B}, {kTypeString, kTypeBool, kOpS2B},
        {kTypeInt, kTypeFloat, kOpI2F},   {kTypeString, kTypeFloat, kOpS2F}, {kTypeString, kTypeInt, kOpS2I},
        {kTypeEnum, kTypeInt, kNoWord},
    };
    for (const Rule& rule : kRules) {
        Array<uint32_t>* converted = nullptr;
        if (left == rule.from && right == rule.to)
            converted = &leftCode;
        else if (right == rule.from && left == rule.to)
            converted = &rightCode;
        if (!converted)
            continue;
        if (rule.word != kNoWord)
            converted->Add(MakeCodeWord(ScriptOpcode(rule.word)));
        common = rule.to;
        return true;
    }
    return false;
}

void Compiler::CompileOperator(ExBinary* node)
{
    if (!node->Right() || !node->Left() || m_context->lvalue) {
        Fail(node, "Invalid lvalue.");
        return;
    }
    const CompileContext snapshot(*m_context);
    const int32_t position = Code().Count();
    auto fail = [&](const char* text) { FailBack(node, text, snapshot, position); };
    // One extra unit of depth is held while the operands compile. With one for each operand that
    // makes 3, and the two pops below bring it to 1, the result.
    Push(1);
    Array<uint32_t> operandCode[2] = {Array<uint32_t>(AllocKind::ScriptType), Array<uint32_t>(AllocKind::ScriptType)};
    Expression* operands[2] = {node->Left(), node->Right()};
    int32_t kinds[2] = {0, 0};
    for (int32_t i = 0; i < 2; ++i) {
        // Each operand gets its own buffer, which allows both the separate conversion and the swap
        // below.
        m_emitters.Add(&operandCode[i]);
        const ExprInfo* operand = CompileValue(operands[i], kOperandMessage);
        m_emitters.RemoveLast();
        if (!operand) {
            fail(nullptr);
            return;
        }
        // Read before the pop, which invalidates the entry. The pop itself has to come before the
        // second operand, or a name there would take the first as its left side.
        kinds[i] = operand->Type().Kind();
        PopExpression();
        if (!IsOperandKind(kinds[i])) {
            fail(kOperandMessage);
            return;
        }
    }
    int32_t common = 0;
    if (!BalanceOperands(kinds[0], kinds[1], operandCode[0], operandCode[1], common)) {
        fail("Non-matching types for binary operator.");
        return;
    }
    Pop(1);
    const int32_t op = node->Op();
    // A greater-than is a less-than of the operands the other way round.
    const bool swapped = op == kBinaryGreater || op == kBinaryGreaterEqual;
    // In range because VisitBinary admits only operators from kBinaryAnd to kBinaryModulo.
    const OperatorWords& words = kOperators[op - kBinaryAnd];
    const uint8_t word = OperatorWord(words, common);
    if (word == kNoWord) {
        fail(words.message);
        return;
    }
    // a > b is emitted as b, a, less-than. The right operand therefore runs first in > and >=,
    // which shows when both contain calls.
    Append(Code(), operandCode[swapped ? 1 : 0]);
    Append(Code(), operandCode[swapped ? 0 : 1]);
    // Both operands have been computed by now, so and and or do not skip the right side when the
    // left decides the result.
    Emit(word, 0);
    Pop(1);
    ExprInfo& result = PushExpression(ExprInfo::kValue);
    result.SetSharedType(ScriptTypeDesc::Plain(words.resultIsBool ? kTypeBool : common));
    m_ok = true;
}

// Converts the operand on top of the stack to the target type, emitting a word only where its
// representation changes. Unlike BalanceOperands it works in one direction: an enumeration passes
// as an int, but an int does not pass as an enumeration. When it returns false nothing has been
// emitted.
bool Compiler::CoerceTo(const ScriptTypeDesc& target, const ScriptTypeDesc& source)
{
    if (target.Equals(source))
        return true;
    struct Rule {
        int32_t to;
        int32_t from;
        uint8_t word;
    };
    static const Rule kRules[] = {
        {kTypeBool, kTypeInt, kOpI2B},    {kTypeBool, kTypeFloat, kOpF2B},   {kTypeBool, kTypeString, kOpS2B},
        {kTypeInt, kTypeBool, kOpB2I},    {kTypeInt, kTypeFloat, kOpF2I},    {kTypeInt, kTypeString, kOpS2I},
        {kTypeInt, kTypeEnum, kNoWord},   {kTypeFloat, kTypeBool, kOpB2F},   {kTypeFloat, kTypeInt, kOpI2F},
        {kTypeFloat, kTypeString, kOpS2F},
    };
    for (const Rule& rule : kRules) {
        if (rule.to != target.Kind() || rule.from != source.Kind())
            continue;
        if (rule.word != kNoWord)
            Emit(rule.word, 0);
        return true;
    }
    if (target.Kind() != kTypeScriptRef || source.Kind() != kTypeScriptRef)
        return false;
    const ScriptType* to = FindPackageType(m_type, target.Name().canonical);
    const ScriptType* from = FindPackageType(m_type, source.Name().canonical);
    if (!to || !from) {
        // With either type unresolved there is no relation to test. The pair is accepted, with
        // operand 0 where a type name would stand.
        Emit(kOpAsType, 0);
        return true;
    }
    // An object of a subtype already is one of the target type, so no word is needed.
    if (from->IsA(to->Name().canonical))
        return true;
    if (to->IsA(from->Name().canonical)) {
        // A checked downcast: the reference reads null when the object is not of the target type.
        Emit(kOpAsType, to->Name().canonical);
        return true;
    }
    // Neither type derives from the other, so the conversion is refused.
    return false;
}

} // namespace vyk
