#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimFuncLookup;
class AnimReel;
class AnimScriptScanner;
class EventFuncNameMap;
class Skeleton;
class Sound;
struct SkeletonJoint;

// The argument type codes of function declarations and calls.
enum AnimArgType : uint8_t {
    kArgEnd = 0,
    kArgInt = 1,
    kArgFloat = 2,
    kArgString = 3,
    kArgAnim = 4,
    kArgClip = 5,
    kArgSeq = 6,
    kArgState = 7,
    kArgJoint = 8,
    kArgBone = 9,
    kArgSound = 12,
    kArgEffect = 13,
    // From here up: a structure of type (code - kArgStructure).
    kArgStructure = 14,
};

// A declared function: its number in its table (the function lookup maps it to a function) and its
// argument types, ended by kArgEnd.
struct FuncDecl {
    static constexpr int32_t kMaxArgs = 19;

    int32_t index = 0;
    uint8_t argTypes[kMaxArgs + 1] = {};
};

struct FuncTable {
    int32_t count = 0;
    Map<Symbol, FuncDecl> functions;
};

// The call being parsed. A text argument points at a copy the compiler keeps.
struct FuncCall {
    // The declaration's number; -1 until the call has matched one.
    int32_t function = -1;
    uint8_t argTypes[FuncDecl::kMaxArgs + 1] = {};
    ArgData::Value values[FuncDecl::kMaxArgs] = {};
    int32_t argCount = 0;
};

// A structure type of the language. Elements of plain types take 4 bytes; an element of a structure type
// starts on a multiple of 16. The size is rounded up to a multiple of 16 when the definition ends.
struct AnimStructType {
    struct Element {
        Symbol name;
        uint8_t type;
        int32_t offset;
    };

    // False when the name is already an element.
    bool AddElement(const Symbol& name, uint8_t type, const Array<AnimStructType>& types);
    const Element* FindElement(const Symbol& name) const;

    Symbol name;
    int32_t number = 0;
    int32_t size = 0;
    Array<Element> elements{AllocKind::Animation};
};

struct AnimStructVar {
    Symbol name;
    // Index of the structure type.
    int32_t type;
    // First word of its block among the structure data words.
    int32_t data;
};

// Where a structure access has got to: the variable, the byte offset and the type of the element reached.
// An access whose variable or element is unknown is not valid and writes nothing.
struct AnimStructAccess {
    bool valid = false;
    int32_t variable = -1;
    int32_t offset = 0;
    // The structure type that further element names are found in; -1 after a plain element.
    int32_t scope = -1;
    uint8_t elementType = kArgEnd;
};

// The state of one animation-script compile: the symbol tables of every kind of label, the records that
// become the compiled animation, the language's variables, structures and function tables, the call being
// parsed and the extern-name stack. The scanner and the grammar's actions drive it; each definition
// operation is one action of the grammar. A script is outside data: every message names the file and
// line, a bad definition falls back to a stated value and the compile goes on, and the cases that cannot
// go on mark the compile failed instead of ending the program.
class AnimScriptCompiler {
public:
    // The six function tables, in the order of their keywords.
    enum TableKind : int32_t {
        kStateFncs = 0,
        kExprFncs = 1,
        kEventFncs = 2,
        kFncState = 3,
        kActionFncs = 4,
        kUserDataFncs = 5,
        kTableCount = 6,
    };
    // Which field of a motion a vector sets.
    enum MotionPart : int32_t { kTranslation, kRotation, kScale };
    enum TestJoin : int32_t { kJoinAnd, kJoinOr };

