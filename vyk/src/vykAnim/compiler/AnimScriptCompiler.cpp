/*
 * Gathers what an animation script says into tables: variables, structure types and their data,
 * declared functions and the arguments of calls. Each operation is small and works on state an
 * earlier one left, such as the open structure, the selected function table or the call being
 * built, so order matters. A call goes through BeginCall, the argument adders and EndCall, which
 * checks it against the selected table; MakeArgData then turns it into stored entries. Pool
 * strings and argument runs are referred to by position * 2 + 1, which leaves 0 free to mean none.
 */
#include "vykAnim/compiler/AnimScriptCompiler.h"

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/EventFuncNameMap.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kMessageLength = 1024;

// A message is cut at kMessageLength bytes.
__attribute__((format(printf, 1, 0))) void PrintMessage(const char* format, va_list args)
{
    // The finished text goes through "%s" because it can hold script names, and a percent sign in
    // one must not be read as a format again.
    DebugPrint("%s", FormattedText<kMessageLength>(format, args).CText());
}

} // namespace

// Lays the element out after those already there. With size 20, a float lands at offset 20 and
// makes the size 24; a structure of 32 bytes lands at offset 32 and makes the size 64.
bool AnimStructType::AddElement(const Symbol& elementName, uint8_t type, const Array<AnimStructType>& types)
{
    // A repeated name must leave before anything is changed, so that the offsets and the size stay
    // as they were.
    if (FindElement(elementName))
        return false;
    int32_t offset = size;
    int32_t elementSize = 4;
    if (type >= kArgStructure) {
        // Rounds up to the next multiple of 16: 20 + 15 is 35, and clearing the low four bits
        // gives 32. A size of 32 stays 32.
        offset = (size + 15) & ~15;
        elementSize = types[type - kArgStructure].size;
    }
    elements.Add(Element{elementName, type, offset});
    // Counting from the offset and not from the old size takes in the gap left by the alignment.
    size = offset + elementSize;
    return true;
}

const AnimStructType::Element* AnimStructType::FindElement(const Symbol& elementName) const
{
    // The answer points into the element list, so use it before another element is added.
    for (const Element& element : elements) {
        if (element.name == elementName)
            return &element;
    }
    return nullptr;
}

AnimScriptCompiler::AnimScriptCompiler(Array<RefCountPtr<AnimReel>>* reels, const Skeleton* skeleton,
                                       const AnimFuncLookup* lookup)
    : m_reels(reels), m_skeleton(skeleton), m_lookup(lookup)
{
    // The label is known from the start with index -1, so a state argument can name it without a
    // definition and without a message.
    m_stateMap.Insert(Symbol::FromText("st_end"), -1);
    // The array has no initial value of its own, so levels the script does not set would otherwise
    // hold garbage.
    for (float& distance : m_lodTests)
        distance = kFarDistance;
}

AnimScriptCompiler::~AnimScriptCompiler()
{
    // String variables and text arguments point at these copies, so neither may be read once the
    // compiler is gone.
    for (char* text : m_keptTexts)
        Free(text);
}

// Messages and position.

void AnimScriptCompiler::SetPosition(const String& file, int32_t line)
{
    m_file = file;
    m_line = line;
}

int32_t AnimScriptCompiler::Error(const char* text)
{
    // Unlike Fail, this leaves m_failed alone; the caller learns of the error from the returned 1
    // or from its own result.
    DebugPrint("Error: %s in file %s at line %d\n", text, FileText(), m_line);
    return 1;
}

void AnimScriptCompiler::Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintMessage(format, args);
    va_end(args);
}

void AnimScriptCompiler::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintMessage(format, args);
    va_end(args);
    // Only the flag is set and control returns to the caller, which has to pick its own fallback
    // or leave.
    m_failed = true;
}

// Texts.

