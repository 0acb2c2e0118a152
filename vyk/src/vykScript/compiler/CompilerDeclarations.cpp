/*
 * Takes the types in m_work from parsed source to runtime form in three passes. DeclareMembers
 * resolves names and fills in states, method declarations, bodies and data; LayoutData gives
 * parameters, locals and data members their offsets; Generate builds the dispatch tables, binds
 * natives and compiles the bodies. The passes run in that order, since each reads what the one
 * before stored. Within a pass a super type has to come ahead of its subtypes, whose states,
 * dispatch indices and data offsets continue its own. A type that fails its layout goes into
 * m_failed and is passed over by Generate, and so is a type whose super type is not compiled.
 */
#include "vykScript/compiler/Compiler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/vm/ScriptOpcode.h"

#include <cstring>

namespace vyk {

namespace {

// Frames and instance data are addressed by 16-bit offsets and sized by 16-bit counts.
constexpr uint64_t kMaxBlockBytes = 0xFFFF;

// Every script has a start sequence at dispatch index 0, declared or not.
const ScriptMethodDecl& StartDeclaration()
{
    // Built on the first call and kept for the rest of the program, because methods store a
    // pointer to it as their declaration.
    static const ScriptMethodDecl start = [] {
        ScriptMethodDecl declaration;
        declaration.kind = ScriptMethodDecl::kSequence;
        declaration.dispatch = 0;
        declaration.name = {uint16_t(kTokenStart), uint16_t(kTokenStart)};
        return declaration;
    }();
    return start;
}

// The bytes of a slot of the type without the 32-bit wrap of huge arrays; anything past 4 GB reads as 4 GB.
uint64_t SlotBytes(const ScriptTypeDesc& type)
{
    // The cap lies far above kMaxBlockBytes, so a capped size still fails the check in PlaceSlot,
    // and a 32-bit offset can be added to it in 64 bits without overflow.
    constexpr uint64_t kCap = uint64_t(1) << 32;
    if (type.Kind() != kTypeArray)
        return type.Size();
    // A negative count is taken as 0, which makes the array occupy no bytes.
    const uint64_t count = type.Count() > 0 ? uint64_t(type.Count()) : 0;
    const uint64_t element = type.Element() ? SlotBytes(*type.Element()) : 0;
    if (count == 0 || element == 0)
        return 0;
    // Dividing first clamps the product. With 4-byte elements in a 70000 by 70000 array the inner
    // array has 280000 bytes, more than 2^32 / 70000 = 61356, so the result is the cap.
    return element > kCap / count ? kCap : count * element;
}

// Gives a slot of the type the next offset as AllocateScriptSlot does; false, placing nothing, when the
// slot would end past what 16-bit offsets reach.
bool PlaceSlot(uint32_t& offset, const ScriptTypeDesc& type, uint32_t& slot)
{
    uint64_t start = offset;
    // Slots of up to 3 bytes are placed at any offset; larger ones are rounded up to their
    // alignment. Offset 5 with alignment 4 gives (5 + 3) / 4 * 4 = 8.
    if (SlotBytes(type) > 3) {
        const uint64_t alignment = type.Alignment();
        start = (start + alignment - 1) / alignment * alignment;
    }
    // The end may be 0xFFFF itself but no more: a 4-byte slot at 65528 ends at 65532 and fits, one
    // at 65532 would end at 65536 and is refused. The test comes before AllocateScriptSlot so that
    // a refusal leaves offset and slot untouched.
    if (start + SlotBytes(type) > kMaxBlockBytes)
        return false;
    slot = AllocateScriptSlot(offset, type);
    return true;
}

// Carries over the four modifiers a variable keeps at run time; other modifier bits are dropped.
uint32_t VariableFlags(int32_t modifiers)
{
    uint32_t flags = 0;
    if (modifiers & kModConst)
        flags |= ScriptVariable::kConst;
    if (modifiers & kModFinal)
        flags |= ScriptVariable::kFinal;
    if (modifiers & kModProtected)
        flags |= ScriptVariable::kProtected;
    if (modifiers & kModPrivate)
        flags |= ScriptVariable::kPrivate;
    return flags;
}

// Gives an empty string when there is no manager, so building a message does not depend on one.
String Spelling(int32_t id)
{
    const ScriptManager* manager = ScriptManager::Instance();
    return manager ? manager->GetName(id) : String();
}

// Uses the spelled id, whereas the lookups in this compiler go by the canonical one.
String WithName(const char* text, ScriptName name)
{
    String message = String::FromText(text);
    message += Spelling(name.spelled);
    return message;
}

// Reinterprets the bits without a numeric conversion: 0x3F800000 reads as 1.0.
float AsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The reverse of AsFloat: 1.0 gives 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Turns a name in the type into an enumeration or a script reference, going down through array and
// map elements. Returns false when the name is neither; the caller reports it, since only the
// caller knows which message fits.
bool Compiler::ResolveType(const ScriptType* context, ScriptTypeDesc& type) const
{
    if (type.Kind() == kTypeArray || type.Kind() == kTypeMap) {
        // The element is resolved as a copy and then set back, also when it failed, so a container
        // of an unknown type becomes a container of int.
        ScriptTypeDesc element(*type.Element());
        const bool resolved = ResolveType(context, element);
        if (type.Kind() == kTypeArray)
            type.SetArray(type.Count(), element);
        else
            type.SetMap(element);
        return resolved;
    }
    if (type.Kind() != kTypeScriptName)
        return true;
    const ScriptName name = type.Name();
    // Enumerations are tried before package types, so an enumeration hides a script of the same
    // name.
    const ScopeEntry* entry = m_scopes.FindEnum(context, name.canonical);
    if (entry && entry->enums > 0) {
        type.SetEnumName(name);
        return true;
    }
    if (FindPackageType(context, name.canonical)) {
        type.SetScriptReference(name);
        return true;
    }
    // A name that stays unknown becomes int, which leaves the later passes a concrete type to size
    // and load.
    type.SetKind(kTypeInt);
    return false;
}

void Compiler::DeclareMembers()
{
    for (const RefCountPtr<ScriptType>& type : m_work)
        DeclareType(type.Get());
}

// Builds the states first, because bodies and state initializers refer to them by index, then the
// declarations, then the bodies that point at those declarations, and the data last. Errors are
// reported without stopping the declaration of the remaining members.
void Compiler::DeclareType(ScriptType* type)
{
    ScriptSource* source = type->Source();
    const ScriptType* super = type->Super();
    uint8_t flags = 0;
    if (source->Flags() & kScriptNative)
        flags |= ScriptType::kNativeScript;
    if (source->Flags() & kScriptType)
        flags |= ScriptType::kValueType;
    type->SetFlags(flags);

    // States: the super type's first, in its order.
    Array<ScriptName> states(AllocKind::VykScript);
    // From canonical state name to its index in States(); bodies and state-typed initializers look
    // their state up here.
    Map<uint16_t, int32_t> stateIndex;
    if (super) {
        for (const ScriptName& name : super->States())
            states.Add(name);
    }
    for (const RefCountPtr<StateSrc>& state : source->States()) {
        // A state of the super type's chain is one of the super type's states.
        const ScopeEntry* inherited = m_scopes.Find(super, state->Name().canonical);
        if (!inherited || inherited->states == 0)
            states.Add(state->Name());
    }
    type->States().Allocate(states.Count());
    // Running downwards makes the lowest index the last one written: a name listed at 1 and 3 ends
    // up as 1 in the map.
    for (int32_t i = states.Count() - 1; i >= 0; --i) {
        type->States()[i] = states[i];
        // The first of a name wins.
        stateIndex[states[i].canonical] = i;
    }

    // Method names: a name declared at several levels maps to the declaration farthest up the chain;
    // start is declared for every script.
    const auto inheritedOf = [&](uint16_t key) -> const ScriptMethodDecl* {
        const ScopeEntry* entry = m_scopes.Find(super, key);
        if (entry && entry->farthest)
            return entry->farthest;
        // Even a script without a super type has its start checked as an override of this
        // declaration, and so gets dispatch index 0.
        return key == kTokenStart ? &StartDeclaration() : nullptr;
    };
    // New indices continue after the inherited ones, so an index means the same method in the
    // super type and here. With 4 slots in the super type the first new method gets 4; without a
    // super type, numbering begins at 1 because 0 belongs to start.
    uint16_t slots = super ? super->DispatchSlots() : 1;

    // The bodies of each method name, and whether the last of them is in the default state.
    struct Bodies {
        int32_t count = 0;
        bool lastInDefault = false;
    };
    // Counted before the prototypes are visited, because whether a final method needs a slot
    // depends on how many bodies it has and where.
    Map<uint16_t, Bodies> bodiesOf;
    for (const RefCountPtr<FunctionSrc>& function : source->Functions()) {
        LookupSteps::Add();
        Bodies& bodies = bodiesOf[function->GetName().canonical];
        ++bodies.count;
        // Overwritten by each further body. It is read only when the count is 1, where the last
        // body is the only one.
        bodies.lastInDefault = function->State() && function->State()->Name().canonical == kTokenDefault;
    }

    Array<PrototypeSrc*> declared(AllocKind::VykScript);
    Array<uint16_t> dispatch(AllocKind::VykScript);
    for (const RefCountPtr<PrototypeSrc>& prototype : source->Prototypes()) {
        const uint16_t key = prototype->GetName().canonical;
        if (const ScriptMethodDecl* inherited = inheritedOf(key)) {
            // Every check runs, so that one override reports all its faults.
            if (CheckOverride(type, *inherited, *prototype)) {
                // An override takes over the inherited index instead of a new slot. One that fails
                // the checks is not declared at all.
                declared.Add(prototype.Get());
                dispatch.Add(inherited->dispatch);
            }
            continue;
        }
        uint16_t index = ScriptMethodDecl::kNoDispatch;
        // Methods of value types are given no slot and keep kNoDispatch, so calls to them go
        // straight to a body.
        if (!(source->Flags() & kScriptType)) {
            auto bodies = bodiesOf.Find(key);
            const bool one = bodies != bodiesOf.end() && bodies->second.count == 1 && bodies->second.lastInDefault;
            // A final method with its one body in the default state is called directly: it needs no slot.
            const bool direct = (prototype->Modifiers() & kModFinal) && one;
            // A final method with no body, with several, or with its one body outside the default
            // state still takes a slot.
            if (!direct)
                index = slots++;
        }
        declared.Add(prototype.Get());
        dispatch.Add(index);
    }
    type->SetDispatchSlots(slots);

    // Allocated once at its final size: ownOf and the methods below keep pointers into this array,
    // which a later reallocation would leave dangling.
    type->Declarations().Allocate(declared.Count());
    Map<uint16_t, const ScriptMethodDecl*> ownOf;
    for (int32_t i = 0; i < declared.Count(); ++i) {
        DeclareMethod(type, type->Declarations()[i], declared[i], dispatch[i]);
        ownOf[declared[i]->GetName().canonical] = &type->Declarations()[i];
    }

    // A state function whose override failed is bound to the inherited declaration.
    type->Methods().Allocate(source->Functions().Count());
    for (int32_t i = 0; i < source->Functions().Count(); ++i) {
        FunctionSrc* function = source->Functions()[i].Get();
        ScriptMethod& method = type->Methods()[i];
        const uint16_t key = function->GetName().canonical;
        auto own = ownOf.Find(key);
        if (own != ownOf.end()) {
            method.declaration = own->second;
        } else {
            const ScriptMethodDecl* inherited = inheritedOf(key);
            // A body whose name is declared nowhere also gets a declaration, because layout and
            // the duplicate checks dereference this pointer without testing it.
            method.declaration = inherited ? inherited : &StartDeclaration();
        }
        DeclareStateFunction(type, method, function, stateIndex);
    }

    DeclareData(type, stateIndex);
    // The duplicate checks compare counts from m_scopes that include this type's own names, so its
    // records have to be in place first.
    m_scopes.AddRecords(type);

    // Each check only when the one before found nothing.
    CheckDuplicateEnums(type) && CheckDuplicateData(type) && CheckDuplicateStates(type) &&
        CheckDuplicateFunctions(type);
}

// Compares a redeclared method with the inherited declaration and returns whether it may take over
// the inherited dispatch index. It also passes inherited visibility on to the prototype, which is
// why the prototype is not const.
bool Compiler::CheckOverride(const ScriptType* type, const ScriptMethodDecl& inherited, PrototypeSrc& prototype) const
{
    bool ok = true;
    auto report = [&](const char* text) {
        ReportMemberError(type, &prototype, text);
        ok = false;
    };
    if (inherited.kind != prototype.Kind()) {
        report("Method type (function, event, or sequence) does not match super script declaration");
    } else {
        // Works on a copy resolved in this type's context, since the inherited type was resolved
        // when it was declared and an unresolved name would not equal it. It is compared only when
        // the kinds agree, so a wrong kind is not reported twice over.
        ScriptTypeDesc returnType(prototype.ReturnType());
        ResolveType(type, returnType);
        if (!returnType.Equals(inherited.returnType))
            report("Return type does not match super script declaration");
    }
    bool parametersMatch = prototype.Parameters().Count() == inherited.parameters.Count();
    // The loop is skipped when the counts differ and stops at the first mismatch, so the
    // parameters give one message at most.
    for (int32_t i = 0; parametersMatch && i < prototype.Parameters().Count(); ++i) {
        ScriptTypeDesc parameterType(*prototype.Parameters()[i]->GetType());
        ResolveType(type, parameterType);
        parametersMatch = parameterType.Equals(inherited.parameters[i].type);
    }
    if (!parametersMatch)
        report("Method parameters do not match super script declaration");
    if (inherited.flags & ScriptMethodDecl::kFinal)
        report("Cannot override function already declared final.");
    // Written into the modifiers because DeclareMethod derives the declaration's flags from them
    // later; an override of a private or protected method is therefore just as restricted without
    // saying so.
    if (inherited.flags & ScriptMethodDecl::kPrivate)
        prototype.SetModifiers(prototype.Modifiers() | kModPrivate);
    if (inherited.flags & ScriptMethodDecl::kProtected)
        prototype.SetModifiers(prototype.Modifiers() | kModProtected);
    return ok;
}

// Fills one declaration from its prototype. The dispatch index was settled by DeclareType and is
// stored as given.
void Compiler::DeclareMethod(ScriptType* type, ScriptMethodDecl& declaration, PrototypeSrc* prototype,
                             uint16_t dispatch) const
{
    declaration.owner = type;
    declaration.source = prototype;
    declaration.name = prototype->GetName();
    declaration.dispatch = dispatch;
    declaration.kind = uint8_t(prototype->Kind());
    const int32_t modifiers = prototype->Modifiers();
    declaration.flags = uint8_t(((modifiers & kModFinal) ? ScriptMethodDecl::kFinal : 0) |
                                ((modifiers & kModProtected) ? ScriptMethodDecl::kProtected : 0) |
                                ((modifiers & kModPrivate) ? ScriptMethodDecl::kPrivate : 0));
    if (declaration.name.canonical == kTokenStart) {
        bool faulty = false;
        if (declaration.kind != ScriptMethodDecl::kSequence) {
            // Index 0 is treated as a sequence everywhere, so a start declared as another kind is
            // turned into one even though it is reported.
            declaration.kind = ScriptMethodDecl::kSequence;
            faulty = true;
        }
        if (!prototype->Parameters().IsEmpty())
            faulty = true;
        if (faulty) {
            ReportMemberError(type, prototype, "Invalid start sequence definition.");
            // Returning here leaves the declaration without parameters or a return type, the same
            // shape as the built-in start.
            return;
        }
    }
    // Only functions get a return type; for events and sequences the field stays at its default.
    if (declaration.kind == ScriptMethodDecl::kFunction) {
        declaration.returnType = prototype->ReturnType();
        if (!ResolveType(type, declaration.returnType))
            ReportMemberError(type, prototype, "Invalid return type.");
    }
    DeclareVariables(type, prototype->Parameters(), declaration.parameters, "Invalid argument type.");
}

// Fills parameters or locals one for one from their sources. A variable with an unknown type is
// reported but keeps its place, with int as its type, so indices still match the source.
void Compiler::DeclareVariables(ScriptType* type, const Array<RefCountPtr<DataSrc>>& sources,
                                CountedArray<ScriptVariable>& variables, const char* typeError) const
{
    variables.Allocate(sources.Count());
    for (int32_t i = 0; i < sources.Count(); ++i) {
        DataSrc* source = sources[i].Get();
        ScriptVariable& variable = variables[i];
        variable.name = source->GetName();
        variable.type = *source->GetType();
        variable.source = source;
        if (!ResolveType(type, variable.type))
            ReportMemberError(type, source, typeError);
    }
}

void Compiler::DeclareStateFunction(ScriptType* type, ScriptMethod& method, FunctionSrc* function,
                                    const Map<uint16_t, int32_t>& states) const
{
    method.source = function;
    auto state = function->State() ? states.Find(function->State()->Name().canonical) : states.end();
    // A body outside any state, or in one that is not listed, goes to index 0, the row that
    // BuildStateTables uses as the default.
    method.state = uint16_t(state != states.end() ? state->second : 0);
    method.flags = (function->Modifiers() & kModNative) ? ScriptMethod::kNative : 0;
    DeclareVariables(type, function->Locals(), method.locals, "Invalid data type.");
}

void Compiler::DeclareData(ScriptType* type, const Map<uint16_t, int32_t>& states)
{
    const ScriptSource* source = type->Source();
    type->DataMembers().Allocate(source->Data().Count());
    for (int32_t i = 0; i < source->Data().Count(); ++i) {
        DataSrc* dataSource = source->Data()[i].Get();
        ScriptVariable& member = type->DataMembers()[i];
        member.name = dataSource->GetName();
        member.type = *dataSource->GetType();
        member.source = dataSource;
        if (!ResolveType(type, member.type)) {
            ReportMemberError(type, dataSource, "Invalid data type.");
            // A member with an unknown type keeps its place in the array, but without flags or an
            // initial value.
            continue;
        }
        member.flags = VariableFlags(dataSource->Modifiers());
        if (!dataSource->InitWords().IsEmpty())
            member.initial = InitialValue(type, member, *dataSource, states);
    }
}

// Converts a parsed initializer to the word stored for the member. The first word is the token's
// kind and the second its value; the caller has to make sure there is at least one word.
ScriptWord Compiler::InitialValue(ScriptType* type, ScriptVariable& member, const DataSrc& source,
                                  const Map<uint16_t, int32_t>& states) const
{
    const Array<int32_t>& words = source.InitWords();
    const int32_t code = words[0];
    const uint32_t value = words.Count() > 1 ? uint32_t(words[1]) : 0;
    switch (member.type.Kind()) {
    case kTypeBool: return value & 0xFF;
    // A numeric constant of the other kind is converted by value, not by bits: 3 given to a float
    // member is stored as 0x40400000, the bits of 3.0.
    case kTypeInt: return code == kTokenFloatConst ? uint32_t(ScriptFloatToInt(AsFloat(value))) : value;
    case kTypeFloat: return code == kTokenIntConst ? FloatBits(float(int32_t(value))) : value;
    case kTypeString: return value & 0xFFFF;
    case kTypeState: {
        // The stored value is the state's index in this type, so the name has to be one of its own
        // or inherited states.
        auto state = states.Find(ScriptName::FromWord(value).canonical);
        if (code == kTokenIdent && state != states.end())
            return ScriptWord(state->second);
        ReportMemberError(type, &source, "Undefined state in initializer.");
        return 0;
    }
    case kTypeNative: {
        if (code != kTokenNative)
            return 0;
        NativeType* native = member.type.GetNativeType();
        ScriptWord parsed = 0;
        const Array<uint8_t>& bytes = source.InitBytes();
        if (native && native->ParseInitializer(bytes.begin(), uint32_t(bytes.Count()), parsed)) {
            // SetNativeInitial works on the member directly. Returning member.initial lets the
            // caller's assignment write the same word back, where returning parsed could replace
            // what was set.
            member.SetNativeInitial(native, parsed);
            return member.initial;
        }
        String text = String::FromText("Error in ");
        text += Spelling(member.type.Name().spelled);
        text.AppendCText(" initializer.\n");
        ReportMemberError(type, &source, text.CText());
        return 0;
    }
    case kTypeEnum: {
        int32_t found = 0;
        const uint16_t item = ScriptName::FromWord(value).canonical;
        // The item has to belong to the member's own enumeration; the same item name in another
        // one does not count.
        if (code == kTokenIdent && FindEnumValue(type, member.type.Name(), item, found))
            return uint32_t(found);
        ReportMemberError(type, &source, "Undefined enumeration in initializer.");
        return 0;
    }
    default: return 0;
    }
}

bool Compiler::FindEnumValue(const ScriptType* type, ScriptName enumName, uint16_t item, int32_t& value) const
{
    // The values of the item's name, nearest type first: the first of the enumeration named.
    const ScopeEntry* entry = m_scopes.FindEnum(type, item);
    for (const ScopeItem* found = entry ? entry->items : nullptr; found; found = found->next) {
        LookupSteps::Add();
        // Items of several enumerations can share a name, so the enumeration's name is compared as
        // well as the item's kind.
        if (found->kind == ScopeItem::kEnumValue && found->scriptEnum->name.SameAs(enumName)) {
            value = found->value->value;
            return true;
        }
    }
    return false;
}

// The number of declarations that use the name in this type and its chain, or 0 when it is
// unknown. The checks below compare it with the number that is allowed.
int32_t Compiler::CountIdentifier(const ScriptType* type, uint16_t key) const
{
    const ScopeEntry* entry = m_scopes.Find(type, key);
    return entry ? entry->identifiers : 0;
}

// Redeclaring an inherited enumeration is allowed. With one of that name in the super type the
// count has to be 2; a data member or a second enumeration of the name here makes it larger and is
// reported. Stops at the first fault.
bool Compiler::CheckDuplicateEnums(ScriptType* type) const
{
    for (const ScriptEnum& scriptEnum : type->Enums()) {
        const ScopeEntry* inherited = m_scopes.Find(type->Super(), scriptEnum.name.canonical);
        const int32_t expected = 1 + (inherited ? inherited->enums : 0);
        if (CountIdentifier(type, scriptEnum.name.canonical) != expected) {
            const String text = WithName("Duplicate identifier: ", scriptEnum.name);
            ReportMemberError(type, scriptEnum.source.Get(), text.CText());
            return false;
        }
    }
    return true;
}

bool Compiler::CheckDuplicateData(ScriptType* type) const
{
    for (const ScriptVariable& member : type->DataMembers()) {
        // A member redeclared with the type it has in a super type is that member again.
        const int32_t expected =
            1 + ScopeIndex::CountMembers(m_scopes.Find(type->Super(), member.name.canonical), member.type);
        // An inherited member of the same type raises the allowed count to 2. One of another type
        // leaves it at 1, so the redeclaration is reported.
        if (CountIdentifier(type, member.name.canonical) != expected) {
            ReportMemberError(type, member.source.Get(), WithName("Duplicate identifier: ", member.name).CText());
            return false;
        }
    }
    return true;
}

bool Compiler::CheckDuplicateStates(ScriptType* type) const
{
    // States() also contains the states copied from the super type, so an inherited state is
    // counted once more for this type.
    for (const ScriptName& state : type->States()) {
        const ScopeEntry* inherited = m_scopes.Find(type->Super(), state.canonical);
        const int32_t expected = 1 + (inherited ? inherited->states : 0);
        if (CountIdentifier(type, state.canonical) != expected) {
            ReportDeclError(type->Source(), WithName("Duplicate identifier: ", state).CText());
            return false;
        }
    }
    return true;
}

bool Compiler::CheckDuplicateFunctions(ScriptType* type) const
{
    // Bodies by state and name; the first body that has another is reported.
    const CountedArray<ScriptMethod>& methods = type->Methods();
    const auto keyOf = [](const ScriptMethod& method) {
        // State in the upper 16 bits and method name in the lower: state 2 with name 0x31 gives
        // 0x00020031. The same name in two states therefore has two keys and is no duplicate.
        return uint32_t(method.state) << 16 | method.declaration->name.canonical;
    };
    Map<uint32_t, int32_t> bodies;
    for (const ScriptMethod& method : methods) {
        LookupSteps::Add();
        ++bodies[keyOf(method)];
    }
    for (const ScriptMethod& method : methods) {
        if (bodies[keyOf(method)] > 1) {
            ReportDeclError(type->Source(),
                            WithName("Duplicate function in the same state scope: ", method.declaration->name).CText());
            return false;
        }
    }
    // Reached only when no body is duplicated.
    for (const ScriptMethod& method : methods) {
        if (!CheckFunctionLocals(method)) {
            ReportDeclError(type->Source(),
                            WithName("Duplicate identifier in function: ", method.declaration->name).CText());
            return false;
        }
    }
    return true;
}

bool Compiler::CheckFunctionLocals(const ScriptMethod& method)
{
    // Parameters and locals go into one set, because a body refers to both by bare name and a
    // local must not repeat a parameter.
    Set<uint16_t> names;
    for (const ScriptVariable& parameter : method.declaration->parameters) {
        LookupSteps::Add();
        if (!names.Insert(parameter.name.canonical).second)
            return false;
    }
    for (const ScriptVariable& local : method.locals) {
        LookupSteps::Add();
        if (!names.Insert(local.name.canonical).second)
            return false;
    }
    return true;
}

void Compiler::LayoutData()
{
    for (const RefCountPtr<ScriptType>& type : m_work) {
        // A frame or instance data past 16-bit sizes would wrap: the type stays uncompiled.
        if (!LayoutFrames(type.Get()) || !LayoutInstanceData(type.Get()))
            m_failed.Insert(type.Get());
    }
}

// Places the parameters of the type's own declarations first, then each body's locals behind the
// parameters of its declaration. Bodies of one method in different states share the parameter
// offsets but have frames of their own.
bool Compiler::LayoutFrames(ScriptType* type)
{
    for (ScriptMethodDecl& declaration : type->Declarations()) {
        // A method that returns a value begins its frame with the address the result is written
        // to, so its parameters start after that.
        uint32_t offset = declaration.ReturnsValue() ? kScriptResultAddressSize : 0;
        for (ScriptVariable& parameter : declaration.parameters) {
            if (!PlaceSlot(offset, parameter.type, parameter.offset)) {
                ReportMemberError(type, parameter.source.Get(), "Invalid array size.");
                return false;
            }
        }
    }
    for (ScriptMethod& method : type->Methods()) {
        const ScriptMethodDecl& declaration = *method.declaration;
        uint32_t offset = declaration.ReturnsValue() ? kScriptResultAddressSize : 0;
        bool plain = true;
        // The declaration's parameters are placed already (an inherited one by its own type).
        for (const ScriptVariable& parameter : declaration.parameters) {
            // Continues from the end of the last parameter instead of adding up sizes, so
            // alignment gaps are included: a 1-byte parameter at 0 and a 4-byte one at 4 leave the
            // offset at 8.
            offset = parameter.offset + uint32_t(SlotBytes(parameter.type));
            plain = plain && parameter.type.IsPlain();
        }
        for (ScriptVariable& local : method.locals) {
            if (!PlaceSlot(offset, local.type, local.offset)) {
                ReportMemberError(type, local.source.Get(), "Invalid array size.");
                return false;
            }
            plain = plain && local.type.IsPlain();
        }
        // PlaceSlot keeps offsets within 0xFFFF, so the cast loses nothing. The size is not final:
        // AddResultSlot enlarges it while the body is compiled.
        method.frameSize = uint16_t(offset);
        method.plainFrame = plain;
    }
    return true;
}

// Appends the new members after the super type's data, so that an inherited member has the same
// offset in both types.
bool Compiler::LayoutInstanceData(ScriptType* type)
{
    const ScriptType* super = type->Super();
    // Byte 0 holds the current state.
    uint32_t offset = super ? super->DataSize() : 1;
    for (ScriptVariable& member : type->DataMembers()) {
        const ScriptVariable* inherited = ScopeIndex::FindMember(m_scopes.Find(super, member.name.canonical), member.type);
        if (inherited) {
            // A member redeclared with the same type shares the inherited storage and takes no new
            // bytes.
            member.offset = inherited->offset;
            continue;
        }
        if (!PlaceSlot(offset, member.type, member.offset)) {
            ReportMemberError(type, member.source.Get(), "Invalid array size.");
            return false;
        }
    }
    type->SetDataSize(uint16_t(offset));
    return true;
}

void Compiler::Generate()
{
    m_restart.Clear();
    for (const RefCountPtr<ScriptType>& held : m_work) {
        ScriptType* type = held.Get();
        // MarkCompiled below sets what this tests, so a super type in the same list has to be
        // generated before its subtypes.
        if (m_failed.Contains(type) || (type->Super() && !type->Super()->IsCompiled()))
            continue;
        BuildStateTables(type);
        // The tables are built even if this fails. Natives are bound before the bodies because
        // GenerateBodies rejects a native method that has no function yet.
        if (!BindNatives(type) || !GenerateBodies(type))
            continue;
        // Cleared only after success, both here and on the package's own entry of that name; a
        // type that failed keeps its flag.
        type->Source()->SetParsed(false);
        if (Package* package = type->GetPackage()) {
            if (const PackageSource* packageSource = package->GetSource()) {
                if (ScriptSource* declaration = packageSource->FindScript(type->Name().canonical))
                    declaration->SetParsed(false);
            }
        }
        type->MarkCompiled();
        // Objects are only noted here and started after the loop, when the other types of this
        // round have been generated too.
        for (ScriptObject* object : type->Instances())
            m_restart.Add(object->GetHandle());
    }
    // Through the handles: an object may be gone by the time an earlier one has started.
    Array<RefCountPtr<ScriptHandle>> restart(AllocKind::VykScript);
    // The list is moved out of the member, so a change to m_restart while an object starts cannot
    // disturb the loop below.
    restart.Swap(m_restart);
    for (const RefCountPtr<ScriptHandle>& handle : restart) {
        if (ScriptObject* object = handle->Get())
            object->StartObject();
    }
}

// Fills a grid with one row per state and one column per dispatch slot, then turns each row into a
// table. The order matters: inherited defaults, this type's bodies over them, and then the gaps,
// which are filled from a default row that has to be complete by then.
void Compiler::BuildStateTables(ScriptType* type)
{
    const ScriptType* super = type->Super();
    const int32_t states = type->NumStates();
    const int32_t slots = type->DispatchSlots();
    const int32_t superStates = super ? super->NumStates() : 0;
    const int32_t superSlots = super ? super->DispatchSlots() : 0;
    Array<ScriptMethod*> entries(states * slots, nullptr, AllocKind::VykScript);
    // Row by row: with 5 slots, state 2 and slot 3 are entry 13.
    auto at = [&](int32_t state, int32_t slot) -> ScriptMethod*& { return entries[state * slots + slot]; };

    // Row 0 starts as the super type's default row, and the type's own default bodies then replace
    // entries in it.
    for (int32_t m = 0; m < superSlots && m < slots && states > 0; ++m)
        at(0, m) = super->GetMethod(0, m);
    for (ScriptMethod& method : type->Methods()) {
        const uint16_t index = method.declaration->dispatch;
        if (index != ScriptMethodDecl::kNoDispatch && index < slots && method.state < states)
            at(method.state, index) = &method;
    }
    // A state the super type has keeps the super type's own entry for it; where that is only the
    // super type's default, this type's default takes its place. Start never comes from the default.
    for (int32_t j = 1; j < states && j < superStates; ++j) {
        for (int32_t m = 0; m < superSlots && m < slots; ++m) {
            if (at(j, m))
                continue;
            // Say slot 3 of the super type's default row is A and this type replaces it with C. If
            // the super type's state 1 has B in slot 3, B is kept; if it has A there, it merely
            // fell back to the default, so the row takes C.
            ScriptMethod* inherited = super->GetMethod(j, m);
            if (inherited != super->GetMethod(0, m))
                at(j, m) = inherited;
            else if (m >= 1)
                at(j, m) = at(0, m);
        }
    }
    for (int32_t j = 1; j < states; ++j) {
        // Covers what the loop above leaves out: new slots in inherited states and the slots of
        // new states. It begins at 1, so a new state without a start of its own has null in slot
        // 0.
        for (int32_t m = 1; m < slots; ++m) {
            if ((m >= superSlots || j >= superStates) && !at(j, m))
                at(j, m) = at(0, m);
        }
    }

    type->StateTables().Allocate(states);
    for (int32_t j = 0; j < states; ++j) {
        StateMethodTable& table = type->StateTables()[j];
        // A row can be shared only when it has the same length and the same entries as the super
        // type's; a single difference gives the state a table of its own.
        bool same = super && slots == superSlots && j < superStates;
        for (int32_t m = 0; same && m < slots; ++m)
            same = super->GetMethod(j, m) == at(j, m);
        if (same) {
            table.Share(super->StateTables()[j]);
            continue;
        }
        table.Create(uint16_t(slots));
        for (int32_t m = 0; m < slots; ++m)
            table.Set(m, at(j, m));
    }
}

// Connects a type to its C++ side. A script without a factory is acceptable and borrows one, while
// a value type without a registered native type is an error.
bool Compiler::BindNatives(ScriptType* type)
{
    ScriptManager* manager = ScriptManager::Instance();
    const uint16_t key = type->Name().canonical;
    if (!(type->Flags() & ScriptType::kValueType)) {
        ScriptFactory* factory = manager->FindFactory(key);
        if (!factory) {
            // A factory set earlier is kept; otherwise the super type's is used, and the manager's
            // default when there is none.
            if (!type->Factory())
                type->SetFactory(type->Super() && type->Super()->Factory() ? type->Super()->Factory()
                                                                           : manager->GetDefaultFactory());
            return true;
        }
        if (!factory->BindNatives(type)) {
            ReportDeclError(type->Source(), "Script source and C++ implementation are out of sync.");
            return false;
        }
        type->SetFactory(factory);
        return true;
    }
    NativeType* native = manager->FindNativeType(key);
    if (!native) {
        ReportDeclError(type->Source(), "Definition of unregistered native type.");
        return false;
    }
    if (!native->BindNatives(type)) {
        ReportDeclError(type->Source(), "Script source and C++ implementation are out of sync.");
        return false;
    }
    return true;
}

// Stops at the first method that fails, leaving the type unmarked. A native method needs one of
// its two function pointers, and the others need a parsed body.
bool Compiler::GenerateBodies(ScriptType* type)
{
    for (ScriptMethod& method : type->Methods()) {
        if (method.IsNative()) {
            if (!method.nativeFunction && !method.nativeSequence) {
                ReportMemberError(type, method.source.Get(), "Unimplemented native function.");
                return false;
            }
            continue;
        }
        if (!method.source || !method.source->Body()) {
            ReportMemberError(type, method.source.Get(), "Unimplemented script function.");
            return false;
        }
        if (!CompileBody(type, &method))
            return false;
    }
    return true;
}

} // namespace vyk
