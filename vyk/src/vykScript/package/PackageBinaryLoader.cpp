/*
 * Writes a package's compiled types as a binary payload and rebuilds them from it in small steps.
 * Write puts out the imports, then a type record for each compiled type, then a link record for
 * each in the same order, super types first. Reading follows that order: StepHeader loads the
 * imports, and StepRecords makes the types and then links them, because link records name types
 * and give indices into their methods and declarations, which must exist by then. LinkRecord
 * checks a type's code before marking it compiled, and DropBrokenLinks finally invalidates types
 * that use one left unlinked.
 */
#include "vykScript/package/PackageBinaryLoader.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/CodeWordCursor.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>

namespace vyk {

namespace {

// Write puts out this version; StepHeader also reads version 0, whose records carry no length
// words and are therefore read in a single step.
constexpr int16_t kVersion = 1;
// Ends the table entries, the fix-ups of one body and the list of bodies. It stands where a state,
// a fix-up kind or a body index would, so none of these can have this value.
constexpr uint16_t kEndOfList = 0xFFFF;
// The header waits for this much of the payload, or for all of it when it is shorter.
constexpr uint32_t kHeaderBytes = 1024;
// Nesting of array and map descriptors; a compiled type never comes near it.
constexpr int32_t kMaxTypeNesting = 16;
// Super-type chains longer than this are taken for loops.
constexpr int32_t kMaxSuperDepth = 256;

// What the word a fix-up rewrites stands for. A link-table entry is filled by one kind only: two
// instructions sharing an entry must want the same kind of pointer.
enum LinkTag : uint8_t { kLinkUnset = 0, kLinkNative, kLinkDeclaration, kLinkMethod, kLinkTables };

// The instance is dereferenced at once, so a script manager must exist whenever a package is
// written or read.
ScriptManager& Manager() { return *ScriptManager::Instance(); }

// Names travel as text because an id depends on the order in which one manager's table was filled.
// The reader interns the text again and gets the id of its own table.
void WriteName(ChunkOutput& output, int32_t id)
{
    output.WriteSymbol(Symbol::FromString(Manager().GetName(id)));
}

// Reads the fields of one record. Reads past the record's end come back as zeros and mark the input
// failed; a field that does not make sense clears ok. Either way the record is refused.
class RecordReader {
public:
    explicit RecordReader(ResourceInput& input) : in(input) {}

    // Both kinds of failure stay set, so a caller can read several fields in a row and ask once at
    // the end.
    bool Good() const { return ok && !in.Failed(); }
    // Answers false so that a bool reader can return the refusal directly.
    bool Refuse()
    {
        ok = false;
        return false;
    }
    // Whether count items of at least size bytes each can still be in the record.
    bool Room(uint64_t count, uint64_t size)
    {
        // The product is taken in 64 bits and cannot wrap. Callers ask before they allocate: 1000
        // items of 12 bytes need 12000 bytes left, or the count is refused before it costs memory.
        // The answer is ok itself, so an earlier refusal also makes it false.
        if (count * size > in.BytesLeft())
            ok = false;
        return ok;
    }
    uint8_t U8() { return in.ReadUInt8(); }
    uint16_t U16() { return in.ReadUInt16(); }
    int32_t I32() { return in.ReadInt32(); }
    // A name resolved into the name table (spelling = key); the empty name is id 0.
    int32_t NameId()
    {
        const Symbol& symbol = in.ReadSymbolRef();
        if (symbol.IsEmpty())
            return 0;
        const int32_t id = Manager().Names().Intern(String::FromText(symbol.CText()));
        // A ScriptName keeps an id in 16 bits; a larger one would be cut to another name.
        if (id < 0 || id > 0xFFFF)
            ok = false;
        return id;
    }
    ScriptName Name()
    {
        // The payload holds one spelling of each name, so the same id serves for comparing and for
        // printing.
        const uint16_t id = uint16_t(NameId());
        return {id, id};
    }
    // A name that must name something.
    ScriptName RequiredName()
    {
        const ScriptName name = Name();
        if (name.canonical == 0)
            ok = false;
        return name;
    }

    // Reads what WriteTypeDesc writes, calling itself for the element of an array or map. The
    // depth limit bounds that recursion: arrays and maps may stand at depths 0 to 15, so at most
    // 16 of them wrap a plain or named type.
    bool TypeDesc(ScriptTypeDesc& type, int32_t depth = 0)
    {
        const uint16_t kind = U16();
        switch (kind) {
        case kTypeVoid:
        case kTypeBool:
        case kTypeInt:
        case kTypeFloat:
        case kTypeString:
        case kTypeState: type.SetKind(kind); return Good();
        case kTypeArray: {
            ScriptTypeDesc element;
            if (depth >= kMaxTypeNesting || !TypeDesc(element, depth + 1))
                return Refuse();
            // The count follows the element, whose size is then known for the limit below: 16383
            // ints take 65532 bytes and pass, 16384 take 65536 and are refused.
            const int32_t count = I32();
            // No slot is larger than a frame or an object's data can be.
            if (count < 0 || uint64_t(count) * element.Size() > 0xFFFF)
                return Refuse();
            type.SetArray(count, element);
            return Good();
        }
        case kTypeMap: {
            ScriptTypeDesc element;
            if (depth >= kMaxTypeNesting || !TypeDesc(element, depth + 1))
                return Refuse();
            type.SetMap(element);
            return Good();
        }
        case kTypeNative: type.SetNativeType(RequiredName()); return Good();
        case kTypeScriptRef: type.SetScriptReference(RequiredName()); return Good();
        case kTypeEnum: type.SetEnumName(RequiredName()); return Good();
        // A type name not resolved yet (kind 8) is refused here too: a compiled type carries a
        // resolved kind.
        default: return Refuse();
        }
    }

    // A variable's type and offset (data members give the offset first), the slot lying inside size
    // bytes.
    bool Slot(ScriptVariable& variable, uint32_t size, bool offsetFirst = false)
    {
        int32_t offset = offsetFirst ? I32() : 0;
        if (!TypeDesc(variable.type))
            return false;
        if (!offsetFirst)
            offset = I32();
        // The sum is taken in 64 bits so that a large offset cannot wrap back into range. With 8
        // bytes of data an int at offset 4 just fits, and one at offset 5 is refused.
        if (offset < 0 || uint64_t(offset) + variable.type.Size() > size)
            return Refuse();
        variable.offset = uint32_t(offset);
        return Good();
    }

