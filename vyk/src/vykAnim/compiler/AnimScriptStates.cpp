// The compiler's states, transitions, transition tests and user data.

#include "vykAnim/compiler/AnimScriptCompiler.h"

#include "vykAnim/lookup/AnimFuncLookup.h"

namespace vyk {

namespace {

// The engine's test that passes while machine (argument 0) is in state (argument 1).
constexpr int32_t kInStateTest = 5;
// A derived state's name ends in one character, '0' + its number; only printable ones are names.
constexpr int32_t kMaxDerivedNumber = '~' - '0';

} // namespace

// Gives a state its number and the matching entries in m_stateDefs and m_userData. Both arrays are
// indexed by that number, so they must grow together and in step with m_stateCounter.
int32_t AnimScriptCompiler::AddStateRecord(const Symbol& name)
{
    m_stateMap[name] = ++m_stateCounter;
    AnimStateDef def{};
    // Set explicitly because a zeroed field would name state 0, which is a real state number.
    def.continueState = -1;
    def.name = RefOfNumber<const char>(AddPoolString(name.CText()));
    m_stateDefs.Add(def);
    m_userData.Add(StateUserData{});
    return m_stateCounter;
}

// Declares a state. The first declaration wins: a repeated label is reported and its user data
// dropped, while a label mapped to a negative number is left alone without a report.
void AnimScriptCompiler::AddState(const char* label, bool withUserData)
{
    const Symbol key = Name(label);
    auto found = m_stateMap.Find(key);
    if (found != m_stateMap.end()) {
        if (found->second >= 0)
            Report("State %s multiply defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    const int32_t state = AddStateRecord(key);
    // Reads m_call, so the user-data call and its arguments must be complete by now. Without a
    // lookup the function is null but the arguments are still stored.
    if (withUserData)
        m_userData[state] = StateUserData{m_lookup ? m_lookup->GetUserDataFunc(m_call.function) : nullptr,
                                          MakeArgData(m_call)};
}

void AnimScriptCompiler::SetStartState(const char* label)
{
    // The label must have been declared already; an unknown one is reported and leaves the start
    // state as it was.
    const int32_t state = StateIndex(label);
    if (state == kUndefined)
        Report("State %s not defined in file %s at line %d\n", label, FileText(), m_line);
    else
        m_startState = state;
}

int32_t AnimScriptCompiler::StateIndex(const char* label) const
{
    return m_stateMap.FindValue(Symbol::FromText(label), kUndefined);
}

// Builds the name of a derived state, such as "walk#3" from "walk" and 3. The number becomes one
// character counted from '0', so 10 gives ':' and 78, the largest allowed, gives '~'. On failure
// the name is left untouched.
bool AnimScriptCompiler::DerivedName(const char* label, int32_t number, String* name)
{
    if (number < 0 || number > kMaxDerivedNumber) {
        Fail("State %s#%d: the number must be 0 to %d in file %s at line %d\n", label, number, kMaxDerivedNumber,
             FileText(), m_line);
        return false;
    }
    const char suffix[3] = {'#', char('0' + number), 0};
    *name = String::FromText(label);
    name->AppendCText(suffix);
    return true;
}

// Creates a derived state whose continue test asks whether machine 0 is in the base state. The two
// arguments must be neighbours in m_args, machine first, because the test reads them by position
// from the index taken before they are added.
int32_t AnimScriptCompiler::NewDerivedState(const Symbol& name, const char* label)
{
    const int32_t base = StateIndex(label);
    const int32_t state = AddStateRecord(name);
    const int32_t args = m_args.Count();
    ArgData machine{{}, ArgData::kInteger};
    machine.value.integer = 0;
    ArgData inState{{}, ArgData::kInteger};
    inState.value.integer = base < 0 ? 0 : base;
    m_args.Add(machine);
    m_args.Add(inState);
    // Taken only after AddStateRecord has added the entry, since growing the array may move its
    // elements.
    AnimStateDef& def = m_stateDefs[state];
    def.continueArgs = EncodeRef<const ArgData>(args);
    def.continueTest = m_lookup ? m_lookup->GetTest(kInStateTest) : nullptr;
    return state;
}

// Opens a state's block and resets what the previous block left. While m_currentState is -1, the
// steps for continue, default transition and transitions store nothing, so the rest of a block
// with an unknown label can be parsed without touching another state.
void AnimScriptCompiler::BeginStateDef(const char* label)
{
    SelectTable(kStateFncs);
    m_continueState = -1;
    m_lastTransition = -1;
    m_currentState = -1;
    const int32_t state = StateIndex(label);
    // Extending state 0 for a misspelt or missing label would give it transitions it was never meant to have.
    if (state < 0) {
        Fail("State %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    m_currentState = state;
    // After this report the block still goes on, and its transitions are appended to the existing
    // ones.
    if (!m_stateDefs[state].transitions.IsEmpty())
        Report("StateDef for %s already defined: bug in file %s at line %d\n", label, FileText(), m_line);
}

// Opens the block of a derived state, which needs no declaration: the first use creates it, and a
// later block with the same label and number goes on with the same state.
void AnimScriptCompiler::BeginDerivedStateDef(const char* label, int32_t number)
{
    SelectTable(kStateFncs);
    m_continueState = -1;
    m_lastTransition = -1;
    m_currentState = -1;
    String name;
    if (!DerivedName(label, number, &name))
        return;
    const Symbol key = Name(name.CText());
    auto found = m_stateMap.Find(key);
    m_currentState = found != m_stateMap.end() ? found->second : NewDerivedState(key, label);
}

// Stores the test on top of the stack as the state's continue test. A null label keeps the -1 that
// the start of the block set; an undefined one is reported and replaced by state 0.
void AnimScriptCompiler::SetContinue(const char* stateLabel)
{
    if (stateLabel) {
        const int32_t state = StateIndex(stateLabel);
        if (state == kUndefined)
            Report("State %s not defined in file %s at line %d\n", stateLabel, FileText(), m_line);
        m_continueState = state == kUndefined ? 0 : state;
    }
    Test test{0, nullptr};
    // PopTest comes first in the condition so that the test is consumed even when there is no
    // current state. Otherwise it would stay on the stack and be taken for the next transition's
    // test.
    if (PopTest(&test) && m_currentState >= 0) {
        AnimStateDef& def = m_stateDefs[m_currentState];
        def.continueArgs = RefOfNumber<const ArgData>(test.args);
        def.continueTest = test.function;
        def.continueState = m_continueState;
    }
    if (!m_testStack.IsEmpty()) {
        Report("State Continue Function stack still has items not defined in file %s at line %d\n", FileText(), m_line);
    }
}

void AnimScriptCompiler::SetStateDefaultTransition(int32_t transition)
{
    if (m_currentState >= 0)
        m_stateDefs[m_currentState].defaultTransition = RefOfNumber<const AnimTransition>(transition);
}

// Goes back to the expression functions that apply outside state blocks, and clears the current
// state so that later calls cannot change it.
void AnimScriptCompiler::EndStateDef()
{
    SelectTable(kExprFncs);
    m_currentState = -1;
}

// Tests.

int32_t AnimScriptCompiler::AddTest(const Test& test)
{
    // The index returned is the plain position in m_tests; JoinTests and NegateTest encode it
    // before storing it as an operand.
    m_tests.Add(AnimTTest{RefOfNumber<const ArgData>(test.args), test.function});
    return m_tests.Count() - 1;
}

bool AnimScriptCompiler::PopTest(Test* test)
{
    // On an empty stack *test is not written, which is why callers start from an empty Test.
    if (m_testStack.IsEmpty())
        return false;
    *test = m_testStack.Last();
    m_testStack.RemoveLast();
    return true;
}

// Turns the finished call into a test on the stack, where JoinTests, NegateTest, SetContinue or
// EndStateTransition picks it up.
void AnimScriptCompiler::PushCallTest()
{
    m_testStack.Add(Test{MakeArgData(m_call), m_lookup ? m_lookup->GetTest(m_call.function) : nullptr});
}

// Replaces the two topmost tests by one that combines them. For "a and b" with 6 arguments already
// stored, entries 6 and 7 are reserved, b is popped into 7 and a into 6, and the new test gets the
// argument reference 6 * 2 + 1 = 13.
void AnimScriptCompiler::JoinTests(TestJoin join)
{
    const char* name = join == kJoinAnd ? "And" : "Or";
    const int32_t first = m_args.Count();
    // Both entries are reserved before any is filled, so they are adjacent. One whose operand is
    // missing keeps kEnd, which evaluates as false.
    m_args.AddEach(2, [](int32_t) { return ArgData{{}, ArgData::kEnd}; });
    // The right operand is on top of the stack: it fills the second entry.
    for (int32_t operand = 1; operand >= 0; --operand) {
        Test test{0, nullptr};
        if (!PopTest(&test)) {
            // Counts operands in the order they are popped: 1 is the right one, 2 the left one.
            Report("%s %d Transition stack empty in file %s at line %d\n", name, 2 - operand, FileText(), m_line);
            continue;
        }
        ArgData& arg = m_args[first + operand];
        arg.type = ArgData::kTest;
        arg.value.test = EncodeRef<const AnimTTest>(AddTest(test));
    }
    const int32_t function = join == kJoinAnd ? AnimFuncLookup::kTestAnd : AnimFuncLookup::kTestOr;
    // The index is stored as twice its value plus one, so index 0 becomes 1 and stays distinct
    // from the 0 of an empty Test. A result is pushed even after a missing operand, so that the
    // enclosing expression still finds one.
    m_testStack.Add(Test{first * 2 + 1, m_lookup ? m_lookup->GetTest(function) : nullptr});
}

// Like JoinTests with a single operand: the popped test moves to m_tests, and a new test that
// refers to it takes its place on the stack.
void AnimScriptCompiler::NegateTest()
{
    const int32_t first = m_args.Count();
    m_args.Add(ArgData{{}, ArgData::kEnd});
    Test test{0, nullptr};
    if (PopTest(&test)) {
        m_args[first].type = ArgData::kTest;
        m_args[first].value.test = EncodeRef<const AnimTTest>(AddTest(test));
    } else {
        Report("Not 1 Transition stack empty in file %s at line %d\n", FileText(), m_line);
    }
    m_testStack.Add(Test{first * 2 + 1, m_lookup ? m_lookup->GetTest(AnimFuncLookup::kTestNot) : nullptr});
}

// Targets.

bool AnimScriptCompiler::AddTarget(const AnimStateEntry& entry)
{
    // A full list refuses the entry and keeps the targets it has.
    if (m_targets.Count() >= kMaxListLength) {
        Fail("Transition with more than %d targets in file %s at line %d\n", kMaxListLength, FileText(), m_line);
        return false;
    }
    m_targets.Add(entry);
    return true;
}

void AnimScriptCompiler::AddSequenceTarget(const char* label, bool hasBlock, int32_t transition)
{
    int32_t seq = SeqIndex(label);
    // An unknown sequence may still be defined on the spot; on success its number is the current
    // m_seqCounter.
    if (seq == kUndefined && AutoDefineSeq(label) == 0)
        seq = m_seqCounter;
    if (seq == kUndefined) {
        // The leading colon shows which form of the rule failed, here the one with a block. In
        // AddSpawnSequenceTarget it marks the form without one.
        Report(hasBlock ? ":Sequence %s not defined in file %s at line %d\n" : "Sequence %s not defined in file %s at line %d\n",
               label, FileText(), m_line);
        return;
    }
    AddTarget(AnimStateEntry{AnimStateEntry::kPlaySequence, seq, hasBlock ? RefOfNumber<const AnimTransition>(transition) : nullptr,
                             nullptr, 0});
}

void AnimScriptCompiler::AddStateTarget(const char* label)
{
    // Looks only at states declared so far, so a target's declaration must precede its use.
    const int32_t state = StateIndex(label);
    if (state == kUndefined) {
        Report("State %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    AddTarget(AnimStateEntry{AnimStateEntry::kGoToState, state, nullptr, nullptr, 0});
}

void AnimScriptCompiler::AddSpawnStateTarget(int32_t machine, const char* label)
{
    const int32_t state = StateIndex(label);
    if (state == kUndefined) {
        Report(":State %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // The machine number goes through uint32_t so that a negative one is not sign-extended in a
    // 64-bit field: -1 is stored as 0xffffffff.
    AddTarget(AnimStateEntry{AnimStateEntry::kSpawnState, state, nullptr, nullptr, uintptr_t(uint32_t(machine))});
}

void AnimScriptCompiler::AddSpawnSequenceTarget(int32_t machine, const char* label, bool hasBlock, int32_t transition)
{
    // Unlike AddSequenceTarget, this does not try to define an unknown sequence.
    const int32_t seq = SeqIndex(label);
    if (seq == kUndefined) {
        Report(hasBlock ? "Sequence %s not defined in file %s at line %d\n" : ":Sequence %s not defined in file %s at line %d\n",
               label, FileText(), m_line);
        return;
    }
    AddTarget(AnimStateEntry{AnimStateEntry::kSpawnSequence, seq, hasBlock ? RefOfNumber<const AnimTransition>(transition) : nullptr,
                             nullptr, uintptr_t(uint32_t(machine))});
}

void AnimScriptCompiler::BeginFuncStateCall(const char* label)
{
    BeginCall(label);
}

void AnimScriptCompiler::AddFuncStateTarget(const char* label, bool hasBlock, int32_t transition)
{
    const int32_t funcState = FuncStateRef(label);
    if (!funcState) {
        Report("FncState %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // A call without arguments stores null, where tests and actions store the result of
    // MakeArgData in any case.
    const ArgData* args = m_call.argCount > 0 ? RefOfNumber<const ArgData>(MakeArgData(m_call)) : nullptr;
    AddTarget(AnimStateEntry{AnimStateEntry::kStartFuncState, 0, hasBlock ? RefOfNumber<const AnimTransition>(transition) : nullptr,
                             args, uintptr_t(uint32_t(funcState))});
}

void AnimScriptCompiler::AddActionTarget()
{
    // Done before the checks, so names after the action are looked up among the state functions
    // even if the action is rejected.
    SelectTable(kStateFncs);
    const AnimActionFunc action = m_lookup && m_call.function >= 0 ? m_lookup->GetAction(m_call.function) : nullptr;
    if (!action) {
        Error("Action fncIdx out of range of vyk and game");
        return;
    }
    // The entry's last field holds the function pointer itself here; for other kinds of target it
    // holds a machine or function-state number.
    AddTarget(AnimStateEntry{AnimStateEntry::kRunAction, 0, nullptr, RefOfNumber<const ArgData>(MakeArgData(m_call)),
                             reinterpret_cast<uintptr_t>(action)});
}

// Joins the test on the stack with the targets collected since the last transition. The targets
// are cleared on every path, and the test is popped even without a current state, so nothing of a
// rejected block reaches the next transition.
void AnimScriptCompiler::EndStateTransition()
{
    SelectTable(kStateFncs);
    Test test{0, nullptr};
    if (!PopTest(&test)) {
        Report("Transition stack empty in file %s at line %d\n", FileText(), m_line);
        // The targets belonged to the transition that could not be made, not to the next one.
        m_targets.Clear();
        return;
    }
    if (m_currentState >= 0) {
        // Starts at -1 for each block, so it is 0 after the block's first transition.
        ++m_lastTransition;
        AnimTransTest transition{RefOfNumber<const ArgData>(test.args), test.function, {}};
        transition.targets = m_targets;
        m_stateDefs[m_currentState].transitions.Add(transition);
    }
    m_targets.Clear();
    if (!m_testStack.IsEmpty()) {
        Report("Transition stack still has items not defined in file %s at line %d\n", FileText(), m_line);
    }
}

// Sets the user data of a state that already exists, replacing what AddState stored. It takes the
// function and arguments from m_call, so the call must be complete.
void AnimScriptCompiler::SetUserData(const char* label)
{
    const int32_t state = StateIndex(label);
    if (state < 0) {
        Report("State %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    m_userData[state] =
        StateUserData{m_lookup ? m_lookup->GetUserDataFunc(m_call.function) : nullptr, MakeArgData(m_call)};
}

} // namespace vyk
