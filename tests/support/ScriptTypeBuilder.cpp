/*
 * Collects the description of a script type through chained calls and turns it into a compiled
 * type in Build. The chained calls mostly just record what they are given, so mistakes in a body's
 * names or listing come to light only in Build. Build lays out states, members and declarations
 * first, then the method records, then assembles the listings against them, and fills the dispatch
 * tables last, since each step looks up what the earlier ones made. The static Find functions
 * serve both Build and callers that want the records of a finished type. Names are interned in the
 * script manager's table, so its instance must exist.
 */
#include "tests/support/ScriptTypeBuilder.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/NativeType.h"

#include <algorithm>
#include <cctype>

using namespace vyk;

// Interns two texts: "Tick" gives the key "tick" and the spelling "Tick". The Find functions
// compare keys, so they match in any letter case.
ScriptName ScriptTypeBuilder::Name(const std::string& text)
{
    ScriptNameTable& names = ScriptManager::Instance()->Names();
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return {uint16_t(names.Intern(lower.c_str(), uint32_t(lower.size()))),
            uint16_t(names.Intern(text.c_str(), uint32_t(text.size())))};
}

ScriptTypeBuilder::ScriptTypeBuilder(const std::string& name, ScriptType* super) : m_name(name), m_super(super) {}

ScriptTypeBuilder& ScriptTypeBuilder::State(const std::string& name)
{
    m_states.push_back(name);
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::Member(const std::string& name, const ScriptTypeDesc& type, uint32_t initial)
{
    m_members.push_back({name, type, initial});
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::NativeMember(const std::string& name, NativeType* native, ScriptWord initial)
{
    // The plain initial value stays 0; the native type and its value are kept beside it until
    // Build hands them to the member.
    ScriptTypeDesc type;
    type.SetNativeType(native->Name());
    m_members.push_back({name, type, 0, native, initial});
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::Declare(const std::string& name, uint8_t kind, const ScriptTypeDesc& returnType,
                                              const std::vector<Variable>& parameters, bool isVirtual)
{
    m_declarations.push_back({name, kind, returnType, parameters, isVirtual});
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::Body(const std::string& declaration, const std::string& state,
                                           const std::string& listing, const std::vector<Variable>& locals,
                                           uint16_t operandDepth)
{
    // Neither the names nor the listing are checked here, so a body may be given before its
    // declaration or state.
    BodySpec body;
    body.declaration = declaration;
    body.state = state;
    body.listing = listing;
    body.locals = locals;
    body.operandDepth = operandDepth;
    m_bodies.push_back(body);
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::NativeBody(const std::string& declaration, const std::string& state,
                                                 ScriptNativeFunction function)
{
    // The native mark makes Build skip the assembler for this body, whose listing stays empty.
    BodySpec body;
    body.declaration = declaration;
    body.state = state;
    body.function = function;
    body.native = true;
    m_bodies.push_back(body);
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::NativeBody(const std::string& declaration, const std::string& state,
                                                 ScriptNativeSequence function)
{
    BodySpec body;
    body.declaration = declaration;
    body.state = state;
    body.sequence = function;
    body.native = true;
    m_bodies.push_back(body);
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::LinkMethod(const std::string& name, ScriptType* type,
                                                 const std::string& declaration, const std::string& state)
{
    // Looked up at once, unlike this type's own bodies, so the other type must already be built.
    // It is kept as a bare pointer and must stay alive until Build adds it as a dependency.
    m_methodLinks.emplace_back(name, FindMethod(type, declaration, state));
    m_uses.push_back(type);
    return *this;
}

ScriptTypeBuilder& ScriptTypeBuilder::LinkDeclaration(const std::string& name, ScriptType* type,
                                                      const std::string& declaration)
{
    m_declarationLinks.emplace_back(name, FindDeclaration(type, declaration));
    m_uses.push_back(type);
    return *this;
}

// Searches from the type up through its super types, so the nearest declaration of a name hides
// those above it.
const ScriptMethodDecl* ScriptTypeBuilder::FindDeclaration(const ScriptType* type, const std::string& name)
{
    const uint16_t key = Name(name).canonical;
    for (; type; type = type->Super()) {
        for (const ScriptMethodDecl& declaration : type->Declarations()) {
            if (declaration.name.canonical == key)
                return &declaration;
        }
    }
    return nullptr;
}

// An empty name means the default state, index 0; an unknown one gives -1. No walk up the super
// types is needed, because a built type's list starts with the inherited states.
int32_t ScriptTypeBuilder::FindState(const ScriptType* type, const std::string& name)
{
    if (name.empty())
        return 0;
    const uint16_t key = Name(name).canonical;
    for (int32_t state = 0; state < type->NumStates(); ++state) {
        if (type->States()[state].canonical == key)
            return state;
    }
    return -1;
}

// The declaration may come from a super type, but only bodies of the type itself are searched. An
// inherited body that the type does not override gives null.
const ScriptMethod* ScriptTypeBuilder::FindMethod(const ScriptType* type, const std::string& declaration,
                                                  const std::string& state)
{
    const ScriptMethodDecl* found = FindDeclaration(type, declaration);
    const int32_t stateIndex = FindState(type, state);
    for (const ScriptMethod& method : type->Methods()) {
        if (method.declaration == found && method.state == stateIndex)
            return &method;
    }
    return nullptr;
}

// The nearest type wins, so a redeclared member is found before the one it hides.
const ScriptVariable* ScriptTypeBuilder::FindMember(const ScriptType* type, const std::string& name)
{
    const uint16_t key = Name(name).canonical;
    for (; type; type = type->Super()) {
        for (const ScriptVariable& member : type->DataMembers()) {
            if (member.name.canonical == key)
                return &member;
        }
    }
    return nullptr;
}

// On an error the unfinished type is dropped and null is returned, before its dispatch tables are
// filled or it is marked compiled.
RefCountPtr<ScriptType> ScriptTypeBuilder::Build()
{
    RefCountPtr<ScriptType> type(new ScriptType(Name(m_name)));
    ScriptType* super = m_super.Get();
    if (super)
        type->SetSuper(super);
    for (ScriptType* used : m_uses)
        type->AddDependency(used);

    // States: the super type's first, else the default state.
    const int32_t inherited = super ? super->NumStates() : 1;
    // Inherited states keep their indices, which lets BuildTables compare a state with the super
    // type's by index alone. With two inherited states, the first new one gets index 2.
    type->States().Allocate(inherited + int32_t(m_states.size()));
    for (int32_t i = 0; i < inherited; ++i)
        type->States()[i] = super ? super->States()[i] : Name("default");
    for (size_t i = 0; i < m_states.size(); ++i)
        type->States()[inherited + int32_t(i)] = Name(m_states[i]);

    // Data members after the super type's data; a redeclaration of the same type keeps its slot.
    uint32_t offset = super ? super->DataSize() : 1;
    type->DataMembers().Allocate(int32_t(m_members.size()));
    for (size_t i = 0; i < m_members.size(); ++i) {
        ScriptVariable& member = type->DataMembers()[int32_t(i)];
        member.name = Name(m_members[i].name);
        member.type = m_members[i].type;
        member.initial = m_members[i].initial;
        // Done after the plain initial value is assigned, so that the native one is what remains.
        if (m_members[i].native)
            member.SetNativeInitial(m_members[i].native, m_members[i].nativeInitial);
        const ScriptVariable* hidden = super ? FindMember(super, m_members[i].name) : nullptr;
        // A member redeclared with another type gets a new slot, while the super type's slot stays
        // in the layout for the code that uses it. Without a super type, slots are handed out from
        // offset 1.
        member.offset = hidden && hidden->type.Equals(member.type) ? hidden->offset : AllocateScriptSlot(offset, member.type);
    }
    type->SetDataSize(uint16_t(std::max(offset, 1u)));

    // Declarations: "start" at dispatch index 0, the other virtual ones after the super type's.
    uint16_t slots = super ? super->DispatchSlots() : 1;
    type->Declarations().Allocate(int32_t(m_declarations.size()));
    for (size_t i = 0; i < m_declarations.size(); ++i) {
        const DeclarationSpec& wanted = m_declarations[i];
        ScriptMethodDecl& declaration = type->Declarations()[int32_t(i)];
        declaration.owner = type.Get();
        declaration.kind = wanted.kind;
        declaration.name = Name(wanted.name);
        declaration.returnType = wanted.returnType;
        // Index 0 is kept for "start" even when it is not declared. Over a super type with 3
        // slots, declaring "start" and "tick" gives 0 and 3. A virtual declaration that repeats a
        // super type's name also gets a new index; to override, give a Body for the inherited
        // declaration without declaring it again.
        declaration.dispatch = !wanted.isVirtual ? ScriptMethodDecl::kNoDispatch : wanted.name == "start" ? 0 : slots++;
        declaration.parameters.Allocate(int32_t(wanted.parameters.size()));
        for (size_t p = 0; p < wanted.parameters.size(); ++p) {
            declaration.parameters[int32_t(p)].name = Name(wanted.parameters[p].name);
            declaration.parameters[int32_t(p)].type = wanted.parameters[p].type;
        }
    }
    type->SetDispatchSlots(slots);

    // Bodies: records first, so that listings can name any of them.
    type->Methods().Allocate(int32_t(m_bodies.size()));
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const BodySpec& wanted = m_bodies[i];
        ScriptMethod& method = type->Methods()[int32_t(i)];
        // May find a super type's declaration. The body then carries that declaration's dispatch
        // index, and so takes its place in the tables.
        method.declaration = FindDeclaration(type.Get(), wanted.declaration);
        const int32_t state = FindState(type.Get(), wanted.state);
        if (!method.declaration || state < 0) {
            m_error = "no declaration '" + wanted.declaration + "' or state '" + wanted.state + "'";
            return nullptr;
        }
        method.state = uint16_t(state);
        method.operandDepth = wanted.operandDepth;
        method.flags = wanted.native ? ScriptMethod::kNative : 0;
        method.nativeFunction = wanted.function;
        method.nativeSequence = wanted.sequence;
        method.locals.Allocate(int32_t(wanted.locals.size()));
        for (size_t l = 0; l < wanted.locals.size(); ++l) {
            method.locals[int32_t(l)].name = Name(wanted.locals[l].name);
            method.locals[int32_t(l)].type = wanted.locals[l].type;
        }
        // Comes after the locals and the operand depth are set. The declaration is passed as
        // mutable although the record holds it as const, and it may belong to a super type.
        method.LayOutFrame(const_cast<ScriptMethodDecl&>(*method.declaration));
    }

    ScriptAssembler assembler;
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const std::string& state = m_bodies[i].state;
        // Links keep the address of the record, so the method array must not be allocated again
        // after this point.
        assembler.DefineMethod(state.empty() ? m_bodies[i].declaration : state + "." + m_bodies[i].declaration,
                               &type->Methods()[int32_t(i)]);
    }
    for (const ScriptType* owner = type.Get(); owner; owner = owner->Super()) {
        for (const ScriptMethodDecl& declaration : owner->Declarations()) {
            const std::string name = ScriptManager::Instance()->GetName(declaration.name.spelled).CText();
            // Skips declarations hidden by a nearer one of the same name. The walk goes upwards
            // and a later definition replaces an earlier one, so without this test the listings
            // would get the super type's.
            if (FindDeclaration(type.Get(), name) == &declaration)
                assembler.DefineDeclaration(name, &declaration);
        }
    }
    // Without a super type the name stays undefined, and a listing with a super call fails to
    // assemble.
    if (super)
        assembler.DefineTables("super", &super->StateTables());
    // The links come after the type's own names, so a link of the same name and kind replaces the
    // type's own record.
    for (const auto& [name, method] : m_methodLinks)
        assembler.DefineMethod(name, method);
    for (const auto& [name, declaration] : m_declarationLinks)
        assembler.DefineDeclaration(name, declaration);
    for (const auto& [name, native] : m_nativeLinks)
        assembler.DefineNativeType(name, native);
    // A separate pass, run once all names are defined, so bodies can call each other whatever
    // their order. Native bodies have nothing to assemble.
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        if (!m_bodies[i].native && !assembler.Assemble(m_bodies[i].listing, type->Methods()[int32_t(i)])) {
            m_error = assembler.Error();
            return nullptr;
        }
    }

    // Needs the final slot count and the methods' declarations and states; the type is marked
    // compiled only once its tables are complete.
    BuildTables(*type);
    type->MarkCompiled();
    return type;
}

void ScriptTypeBuilder::BuildTables(ScriptType& type)
{
    const ScriptType* super = type.Super();
    const int32_t states = type.NumStates();
    const int32_t slots = type.DispatchSlots();
    type.StateTables().Allocate(states);
    // This type's own body for a state and dispatch index, or null; with two for the same place,
    // the first one given wins.
    auto own = [&](int32_t state, int32_t index) -> ScriptMethod* {
        for (ScriptMethod& method : type.Methods()) {
            if (method.state == state && method.declaration->dispatch == index)
                return &method;
        }
        return nullptr;
    };
    // What a state inherits at an index: its own body, else the super type's where the super type
    // overrides its default there, else the default state's (never the default state's start).
    std::vector<ScriptMethod*> defaults(size_t(slots), nullptr);
    // State 0 must come first, since the other states fall back on the entries it leaves in
    // defaults.
    for (int32_t state = 0; state < states; ++state) {
        std::vector<ScriptMethod*> entries(size_t(slots), nullptr);
        const bool superHas = super && state < super->NumStates();
        for (int32_t index = 0; index < slots; ++index) {
            ScriptMethod* entry = own(state, index);
            if (!entry && superHas) {
                ScriptMethod* inherited = super->GetMethod(state, index);
                // Say the super type has tick body A in the default state and B in "angry", and
                // this type overrides the default with C. "angry" keeps B, as B differs from A.
                // Had the super type's "angry" merely fallen back to A, the entry would be left
                // open here and become C below. Index 0 is taken as it is, because start has no
                // such fallback.
                if (state == 0 || inherited != super->GetMethod(0, index) || index == 0)
                    entry = inherited;
            }
            // Start is left out, so a state without a start of its own or an inherited one keeps a
            // null entry.
            if (!entry && state != 0 && index != 0)
                entry = defaults[size_t(index)];
            entries[size_t(index)] = entry;
        }
        if (state == 0)
            defaults = entries;
        StateMethodTable& table = type.StateTables()[state];
        // A new virtual declaration raises the slot count above the super type's, so the tables
        // are then created afresh. So are those of states the super type does not have.
        if (superHas && super->StateTables()[state].Count() == slots) {
            table.Share(super->StateTables()[state]);
        } else {
            table.Create(uint16_t(slots));
        }
        // Null entries are written too, so the table shows where a state has no body.
        for (int32_t index = 0; index < slots; ++index)
            table.Set(index, entries[size_t(index)]);
    }
}