    ResourceInput& in;
    bool ok = true;
    // Whether the last member's constant was refused by its native type: the member starts without one.
    bool refusedConstant = false;
};

// The order is a contract with RecordReader::TypeDesc: kind, then element, then the count for an
// array. Changing one side alone puts the reader out of step.
void WriteTypeDesc(ChunkOutput& output, const ScriptTypeDesc& type)
{
    output.WriteUInt16(uint16_t(type.Kind()));
    switch (type.Kind()) {
    case kTypeArray:
        WriteTypeDesc(output, *type.Element());
        output.WriteInt32(type.Count());
        break;
    case kTypeMap: WriteTypeDesc(output, *type.Element()); break;
    case kTypeNative:
    case kTypeScriptRef:
    case kTypeEnum: WriteName(output, type.Name().canonical); break;
    default: break;
    }
}

// A presence word of 1 or 0 comes first, then the value. The 4-byte kinds, bools and states write
// their value even when it is 0, while a string or native member without a constant writes just
// the 0.
void WriteInitial(ChunkOutput& output, const ScriptVariable& member)
{
    switch (member.type.Kind()) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypeState:
    case kTypeEnum:
        output.WriteUInt16(1);
        // The initial value is a pointer-sized word, but these kinds use its low 32 bits, so the
        // payload does not depend on the pointer size.
        output.WriteInt32(int32_t(uint32_t(member.initial)));
        return;
    case kTypeString:
        if (member.initial != 0) {
            output.WriteUInt16(1);
            // A string constant is held as its id in the name table, so it goes out as text like a
            // name.
            WriteName(output, int32_t(member.initial));
            return;
        }
        break;
    case kTypeNative:
        if (member.InitialType()) {
            output.WriteUInt16(1);
            // The value gets its own length so that a reader that does not find the native type
            // can step over it and go on with the next member.
            output.BeginSizedBlock();
            member.SaveNativeInitial(output);
            output.EndChunk();
            return;
        }
        break;
    default: break;
    }
    output.WriteUInt16(0);
}

bool ReadInitial(RecordReader& reader, ScriptVariable& member)
{
    reader.refusedConstant = false;
    const uint16_t present = reader.U16();
    // A word other than 1 counts as no constant, and the member's initial value is left as it was
    // made.
    if (present != 1)
        return reader.Good();
    switch (member.type.Kind()) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypeState:
    case kTypeEnum: member.initial = ScriptWord(uint32_t(reader.I32())); break;
    case kTypeString: member.initial = ScriptWord(reader.NameId()); break;
    case kTypeNative: {
        const uint32_t length = reader.in.ReadUInt32();
        if (!reader.Room(length, 1))
            return false;
        // The native type reads inside the constant's own length. Whether it reads all of it, part
        // of it or is not found, the record goes on right after the constant.
        reader.in.EnterChunk(length);
        if (NativeType* native = member.type.GetNativeType()) {
            member.LoadNativeInitial(native, reader.in);
            // Only a value a native type can read back is written: none read is one it refused.
            reader.refusedConstant = member.initial == 0;
        }
        reader.in.LeaveChunk();
        break;
    }
    default: break;
    }
    return reader.Good();
}

// Every type the package can reach: its own, then those of its imports, breadth-first.
void CollectReachableTypes(const Package* package, Array<ScriptType*>& types)
{
    // The queue also serves as the list of packages seen. Testing it before adding ends the walk
    // when two packages import each other, and lists a package imported along two ways once.
    Array<const Package*> queue(AllocKind::VykScript);
    queue.Add(package);
    // The count is read again on each pass because the body adds imports to the queue it walks.
    for (int32_t next = 0; next < queue.Count(); ++next) {
        for (const auto& entry : queue[next]->Types())
            types.Add(entry.second.Get());
        for (const RefCountPtr<Package>& import : queue[next]->Imports()) {
            if (std::find(queue.begin(), queue.end(), import.Get()) == queue.end())
                queue.Add(import.Get());
        }
    }
}

// The type whose methods hold the body, and its index there; null when none of the types does.
ScriptType* MethodOwner(const Array<ScriptType*>& types, const ScriptMethod* method, int32_t& index)
{
    for (ScriptType* type : types) {
        const CountedArray<ScriptMethod>& methods = type->Methods();
        // A type's methods lie in one array, so an address between its first and its end belongs
        // to this type, and the distance from the first is the index. The count is tested first
        // because an empty array has no first element.
        if (methods.Count() > 0 && method >= &methods[0] && method < &methods[0] + methods.Count()) {
            index = int32_t(method - &methods[0]);
            return type;
        }
    }
    return nullptr;
}

// The index of a declaration in its owner's declarations, or -1.
int32_t DeclarationIndex(const ScriptMethodDecl* declaration)
{
    // A null declaration, or one without an owner, has no place to be named by and gives -1, as
    // does one not found in its owner.
    const ScriptType* owner = declaration ? declaration->owner : nullptr;
    if (!owner)
        return -1;
    const CountedArray<ScriptMethodDecl>& declarations = owner->Declarations();
    for (int32_t i = 0; i < declarations.Count(); ++i) {
        if (&declarations[i] == declaration)
            return i;
    }
    return -1;
}

ScriptType* TablesOwner(const Array<ScriptType*>& types, const CountedArray<StateMethodTable>* tables)
{
    // Tables are told apart by address, not content: the link points at the state table list of
    // one particular type.
    for (ScriptType* type : types) {
        if (&type->StateTables() == tables)
            return type;
    }
    return nullptr;
}

// The eight counts and sizes after the name let ReadTypeRecord check and allocate before it reads
// items. Items are written in array order, since link records later refer to methods and
// declarations by index, and the field order must match the reader's.
void WriteTypeRecord(ChunkOutput& output, const ScriptType& type)
{
    WriteName(output, type.Name().canonical);
    output.WriteUInt16(type.Flags());
    output.WriteUInt16(type.DataSize());
    output.WriteUInt16(type.DispatchSlots());
    output.WriteUInt16(uint16_t(type.States().Count()));
    output.WriteUInt16(uint16_t(type.Enums().Count()));
    output.WriteUInt16(uint16_t(type.DataMembers().Count()));
    output.WriteUInt16(uint16_t(type.Declarations().Count()));
    output.WriteUInt16(uint16_t(type.Methods().Count()));
    for (const ScriptName& state : type.States())
        WriteName(output, state.canonical);
    for (const ScriptEnum& item : type.Enums()) {
        WriteName(output, item.name.canonical);
        // The enumeration's first word, which is always 0.
        output.WriteUInt16(0);
        output.WriteUInt16(uint16_t(item.values.Count()));
        // The names go out in one pass and the values in a second, and the reader uses the same
        // two loops.
        for (const ScriptEnumValue& value : item.values)
            WriteName(output, value.name.canonical);
        for (const ScriptEnumValue& value : item.values)
            output.WriteInt32(value.value);
    }
    for (const ScriptVariable& member : type.DataMembers()) {
        WriteName(output, member.name.canonical);
        output.WriteUInt16(uint16_t(member.flags));
        output.WriteInt32(int32_t(member.offset));
        WriteTypeDesc(output, member.type);
        WriteInitial(output, member);
    }
    for (const ScriptMethodDecl& declaration : type.Declarations()) {
        WriteName(output, declaration.name.canonical);
        output.WriteUInt8(declaration.flags);
        output.WriteUInt8(declaration.kind);
        output.WriteUInt16(declaration.dispatch);
        WriteTypeDesc(output, declaration.returnType);
        output.WriteUInt16(uint16_t(declaration.parameters.Count()));
        // Parameters, like locals further down, go out without their names: a type and an offset
        // are all that the reader restores.
        for (const ScriptVariable& parameter : declaration.parameters) {
            WriteTypeDesc(output, parameter.type);
            output.WriteInt32(int32_t(parameter.offset));
        }
    }
    for (const ScriptMethod& method : type.Methods()) {
        // A body without a declaration gives -1, written as 0xFFFF. The reader refuses that, since
        // a 16-bit declaration count cannot exceed it.
        output.WriteUInt16(uint16_t(DeclarationIndex(method.declaration)));
        output.WriteUInt16(method.flags);
        output.WriteUInt16(method.state);
        output.WriteUInt16(method.frameSize);
        output.WriteUInt16(method.operandDepth);
        output.WriteUInt16(uint16_t(method.locals.Count()));
        for (const ScriptVariable& local : method.locals) {
            WriteTypeDesc(output, local.type);
            output.WriteInt32(int32_t(local.offset));
        }
        // A native body has no code, so its entry ends here. The reader makes the same test at the
        // same place.
        if (method.IsNative())
            continue;
        output.WriteInt32(method.code.Count());
        for (uint32_t word : method.code)
            output.WriteUInt32(word);
    }
}

