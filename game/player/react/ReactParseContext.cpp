/*
 * Collects what the parser reduces from the react rule text and turns it into the linked arrays a
 * ReactRuleSet is run from. Prepare empties the rule set and loads the name tables; the Begin, Add
 * and End calls then append terms and entries that name each other by index, because the arrays
 * still grow. After the parse, Resolve turns the indices into pointers, cuts cycles, marks where
 * evaluation may stop early and last of all sets the rule set usable. Undefined names get a
 * message and a substitute, while Fail marks the whole compile as failed.
 */
#include "game/player/react/ReactParseContext.h"

#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykSys/log/DebugLog.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr float kThresholdScale = 255.0f;

// Truncation toward zero that stays defined for every float: values beyond the int32 range take its
// nearest bound, and NaN gives 0.
int32_t Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    // A float holds 2^31 exactly but has no value equal to INT32_MAX, so the bound is tested one
    // higher, with >=. The cast below is undefined from there on.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// The 16-bit window field keeps the low 16 bits of the truncated value.
int16_t Sixtieths(float seconds)
{
    // Half a second gives 30; 0.01 s gives 0.6, which truncates to 0 and so means no window.
    return int16_t(uint16_t(uint32_t(Truncate(seconds * ReactTestHistory::kSixtiethsPerSecond))));
}

vyk::String Lower(const char* name)
{
    return vyk::String::FromText(name);
}

} // namespace

ReactParseContext::ReactParseContext(ReactRuleSet& rules) : m_rules(rules) {}

void ReactParseContext::Prepare()
{
    ReactTables::RegisterBehaviors(m_behaviors);
    vyk::Array<vyk::String> reactionNames{vyk::AllocKind::Player};
    ReactTables::RegisterReactions(reactionNames);
    ReactTables::RegisterActions(m_actionMap);
    // A build after one that left no tests starts again from nothing.
    m_rules.m_tests.Clear();
    m_rules.m_reactions.Clear();
    m_rules.m_usable = false;
    for (int32_t i = 0; i < ReactRuleSet::kActionCount; ++i) {
        m_rules.m_actionIndex[i] = -1;
        m_rules.m_actions[i] = nullptr;
    }
    for (const vyk::String& name : reactionNames) {
        // A name listed twice keeps its first place.
        m_reactionIndex.Insert(name, m_rules.m_reactions.Count());
        // Added even for a duplicate name, so that an index stays equal to the place in the table:
        // for a, b, a the map holds a at 0 and b at 1, and index 2 is a reaction no name leads to.
        ReactReaction reaction;
        reaction.name = name;
        m_rules.m_reactions.Add(std::move(reaction));
    }
}

void ReactParseContext::SetPosition(const vyk::String& file, int32_t line)
{
    m_file = file;
    m_line = line;
}

void ReactParseContext::Fail(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The finished text goes through %s so that a percent sign in a name is not read as a format
    // again.
    DebugPrint("%s", text);
    m_failed = true;
}

void ReactParseContext::SetFloatVar(const char* name, float value)
{
    m_floats[Lower(name)] = value;
}

void ReactParseContext::SetIntVar(const char* name, int32_t value)
{
    m_ints[Lower(name)] = value;
}

float ReactParseContext::FloatVar(const char* name)
{
    auto found = m_floats.Find(Lower(name));
    if (found != m_floats.end())
        return found->second;
    // The name is not added to the map, so each further use prints again, unlike in Defined. The
    // compile goes on with 0.
    DebugPrint("Variable %s not defined in file %s at line %d\n", name, FileText(), m_line);
    return 0.0f;
}

int32_t ReactParseContext::IntVar(const char* name)
{
    auto found = m_ints.Find(Lower(name));
    if (found != m_ints.end())
        return found->second;
    DebugPrint(":Variable %s not defined in file %s at line %d\n", name, FileText(), m_line);
    return 0;
}

float ReactParseContext::Divide(float dividend, float divisor)
{
    // Floating-point exceptions are unmasked in the game: a zero divisor must never reach the division.
    if (divisor == 0.0f) {
        DebugPrint("Division by zero in file %s at line %d\n", FileText(), m_line);
        return 0.0f;
    }
    return dividend / divisor;
}

int32_t ReactParseContext::Divide(int32_t dividend, int32_t divisor)
{
    if (divisor == 0) {
        DebugPrint("Integer division by zero in file %s at line %d\n", FileText(), m_line);
        return 0;
    }
    // The one quotient that does not fit wraps, as the other operators do.
    if (dividend == INT_MIN && divisor == -1)
        return INT_MIN;
    return dividend / divisor;
}

