#pragma once

#include "vykScene/message/CreatureMsgs.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class Behavior;
class ChannelSource;
} // namespace vyk

class ReactSubject;
struct ReactInputSnapshot;

// What an evaluation may leave out without changing any answer, marked on the terms by the build. Once a
// term marked kStopWhenFalse leaves the result false, no or-ed term and no timed reference follows, so the
// result stays false and nothing else would be noted; kStopWhenTrue the same for true, where only or-ed
// terms follow. kAskedAgain, on a test's first term, marks a test that a run may ask for more than once:
// one that another test refers to or that more than one rule names. A run keeps the answers of these only.
enum ReactTermFlow : uint8_t {
    kStopWhenFalse = 1,
    kStopWhenTrue = 2,
    kAskedAgain = 4,
};

// One term of a compiled test. Terms of a test lie in one array, ended by a term of opcode 0. The operand
// keeps what the file gave (a channel, a scaled threshold, a flag number, a behaviour's table number or a
// test's index); what a 32-bit operand cannot hold lies beside it once the build resolved it.
struct ReactTerm {
    int16_t opcode = 0;
    // 0: and with the result so far; 1: or.
    int16_t combine = 0;
    int32_t operand = 0;
    // Only for opcode 25: the time window in 1/60 s; a max below 1 means no window.
    int16_t windowMin = 0;
    int16_t windowMax = 0;
    // ReactTermFlow bits; none until the build resolved the rules.
    uint8_t flow = 0;
    // Opcode 25 after the build: the referenced test, null where the reference would close a cycle.
    const ReactTerm* test = nullptr;
    // Opcodes 23 and 24: the behaviour's creator.
    vyk::BehaviorCreator creator = nullptr;
};

// One entry of a reaction's list: a rule (a test and the creator it answers), a nested reaction, or the end.
struct ReactEntry {
    enum Kind : int8_t { kRule, kNested, kEnd };

    Kind kind = kEnd;
    // While parsing: the test's index of a rule, the reaction's index of a nested reaction.
    int32_t index = -1;
    const ReactTerm* test = nullptr;
    // A rule's behaviour; a null creator ends the list.
    vyk::BehaviorCreator creator = nullptr;
    // A nested reaction's first entry after the build; null where the nesting would close a cycle, and
    // then the entry decides nothing.
    const ReactEntry* nested = nullptr;
};

struct ReactReaction {
    vyk::String name;
    vyk::Array<ReactEntry> entries{vyk::AllocKind::Player};
};

// The compiled react rules: the tests, the reactions (the predefined ones first, in the r_ table's order)
// and the actions (in the a_ table's order). Built once by yyBuildReact and only read afterwards. A compile
// that failed leaves tests behind, so that nothing compiles again, but the set then reads as empty: no
// reaction decides and no action holds.
class ReactRuleSet : public vyk::Service<ReactRuleSet, vyk::AllocKind::Player, "ReactRuleSet"> {
public:
    static constexpr int32_t kActionCount = 9;

    // The creator of the behaviour the reaction's first holding rule names, or null for no decision.
    // Samples the input once; nested reactions and referenced tests read the same snapshot.
    vyk::BehaviorCreator RunReaction(int32_t index, ReactSubject& state, vyk::Behavior* caller) const;
    // The same on a given entry list.
    static vyk::BehaviorCreator RunReactionList(const ReactEntry* entries, ReactSubject& state, vyk::Behavior* caller);
    static vyk::BehaviorCreator RunNestedReaction(const ReactEntry* entries, const vyk::ChannelSource& channels,
                                                  ReactSubject& state, vyk::Behavior* caller,
                                                  const ReactInputSnapshot& snapshot);

    int32_t TestCount() const { return m_tests.Count(); }
    bool Usable() const { return m_usable; }
    // The entries of the reaction, null for an index the set does not have or while the set is unusable.
    const ReactEntry* Reaction(int32_t index) const;
    int32_t ReactionCount() const { return m_reactions.Count(); }
    const vyk::String& ReactionName(int32_t index) const { return m_reactions[index].name; }
    // The action's test, null when it was never defined or while the set is unusable.
    const ReactTerm* Action(int32_t number) const;
    // The first term of the test, for tests and diagnostics.
    const ReactTerm* Test(int32_t index) const { return m_tests[index].begin(); }

private:
    friend class ReactParseContext;

    vyk::Array<vyk::Array<ReactTerm>> m_tests{vyk::AllocKind::Player};
    vyk::Array<ReactReaction> m_reactions{vyk::AllocKind::Player};
    // While parsing the test index of each action, -1 until defined.
    int32_t m_actionIndex[kActionCount] = {};
    const ReactTerm* m_actions[kActionCount] = {};
    bool m_usable = false;
};

// Compiles the rule file at path into ReactRuleSet::Instance once per process: nothing when the set holds
// tests already. A file that cannot be opened leaves the set empty, and a later call tries again.
void yyBuildReact(const char* path);
// yyBuildReact on the player's rule file, the resource "malrek" of the react-rule type as the resource
// manager resolves it; nothing without a resource manager or a rule set, or once the set holds tests.
void BuildPlayerReactRules();
// The same on text held in memory, named file in messages; includes are still read from files.
void yyBuildReactText(const char* text, size_t size, const char* file);