// Lists the words of one body that mean something only in the running program: name ids and
// link-table entries. Each fix-up gives its kind, the position of the word and the names and
// indices from which LinkCode finds the target again.
void WriteFixups(ChunkOutput& output, const Array<ScriptType*>& types, const ScriptMethod& method)
{
    const int32_t count = method.code.Count();
    // The walk goes by whole instructions, because the words after an opcode are link indices that
    // could be mistaken for opcodes.
    for (int32_t at = 0; at < count; at += CodeWordCursor::InstructionLength(CodeOpcode(method.code[at]))) {
        const uint32_t word = method.code[at];
        const int32_t kind = OpcodeInfo(CodeOpcode(word)).fixup;
        if (kind < 0)
            continue;
        // These two kinds keep the name id in the instruction's own operand, so the position is
        // the instruction's. The other kinds keep a link index in the next word and write at + 1.
        if (kind == kFixString || kind == kFixTypeName) {
            output.WriteUInt16(uint16_t(kind)).WriteUInt16(uint16_t(at));
            WriteName(output, int32_t(CodeOperand(word)));
            continue;
        }
        if (at + 1 >= count)
            continue;
        const ScriptLink* link = method.Link(method.code[at + 1]);
        if (!link)
            continue;
        switch (kind) {
        case kFixNative:
            output.WriteUInt16(uint16_t(kind)).WriteUInt16(uint16_t(at + 1));
            WriteName(output, link->nativeType ? link->nativeType->Name().canonical : 0);
            break;
        case kFixDeclaration: {
            const int32_t index = DeclarationIndex(link->declaration);
            // The break leaves the switch before anything is written, so a target that cannot be
            // named leaves no half entry in the list.
            if (index < 0)
                break;
            output.WriteUInt16(uint16_t(kind)).WriteUInt16(uint16_t(at + 1));
            WriteName(output, link->declaration->owner->Name().canonical);
            output.WriteUInt16(uint16_t(index));
            break;
        }
        case kFixMethod: {
            int32_t index = 0;
            const ScriptType* owner = MethodOwner(types, link->method, index);
            if (!owner)
                break;
            output.WriteUInt16(uint16_t(kind)).WriteUInt16(uint16_t(at + 1));
            WriteName(output, owner->Name().canonical);
            output.WriteUInt16(uint16_t(index));
            break;
        }
        case kFixSuperCall: {
            // A super call uses two link words: the state tables at at + 1 and the declaration at
            // at + 2. Both targets are looked up before the first write, and the entry gives the
            // position of the first word alone.
            const ScriptLink* second = at + 2 < count ? method.Link(method.code[at + 2]) : nullptr;
            const ScriptType* tables = TablesOwner(types, link->stateTables);
            const int32_t index = second ? DeclarationIndex(second->declaration) : -1;
            if (!tables || index < 0)
                break;
            output.WriteUInt16(uint16_t(kind)).WriteUInt16(uint16_t(at + 1));
            WriteName(output, tables->Name().canonical);
            WriteName(output, second->declaration->owner->Name().canonical);
            output.WriteUInt16(uint16_t(index));
            break;
        }
        default: break;
        }
    }
    output.WriteUInt16(kEndOfList);
}

// Writes in the order LinkTables and LinkRecord read: the super type, one word per state telling
// whether its table is shared, the entries of the tables the type owns, then the fix-up list of
// each body with code.
void WriteLinkRecord(ChunkOutput& output, const Array<ScriptType*>& types, const ScriptType& type)
{
    const ScriptType* super = type.Super();
    output.WriteUInt16(super ? 1 : 0);
    if (super)
        WriteName(output, super->Name().canonical);
    const int32_t states = type.StateTables().Count();
    for (int32_t state = 0; state < states; ++state) {
        const StateMethodTable& table = type.StateTables()[state];
        const ScriptType* owner = nullptr;
        // For a table the type does not own, the walk goes up the super types to the nearest one
        // that owns the same entries. That type is named, and the entries are not written again.
        for (const ScriptType* s = super; !table.Owned() && s && !owner; s = s->Super()) {
            if (state < s->StateTables().Count() && s->StateTables()[state].Owned() &&
                s->StateTables()[state].SharesEntriesWith(table))
                owner = s;
        }
        output.WriteUInt16(owner ? 1 : 0);
        if (owner)
            WriteName(output, owner->Name().canonical);
    }
    for (int32_t state = 0; state < states; ++state) {
        const StateMethodTable& table = type.StateTables()[state];
        if (!table.Owned())
            continue;
        for (int32_t slot = 0; slot < table.Count(); ++slot) {
            int32_t index = 0;
            const ScriptMethod* method = table.Get(slot);
            const ScriptType* owner = method ? MethodOwner(types, method, index) : nullptr;
            // Slots without a body, or with one that no reachable type holds, are left out, so the
            // list has entries for filled slots alone.
            if (!owner)
                continue;
            output.WriteUInt16(uint16_t(state)).WriteUInt16(uint16_t(slot));
            WriteName(output, owner->Name().canonical);
            output.WriteUInt16(uint16_t(index));
        }
    }
    output.WriteUInt16(kEndOfList);
    for (int32_t i = 0; i < type.Methods().Count(); ++i) {
        const ScriptMethod& method = type.Methods()[i];
        if (method.IsNative() || method.code.Count() == 0)
            continue;
        output.WriteUInt16(uint16_t(i));
        WriteFixups(output, types, method);
    }
    output.WriteUInt16(kEndOfList);
}