// A repeated name makes a new test and moves the name to it; references already read keep the
// earlier index. The name enters the map before any term is read, so a test can refer to itself
// until BreakTestCycles cuts the reference.
void ReactParseContext::BeginTest(const char* name)
{
    if (m_testMap.Contains(Lower(name)))
        DebugPrint("test %s already defined: in file %s at line %d\n", name, FileText(), m_line);
    m_currentTest = m_rules.m_tests.Count();
    m_rules.m_tests.Add(vyk::Array<ReactTerm>(vyk::AllocKind::Player));
    m_testMap[Lower(name)] = m_currentTest;
}

ReactTerm& ReactParseContext::Append(int32_t opcode, int32_t operand)
{
    ReactTerm term;
    term.opcode = int16_t(opcode);
    term.combine = m_combine;
    term.operand = operand;
    // An operator counts for one term only: without a new SetCombine the next term joins with
    // "and".
    m_combine = 0;
    vyk::Array<ReactTerm>& test = m_rules.m_tests[m_currentTest];
    test.Add(term);
    return test.Last();
}

void ReactParseContext::AddTerm(int32_t opcode, int32_t operand)
{
    Append(opcode, operand);
}

void ReactParseContext::AddAnalogTerm(int32_t opcode, float threshold)
{
    // 0.5 becomes 127.5 and is stored as 127.
    Append(opcode, Truncate(threshold * kThresholdScale));
}

void ReactParseContext::AddBehaviorTerm(int32_t opcode, const char* behavior)
{
    const vyk::BehaviorCreator creator = Creator(behavior);
    Append(opcode, 0).creator = creator;
}

void ReactParseContext::AddReferenceTerm(const char* test, float windowMin, float windowMax)
{
    const int32_t index = TestIndex(test);
    ReactTerm& term = Append(kTestReference, index);
    term.windowMin = Sixtieths(windowMin);
    term.windowMax = Sixtieths(windowMax);
}

void ReactParseContext::EndTest()
{
    // A default term has opcode 0, where evaluation stops. It also gives a test without terms an
    // element 0, which the resolve steps mark and point to.
    m_rules.m_tests[m_currentTest].Add(ReactTerm());
    m_currentTest = -1;
}

void ReactParseContext::BeginReaction(const char* name)
{
    const vyk::String key = Lower(name);
    if (m_reactionMap.Contains(key))
        DebugPrint("reaction %s already defined: in file %s at line %d\n", name, FileText(), m_line);
    // A predefined reaction keeps its table index and is filled in place. For a new name the index
    // is the current count, so the reaction must be added before anything else is.
    const auto [found, added] = m_reactionIndex.Insert(key, m_rules.m_reactions.Count());
    const int32_t index = found->second;
    if (added)
        m_rules.m_reactions.Add(ReactReaction());
    // Predefined names are not in this map until the file begins them, so nesting one earlier is
    // reported as undefined.
    m_reactionMap[key] = index;
    m_rules.m_reactions[index].name = key;
    m_currentReaction = index;
}

void ReactParseContext::AddRule(const char* test, const char* behavior)
{
    ReactEntry entry;
    entry.kind = ReactEntry::kRule;
    entry.index = TestIndex(test);
    entry.creator = Creator(behavior);
    m_rules.m_reactions[m_currentReaction].entries.Add(entry);
}

void ReactParseContext::AddNested(const char* reaction)
{
    ReactEntry entry;
    entry.kind = ReactEntry::kNested;
    entry.index = ReactionIndex(reaction);
    m_rules.m_reactions[m_currentReaction].entries.Add(entry);
}

void ReactParseContext::EndReaction()
{
    // The end entry also makes the list non-empty, which is how ResolveReactions tells a reaction
    // defined without rules from one never defined.
    m_rules.m_reactions[m_currentReaction].entries.Add(ReactEntry());
    m_currentReaction = -1;
}

void ReactParseContext::SetAction(const char* action, const char* test)
{
    // The number indexes the array unchecked, so the action table may hold only numbers from 0 to
    // kActionCount - 1.
    const int32_t number = Defined(m_actionMap, "action", action, 0);
    m_rules.m_actionIndex[number] = TestIndex(test);
}

template <class V>
V ReactParseContext::Defined(vyk::Map<vyk::String, V>& map, const char* kind, const char* name, V none)
{
    const vyk::String key = Lower(name);
    auto found = map.Find(key);
    if (found != map.end())
        return found->second;
    DebugPrint("%s %s not defined: in file %s at line %d\n", kind, name, FileText(), m_line);
    // Storing the substitute keeps the message to one for each name: a second rule with the same
    // unknown behaviour gets null again in silence.
    map.Insert(key, none);
    return none;
}