const char* AnimScriptCompiler::KeepString(const char* text)
{
    const size_t length = strlen(text);
    // One byte more than strlen counts, for the terminator, which the memcpy below brings along.
    auto* copy = static_cast<char*>(Alloc(length + 1, AllocKind::Animation));
    memcpy(copy, text, length + 1);
    m_keptTexts.Add(copy);
    return copy;
}

// Appends the text with its terminator and answers its offset in odd form. In an empty pool "run"
// takes offsets 0 to 3 and gives 1; the next string starts at 4 and gives 9. Equal texts are not
// merged, so each call adds a new copy.
int32_t AnimScriptCompiler::AddPoolString(const char* text)
{
    if (!text)
        return 0;
    const int32_t offset = m_stringPool.Count();
    const int32_t length = int32_t(strlen(text));
    // Added a character at a time, the pool grows by doubling: reserving the exact size for every
    // string would copy the whole pool each time.
    for (int32_t i = 0; i <= length; ++i)
        m_stringPool.Add(text[i]);
    return offset * 2 + 1;
}

Symbol AnimScriptCompiler::Name(const char* text)
{
    const size_t length = strlen(text);
    // A name of exactly 255 characters still passes whole.
    if (length <= size_t(kMaxNameLength))
        return Symbol::FromText(text);
    // Two long names with the same first 255 characters become one symbol after the cut, so the
    // compile is marked failed while parsing can go on. The message shows 40 characters to stay
    // readable.
    Fail("Name %.40s... longer than %d characters in file %s at line %d\n", text, kMaxNameLength, FileText(), m_line);
    return Symbol::FromString(String::FromTextLen(text, kMaxNameLength));
}

// Extern names.

void AnimScriptCompiler::PushExternName(const char* name)
{
    // m_externDepth is the index of the top entry and is -1 when the stack is empty. With a limit
    // of 5, a push at depth 4 is refused, so indexes 0 to 4 are the ones used.
    if (m_externDepth + 1 >= kMaxExternDepth) {
        Fail("externname %s nested deeper than %d in file %s at line %d\n", name, kMaxExternDepth, FileText(), m_line);
        return;
    }
    // Each entry holds the whole joined path: pushing "a" and then "b" stores "a" and "a:b". That
    // is why a pop only has to step the index back, and why the length check looks at the joined
    // text.
    String joined = m_externDepth < 0 ? String::FromText(name) : m_externNames[m_externDepth];
    if (m_externDepth >= 0) {
        joined.AppendCText(":");
        joined.AppendCText(name);
    }
    if (joined.Length() > uint32_t(kMaxNameLength)) {
        Fail("externname %s longer than %d characters in file %s at line %d\n", name, kMaxNameLength, FileText(), m_line);
        return;
    }
    m_externNames[++m_externDepth] = joined;
}

void AnimScriptCompiler::PopExternName()
{
    // A pop on an empty stack is ignored, which keeps the index from going below -1.
    if (m_externDepth >= 0)
        --m_externDepth;
}

// Variables.

void AnimScriptCompiler::SetFloatVar(const char* name, float value, bool onlyWhenUndefined)
{
    const Symbol key = Name(name);
    // With onlyWhenUndefined an earlier value wins, so a script can give a default without
    // overriding what was set before. Floats, ints and strings have separate maps, so one name can
    // exist in all three.
    if (!onlyWhenUndefined || !m_floatVars.Contains(key))
        m_floatVars[key] = value;
}

void AnimScriptCompiler::SetIntVar(const char* name, int32_t value, bool onlyWhenUndefined)
{
    const Symbol key = Name(name);
    if (!onlyWhenUndefined || !m_intVars.Contains(key))
        m_intVars[key] = value;
}

void AnimScriptCompiler::SetStringVar(const char* name, const char* value, bool onlyWhenUndefined)
{
    const Symbol key = Name(name);
    if (!onlyWhenUndefined || !m_stringVars.Contains(key))
        m_stringVars[key] = KeepString(value);
}