// Whether the place an instruction's operand points to lies inside the frame, the object's data or the
// code, at the start of an instruction (starts marks them); word is the bytes a 32-bit read takes.
bool ReachesInside(ScriptReach reach, uint32_t instruction, int32_t at, const Array<uint8_t>& starts,
                   uint32_t frameSize, uint32_t dataSize, uint32_t word)
{
    const uint32_t operand = CodeOperand(instruction);
    // Jumps and spawns count from the word after the instruction: a jump of -3 at word 10 lands on
    // word 8. The 64-bit sum keeps a far target from wrapping into range.
    int64_t target = int64_t(at) + 1;
    switch (reach) {
    case ScriptReach::kNothing: return true;
    case ScriptReach::kFrameByte: return operand < frameSize;
    // The whole read must fit, not just its first byte: in a frame of 16 bytes a 4-byte read may
    // start at 12 but not at 13.
    case ScriptReach::kFrameWord: return uint64_t(operand) + word <= frameSize;
    case ScriptReach::kDataByte: return operand < dataSize;
    case ScriptReach::kDataWord: return uint64_t(operand) + word <= dataSize;
    case ScriptReach::kJump: target += CodeSignedOperand(instruction); break;
    case ScriptReach::kSpawn: target += operand; break;
    }
    // A target inside the code is still refused when it is not the first word of an instruction,
    // since a link index would then run as an opcode.
    return target >= 0 && target < starts.Count() && starts[int32_t(target)];
}

// Whether every place the code reaches lies inside it, its frame and its object's data, and whether
// every word that needs a fix-up got one of its kind.
bool CheckCode(const ScriptMethod& method, uint16_t dataSize, const Array<uint8_t>& fixed, const Array<uint8_t>& tags)
{
    const int32_t count = method.code.Count();
    // Code is walked twice: the first pass marks where instructions start, and the second tests
    // what they reach. One pass would not do, because a jump may lead forward to an instruction
    // not marked yet.
    Array<uint8_t> starts(count, 0, AllocKind::VykScript);
    int32_t at = 0;
    uint8_t last = kOpEnd;
    while (at < count) {
        starts[at] = 1;
        last = CodeOpcode(method.code[at]);
        at += CodeWordCursor::InstructionLength(last);
    }
    // A last instruction cut off in the middle carries the position past the end: a two-word one
    // on the last word gives count + 1. Refusing it here also means that the second pass can read
    // the words after an opcode.
    if (at != count || count == 0)
        return false;
    // The last instruction must not run on past the code.
    if (OpcodeInfo(last).flow != ScriptFlow::kStop)
        return false;
    // Word reads of a 32-bit value read a whole machine word: frames and data end in a pad for the rest.
    const uint32_t word = sizeof(ScriptWord) - kScriptBlockPad;
    for (at = 0; at < count; at += CodeWordCursor::InstructionLength(CodeOpcode(method.code[at]))) {
        const uint32_t instruction = method.code[at];
        const uint8_t opcode = CodeOpcode(instruction);
        if (!ReachesInside(OpcodeInfo(opcode).reach, instruction, at, starts, method.frameSize, dataSize, word))
            return false;
        const int32_t kind = OpcodeInfo(opcode).fixup;
        if (kind == kFixString || kind == kFixTypeName) {
            // Without a fix-up the operand is still an id of the name table the package was
            // written from, which names something else or nothing here.
            if (!fixed[at])
                return false;
            continue;
        }
        // A link word left as it stood may only name no entry, or an entry of the kind it wants.
        const auto wants = [&](int32_t wordAt, uint8_t tag) {
            // An index at or beyond the tags names no entry. That holds for every index in a body
            // without a fix-up list, whose tags are empty.
            const uint32_t index = method.code[wordAt];
            return index >= uint32_t(tags.Count()) || tags[int32_t(index)] == tag ||
                   tags[int32_t(index)] == kLinkUnset;
        };
        if (kind == kFixNative && !wants(at + 1, kLinkNative))
            return false;
        if (kind == kFixDeclaration && !wants(at + 1, kLinkDeclaration))
            return false;
        if (kind == kFixMethod && !wants(at + 1, kLinkMethod))
            return false;
        if (kind == kFixSuperCall && (!wants(at + 1, kLinkTables) || !wants(at + 2, kLinkDeclaration)))
            return false;
    }
    return true;
}

// What linking one type works with: the package its names are looked up in, and the reason it failed.
struct LinkScope {
    Package* package;
    ScriptType* type;
    // Refers to the string of LinkType, which prints it once linking has failed.
    String& why;

    // The type of that name in the package or the packages it imports; a name that finds none is
    // remembered for the message.
    ScriptType* Find(ScriptName name)
    {
        // Id 0 is the empty name and is not looked up; it gives null like a name that finds no
        // type.
        ScriptType* found = name.canonical != 0 ? package->FindType(name.canonical) : nullptr;
        if (!found && why.IsEmpty()) {
            why = String::FromText("no type '");
            why += Manager().GetName(name.canonical);
            why.AppendCText("'");
        }
        return found;
    }
    // Keeps the first reason; always false.
    bool Fail(const char* text)
    {
        if (why.IsEmpty())
            why = String::FromText(text);
        return false;
    }
};

// Whether the other type is one of the type's super types.
bool IsSuperOf(const ScriptType* other, const ScriptType* type)
{
    // The walk starts at the super type, so a type is not its own super. It comes to an end
    // because LinkTables has checked the chain for loops before setting it.
    for (const ScriptType* s = type->Super(); s; s = s->Super()) {
        if (s == other)
            return true;
    }
    return false;
}

