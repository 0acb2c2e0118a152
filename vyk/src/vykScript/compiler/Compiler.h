#pragma once

#include "vykScript/compiler/CompileContext.h"
#include "vykScript/compiler/ScopeIndex.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/Statement.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"

#include <cstdint>

namespace vyk {

class MemberSrc;
class Package;
class PackageSource;
class ScriptSource;
class ScriptType;
struct ScriptEnum;

// Turns the source trees of the loaded packages into compiled script types: it matches types with
// their sources, declares their states, methods and data, lays out frames and instance data, builds
// the per-state method tables, binds native methods and compiles every body into code words. Errors go
// to the script message log and never stop a run: a failing statement becomes a placeholder that keeps
// its text, a failing type stays uncompiled. Built on its caller's stack for one run.
class Compiler : public StatementVisitor {
public:
    enum Option : uint32_t { kGenerateCode = 1 };

    explicit Compiler(uint32_t options = kGenerateCode);
    ~Compiler() override;

    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // Compiles what changed since the last run, then lets the sources go unless the script manager
    // keeps them. Always true: callers read the message log's count.
    bool Run();
    // The same with every type of every source package compiled again.
    bool RunAll();
    // Compiles the type of one source again (a region script rebuilt). False, with a message, when the
    // source belongs to no loaded package.
    bool CompileScript(ScriptSource* source);

    // The passes, in the order a run calls them.
    void SyncTypes();
    void PrepareTypes(bool all);
    bool Compile();
    void CollectTypes();
    void DeclareMembers();
    void LayoutData();
    void Generate();
    void ReleaseSources();

    // Resolves the names in a type descriptor in the context of a type: an enumeration of the type or
    // its supers, else a script type reachable from its package. A name that is neither becomes int and
    // the answer is false.
    bool ResolveType(const ScriptType* context, ScriptTypeDesc& type) const;

    // Bodies and statements.
    bool CompileBody(ScriptType* type, ScriptMethod* method);
    bool CompileStatement(Statement* statement);
    void EmitStore(const ScriptTypeDesc& type);
    // Appends the conversion word that makes a value of source a value of target, if one is needed;
    // false when there is no such conversion.
    bool CoerceTo(const ScriptTypeDesc& target, const ScriptTypeDesc& source);

    VYK_STATEMENT_VISITS(override)

    // The types of the last compile, in the order they were compiled.
    const Array<RefCountPtr<ScriptType>>& WorkList() const { return m_work; }

private:
    // Reporting, all as errors: at a script declaration, at a member of a type's declaration, at a node
    // of the body being compiled.
    static void ReportDeclError(const ScriptSource* source, const char* text);
    static void ReportMemberError(const ScriptType* type, const MemberSrc* member, const char* text);
    void ReportNodeError(Statement* node, const char* text);
    // Reports at the node and clears ok.
    void Fail(Statement* node, const char* text);
    // Undoes a construct compiled only in part: the context goes back to the snapshot and the code is cut
    // back to position.
    void Restore(const CompileContext& snapshot, int32_t position);
    // Reports at the node (when text is given), restores the snapshot and clears ok.
    void FailBack(Statement* node, const char* text, const CompileContext& snapshot, int32_t position);

    // Declarations.
    void CollectReferencedTypes(const ScriptSource& source, Map<uint16_t, ScriptName>& names) const;
    void ResolveSupers();
    void BreakCycles();
    void OrderByDepth();
    void DeclareEnums(ScriptType* type);
    void DeclareType(ScriptType* type);
    bool CheckOverride(const ScriptType* type, const ScriptMethodDecl& inherited, PrototypeSrc& prototype) const;
    void DeclareMethod(ScriptType* type, ScriptMethodDecl& declaration, PrototypeSrc* prototype,
                       uint16_t dispatch) const;
    void DeclareStateFunction(ScriptType* type, ScriptMethod& method, FunctionSrc* function,
                              const Map<uint16_t, int32_t>& states) const;
    // Parameters or locals: one variable per source, its type resolved in the type's scope; a type that
    // does not resolve is reported with typeError.
    void DeclareVariables(ScriptType* type, const Array<RefCountPtr<DataSrc>>& sources,
                          CountedArray<ScriptVariable>& variables, const char* typeError) const;
    void DeclareData(ScriptType* type, const Map<uint16_t, int32_t>& states);
    ScriptWord InitialValue(ScriptType* type, ScriptVariable& member, const DataSrc& source,
                            const Map<uint16_t, int32_t>& states) const;
    bool FindEnumValue(const ScriptType* type, ScriptName enumName, uint16_t item, int32_t& value) const;
    // The enumeration that one of the entry's name extends, from the entry of its super type.
    static const ScriptEnum* ExtendedEnum(const ScopeEntry* inherited);
    // The identifiers of the name in the type and its super types (the type's index made).
    int32_t CountIdentifier(const ScriptType* type, uint16_t key) const;
    bool CheckDuplicateEnums(ScriptType* type) const;
    bool CheckDuplicateData(ScriptType* type) const;
    bool CheckDuplicateStates(ScriptType* type) const;
    bool CheckDuplicateFunctions(ScriptType* type) const;
    static bool CheckFunctionLocals(const ScriptMethod& method);
    bool LayoutFrames(ScriptType* type);
    bool LayoutInstanceData(ScriptType* type);
    void BuildStateTables(ScriptType* type);
    bool BindNatives(ScriptType* type);
    bool GenerateBodies(ScriptType* type);
    // The type whose records a name of the context resolves to: the package's type, with its imports.
    static ScriptType* FindPackageType(const ScriptType* context, uint16_t key);