    static constexpr int32_t kMaxNameLength = 255;
    static constexpr int32_t kMaxExternDepth = 5;
    static constexpr int32_t kMaxLods = 8;
    static constexpr float kFarDistance = 3.40282347e38f;
    // The entity's reel list must stay below the numbers that name unique reels.
    static constexpr int32_t kMaxListedReels = 0x2000;
    // Ceilings that keep a hostile script from growing a list without end: copies of sequences into
    // sequences and of groups into groups can double a list on every line.
    static constexpr int32_t kMaxListLength = 65536;
    static constexpr int32_t kMaxStructSize = 65536;
    static constexpr int32_t kMaxPriorityBone = 32766;

    // The reel list is the entity's, which the animation list may extend; the skeleton may be null.
    AnimScriptCompiler(Array<RefCountPtr<AnimReel>>* reels, const Skeleton* skeleton, const AnimFuncLookup* lookup);
    ~AnimScriptCompiler();
    AnimScriptCompiler(const AnimScriptCompiler&) = delete;
    AnimScriptCompiler& operator=(const AnimScriptCompiler&) = delete;

    // Reads the scanner's tokens as one script, running each rule's definition against the compiler:
    // 0 when the whole script was accepted, 1 after a syntax error (reported), 2 when the script nests
    // deeper than the parser's stack allows.
    static int32_t Parse(AnimScriptCompiler& compiler, AnimScriptScanner& scanner);
    // The record the compiled animation goes into; Link fills it. The compiler does not own it.
    void SetOutput(AnimTables* data) { m_output = data; }
    // Completes the output from what the script defined, after a successful parse: defaults that only
    // the end of the script settles, automatic transitions, flattened sequences, the state names and the
    // user data. The compiler's tables move into the output. Problems are reported and linking goes on;
    // those that would leave the data unsafe to play mark the compile failed.
    AnimTables* Link();