// The super type, the state tables and their entries. The record is read to the end of the entries
// whatever fails, so that a version 0 payload stays in step.
bool LinkTables(RecordReader& reader, LinkScope& scope)
{
    ScriptType* type = scope.type;
    bool ok = true;
    if (reader.U16() == 1) {
        ScriptType* super = scope.Find(reader.Name());
        // A super type must be linked and must not lead back to the type.
        int32_t depth = 0;
        // The walk stops with a failure when it meets the type itself or reaches the 256th super
        // type, so a loop that does not pass through the type is caught too.
        for (const ScriptType* s = super; s && ok; s = s->Super())
            ok = s != type && ++depth < kMaxSuperDepth;
        // Requiring a compiled super type is why Write sorts by depth: the super type's link
        // record has to come first. When the name found nothing, Find has already given the
        // reason.
        ok = ok && super && super->IsCompiled();
        if (ok)
            type->SetSuper(super);
        else if (super)
            scope.Fail("its super type is not linked or leads back to it");
    }
    const int32_t states = type->NumStates();
    type->StateTables().Allocate(states);
    for (int32_t state = 0; state < states; ++state) {
        StateMethodTable& table = type->StateTables()[state];
        if (reader.U16() == 1) {
            // Only a super type's table may be shared: the type depends on its supers, so a table it
            // shares never goes before it does.
            const ScriptType* owner = scope.Find(reader.Name());
            if (owner && IsSuperOf(owner, type) && state < owner->StateTables().Count()) {
                table.Share(owner->StateTables()[state]);
                continue;
            }
            ok = scope.Fail("a state table is shared with a type that is not a super type");
        }
        // A state whose sharing was refused gets a table of its own as well, because the entries
        // read below are still stored and need one to go into.
        table.Create(type->DispatchSlots());
    }
    for (;;) {
        const uint16_t state = reader.U16();
        if (state == kEndOfList || !reader.Good())
            break;
        // All four fields are read before any is judged, so a refused entry does not shift the
        // ones after it.
        const uint16_t slot = reader.U16();
        ScriptType* owner = scope.Find(reader.Name());
        const uint16_t function = reader.U16();
        if (!owner || state >= states || slot >= type->DispatchSlots() || function >= owner->Methods().Count()) {
            ok = scope.Fail("a table entry names no body");
            continue;
        }
        // The table now points into the owner's array of bodies, which is why the owner is
        // recorded as a dependency right after.
        type->StateTables()[state].Set(slot, &owner->Methods()[function]);
        type->AddDependency(owner);
    }
    return ok;
}

// The fix-ups of one body: its run-time words rebuilt, then its code checked.
bool LinkCode(RecordReader& reader, LinkScope& scope, ScriptMethod& method)
{
    ScriptType* type = scope.type;
    const int32_t count = method.code.Count();
    // The link table has room for every index a word of the code may hold; each entry is filled by one
    // kind of fix-up only.
    uint32_t links = 0;
    // Sizes the link table as the highest index used plus one: indices 0 and 2 give 3 entries. An
    // index not below the number of code words is passed over, which keeps the table no larger
    // than the code itself.
    for (int32_t at = 0; at < count; at += CodeWordCursor::InstructionLength(CodeOpcode(method.code[at]))) {
        const int32_t kind = OpcodeInfo(CodeOpcode(method.code[at])).fixup;
        // Looks at one word after the instruction, or two for a super call. The string and type
        // name kinds, which lie below kFixNative, have no link word and skip the loop.
        for (int32_t next = 1; kind >= kFixNative && next <= (kind == kFixSuperCall ? 2 : 1); ++next) {
            if (at + next < count && method.code[at + next] < uint32_t(count))
                links = std::max(links, method.code[at + next] + 1);
        }
    }
    method.links.Allocate(int32_t(links));
    Array<uint8_t> fixedAt(count, 0, AllocKind::VykScript);
    Array<uint8_t> tags(int32_t(links), kLinkUnset, AllocKind::VykScript);
    // Claims an entry for one kind of pointer, or gives null when the index is out of range or the
    // entry already has another kind. Several instructions may share an entry of the same kind;
    // each fix-up then fills it again.
    const auto setLink = [&](uint32_t index, uint8_t tag) -> ScriptLink* {
        if (index >= links || (tags[int32_t(index)] != kLinkUnset && tags[int32_t(index)] != tag))
            return nullptr;
        tags[int32_t(index)] = tag;
        return &method.links[int32_t(index)];
    };
    const auto refuse = [&] { return scope.Fail("its code does not keep to its bounds or fix-ups"); };
    for (;;) {
        const uint16_t kind = reader.U16();
        if (kind == kEndOfList || !reader.Good())
            break;
        const uint16_t at = reader.U16();
        // Goes back from the rewritten word to its instruction: the same word for a string or type
        // name, the word before for a link. A link at position 0 would have its instruction at -1
        // and is refused.
        const int32_t instruction = kind <= kFixTypeName ? at : at - 1;
        if (kind > kFixSuperCall || instruction < 0 || at >= count ||
            OpcodeInfo(CodeOpcode(method.code[instruction])).fixup != kind)
            return refuse();
        uint32_t& word = method.code[at];
        switch (kind) {
        case kFixString:
        case kFixTypeName:
            // The opcode stays and the operand becomes the id the text has in this manager's
            // table.
            word = MakeCodeWord(ScriptOpcode(CodeOpcode(word)), uint32_t(reader.NameId()));
            fixedAt[at] = 1;
            break;
        case kFixNative: {
            const ScriptName name = reader.Name();
            ScriptLink* link = setLink(word, kLinkNative);
            if (!link)
                return refuse();
            // WriteFixups gives an empty name for a link without a native type, and that comes
            // back as a null pointer.
            link->nativeType = name.canonical ? Manager().FindNativeType(name.canonical) : nullptr;
            break;
        }
        case kFixDeclaration:
        case kFixMethod: {
            ScriptType* owner = scope.Find(reader.Name());
            const uint16_t item = reader.U16();
            const bool declaration = kind == kFixDeclaration;
            ScriptLink* link = setLink(word, declaration ? kLinkDeclaration : kLinkMethod);
            // The index is compared with the array it will be used on: declarations or methods,
            // depending on the kind.
            if (!owner || !link || item >= (declaration ? owner->Declarations().Count() : owner->Methods().Count()))
                return refuse();
            if (declaration)
                link->declaration = &owner->Declarations()[item];
            else
                link->method = &owner->Methods()[item];
            type->AddDependency(owner);
            break;
        }
        case kFixSuperCall: {
            ScriptType* tables = scope.Find(reader.Name());
            ScriptType* owner = scope.Find(reader.Name());
            const uint16_t item = reader.U16();
            ScriptLink* tablesLink = setLink(word, kLinkTables);
            // The second link word has no fix-up of its own, so it is filled here together with
            // the first, provided the code goes that far.
            ScriptLink* declarationLink = at + 1 < count ? setLink(method.code[at + 1], kLinkDeclaration) : nullptr;
            if (!tables || !owner || !tablesLink || !declarationLink || item >= owner->Declarations().Count())
                return refuse();
            tablesLink->stateTables = &tables->StateTables();
            declarationLink->declaration = &owner->Declarations()[item];
            type->AddDependency(tables);
            type->AddDependency(owner);
            break;
        }
        default: break;
        }
    }
    // The check has to wait until all fix-ups are read, because it asks which words were rewritten
    // and which kind each entry received.
    return CheckCode(method, type->DataSize(), fixedAt, tags) || refuse();
}

