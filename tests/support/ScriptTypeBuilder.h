#pragma once

#include "tests/support/ScriptAssembler.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/containers/RefCountPtr.h"

#include <string>
#include <vector>

// Builds a compiled script type the way the compiler lays one out, for tests and benchmarks: its states
// after the super type's, its data members after the super type's data, its declarations with dispatch
// indices after the super type's, bodies assembled from listings, and complete per-state tables that
// share the super type's where nothing differs. Names are interned in the script manager's table,
// spelled as given and keyed lower-case.
//
// In listings, a body is named by its declaration ("tick") in the default state and by state and
// declaration ("angry.tick") in another; declarations by their names (the super type's too); the super
// type's state tables by "super"; other types' records by the names given to Link.
class ScriptTypeBuilder {
public:
    struct Variable {
        std::string name;
        vyk::ScriptTypeDesc type;
    };

    explicit ScriptTypeBuilder(const std::string& name, vyk::ScriptType* super = nullptr);

    ScriptTypeBuilder& State(const std::string& name);
    ScriptTypeBuilder& Member(const std::string& name, const vyk::ScriptTypeDesc& type, uint32_t initial = 0);
    // A member of a native type whose initial value is a free-standing value of that type, which the
    // member then owns.
    ScriptTypeBuilder& NativeMember(const std::string& name, vyk::NativeType* native, vyk::ScriptWord initial);
    // A declaration with a dispatch index ("start" gets 0), or without one when not virtual.
    ScriptTypeBuilder& Declare(const std::string& name, uint8_t kind, const vyk::ScriptTypeDesc& returnType,
                               const std::vector<Variable>& parameters = {}, bool isVirtual = true);
    ScriptTypeBuilder& Function(const std::string& name, const vyk::ScriptTypeDesc& returnType = vyk::ScriptTypeDesc(),
                                const std::vector<Variable>& parameters = {}, bool isVirtual = true)
    {
        return Declare(name, vyk::ScriptMethodDecl::kFunction, returnType, parameters, isVirtual);
    }
    ScriptTypeBuilder& Sequence(const std::string& name, const std::vector<Variable>& parameters = {},
                                bool isVirtual = true)
    {
        return Declare(name, vyk::ScriptMethodDecl::kSequence, vyk::ScriptTypeDesc(), parameters, isVirtual);
    }
    // The body of a declaration (this type's or a super type's) in a state ("" is the default state).
    ScriptTypeBuilder& Body(const std::string& declaration, const std::string& state, const std::string& listing,
                            const std::vector<Variable>& locals = {}, uint16_t operandDepth = 16);
    ScriptTypeBuilder& NativeBody(const std::string& declaration, const std::string& state,
                                  vyk::ScriptNativeFunction function);
    ScriptTypeBuilder& NativeBody(const std::string& declaration, const std::string& state,
                                  vyk::ScriptNativeSequence function);
    // Another type's body or declaration under a name for the listings; the type built depends on it.
    ScriptTypeBuilder& LinkMethod(const std::string& name, vyk::ScriptType* type, const std::string& declaration,
                                  const std::string& state = "");
    ScriptTypeBuilder& LinkDeclaration(const std::string& name, vyk::ScriptType* type,
                                       const std::string& declaration);
    // A native type under a name for the native stores and copies of the listings.
    ScriptTypeBuilder& LinkNativeType(const std::string& name, vyk::NativeType* native)
    {
        m_nativeLinks.emplace_back(name, native);
        return *this;
    }

    // The compiled type; null when a name or a listing is wrong (Error says which).
    vyk::RefCountPtr<vyk::ScriptType> Build();
    const std::string& Error() const { return m_error; }

    // Records of a built type by name; null when there is none.
    static const vyk::ScriptMethodDecl* FindDeclaration(const vyk::ScriptType* type, const std::string& name);
    static const vyk::ScriptMethod* FindMethod(const vyk::ScriptType* type, const std::string& declaration,
                                               const std::string& state = "");
    static const vyk::ScriptVariable* FindMember(const vyk::ScriptType* type, const std::string& name);
    static int32_t FindState(const vyk::ScriptType* type, const std::string& name);
    // The name of a text as the script reader makes it: lower-case key, spelling as written.
    static vyk::ScriptName Name(const std::string& text);

private:
    struct DeclarationSpec {
        std::string name;
        uint8_t kind;
        vyk::ScriptTypeDesc returnType;
        std::vector<Variable> parameters;
        bool isVirtual;
    };
    struct BodySpec {
        std::string declaration;
        std::string state;
        std::string listing;
        std::vector<Variable> locals;
        uint16_t operandDepth = 0;
        vyk::ScriptNativeFunction function = nullptr;
        vyk::ScriptNativeSequence sequence = nullptr;
        bool native = false;
    };
    struct MemberSpec {
        std::string name;
        vyk::ScriptTypeDesc type;
        uint32_t initial;
        vyk::NativeType* native = nullptr;
        vyk::ScriptWord nativeInitial = 0;
    };

    void BuildTables(vyk::ScriptType& type);

    std::string m_name;
    vyk::RefCountPtr<vyk::ScriptType> m_super;
    std::vector<std::string> m_states;
    std::vector<MemberSpec> m_members;
    std::vector<DeclarationSpec> m_declarations;
    std::vector<BodySpec> m_bodies;
    std::vector<std::pair<std::string, const vyk::ScriptMethod*>> m_methodLinks;
    std::vector<std::pair<std::string, const vyk::ScriptMethodDecl*>> m_declarationLinks;
    std::vector<std::pair<std::string, vyk::NativeType*>> m_nativeLinks;
    std::vector<vyk::ScriptType*> m_uses;
    std::string m_error;
};