    // Messages and position.
    // The file and line every message names; the scanner keeps them current.
    void SetPosition(const String& file, int32_t line);
    void SetLine(int32_t line) { m_line = line; }
    const char* FileText() const { return m_file.CText(); }
    const String& File() const { return m_file; }
    int32_t Line() const { return m_line; }
    // Prints "Error: <text> in file <file> at line <line>"; answers 1, as the grammar's error rule expects.
    int32_t Error(const char* text);
    // Prints a message whose format names the file and line itself; the compile goes on.
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the message and marks the compile failed: the script cannot be compiled as written.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return m_failed; }

    // Texts.
    // The compiler's own copy of the text, freed with the compiler.
    const char* KeepString(const char* text);
    // The string-pool reference of a copy of the text; 0 for null.
    int32_t AddPoolString(const char* text);
    const Array<char>& StringPool() const { return m_stringPool; }

    // Extern names: labels read while one is active get "::" and the name as a suffix.
    void PushExternName(const char* name);
    void PopExternName();
    // Null when none is active.
    const char* CurrentExternName() const { return m_externDepth < 0 ? nullptr : m_externNames[m_externDepth].CText(); }

    // Variables.
    void SetFloatVar(const char* name, float value, bool onlyWhenUndefined);
    void SetIntVar(const char* name, int32_t value, bool onlyWhenUndefined);
    void SetStringVar(const char* name, const char* value, bool onlyWhenUndefined);
    float GetFloatVar(const char* name);
    int32_t GetIntVar(const char* name);
    const char* GetStringVar(const char* name);

    // Structures.
    void BeginStruct(const char* label);
    void AddStructElement(uint8_t type, const char* name);
    void EndStruct();
    // The argument type code of a structure label (kArgStructure + its number); kArgEnd, with a warning,
    // when it is not defined.
    uint8_t StructTypeCode(const char* label);
    void DeclareStructVar(const char* typeLabel, const char* variable);
    AnimStructAccess BeginAccess(const char* variable);
    void AccessElement(AnimStructAccess& access, const char* element);
    void AssignFloat(const AnimStructAccess& access, float value);
    void AssignInt(const AnimStructAccess& access, int32_t value);
    void AssignString(const AnimStructAccess& access, const char* value);
    const Array<int32_t>& StructData() const { return m_structData; }
    const Array<AnimStructType>& StructTypes() const { return m_structTypes; }

    // Function tables, declarations and calls.
    void SelectTable(TableKind table) { m_currentTable = table; }
    TableKind CurrentTableKind() const { return m_currentTable; }
    const FuncTable& Table(TableKind table) const { return m_tables[table]; }
    // Whether the name is declared in the current table: the scanner's FNCLABEL test.
    bool IsFunction(const char* name) const;
    void BeginDeclaration(const char* name);
    void AddDeclarationArg(uint8_t type);
    // Declares the function in the current table; false when the name is already declared there.
    bool EndDeclaration();
    void BeginCall(const char* name);
    void AddFloatArg(float value);
    void AddIntArg(int32_t value);
    // A text or a string variable's value; null for "null".
    void AddStringArg(const char* text);
    void AddStructVarArg(const char* variable);
    void AddStateArg(const char* label);
    void AddDerivedStateArg(const char* label, int32_t number);
    void AddAnimArg(const char* label);
    void AddClipArg(const char* label);
    void AddSeqArg(const char* label);
    void AddJointArg(const char* label);
    void AddBoneArg(const char* label);
    // Matches the call against its declaration in the current table; false, and a call of no function,
    // on a mismatch.
    bool EndCall();
    const FuncCall& Call() const { return m_call; }
    // Names every function of the eventfncs table, under the event function the lookup gives for it.
    void FillEventNames(EventFuncNameMap& names) const;
    // The arguments of the call as a run of ArgData ended by a kEnd entry; answers its reference.
    int32_t MakeArgData(const FuncCall& call);
    const Array<ArgData>& Args() const { return m_args; }
    // Finds an effect by name for effect arguments; null when there is none. Until a finder is set every
    // effect is reported as not found.
    using EffectFinder = const void* (*)(const Symbol& name);
    void SetEffectFinder(EffectFinder finder) { m_effectFinder = finder; }
    // Sound arguments are looked up quietly while templates' "apinclude" lines are followed.
    void SetApIncludeFlag(bool on) { m_apInclude = on; }
    bool ApIncludeFlag() const { return m_apInclude; }

    // Animations, clips, sequences, events and transition blocks.
    // One entry of the "animations" list ("an_end" consumes nothing).
    void AddAnimation(const char* label);
    // A "label#" entry: the label's reel layered with the next reel of the list.
    void AddMultiAnimation(const char* label);
    void DefineClip(const char* label, bool redefine, bool append);
    // 0, or -1 when there is no animation "an_" + the label's name.
    int32_t AutoDefineClip(const char* label);
    void SetClipIn(float seconds);
    void SetClipOut(float seconds);
    void SetClipSpeed(float speed);
    void SetClipAnimation(const char* label);
    void SetClipMotion(MotionPart part, const Vec3& value);
    void SetClipEvents(int32_t events);
    void SetClipTransition(int32_t transition);
    void SetClipPriority(const char* label);
    void EndClip();
    void DefineSeq(const char* label, bool redefine);
    int32_t AutoDefineSeq(const char* label);
    void SetSeqEvents(int32_t events);
    // A sequence entry; transition is the block's reference when hasBlock.
    void AddSeqClip(const char* label, bool hasBlock, int32_t transition);
    void AddSeqSeq(const char* label, bool hasBlock, int32_t transition);
    void EndSeq();
    // An event list: events are added with the last call made; EndEvents answers the list's reference.
    void BeginEvents();
    void AddEvent(bool by, float seconds);
    int32_t EndEvents(bool replace);
    void BeginTransition();
    void SetBlendTime(float seconds);
    void SetBlendCurve(int32_t curve, float seconds);
    void SetTransitionMotion(MotionPart part, const Vec3& value);
    void SetTransitionEvents(int32_t events);
    int32_t EndTransition();
    void SetDefaultTransition(int32_t transition) { m_defaultTransition = transition; }
    // Brings every clip's times inside its reel and its events inside its times.
    void CheckClipRange();
    // The reel a clip's reel number names, or null.
    AnimReel* ClipReel(const AnimClip& clip) const;
    // The reel that time labels are read from: the current clip's.
    AnimReel* CurrentReel() const { return m_currentReel; }

    // States, transitions and tests.
    // One entry of the "states" list, with the last call as its user data when withUserData.
    void AddState(const char* label, bool withUserData);
    void SetStartState(const char* label);
    void BeginStateDef(const char* label);
    void BeginDerivedStateDef(const char* label, int32_t number);
    // The continue test: the test on the stack, and the state to continue in (null for none).
    void SetContinue(const char* stateLabel);
    void SetStateDefaultTransition(int32_t transition);
    void EndStateDef();
    // Tests: the last call, and the joins of the tests on the stack.
    void PushCallTest();
    void JoinTests(TestJoin join);
    void NegateTest();
    // Targets of the transition being built.
    void AddSequenceTarget(const char* label, bool hasBlock, int32_t transition);
    void AddStateTarget(const char* label);
    void AddSpawnStateTarget(int32_t machine, const char* label);
    void AddSpawnSequenceTarget(int32_t machine, const char* label, bool hasBlock, int32_t transition);
    // Starts the argument list of a function-state target: a call of no declaration.
    void BeginFuncStateCall(const char* label);
    void AddFuncStateTarget(const char* label, bool hasBlock, int32_t transition);
    void AddActionTarget();
    void EndStateTransition();
    // "userdata": the last call becomes the state's user data.
    void SetUserData(const char* label);

    // Joints, bones, groups, priorities, function states and level of detail.
    void AddJoint(const char* label, bool numbered, int32_t number);
    void AddBone(const char* label, bool numbered, int32_t number);
    void BeginGroup(const char* label);
    void AddGroupBone(const char* label);
    void AddGroupGroup(const char* label);
    // A bone and its descendants in the skeleton.
    void AddGroupBoneTree(const char* label);
    void AddGroupBoneRange(const char* first, const char* last);
    void EndGroup();
    bool GroupHasBone(const Array<int32_t>& group, int32_t bone) const;
    void AddChildBones(Array<int32_t>& group, const SkeletonJoint* firstChild);
    void BeginPriority(const char* label);
    void SetPriorityDefault(int32_t value);
    void AddPriorityBone(const char* label, int32_t value);
    void AddPriorityGroup(const char* label, int32_t value);
    void AddPriorityCopy(const char* label);
    void SetPriorityUseAnimReel();
    void EndPriority();
    void DefineFuncState(const char* label);
    // "function=": the last call names the factory.
    void SetFuncStateFunction();
    // "function=" with the name of a declared function-state function.
    void SetFuncStateFunction(const char* name);
    void SetFuncStatePriority(const char* label);
    void BeginLod();
    void AddLod(float distance);
    void SetCheapLinkDist(float distance);

    // What the definitions built, for linking and for tests.
    struct StateUserData {
        AnimUserDataFunc function = nullptr;
        int32_t args = 0;
    };
    struct SeqRecord {
        Array<AnimSeqEntry> entries{AllocKind::Animation};
        int32_t events = 0;
    };
    // A plain index (clips, sequences, states, joints, bones) or -2 when the label is not defined.
    static constexpr int32_t kUndefined = -2;
    int32_t ClipIndex(const char* label) const;
    int32_t SeqIndex(const char* label) const;
    int32_t StateIndex(const char* label) const;
    int32_t JointNumber(const char* label) const;
    int32_t BoneNumber(const char* label) const;
    // The reel number of an animation label, or kUndefined.
    int32_t AnimReelNumber(const char* label) const;
    // The reel bound to an animation label (null when none is); known tells whether the label is defined.
    AnimReel* AnimationReel(const char* label, bool* known) const;
    const Array<int32_t>* Group(const char* label) const;
    // The reference of a priority or function state, 0 when not defined.
    int32_t PriorityRef(const char* label) const;
    int32_t FuncStateRef(const char* label) const;

    const Array<AnimClip>& Clips() const { return m_clips; }
    const Array<SeqRecord>& Sequences() const { return m_sequences; }
    const Array<AnimTransition>& Transitions() const { return m_transitions; }
    const Array<AnimMotion>& Motions() const { return m_motions; }
    const Array<AnimEvents>& EventLists() const { return m_eventLists; }
    const Array<RefCountPtr<AnimReel>>& UniqueReels() const { return m_uniqueReels; }
    const Array<AnimStateDef>& StateDefs() const { return m_stateDefs; }
    const Array<StateUserData>& UserData() const { return m_userData; }
    const Array<AnimTTest>& Tests() const { return m_tests; }
    const Array<AnimPriority>& Priorities() const { return m_priorities; }
    const Array<int8_t>& PriorityBytes() const { return m_priorityBytes; }
    const Array<AnimFuncState>& FuncStates() const { return m_funcStates; }
    const Array<RefCountPtr<Sound>>& HeldSounds() const { return m_sounds; }
    int32_t StartState() const { return m_startState; }
    int32_t JointCount() const { return m_jointCounter; }
    int32_t DefaultTransition() const { return m_defaultTransition; }
    int32_t LodCount() const { return m_lodCount; }
    const float* LodTests() const { return m_lodTests; }
    float CheapLinkDistSqr() const { return m_cheapLinkDistSqr; }
    int32_t TestStackDepth() const { return m_testStack.Count(); }
    const Array<AnimStateEntry>& PendingTargets() const { return m_targets; }
    const AnimClip* CurrentClip() const { return m_currentClip < 0 ? nullptr : &m_clips[m_currentClip]; }

