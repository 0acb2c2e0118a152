#pragma once

#include "game/player/react/ReactRuleSet.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

// What one compile of the react rules knows besides the rule set it fills: the variables, the name
// tables, the names the file defined, the test and reaction being defined, the pending combine operator
// and the position in the files. The grammar's actions are its operations, in the order the parser
// reduces them. Semantic errors print their message and go on with a substitute; Failed tells whether the
// compile can no longer give a usable rule set.
class ReactParseContext {
public:
    explicit ReactParseContext(ReactRuleSet& rules);

    // The name tables and the predefined actions and reactions.
    void Prepare();

    void SetPosition(const vyk::String& file, int32_t line);
    void SetLine(int32_t line) { m_line = line; }
    int32_t Line() const { return m_line; }
    const char* FileText() const { return m_file.CText(); }
    const vyk::String& File() const { return m_file; }
    // Prints the message through DebugPrint and fails the compile.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return m_failed; }

    // Expressions.
    void SetFloatVar(const char* name, float value);
    void SetIntVar(const char* name, int32_t value);
    float FloatVar(const char* name);
    int32_t IntVar(const char* name);
    float Divide(float dividend, float divisor);
    int32_t Divide(int32_t dividend, int32_t divisor);

    // Tests.
    void BeginTest(const char* name);
    void SetCombine(int16_t combine) { m_combine = combine; }
    void AddTerm(int32_t opcode, int32_t operand);
    void AddAnalogTerm(int32_t opcode, float threshold);
    void AddBehaviorTerm(int32_t opcode, const char* behavior);
    void AddReferenceTerm(const char* test, float windowMin, float windowMax);
    void EndTest();

    // Reactions and actions.
    void BeginReaction(const char* name);
    void AddRule(const char* test, const char* behavior);
    void AddNested(const char* reaction);
    void EndReaction();
    void SetAction(const char* action, const char* test);

    // Replaces indices by what they name, reports what the file never defined and breaks cycles. Only
    // after a successful parse.
    void Resolve();

private:
    // The value the map holds for the name, lower-cased. A name not in it is reported as no defined kind
    // (such as "test") and stands in the map for none from then on.
    template <class V>
    V Defined(vyk::Map<vyk::String, V>& map, const char* kind, const char* name, V none);
    int32_t TestIndex(const char* name);
    vyk::BehaviorCreator Creator(const char* name);
    int32_t ReactionIndex(const char* name);
    ReactTerm& Append(int32_t opcode, int32_t operand);
    // The name the file gave the test, for messages: the last name, in the name map's order, that stands
    // for it. The names are gathered in one pass the first time one is asked.
    const vyk::String& TestName(int32_t index);
    void ResolveTests();
    void ResolveReactions();
    void ResolveActions();
    // Reports each reference and each nesting that would close a cycle and makes it lead nowhere.
    void BreakTestCycles();
    // Marks the terms of a test with what evaluation may leave out (ReactTermFlow), but for kAskedAgain.
    void MarkFlow(int32_t test);
    void BreakReactionCycles();

    ReactRuleSet& m_rules;
    vyk::Map<vyk::String, float> m_floats;
    vyk::Map<vyk::String, int32_t> m_ints;
    vyk::Map<vyk::String, vyk::BehaviorCreator> m_behaviors;
    // Every reaction's index by its name: the predefined ones and those the file defined.
    vyk::Map<vyk::String, int32_t> m_reactionIndex;
    vyk::Map<vyk::String, int32_t> m_testMap;
    // The names of the tests by index, once TestName gathered them.
    vyk::Array<vyk::String> m_testNames{vyk::AllocKind::Player};
    vyk::Map<vyk::String, int32_t> m_reactionMap;
    vyk::Map<vyk::String, int32_t> m_actionMap;
    int32_t m_currentTest = -1;
    int32_t m_currentReaction = -1;
    int16_t m_combine = 0;
    vyk::String m_file;
    int32_t m_line = 1;
    bool m_failed = false;
};