// The engine functions of the type's native methods, through its native type (a value type) or its
// factory; a type without a factory of its own makes its objects with its super type's, or plain ones.
bool BindType(LinkScope& scope)
{
    ScriptType* type = scope.type;
    ScriptManager& manager = Manager();
    const uint16_t key = type->Name().canonical;
    // A value type has no factory: its native type must be registered under the same name and
    // accept the type's native methods.
    if (type->Flags() & ScriptType::kValueType) {
        NativeType* native = manager.FindNativeType(key);
        return (native && native->BindNatives(type)) || scope.Fail("its native type is not registered or does not bind");
    }
    // A factory registered under the type's own name comes first, and its refusal fails the type.
    // Without one, a factory already set stays, then the super type's is taken, then the manager's
    // default. The super type was linked earlier, so its factory is settled by now.
    if (ScriptFactory* factory = manager.FindFactory(key)) {
        if (!factory->BindNatives(type))
            return scope.Fail("its factory does not bind its native methods");
        type->SetFactory(factory);
    } else if (!type->Factory()) {
        type->SetFactory(type->Super() && type->Super()->Factory() ? type->Super()->Factory()
                                                                   : manager.GetDefaultFactory());
    }
    return true;
}

} // namespace

ResourceLoaderContext* PackageBinaryLoader::CreateContext(ResourceInput& input, const Symbol& name)
{
    const int32_t nameId = NameId(name);
    // A package the manager already holds is handed back through a dummy context, and the input is
    // not read.
    if (Package* held = Manager().FindPackage(nameId))
        return new (AllocKind::VykSys) ResourceLoaderDummyContext(held);
    Package* package = CreatePackage(nameId);
    if (!package)
        return nullptr;
    return new (AllocKind::VykSys) PackageBinaryLoaderContext(*this, input, package);
}

void PackageBinaryLoader::Write(Package* package, ChunkOutput& output)
{
    output.WriteInt16(kVersion);
    output.WriteInt16(int16_t(package->Imports().Count()));
    for (const RefCountPtr<Package>& import : package->Imports())
        WriteName(output, import->Name());
    // Types that are not compiled are left out, so the type count and both runs of records cover
    // the same list in the same order.
    Array<ScriptType*> compiled(AllocKind::VykScript);
    for (const auto& entry : package->Types()) {
        if (entry.second->IsCompiled())
            compiled.Add(entry.second.Get());
    }
    // Fewest super types first, so that a super type is linked before the types built on it.
    std::sort(compiled.begin(), compiled.end(),
              [](const ScriptType* a, const ScriptType* b) { return a->Depth() < b->Depth(); });
    // Links and table entries may point into imported packages, so owners are searched in all
    // reachable types, not just in those written here.
    Array<ScriptType*> reachable(AllocKind::VykScript);
    CollectReachableTypes(package, reachable);
    output.WriteInt16(int16_t(compiled.Count()));
    // All type records go out before the first link record, since a body may refer to a type that
    // comes later in the list.
    for (const ScriptType* type : compiled) {
        output.BeginSizedBlock();
        WriteTypeRecord(output, *type);
        output.EndChunk();
    }
    for (const ScriptType* type : compiled) {
        output.BeginSizedBlock();
        WriteLinkRecord(output, reachable, *type);
        output.EndChunk();
    }
    // Takes the place of a length word after the last record. ReadLength asks for each record plus
    // 4 bytes behind it, so without this word the last record would be refused as longer than the
    // payload.
    output.WriteInt32(0);
}

PackageBinaryLoaderContext::PackageBinaryLoaderContext(PackageBinaryLoader& loader, ResourceInput& input,
                                                       Package* package)
    : m_loader(&loader), m_input(&input), m_package(package), m_budget(PerfTicksFromMilliseconds(1)), m_types(AllocKind::VykScript)
{
}

PackageBinaryLoaderContext::~PackageBinaryLoaderContext()
{
    ReleasePackage();
}

void PackageBinaryLoaderContext::ReleasePackage()
{
    // The context's references to the types go first, then the package, if this context still
    // answers for it.
    m_types.Clear();
    Package* package = m_package;
    m_package = nullptr;
    // After GetResult the package belongs to the caller and is left alone. Otherwise taking and
    // dropping a reference frees a package that nobody holds, while one held elsewhere lives on.
    if (package && !m_handedOver) {
        package->AddRef();
        package->ReleaseRef();
    }
}

int32_t PackageBinaryLoaderContext::Fail(const char* why)
{
    // The message needs the package's name, so it is printed before the release. GetResult gives
    // null afterwards, and the returned kDone lets a step end with a plain return of this call.
    if (m_package) {
        DebugPrint("Script package '%s' (bpackage): %s\n", Manager().GetName(m_package->Name()).CText(), why);
        ReleasePackage();
    }
    m_failed = true;
    m_state = kFinished;
    return kDone;
}

int32_t PackageBinaryLoaderContext::Step()
{
    // Reading and linking share one function because both go through length-prefixed records. Once
    // finished, further steps change nothing and answer kDone.
    switch (m_state) {
    case kReadHeader: return StepHeader();
    case kReadTypes:
    case kLinkTypes: return StepRecords();
    default: return kDone;
    }
}

RefCount* PackageBinaryLoaderContext::GetResult()
{
    PackageBinaryLoader::Counters& counters = m_loader->StepCounters();
    DebugTrace("##### Package %s: Load %d/%d, Link %d/%d\n",
               m_package ? Manager().GetName(m_package->Name()).CText() : "", counters.loadWaiting,
               counters.loadBudget, counters.linkWaiting, counters.linkBudget);
    counters = PackageBinaryLoader::Counters();
    // From here on the destructor no longer drops the package; the caller answers for it, or
    // receives null after a failure.
    m_handedOver = true;
    return m_package;
}

bool PackageBinaryLoaderContext::ReadLength()
{
    m_length = m_input->ReadUInt32();
    // The record and the length word after it must fit in what is left of the payload.
    if (m_input->Failed() || uint64_t(m_length) + 4 > m_input->BytesLeft())
        return false;
    // Waiting for the next length word along with the record means that this read does not have to
    // wait once the record is done. A record of 100 bytes needs 104.
    m_needed = m_length + 4;
    return true;
}

