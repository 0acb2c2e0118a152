#pragma once

#include "vykScript/core/ScriptTypeDesc.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class ScriptMethod;
class ScriptType;
struct ScriptMethodDecl;
struct ScriptVariable;

// What the compiler knows of one expression result while a body is compiled: its kind, its type, and
// what it stands for (a scope's type, a variable, a method, a constant's value). Every compiled
// expression leaves exactly one on the context's expression stack, which its consumer checks and pops.
class ExprInfo {
public:
    enum Kind : uint32_t { kNone = 0, kScope = 1, kMethod = 2, kValue = 3, kConstant = 4 };
    // Where a variable lives, which picks its load word.
    enum Place : uint8_t { kLocal = 0, kSelf = 1, kMember = 2 };

    ExprInfo() = default;

    // The type: a shared descriptor, or the record's own copy (kept by value, so that moving the record
    // in its array never leaves a pointer into the old place).
    const ScriptTypeDesc& Type() const { return m_shared ? *m_shared : m_own; }
    void SetSharedType(const ScriptTypeDesc& type)
    {
        m_shared = &type;
        m_own.Clear();
    }
    void SetOwnType(const ScriptTypeDesc& type)
    {
        m_own.Copy(type);
        m_shared = nullptr;
    }

    uint32_t kind = kNone;
    // A method's call flags; for a scope -1 (super) or 0 (default).
    int32_t flags = 0;
    uint8_t place = kLocal;
    union Target {
        ScriptType* scope;
        const ScriptVariable* variable;
        const ScriptMethodDecl* declaration;
        const ScriptMethod* method;
        uint32_t value;
    } target{};

private:
    const ScriptTypeDesc* m_shared = &ScriptTypeDesc::Plain(kTypeVoid);
    ScriptTypeDesc m_own;
};

// The state of the compilation of one body, copied whole as a snapshot before each statement and
// expression so that a failing one can be undone; the code itself is cut back to a remembered length.
struct CompileContext {
    enum BlockMode : int32_t { kNoMode = 0, kSerial = 1, kParallel = 2 };

    CompileContext() : expressions(AllocKind::VykScript) {}

    int32_t blockMode = kNoMode;
    bool lvalue = false;
    Array<ExprInfo> expressions;
    // The number the next statement's marker gets.
    int32_t statementCounter = 0;
    // Operand-stack words the code emitted so far leaves at run time, and the most it ever reached.
    int32_t depth = 0;
    int32_t maxDepth = 0;
};

} // namespace vyk