int32_t ReactParseContext::TestIndex(const char* name)
{
    return Defined(m_testMap, "test", name, 0);
}

vyk::BehaviorCreator ReactParseContext::Creator(const char* name)
{
    return Defined<vyk::BehaviorCreator>(m_behaviors, "behavior", name, nullptr);
}

int32_t ReactParseContext::ReactionIndex(const char* name)
{
    return Defined(m_reactionMap, "reaction", name, 0);
}

const vyk::String& ReactParseContext::TestName(int32_t index)
{
    if (m_testNames.IsEmpty()) {
        m_testNames.AddEach(m_rules.m_tests.Count(), [](int32_t) { return vyk::String(); });
        for (const auto& [name, test] : m_testMap) {
            if (test >= 0 && test < m_testNames.Count())
                m_testNames[test] = name;
        }
    }
    return m_testNames[index];
}

// The order matters: ResolveTests writes the flow bits afresh, and ResolveReactions then adds
// kAskedAgain to them. From here on no array of tests, terms, reactions or entries may grow, since
// the pointers set here lead into them.
void ReactParseContext::Resolve()
{
    ResolveTests();
    ResolveReactions();
    ResolveActions();
    m_rules.m_usable = !m_failed;
}

void ReactParseContext::ResolveTests()
{
    vyk::Array<vyk::Array<ReactTerm>>& tests = m_rules.m_tests;
    for (vyk::Array<ReactTerm>& test : tests) {
        for (ReactTerm& term : test) {
            // An undefined name's substitute, test 0, may not exist when the file defined no test before.
            if (term.opcode == kTestReference && term.operand >= 0 && term.operand < tests.Count())
                term.test = tests[term.operand].begin();
        }
    }
    BreakTestCycles();
    for (int32_t test = 0; test < tests.Count(); ++test)
        MarkFlow(test);
    // Has to follow MarkFlow for all tests, which clears the flow of the first term, where this
    // bit goes.
    for (const vyk::Array<ReactTerm>& test : tests) {
        for (const ReactTerm& term : test) {
            if (term.opcode == kTestReference && term.test)
                tests[term.operand][0].flow |= kAskedAgain;
        }
    }
}

void ReactParseContext::ResolveReactions()
{
    vyk::Array<ReactReaction>& reactions = m_rules.m_reactions;
    // True once a rule names the test. The first rule sets only this; a second one, in the same
    // reaction or another, adds kAskedAgain.
    vyk::Array<bool> named(m_rules.m_tests.Count(), false, vyk::AllocKind::Player);
    for (ReactReaction& reaction : reactions) {
        if (reaction.entries.IsEmpty())
            DebugPrint("ReactParse Error: reaction %s not defined\n", reaction.name.CText());
        for (ReactEntry& entry : reaction.entries) {
            if (entry.kind == ReactEntry::kRule && entry.index >= 0 && entry.index < m_rules.m_tests.Count()) {
                entry.test = m_rules.m_tests[entry.index].begin();
                if (named[entry.index])
                    m_rules.m_tests[entry.index][0].flow |= kAskedAgain;
                named[entry.index] = true;
            }
            // A nested reaction that stayed empty has no first entry: the nesting decides nothing.
            if (entry.kind == ReactEntry::kNested && entry.index >= 0 && entry.index < reactions.Count() &&
                !reactions[entry.index].entries.IsEmpty())
                entry.nested = reactions[entry.index].entries.begin();
        }
    }
    BreakReactionCycles();
}

void ReactParseContext::ResolveActions()
{
    for (int32_t i = 0; i < ReactRuleSet::kActionCount; ++i) {
        const int32_t index = m_rules.m_actionIndex[i];
        if (index == -1)
            DebugPrint("ReactParse Error: action %s not defined\n", ReactTables::ActionName(i));
        else if (index >= 0 && index < m_rules.m_tests.Count())
            m_rules.m_actions[i] = m_rules.m_tests[index].begin();
    }
}