int32_t PackageBinaryLoaderContext::StepHeader()
{
    // A payload shorter than the header size would otherwise never become ready, so the smaller of
    // the two is waited for.
    if (uint32_t(m_input->GetAvailable()) < std::min(kHeaderBytes, m_input->BytesLeft()))
        return kWaiting;
    m_version = m_input->ReadInt16();
    if (m_version < 0 || m_version > kVersion) {
        DebugPrint("Script package '%s' (bpackage): unknown version %d, the package stays empty\n",
                   Manager().GetName(m_package->Name()).CText(), m_version);
        // The load ends without m_failed, so the result is the package with no types in it rather
        // than null.
        m_state = kFinished;
        return kDone;
    }
    const int32_t dependencies = m_input->ReadInt16();
    // A name takes at least 2 bytes, so a count that could not fit is refused before any package
    // is loaded for it.
    if (dependencies < 0 || uint64_t(dependencies) * 2 > m_input->BytesLeft())
        return Fail("dependency count larger than the payload");
    RecordReader reader(*m_input);
    for (int32_t i = 0; i < dependencies; ++i) {
        const int32_t nameId = reader.NameId();
        if (!reader.Good())
            return Fail("a dependency cannot be read");
        // A package never imports itself: it would hold itself alive.
        if (nameId == 0 || nameId == m_package->Name())
            continue;
        // A dependency that does not load is passed over. Types that need something from it fail
        // later, when LinkScope::Find does not find the name.
        if (RefCountPtr<Package> dependency = Manager().LoadPackage(nameId))
            m_package->AddImport(dependency.Get());
    }
    m_typeCount = m_input->ReadInt16();
    if (m_input->Failed() || m_typeCount < 0)
        return Fail("the header is cut short");
    // One place for each record, null at first. A refused record leaves its place null, so link
    // record i still meets type i.
    Array<RefCountPtr<ScriptType>> types(m_typeCount, RefCountPtr<ScriptType>(), AllocKind::VykScript);
    m_types.Swap(types);
    // Without lengths there is no telling whether a whole record has arrived, so a version 0
    // payload is read and linked to its end in this one step.
    if (m_version == 0) {
        for (int32_t i = 0; i < m_typeCount; ++i) {
            if (!ReadTypeRecord(i) && m_input->Failed())
                return Fail("a type record is cut short");
        }
        for (int32_t i = 0; i < m_typeCount; ++i) {
            m_input->ClearFailed();
            LinkType(i);
        }
        DropBrokenLinks();
        m_state = kFinished;
        return kDone;
    }
    if (m_typeCount == 0) {
        m_state = kFinished;
        return kDone;
    }
    // Reads the length of the first type record; from then on StepRecords reads each following
    // one.
    if (!ReadLength())
        return Fail("a record is longer than the payload");
    m_state = kReadTypes;
    m_position = 0;
    return uint32_t(m_input->GetAvailable()) < m_needed ? kWaiting : kMoreWork;
}

int32_t PackageBinaryLoaderContext::StepRecords()
{
    const PerfTicks start = ReadPerfCounter();
    PackageBinaryLoader::Counters& counters = m_loader->StepCounters();
    // Fixed for the whole step: the step ends when the state changes to linking, and the counters
    // at the end must still count for the phase that ran.
    const bool loading = m_state == kReadTypes;
    // A record is started when all of it and the next length word are there, so no record has to
    // be resumed halfway.
    while (uint32_t(m_input->GetAvailable()) >= m_needed) {
        // The record is read inside its length: nothing it says can reach past it.
        m_input->ClearFailed();
        m_input->EnterChunk(m_length);
        if (loading)
            ReadTypeRecord(m_position);
        else
            LinkType(m_position);
        m_input->LeaveChunk();
        // A damaged record costs its own type alone: leaving the chunk and clearing the failure
        // lets the next record start fresh.
        m_input->ClearFailed();
        ++m_position;
        const bool last = !loading && m_position == m_typeCount;
        if (last) {
            // The list ends with a length of 0, which is not looked at.
            m_input->ReadUInt32();
            DropBrokenLinks();
            m_state = kFinished;
            return kDone;
        }
        // After the last type record this reads the length of the first link record, so the change
        // of state below finds m_length and m_needed already set.
        if (!ReadLength())
            return Fail("a record is longer than the payload");
        if (loading && m_position == m_typeCount) {
            m_state = kLinkTypes;
            m_position = 0;
            break;
        }
        // The time is tested after a record, so a step that finds one ready finishes at least one,
        // even if that alone takes longer than the budget of one millisecond.
        if (ReadPerfCounter() - start > m_budget)
            break;
    }
    // A complete record still waiting means that the step gave way for time or for the change of
    // phase, and it asks to be called again. Otherwise the input has to deliver more first.
    if (uint32_t(m_input->GetAvailable()) >= m_needed) {
        ++(loading ? counters.loadBudget : counters.linkBudget);
        return kMoreWork;
    }
    ++(loading ? counters.loadWaiting : counters.linkWaiting);
    return kWaiting;
}