private:
    // The data word an assignment of the type writes; null for an invalid access, and with the warning
    // when the access names an element of another type.
    int32_t* AssignedWord(const AnimStructAccess& access, uint8_t type, const char* typeName);
    struct Test {
        int32_t args;
        AnimTestFunc function;
    };
    struct AnimationEntry {
        RefCountPtr<AnimReel> reel;
        int32_t number;
    };

    // A symbol of the text, cut to the longest name the language allows (with an error).
    Symbol Name(const char* text);
    bool AddArg(uint8_t type, ArgData::Value value);
    void AddIndexedLabelArg(const Map<Symbol, int32_t>& table, const char* kind, uint8_t type, const char* label);
    int32_t AddTest(const Test& test);
    bool PopTest(Test* test);
    int32_t AddStateRecord(const Symbol& name);
    int32_t NewClip(const char* label);
    void ResetClip(AnimClip& clip, const char* label);
    int32_t NewEvents(const Array<EventChannel>& events);
    AnimMotion& MotionOf(const AnimMotion*& motion);
    bool AddTarget(const AnimStateEntry& entry);
    // The name of derived state number of the label; false, with an error, for a number whose suffix
    // would not be a printable character.
    bool DerivedName(const char* label, int32_t number, String* name);
    int32_t NewDerivedState(const Symbol& name, const char* label);
    bool GroupCanTake(const Array<int32_t>& group, int32_t more);
    void AddPriorityPair(int32_t bone, int32_t value);
    AnimReel* ReelOfNumber(int32_t number) const;

    Array<RefCountPtr<AnimReel>>* m_reels;
    AnimTables* m_output = nullptr;
    const Skeleton* m_skeleton;
    const AnimFuncLookup* m_lookup;
    EffectFinder m_effectFinder = nullptr;
    bool m_apInclude = false;

    String m_file;
    int32_t m_line = 0;
    bool m_failed = false;

    Array<char*> m_keptTexts{AllocKind::Animation};
    Array<char> m_stringPool{AllocKind::Animation};
    String m_externNames[kMaxExternDepth];
    int32_t m_externDepth = -1;

    Map<Symbol, float> m_floatVars;
    Map<Symbol, int32_t> m_intVars;
    Map<Symbol, const char*> m_stringVars;
    Map<Symbol, int32_t> m_structTypeMap;
    Map<Symbol, int32_t> m_structVarMap;
    Array<AnimStructType> m_structTypes{AllocKind::Animation};
    Array<AnimStructVar> m_structVars{AllocKind::Animation};
    Array<int32_t> m_structData{AllocKind::Animation};
    int32_t m_currentStruct = -1;

    FuncTable m_tables[kTableCount];
    TableKind m_currentTable = kExprFncs;
    String m_name;
    FuncDecl m_declaration;
    int32_t m_declarationCount = 0;
    FuncCall m_call;
    Array<ArgData> m_args{AllocKind::Animation};
    Array<RefCountPtr<Sound>> m_sounds{AllocKind::Animation};
    // Effect arguments' names by argument index, which the written form stores.
    Map<int32_t, Symbol> m_effectNames;

    Map<Symbol, AnimationEntry> m_animations;
    int32_t m_animationCounter = 0;
    Array<RefCountPtr<AnimReel>> m_uniqueReels{AllocKind::Animation};
    Map<Symbol, int32_t> m_clipMap;
    Array<AnimClip> m_clips{AllocKind::Animation};
    int32_t m_currentClip = -1;
    AnimReel* m_currentReel = nullptr;
    Map<Symbol, int32_t> m_seqMap;
    Array<SeqRecord> m_sequences{AllocKind::Animation};
    int32_t m_seqCounter = -1;
    int32_t m_seqEntryIndex = -1;
    Symbol m_seqLabel;
    Array<AnimMotion> m_motions{AllocKind::Animation};
    Array<AnimEvents> m_eventLists{AllocKind::Animation};
    Array<EventChannel> m_events{AllocKind::Animation};
    Array<AnimTransition> m_transitions{AllocKind::Animation};
    AnimTransition m_transition = {};
    bool m_inTransition = false;
    int32_t m_defaultTransition = 0;

    Map<Symbol, int32_t> m_stateMap;
    Array<AnimStateDef> m_stateDefs{AllocKind::Animation};
    Array<StateUserData> m_userData{AllocKind::Animation};
    Array<AnimTTest> m_tests{AllocKind::Animation};
    Array<Test> m_testStack{AllocKind::Animation};
    Array<AnimStateEntry> m_targets{AllocKind::Animation};
    int32_t m_stateCounter = -1;
    int32_t m_startState = 0;
    int32_t m_currentState = -1;
    int32_t m_lastTransition = -1;
    int32_t m_continueState = -1;

    Map<Symbol, int32_t> m_jointMap;
    Map<Symbol, int32_t> m_boneMap;
    Map<Symbol, Array<int32_t>> m_groupMap;
    int32_t m_jointCounter = 0;
    int32_t m_boneCounter = 0;
    Symbol m_currentGroup;
    Map<Symbol, int32_t> m_priorityMap;
    Array<AnimPriority> m_priorities{AllocKind::Animation};
    Array<int8_t> m_priorityBytes{AllocKind::Animation};
    struct PriorityPair {
        int32_t bone;
        int32_t value;
    };
    Array<PriorityPair> m_priorityPairs{AllocKind::Animation};
    int32_t m_priorityDefault = 0;
    int32_t m_currentPriority = -1;
    Map<Symbol, int32_t> m_funcStateMap;
    Array<AnimFuncState> m_funcStates{AllocKind::Animation};
    int32_t m_currentFuncState = -1;
    float m_lodTests[kMaxLods];
    int32_t m_lodCount = 0;
    float m_cheapLinkDistSqr = kFarDistance;
};

} // namespace vyk