    // Code emission.
    Array<uint32_t>& Code() { return *m_emitters.Last(); }
    int32_t Emit(uint32_t word);
    int32_t Emit(uint8_t opcode, uint32_t operand) { return Emit((uint32_t(opcode) << 24) | (operand & 0xFFFFFF)); }
    // Appends a next word naming a link of the body's link table.
    void EmitLink(const ScriptLink& link);
    // Makes the word at position a jump of that opcode to target.
    void PatchJump(int32_t position, uint8_t opcode, int32_t target);
    void CutCode(int32_t length);
    void Push(int32_t words);
    void Pop(int32_t words) { m_context->depth -= words; }
    // Pushes an expression result.
    ExprInfo& PushExpression(uint32_t kind);
    void PopExpression() { m_context->expressions.RemoveLast(); }

    // Visits an expression; on failure the context and the code are as they were before it.
    bool CompileExpression(Expression* expression);
    // Visits an expression standing where a value of type is wanted; a failing one is replaced in the
    // tree by a placeholder of that type holding its text, which is visited in its place. Answers the
    // expression now in the tree.
    Expression* CompileOperand(Expression* expression, const ScriptTypeDesc& type);
    // The condition of an if or a while: compiled, checked to be one bool, popped.
    bool CompileCondition(Expression*& condition, const char* message);
    // The condition of the if or while node through CompileCondition, the node left holding what the
    // tree holds afterwards; false without a condition.
    template <class Node>
    bool CompileNodeCondition(Node* node, const char* message);
    // A statement of a block, an if or a while, replaced by a placeholder when it fails; answers what
    // the tree holds now.
    Statement* CompileNested(Statement* statement);
    ExUnknown* MakeExpressionPlaceholder(const ScriptTypeDesc& type, Expression* expression);
    ExUnknown* MakeStatementPlaceholder(Statement* statement);
    static bool IsStatementExpression(const Statement* statement);
    bool LookupLocal(uint16_t key, ExprInfo& found) const;
    bool LookupMember(const ScriptType* type, uint16_t key, ExprInfo& found) const;
    bool LookupNativeMethod(const ScriptTypeDesc& native, uint16_t key, ExprInfo& found) const;
    void LoadVariable(const ExprInfo& variable);
    // Brings the operand kinds of a binary operator to one kind, appending a conversion word to the
    // code of one of them; false when they do not balance.
    static bool BalanceOperands(int32_t left, int32_t right, Array<uint32_t>& leftCode, Array<uint32_t>& rightCode,
                                int32_t& common);
    void CompileOperator(ExBinary* node);
    // Visits an operand and answers the one result it left, or null when it failed or left none (a
    // comma list, which is reported with the message given); on null the context and the code are as
    // they were.
    const ExprInfo* CompileValue(Expression* expression, const char* noValue);
    void CompileMemberAccess(ExBinary* node);
    void CompileIndex(ExBinary* node);
    void CompileCall(ExBinary* node);
    // Pushes one word per parameter of the declaration: the arguments given, defaults, or placeholders.
    // False only when an argument compiled to a type the parameter does not take.
    bool CompileArguments(const ScriptMethodDecl& declaration, ExBinary* call);
    // A new node for a parameter's default value, or null when there is none the parameter can take.
    Expression* BuildDefaultArgument(const ScriptMethodDecl& declaration, const ScriptVariable& parameter);
    // Visits a placeholder of a type that no tree keeps: it pushes 0.
    void PushPlaceholder(const ScriptTypeDesc& type);
    // A hidden frame slot for a call's result, named by the count of the body's locals; false when the
    // frame would outgrow its 16-bit size.
    bool AddResultSlot(const ScriptTypeDesc& type, uint32_t& offset);

    uint32_t m_options;
    ScriptType* m_type = nullptr;
    ScriptMethod* m_method = nullptr;
    Array<ScriptVariable> m_locals;
    CompileContext* m_context = nullptr;
    // Code is appended to the last array. Kept apart from the context, which is copied for every
    // snapshot: the operands compiled into arrays of their own push and pop them around the visit, so
    // the stack is the same whenever a snapshot is restored.
    Array<Array<uint32_t>*> m_emitters;
    bool m_ok = true;
    // The innermost statement being compiled: where a store reports a bad array size.
    Statement* m_statement = nullptr;
    // The declared locals of the body being compiled (the rest of m_locals are hidden result slots).
    int32_t m_declaredLocals = 0;
    Array<ScriptLink> m_links;
    // The index in m_links of each link, by its pointer.
    Map<uintptr_t, int32_t> m_linkIndex;
    // The parameters and declared locals of the body being compiled, by name: the first of a name.
    Map<uint16_t, const ScriptVariable*> m_localIndex;
    // What the names of the types of the compile stand for; a cache of their records.
    mutable ScopeIndex m_scopes;

    Array<RefCountPtr<ScriptType>> m_work;
    // Types whose layout would not fit the 16-bit sizes of frames and instance data: not generated.
    Set<const ScriptType*> m_failed;
    // Objects of recompiled types, started again when the run ends.
    Array<RefCountPtr<ScriptHandle>> m_restart;
    // Conflicts already told in this run (package name id, script key), since types are synced twice.
    Set<uint32_t> m_toldConflicts;
};

} // namespace vyk