bool PackageBinaryLoaderContext::ReadTypeRecord(int32_t index)
{
    RecordReader r(*m_input);
    const ScriptName name = r.RequiredName();
    if (!r.Good())
        return false;
    // The type is built apart and joins m_types and the package at the very end, so a record
    // refused midway leaves nothing behind in either.
    RefCountPtr<ScriptType> type(new ScriptType(name));
    // These come in the order WriteTypeRecord gives them, and the counts are tested against the
    // record before any array is allocated. The 12 bytes of a member, for one, are 2 for the name,
    // 2 for the flags, 4 for the offset, 2 for the kind and 2 for the presence word.
    const uint16_t flags = r.U16();
    const uint16_t dataSize = r.U16();
    const uint16_t slots = r.U16();
    const uint16_t states = r.U16();
    const uint16_t enums = r.U16();
    const uint16_t members = r.U16();
    const uint16_t declarations = r.U16();
    const uint16_t functions = r.U16();
    // The smallest form of each item: a state's name; an enumeration's name, word and count; a member's
    // name, flags, offset, kind and presence flag; and so on.
    if (flags > 0xFF || !r.Room(states, 2) || !r.Room(enums, 6) || !r.Room(members, 12) ||
        !r.Room(declarations, 10) || !r.Room(functions, 12))
        return false;
    type->SetFlags(uint8_t(flags));
    type->SetDataSize(dataSize);
    type->SetDispatchSlots(slots);

    type->States().Allocate(states);
    for (ScriptName& state : type->States())
        state = r.Name();
    type->Enums().Allocate(enums);
    for (ScriptEnum& item : type->Enums()) {
        item.name = r.RequiredName();
        r.U16();
        const uint16_t values = r.U16();
        // Each value takes at least 6 bytes: 2 for its name and 4 for its number.
        if (!r.Room(values, 6))
            return false;
        item.values.Allocate(values);
        for (ScriptEnumValue& value : item.values)
            value.name = r.RequiredName();
        for (ScriptEnumValue& value : item.values)
            value.value = r.I32();
    }
    type->DataMembers().Allocate(members);
    for (ScriptVariable& member : type->DataMembers()) {
        member.name = r.RequiredName();
        member.flags = r.U16();
        // Byte 0 of the data is the current state.
        if (!r.Slot(member, dataSize, true) || member.offset == 0 || !ReadInitial(r, member))
            return false;
        if (r.refusedConstant)
            DebugPrint("Script package '%s' (bpackage): the constant of '%s' in '%s' is refused, the member starts "
                       "without one\n",
                       Manager().GetName(m_package->Name()).CText(), Manager().GetName(member.name.spelled).CText(),
                       Manager().GetName(name.spelled).CText());
    }
    type->Declarations().Allocate(declarations);
    for (ScriptMethodDecl& declaration : type->Declarations()) {
        declaration.owner = type.Get();
        declaration.name = r.RequiredName();
        declaration.flags = r.U8();
        declaration.kind = r.U8();
        declaration.dispatch = r.U16();
        // The dispatch slot later picks an entry in the state tables, which are created with this
        // number of slots, so it must lie below it or be the mark for no dispatch.
        if (declaration.kind > ScriptMethodDecl::kSequence ||
            (declaration.dispatch != ScriptMethodDecl::kNoDispatch && declaration.dispatch >= slots) ||
            !r.TypeDesc(declaration.returnType))
            return false;
        const uint16_t parameters = r.U16();
        if (!r.Room(parameters, 6))
            return false;
        declaration.parameters.Allocate(parameters);
        for (ScriptVariable& parameter : declaration.parameters) {
            // No frame size is known at this point, so the offset is held to the largest a frame
            // can have. The loop over the methods tests it again with the real frame.
            if (!r.Slot(parameter, 0xFFFF))
                return false;
        }
    }
    type->Methods().Allocate(functions);
    for (ScriptMethod& method : type->Methods()) {
        const uint16_t declaration = r.U16();
        method.flags = r.U16();
        method.state = r.U16();
        method.frameSize = r.U16();
        method.operandDepth = r.U16();
        const uint16_t locals = r.U16();
        if (declaration >= declarations || method.state >= states || !r.Room(locals, 6))
            return false;
        // Points into the declaration array filled above, so that array must not be allocated
        // again once the methods refer to it.
        method.declaration = &type->Declarations()[declaration];
        method.locals.Allocate(locals);
        // Stays true as long as each local and parameter is plain data, whose values need no
        // construction or destruction beyond their bytes. One string is enough to clear it.
        method.plainFrame = true;
        for (ScriptVariable& local : method.locals) {
            if (!r.Slot(local, method.frameSize))
                return false;
            method.plainFrame = method.plainFrame && local.type.IsPlain();
        }
        for (const ScriptVariable& parameter : method.declaration->parameters) {
            // Several bodies may share a declaration but have different frames, so the parameters
            // are measured against the frame of each body.
            if (uint64_t(parameter.offset) + parameter.type.Size() > method.frameSize)
                return false;
            method.plainFrame = method.plainFrame && parameter.type.IsPlain();
        }
        if (method.IsNative())
            continue;
        const int32_t words = r.I32();
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        if (words < 0 || !r.Room(uint32_t(words), 4))
            return false;
        method.code.Allocate(words);
        for (uint32_t& word : method.code)
            word = r.in.ReadUInt32();
    }
    if (!r.Good())
        return false;
    m_types[index] = type;
    m_package->AddType(type.Get());
    return true;
}

void PackageBinaryLoaderContext::LinkType(int32_t index)
{
    ScriptType* type = m_types[index].Get();
    String why;
    // A null type was refused when its type record was read, so its link record is passed over
    // without a message.
    if (LinkRecord(type, why) || !type)
        return;
    if (DebugLog* log = DebugLog::Primary())
        log->PrintChannel(kDebugChannelScript, "Script package '%s': type '%s' not linked: %s\n",
                          Manager().GetName(m_package->Name()).CText(),
                          Manager().GetName(type->Name().canonical).CText(), why.CText());
}

bool PackageBinaryLoaderContext::LinkRecord(ScriptType* type, String& why)
{
    if (!type)
        return false;
    RecordReader reader(*m_input);
    LinkScope scope{m_package, type, why};
    bool ok = LinkTables(reader, scope);
    const int32_t functions = type->Methods().Count();
    // Marks the bodies that had a fix-up list: a second list for the same body is refused, and
    // bodies without one are still checked below.
    Array<bool> linked(functions, false, AllocKind::VykScript);
    for (;;) {
        const uint16_t function = reader.U16();
        // A failure in the tables or in a body ends the reading here; StepRecords steps over the
        // rest of the record by its length.
        if (function == kEndOfList || !reader.Good() || !ok)
            break;
        if (function >= functions || type->Methods()[function].IsNative() || linked[function]) {
            ok = scope.Fail("a fix-up list names a body it cannot have");
            break;
        }
        linked[function] = true;
        ok = LinkCode(reader, scope, type->Methods()[function]);
    }
    // Bodies the link record says nothing of hold no run-time words, but must still keep to their code.
    for (int32_t i = 0; ok && i < functions; ++i) {
        // With no fixed words and no tags, a body passes only if it has no string or type name
        // instruction and keeps to its bounds.
        const ScriptMethod& method = type->Methods()[i];
        const Array<uint8_t> none(method.code.Count(), 0, AllocKind::VykScript);
        if (!method.IsNative() && !linked[i] && !CheckCode(method, type->DataSize(), none, Array<uint8_t>(AllocKind::VykScript)))
            ok = scope.Fail("its code does not keep to its bounds or fix-ups");
    }
    // A read past the end gives zeros, which may have looked valid so far, so the reader is asked
    // once more before anything is bound. Fail keeps an earlier reason if there is one.
    if (!reader.Good())
        return scope.Fail("its link record is damaged");
    // Binding comes last: it looks at the super type's factory, which LinkTables has made
    // reachable, and is skipped for a type that already failed.
    if (!ok || !BindType(scope))
        return scope.Fail("its link record does not fit its type");
    // Reached only when tables, code and binding all succeeded. The super type check and
    // DropBrokenLinks rely on this mark.
    type->MarkCompiled();
    return true;
}

void PackageBinaryLoaderContext::DropBrokenLinks()
{
    // A type is only as good as every type its records point into.
    bool changed = true;
    // Runs after all types had their turn, because a type may point to one linked later. It
    // repeats until a pass drops nothing: if A uses B, B uses C and C is not linked, the order A,
    // B drops B in the first pass and A in the second. Each further pass needs a type dropped in
    // the one before, so it ends.
    while (changed) {
        changed = false;
        for (const RefCountPtr<ScriptType>& type : m_types) {
            if (!type || !type->IsCompiled())
                continue;
            for (ScriptType* used : type->Uses()) {
                if (used->IsCompiled())
                    continue;
                if (DebugLog* log = DebugLog::Primary())
                    log->PrintChannel(kDebugChannelScript, "Script package '%s': type '%s' not linked: type '%s' is not\n",
                                      Manager().GetName(m_package->Name()).CText(),
                                      Manager().GetName(type->Name().canonical).CText(),
                                      Manager().GetName(used->Name().canonical).CText());
                type->Invalidate();
                changed = true;
                // One unlinked type is enough to invalidate this one, so the rest of its uses need
                // no look.
                break;
            }
        }
    }
}

} // namespace vyk