namespace {

// A step of the walk below: the node and how far along its links the walk is.
struct WalkStep {
    int32_t node;
    int32_t link;
};

// A link to a kDone node needs no cut: everything reachable from it was walked before, and any way
// back to the path was cut then.
enum : int8_t { kUnseen, kOnPath, kDone };

// Walks the graph depth first from every node in order, with a path of its own rather than recursion, so
// that a long chain is no danger to the stack. linkCount(node) is the number of links of a node;
// target(node, link) the node a link leads to, or -1 for none; cut(node, link, target) is called for each
// link that leads back to a node on the path, and must make it lead nowhere. Each link is looked at once.
template <class LinkCount, class Target, class Cut>
void CutCycles(int32_t nodeCount, LinkCount linkCount, Target target, Cut cut)
{
    vyk::Array<int8_t> state(nodeCount, kUnseen, vyk::AllocKind::Player);
    vyk::Array<WalkStep> path{vyk::AllocKind::Player};
    for (int32_t root = 0; root < nodeCount; ++root) {
        if (state[root] != kUnseen)
            continue;
        state[root] = kOnPath;
        path.Add({root, 0});
        while (!path.IsEmpty()) {
            WalkStep& step = path.Last();
            if (step.link == linkCount(step.node)) {
                state[step.node] = kDone;
                path.RemoveLast();
                continue;
            }
            // Copied out, because path.Add may move the steps and leave the reference dangling.
            const int32_t node = step.node;
            const int32_t link = step.link++;
            const int32_t next = target(node, link);
            if (next < 0)
                continue;
            if (state[next] == kOnPath) {
                // With links 0 to 1 and 1 to 0, the walk from 0 pushes 1, whose link finds 0 on
                // the path. That link is cut and the one from 0 to 1 stays. A link to the node
                // itself is caught the same way.
                cut(node, link, next);
            } else if (state[next] == kUnseen) {
                state[next] = kOnPath;
                path.Add({next, 0});
            }
        }
    }
}

} // namespace

void ReactParseContext::BreakTestCycles()
{
    vyk::Array<vyk::Array<ReactTerm>>& tests = m_rules.m_tests;
    CutCycles(
        tests.Count(), [&](int32_t test) { return tests[test].Count(); },
        [&](int32_t test, int32_t term) {
            const ReactTerm& reference = tests[test][term];
            // A test pointer that is not null also proves that the operand is a valid index, which
            // CutCycles relies on.
            return reference.opcode == kTestReference && reference.test ? reference.operand : -1;
        },
        [&](int32_t test, int32_t term, int32_t closing) {
            DebugPrint("ReactParse Error: test %s refers to itself\n", TestName(closing).CText());
            tests[test][term].test = nullptr;
        });
}

// Goes from the last term back to the first, so that the three flags tell what still follows. For
// the terms a, or b, and c: c gets both stop bits; b gets only kStopWhenFalse, as an "and"
// follows; a gets neither, since b can still turn a false result true and c a true one false.
void ReactParseContext::MarkFlow(int32_t test)
{
    vyk::Array<ReactTerm>& terms = m_rules.m_tests[test];
    bool orFollows = false;
    bool andFollows = false;
    bool timedFollows = false;
    // The end term is last; each term learns what follows it.
    for (int32_t i = terms.Count() - 2; i >= 0; --i) {
        ReactTerm& term = terms[i];
        term.flow = 0;
        // A timed reference must be reached even with a false result, because a run evaluates its
        // test and notes it when it holds.
        if (!orFollows && !timedFollows)
            term.flow |= kStopWhenFalse;
        if (!andFollows)
            term.flow |= kStopWhenTrue;
        // A run leaves the result alone at these opcodes, so they do not count as following terms.
        if (term.opcode == kControlRelease || term.opcode == kBitRelease)
            continue;
        if (term.opcode != kTestReference) {
            (term.combine == 0 ? andFollows : orFollows) = true;
            continue;
        }
        // A reference always joins with "and", whatever its combine field says.
        andFollows = true;
        timedFollows = timedFollows || term.windowMax >= 1;
    }
}

void ReactParseContext::BreakReactionCycles()
{
    vyk::Array<ReactReaction>& reactions = m_rules.m_reactions;
    CutCycles(
        reactions.Count(), [&](int32_t reaction) { return reactions[reaction].entries.Count(); },
        [&](int32_t reaction, int32_t entry) {
            const ReactEntry& nested = reactions[reaction].entries[entry];
            return nested.kind == ReactEntry::kNested && nested.nested ? nested.index : -1;
        },
        [&](int32_t reaction, int32_t entry, int32_t closing) {
            DebugPrint("ReactParse Error: reaction %s nests itself\n", reactions[closing].name.CText());
            // RunList passes over a nested entry with a null pointer and goes on with the next.
            reactions[reaction].entries[entry].nested = nullptr;
        });
}