float AnimScriptCompiler::GetFloatVar(const char* name)
{
    auto found = m_floatVars.Find(Name(name));
    if (found != m_floatVars.end())
        return found->second;
    // An undefined variable reads as zero and is only reported; it does not mark the compile
    // failed.
    Report("Variable %s not defined in file %s at line %d\n", name, FileText(), m_line);
    return 0.0f;
}

int32_t AnimScriptCompiler::GetIntVar(const char* name)
{
    auto found = m_intVars.Find(Name(name));
    if (found != m_intVars.end())
        return found->second;
    Report(":Variable %s not defined in file %s at line %d\n", name, FileText(), m_line);
    return 0;
}

const char* AnimScriptCompiler::GetStringVar(const char* name)
{
    auto found = m_stringVars.Find(Name(name));
    if (found != m_stringVars.end())
        return found->second;
    Report(":Variable %s not defined in file %s at line %d\n", name, FileText(), m_line);
    // The fallback is an empty text and not null, so a caller can read the result without a check.
    return "";
}

// Structures.

void AnimScriptCompiler::BeginStruct(const char* label)
{
    // Defining a label again adds a second type and points the label at it. Variables declared
    // earlier keep the number of the old type, and so their old layout.
    const Symbol key = Name(label);
    if (m_structTypeMap.Contains(key))
        Report("Warning::Structure %s already defined in file %s at line %d\n", label, FileText(), m_line);
    AnimStructType type;
    type.name = key;
    // The number is the type's index in m_structTypes, so it has to be read before the type is
    // added.
    type.number = m_structTypes.Count();
    m_structTypes.Add(type);
    m_structTypeMap[key] = type.number;
    m_currentStruct = type.number;
}

void AnimScriptCompiler::AddStructElement(uint8_t type, const char* name)
{
    // kArgEnd is what StructTypeCode answers for an unknown label, so such an element is dropped
    // here after its warning.
    if (m_currentStruct < 0 || type == kArgEnd)
        return;
    AnimStructType& current = m_structTypes[m_currentStruct];
    // A structure holding copies of a structure as big as itself doubles on every definition.
    const int32_t extra = type >= kArgStructure ? m_structTypes[type - kArgStructure].size + 16 : 4;
    // The test runs before the element is added and uses an upper bound: alignment adds at most 15
    // bytes, and 16 are allowed for. At size 20, a 32-byte structure counts as 48, giving 68,
    // while the real new size is 64.
    if (current.size + extra > kMaxStructSize) {
        Fail("Structure %s larger than %d bytes in file %s at line %d\n", current.name.CText(), kMaxStructSize,
             FileText(), m_line);
        return;
    }
    if (!current.AddElement(Name(name), type, m_structTypes))
        Report("Warning::Structure element %s already defined in file %s at line %d\n", name, FileText(), m_line);
}

void AnimScriptCompiler::EndStruct()
{
    if (m_currentStruct >= 0) {
        AnimStructType& current = m_structTypes[m_currentStruct];
        // Rounding here makes the type fill whole 16-byte steps, so 20 bytes become 32. Variables
        // and enclosing structures take their sizes from this value.
        current.size = (current.size + 15) & ~15;
    }
    m_currentStruct = -1;
}

uint8_t AnimScriptCompiler::StructTypeCode(const char* label)
{
    auto found = m_structTypeMap.Find(Name(label));
    // Type codes are bytes: only so many structure types can be named by one.
    if (found == m_structTypeMap.end() || found->second > 255 - kArgStructure) {
        Report("Warning::Structure %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return kArgEnd;
    }
    // Type 0 gives code 14 and type 241 gives 255, the last that fits in a byte. Later types were
    // turned away above, since the cast would wrap them onto other codes.
    return uint8_t(kArgStructure + found->second);
}

void AnimScriptCompiler::DeclareStructVar(const char* typeLabel, const char* variable)
{
    auto type = m_structTypeMap.Find(Name(typeLabel));
    if (type == m_structTypeMap.end()) {
        Report("Warning::Structure %s not defined in file %s at line %d\n", typeLabel, FileText(), m_line);
        return;
    }
    const Symbol key = Name(variable);
    // The new variable takes over the name after the warning. The old block stays in the data, so
    // indexes already handed out still fit.
    if (m_structVarMap.Contains(key))
        Report("Warning::StructVar %s already defined in file %s at line %d\n", variable, FileText(), m_line);
    const int32_t words = (m_structTypes[type->second].size + 3) / 4;
    // The block's first word is the count before the zeroed words are added, so this line has to
    // come before AddEach. A 32-byte type takes 8 words.
    AnimStructVar var{key, type->second, m_structData.Count()};
    m_structData.AddEach(words, [](int32_t) { return 0; });
    m_structVarMap[key] = m_structVars.Count();
    m_structVars.Add(var);
}

// Starts a walk that AccessElement carries on once for each element name and an Assign method
// ends. An unknown variable gives an access that is not valid, which the later steps pass over
// silently, so one mistake gives one message.
AnimStructAccess AnimScriptCompiler::BeginAccess(const char* variable)
{
    AnimStructAccess access;
    auto found = m_structVarMap.Find(Name(variable));
    if (found == m_structVarMap.end()) {
        Report("Warning::StructVar %s not defined in file %s at line %d\n", variable, FileText(), m_line);
        return access;
    }
    access.valid = true;
    access.variable = found->second;
    access.scope = m_structVars[found->second].type;
    return access;
}

void AnimScriptCompiler::AccessElement(AnimStructAccess& access, const char* element)
{
    if (!access.valid)
        return;
    const char* variable = m_structVars[access.variable].name.CText();
    // The last name reached a plain element, which has nothing inside it to look in.
    if (access.scope < 0) {
        Report("Warning::StructVar element %s outside scope for %s in file %s at line %d\n", element, variable,
               FileText(), m_line);
        access.valid = false;
        return;
    }
    const AnimStructType::Element* found = m_structTypes[access.scope].FindElement(Name(element));
    if (!found) {
        Report("Warning::StructVar element %s not defined for %s in file %s at line %d\n", element, variable,
               FileText(), m_line);
        access.valid = false;
        return;
    }
    // Offsets are relative to the enclosing structure, so they add up along the path: an element
    // at 16 and then one at 4 inside it reach byte 20, which is word 5 of the block.
    access.offset += found->offset;
    access.elementType = found->type;
    access.scope = found->type >= kArgStructure ? found->type - kArgStructure : -1;
}

namespace {

// The word of the variable's block that an access reaches, or null when it reaches none of its words: an
// access that stops at a whole structure is not a word to write.
int32_t* AccessWord(Array<int32_t>& data, const AnimStructVar& var, const Array<AnimStructType>& types,
                    const AnimStructAccess& access)
{
    const int32_t words = (types[var.type].size + 3) / 4;
    const int32_t word = access.offset / 4;
    // A structure with no elements has no words, so even offset 0 is turned away here.
    if (word >= words || var.data + word >= data.Count())
        return nullptr;
    return &data[var.data + word];
}

} // namespace

int32_t* AnimScriptCompiler::AssignedWord(const AnimStructAccess& access, uint8_t type, const char* typeName)
{
    if (!access.valid)
        return nullptr;
    // The type must match exactly; an int is not converted for a float element. An access with no
    // element names still has kArgEnd here and so matches none of the types the Assign methods ask
    // for.
    if (access.elementType != type) {
        Report("Warning::StructVar Access not %s in file %s at line %d\n", typeName, FileText(), m_line);
        return nullptr;
    }
    return AccessWord(m_structData, m_structVars[access.variable], m_structTypes, access);
}

void AnimScriptCompiler::AssignFloat(const AnimStructAccess& access, float value)
{
    if (int32_t* word = AssignedWord(access, kArgFloat, "float"))
        memcpy(word, &value, sizeof(value));
}

void AnimScriptCompiler::AssignInt(const AnimStructAccess& access, int32_t value)
{
    if (int32_t* word = AssignedWord(access, kArgInt, "int"))
        *word = value;
}

void AnimScriptCompiler::AssignString(const AnimStructAccess& access, const char* value)
{
    if (int32_t* word = AssignedWord(access, kArgString, "string"))
        *word = AddPoolString(value);
}

// Function tables, declarations and calls.

bool AnimScriptCompiler::IsFunction(const char* name) const
{
    // Looks the text up directly and not through Name, because a mere question must not report or
    // mark the compile failed. The answer depends on the table chosen with SelectTable.
    return m_tables[m_currentTable].functions.Contains(Symbol::FromText(name));
}

void AnimScriptCompiler::BeginDeclaration(const char* name)
{
    // Calls keep their name in m_name too, so a declaration has to be ended before a call is
    // begun.
    m_name = String::FromText(name);
    // The fresh record has kArgEnd in every type slot, so the list is terminated however many
    // arguments follow.
    m_declaration = FuncDecl();
    m_declarationCount = 0;
}

void AnimScriptCompiler::AddDeclarationArg(uint8_t type)
{
    // There are 20 slots for at most 19 types, so the last one stays kArgEnd, and EndCall relies
    // on finding it.
    if (m_declarationCount >= FuncDecl::kMaxArgs) {
        Fail("Function %s declares more than %d arguments in file %s at line %d\n", m_name.CText(), FuncDecl::kMaxArgs,
             FileText(), m_line);
        return;
    }
    m_declaration.argTypes[m_declarationCount++] = type;
}

bool AnimScriptCompiler::EndDeclaration()
{
    FuncTable& table = m_tables[m_currentTable];
    const Symbol key = Name(m_name.CText());
    if (table.functions.Contains(key)) {
        Report(":Function %s in file %s at line %d already defined\n", m_name.CText(), FileText(), m_line);
        return false;
    }
    // The number is taken only after the duplicate check, so a refused declaration leaves no gap:
    // the functions of a table are numbered 0, 1, 2 in the order they were declared.
    m_declaration.index = table.count++;
    table.functions.Insert(key, m_declaration);
    return true;
}

void AnimScriptCompiler::BeginCall(const char* name)
{
    // The cut happens here so that Name, which EndCall uses on m_name, gets a length it accepts
    // and the error is printed once.
    if (strlen(name) > size_t(kMaxNameLength)) {
        Fail("Function name %.40s... longer than %d characters in file %s at line %d\n", name, kMaxNameLength,
             FileText(), m_line);
        m_name = String::FromTextLen(name, kMaxNameLength);
    } else {
        m_name = String::FromText(name);
    }
    m_call = FuncCall();
}

bool AnimScriptCompiler::AddArg(uint8_t type, ArgData::Value value)
{
    // A surplus argument is dropped, which keeps argCount at 19 or less and every index within
    // both arrays.
    if (m_call.argCount >= FuncDecl::kMaxArgs) {
        Fail("Call of %s with more than %d arguments in file %s at line %d\n", m_name.CText(), FuncDecl::kMaxArgs,
             FileText(), m_line);
        return false;
    }
    m_call.argTypes[m_call.argCount] = type;
    m_call.values[m_call.argCount] = value;
    ++m_call.argCount;
    return true;
}

void AnimScriptCompiler::AddFloatArg(float value)
{
    ArgData::Value v{};
    v.real = value;
    AddArg(kArgFloat, v);
}

void AnimScriptCompiler::AddIntArg(int32_t value)
{
    ArgData::Value v{};
    v.integer = value;
    AddArg(kArgInt, v);
}

void AnimScriptCompiler::AddStringArg(const char* text)
{
    ArgData::Value v{};
    // A null text still counts as a string argument, so the call can match a declaration that asks
    // for one.
    v.text = text ? KeepString(text) : nullptr;
    AddArg(kArgString, v);
}

void AnimScriptCompiler::AddStructVarArg(const char* variable)
{
    ArgData::Value v{};
    auto found = m_structVarMap.Find(Name(variable));
    if (found == m_structVarMap.end()) {
        Report(":structvar %s not defined in file %s at line %d\n", variable, FileText(), m_line);
        // The argument is added even though it is unknown, so the ones after it keep their
        // positions.
        AddArg(kArgEnd, v);
        return;
    }
    const AnimStructVar& var = m_structVars[found->second];
    v.pointer = EncodeRef<const void>(var.data);
    // A type number beyond what a code byte holds cannot be declared either, so such a call never matches.
    AddArg(uint8_t(var.type > 255 - kArgStructure ? kArgEnd : kArgStructure + var.type), v);
}

void AnimScriptCompiler::AddStateArg(const char* label)
{
    ArgData::Value v{};
    auto found = m_stateMap.Find(Name(label));
    // After the message the value stays 0, the index of the first state.
    if (found == m_stateMap.end())
        Report(":state %s not defined in file %s at line %d\n", label, FileText(), m_line);
    else
        v.integer = found->second;
    AddArg(kArgState, v);
}

void AnimScriptCompiler::AddDerivedStateArg(const char* label, int32_t number)
{
    ArgData::Value v{};
    String name;
    // When no name can be formed, the argument is still added, with index 0, so the argument count
    // stays right.
    if (DerivedName(label, number, &name)) {
        const Symbol key = Name(name.CText());
        auto found = m_stateMap.Find(key);
        // A derived state named before its header is made here, with its own index: its header then
        // continues it rather than state 0.
        v.integer = found != m_stateMap.end() ? found->second : NewDerivedState(key, label);
    }
    AddArg(kArgState, v);
}

void AnimScriptCompiler::AddAnimArg(const char* label)
{
    ArgData::Value v{};
    auto found = m_animations.Find(Name(label));
    if (found == m_animations.end())
        Report(":anim %s not defined in file %s at line %d\n", label, FileText(), m_line);
    else
        v.pointer = found->second.reel.Get();
    AddArg(kArgAnim, v);
}

// Clip, sequence, joint and bone arguments are all labels resolved through a
// name-to-index table; an unknown label is reported and compiled as index 0.
void AnimScriptCompiler::AddIndexedLabelArg(const Map<Symbol, int32_t>& table, const char* kind, uint8_t type,
                                            const char* label)
{
    ArgData::Value v{};
    auto entry = table.Find(Name(label));
    if (entry != table.end())
        v.integer = entry->second;
    else
        Report(":%s %s not defined in file %s at line %d\n", kind, label, FileText(), m_line);
    AddArg(type, v);
}

void AnimScriptCompiler::AddClipArg(const char* label)
{
    AddIndexedLabelArg(m_clipMap, "clip", kArgClip, label);
}

void AnimScriptCompiler::AddSeqArg(const char* label)
{
    AddIndexedLabelArg(m_seqMap, "seq", kArgSeq, label);
}

void AnimScriptCompiler::AddJointArg(const char* label)
{
    AddIndexedLabelArg(m_jointMap, "joint", kArgJoint, label);
}

void AnimScriptCompiler::AddBoneArg(const char* label)
{
    AddIndexedLabelArg(m_boneMap, "bone", kArgBone, label);
}

bool AnimScriptCompiler::EndCall()
{
    auto found = m_tables[m_currentTable].functions.Find(Name(m_name.CText()));
    bool matches = found != m_tables[m_currentTable].functions.end();
    if (matches) {
        const uint8_t* declared = found->second.argTypes;
        // Runs one step past the last argument to compare the end marks, which catches calls that
        // are too short or too long. Declared int, float and called with one int, the types are 1,
        // 2, 0 against 1, 0, and the second step finds 2 against 0.
        for (int32_t i = 0; matches && i <= m_call.argCount; ++i) {
            const uint8_t given = i < m_call.argCount ? m_call.argTypes[i] : uint8_t(kArgEnd);
            // Scripts write sounds and effects as texts, so a string is accepted where either is
            // declared.
            if ((declared[i] == kArgSound || declared[i] == kArgEffect) && given == kArgString)
                continue;
            matches = declared[i] == given;
        }
    }
    if (!matches) {
        Error("Argument miss-match in function call");
        m_call.function = -1;
        return false;
    }
    // Takes over the declared types, so a text given for a sound now carries kArgSound.
    // MakeArgData chooses by these codes and would otherwise store it as a plain string.
    for (int32_t i = 0; i < m_call.argCount; ++i)
        m_call.argTypes[i] = found->second.argTypes[i];
    m_call.function = found->second.index;
    return true;
}

void AnimScriptCompiler::FillEventNames(EventFuncNameMap& names) const
{
    // Without a lookup each name is set under a null function.
    for (const auto& [name, declaration] : m_tables[kEventFncs].functions)
        names.Set(m_lookup ? m_lookup->GetEvent(declaration.index) : nullptr, name);
}

int32_t AnimScriptCompiler::MakeArgData(const FuncCall& call)
{
    const int32_t first = m_args.Count();
    // The whole run is added at once, with every entry an end mark. The array then does not grow
    // inside the loop, so the arg reference stays good, and the last entry is left as the
    // terminator even for a call with no arguments.
    m_args.AddEach(call.argCount + 1, [](int32_t) { return ArgData{{}, ArgData::kEnd}; });
    for (int32_t i = 0; i < call.argCount; ++i) {
        ArgData& arg = m_args[first + i];
        const uint8_t type = call.argTypes[i];
        const ArgData::Value value = call.values[i];
        if (type == kArgFloat) {
            arg = ArgData{value, ArgData::kFloat};
        } else if (type == kArgString) {
            arg.type = ArgData::kString;
            arg.value.pointer = RefOfNumber<const void>(AddPoolString(value.text));
        } else if (type == kArgSound) {
            SoundManager* sounds = SoundManager::Instance();
            // Without a sound manager or a text the result is null, and the argument is stored as
            // a sound with a null pointer.
            RefCountPtr<Sound> sound = sounds && value.text ? sounds->GetSound(Symbol::FromText(value.text)) : nullptr;
            if (!sound && !m_apInclude)
                Report("Unable to find sound %s in file %s at line %d\n", value.text ? value.text : "", FileText(),
                       m_line);
            arg.type = ArgData::kSound;
            arg.value.pointer = sound.Get();
            // The argument holds only a plain pointer, so this counted reference is what keeps the
            // sound alive.
            if (sound)
                m_sounds.Add(sound);
        } else if (type == kArgEffect) {
            const void* effect = m_effectFinder && value.text ? m_effectFinder(Symbol::FromText(value.text)) : nullptr;
            if (!effect)
                Report("Unable to find effect %s in file %s at line %d", value.text ? value.text : "", FileText(),
                       m_line);
            arg.type = ArgData::kEffect;
            arg.value.pointer = effect;
            if (value.text)
                m_effectNames[first + i] = Symbol::FromText(value.text);
        } else if (type >= kArgStructure) {
            // A reference to the block's first word, resolved with the other references.
            arg.type = uint8_t(ArgData::kStructure + (type - kArgStructure));
            arg.value.pointer = EncodeRef<const void>(value.integer);
        } else {
            // The remaining kinds, such as ints, states, clips, joints and animations, share the
            // integer tag and keep their value as it was given.
            arg = ArgData{value, ArgData::kInteger};
        }
    }
    // A first call with two arguments fills entries 0 to 2 and answers 1; the next run starts at 3
    // and answers 7.
    return first * 2 + 1;
}

} // namespace vyk
