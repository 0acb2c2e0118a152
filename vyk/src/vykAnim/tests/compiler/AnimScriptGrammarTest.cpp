// Whole scripts through the grammar, linking and the compile driver.

#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/EventFuncNameMap.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::AnimScriptCompiler;
using vyk::AnimStateEntry;
using vyk::AnimTables;
using vyk::RefIndex;

// The engine's functions, and two event functions, which the engine has none of.
class EventLookup : public vyk::AnimFuncLookup {
public:
    // The bodies are empty because only the addresses matter: tests compare the function pointers
    // stored in linked events and name maps with these two.
    static void Step(const vyk::ArgData*, void*) {}
    static void Sound(const vyk::ArgData*, void*) {}
    // The index is the function's place in the script's eventfncs table, so the first declared
    // name gets Step and the second gets Sound, whatever they are called. A third declaration
    // would get nullptr, so a script that needs more events needs more cases here.
    vyk::AnimEventFunc GetEvent(int32_t index) const override
    {
        return index == 0 ? Step : index == 1 ? Sound : nullptr;
    }
};

// Tests either run the whole driver through Compile and inspect the linked tables, or stop after
// the grammar through Parse and inspect the compiler's variables. Both use the same reels and
// lookup.
class AnimScriptGrammarTest : public reeltest::ReelTest {
protected:
    // The order of the two Add calls is part of the tests: "idle" is reel 0 and "walk" is reel 1,
    // and expectations such as reels[1]->GetDuration() depend on it.
    void SetUp() override
    {
        ReelTest::SetUp();
        reels.Add(Reel("idle", 31, 10.0f));
        reels.Add(Reel("walk", 61, 20.0f));
    }
    // The compiler was given the address of reels, so it goes first, then the reels, and the base
    // fixture's teardown runs once neither is left.
    void TearDown() override
    {
        compiler.reset();
        reels.Clear();
        ReelTest::TearDown();
    }

    // A reel of frames frames with the time label tl_step at frame step.
    static vyk::RefCountPtr<vyk::AnimReel> Reel(const char* name, int32_t frames, float step)
    {
        std::vector<float> samples;
        for (int32_t i = 0; i < frames; ++i)
            samples.push_back(float(i * i));
        auto chunk = reeltest::SourceChunk({{1, 1, 0, samples}}, frames);
        // The label is stored as a frame number, not as seconds. The event test expects the
        // compile to turn frame 10 into about 0.333 s.
        chunk->labels[reeltest::S("tl_step")] = step;
        return vyk::RefCountPtr<vyk::AnimReel>(new vyk::AnimReel(*chunk, reeltest::S(name), nullptr));
    }

    // Runs the full driver, which answers null when the compile fails. The length is passed
    // explicitly, so a NUL inside the text counts as part of the script. Passing a name map also
    // collects the event functions' names.
    std::unique_ptr<AnimTables> Compile(const std::string& text, vyk::EventFuncNameMap* names = nullptr)
    {
        return std::unique_ptr<AnimTables>(vyk::yyBuildAnimTransFromText(
            text.data(), text.size(), vyk::String::FromText("t.aniscr"), reels, nullptr, names, &lookup, false));
    }

    // Parses the text against a compiler kept for inspection; the parser's answer.
    int32_t Parse(const std::string& text)
    {
        // Each call replaces the previous compiler, so variables from one case can't leak into the
        // next. Read what you need from it before parsing again.
        compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, &lookup);
        vyk::AnimScriptScanner scanner(*compiler, text.data(), text.size(), vyk::String::FromText("t.aniscr"));
        scanner.AllowIncludes(false);
        // The tests expect 0 for an accepted script, 1 for a syntax error and 2 when the parser's
        // stack is full.
        return AnimScriptCompiler::Parse(*compiler, scanner);
    }

    // The messages of a compile, for the failure report.
    static std::string Lines(const LogRecorder& log)
    {
        std::string all;
        for (const std::string& line : log.lines)
            all += line;
        return all;
    }
    // Linked names are references, not usable char pointers: RefIndex turns one into an offset in
    // the shared names buffer, where the NUL-terminated text starts. The result points into data,
    // so it is valid only while data lives. An unnamed sequence has a null reference, which should
    // be tested before coming here.
    static const char* Pool(const AnimTables& data, const void* reference)
    {
        return data.names.begin() + RefIndex(reference);
    }
    // The name is given without its st_ prefix, as the map stores it. A missing name gives -99
    // rather than -1, because -1 is the real id of "end".
    static int32_t StateId(const AnimTables& data, const char* name)
    {
        auto found = data.StateIDMap.Find(vyk::Symbol::FromText(name));
        return found == data.StateIDMap.end() ? -99 : found->second;
    }

    // The compiler keeps working with this array and with lookup by address, so both are declared
    // before it and are destroyed after it.
    vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
    EventLookup lookup;
    std::unique_ptr<AnimScriptCompiler> compiler;
};

// The grammar.

TEST_F(AnimScriptGrammarTest, ExpressionsFollowTheLanguagesPrecedence)
{
    // Worked through: "2 * 3 | 4" is 2 * (3 | 4) = 2 * 7 = 14, where C++ would give 6 | 4 = 6. "6
    // & 3 | 8" is 2 | 8 = 10, and "8 - 2 - 1" groups from the left to give 5.
    struct Case {
        const char* expression;
        int32_t value;
    };
    // '&' and '|' bind tighter than '*' and '/'; division truncates toward zero; overflow wraps.
    const Case cases[] = {
        {"2 * 3 | 4", 14},    {"7 / 2", 3},         {"-7 / 2", -3},          {"~0", -1},
        {"1 + 2 * 3", 7},     {"(1 + 2) * 3", 9},   {"8 - 2 - 1", 5},        {"6 & 3 | 8", 10},
        {"- - 5", 5},         {"x7fffffff + 1", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // All cases fail on the same source lines, so the trace is what tells which expression
        // went wrong.
        SCOPED_TRACE(c.expression);
        ASSERT_EQ(Parse(std::string("%n = ") + c.expression + ";"), 0);
        EXPECT_EQ(compiler->GetIntVar("%n"), c.value);
    }
    // The results, 1 + 6 = 7 and -(-2) / 4 = 0.5, are exact in binary floating point, so plain
    // equality is enough.
    ASSERT_EQ(Parse("$f = 1.0 + 2.0 * 3.0; $g = -(1.0 - 3.0) / 4.0;"), 0);
    EXPECT_EQ(compiler->GetFloatVar("$f"), 7.0f);
    EXPECT_EQ(compiler->GetFloatVar("$g"), 0.5f);
}

TEST_F(AnimScriptGrammarTest, AssignmentsDefineKeepAndReadVariables)
{
    LogCapture log;
    // "?=" assigns only if the variable has no value yet: %a keeps 3 and `s keeps "x", while %b,
    // not seen before, becomes 5. `t then shows that one variable can be read into another.
    ASSERT_EQ(Parse("%a = 3; %a ?= 4; %b ?= 5; `s = \"x\"; `s ?= \"y\"; $f = $none + 1.5; `t = `s;"), 0);
    EXPECT_EQ(compiler->GetIntVar("%a"), 3);
    EXPECT_EQ(compiler->GetIntVar("%b"), 5);
    EXPECT_STREQ(compiler->GetStringVar("`t"), "x");
    // An undefined variable reads as 0 after one message, and the parse goes on.
    EXPECT_EQ(compiler->GetFloatVar("$f"), 1.5f);
    EXPECT_TRUE(log.Has({"Variable $none not defined in file t.aniscr at line 1"}));
}

TEST_F(AnimScriptGrammarTest, IntegerDivisionByZeroIsReportedAndGivesZero)
{
    LogCapture log;
    // The first divisor is 2 - 2 = 0, so the quotient counts as 0 and adding 1 gives 1, which
    // shows that evaluation went on. The second divides the smallest int by -1; the true result
    // doesn't fit in 32 bits and is expected to wrap back to the smallest int.
    ASSERT_EQ(Parse("%a = 7 / (2 - 2) + 1;\n%b = (0 - x7fffffff - 1) / -1;"), 0);
    EXPECT_EQ(compiler->GetIntVar("%a"), 1);
    // Written as a subtraction because 2147483648 doesn't fit in an int, so negating that literal
    // would not be an int expression.
    EXPECT_EQ(compiler->GetIntVar("%b"), -2147483647 - 1);
    EXPECT_TRUE(log.Has({"Integer division by zero in file t.aniscr at line 1"}));
}

TEST_F(AnimScriptGrammarTest, SyntaxErrorsNameWhatWouldHaveDoneAndStopTheParse)
{
    struct Case {
        // A std::string rather than a char pointer, because one script contains a NUL. That case
        // passes its length, 8, so the NUL and the ';' after it are kept.
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        // The first state accepts too many tokens to list.
        {"", "Error: parse error in file t.aniscr at line 1"},
        {"states 5", "Error: parse error, expecting `STATELABEL' in file t.aniscr at line 1"},
        // END and the four operators would do: too many to list.
        {"$a = 1.0\n", "Error: parse error in file t.aniscr at line 2"},
        {"cl_a animation = 3", "Error: parse error, expecting `ANILABEL' in file t.aniscr at line 1"},
        {"animations an_idle\ncl_a events = 5", "Error: parse error, expecting `BY' or `AT' in file t.aniscr at line 2"},
        // A character no rule accepts, and the scanner's token for a NUL byte.
        {"%a = 1 ! 2;", "Error: parse error in file t.aniscr at line 1"},
        {std::string("%a = 1\0;", 8), "Error: parse error in file t.aniscr at line 1"},
        // A name declared in the current table reads as a function, not as text.
        {"statefncs fncdef \"ready\"(); fncdef ready();", "Error: parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.c_str());
        // A new capture for each case, so a message from an earlier script can't satisfy a later
        // check.
        LogCapture log;
        EXPECT_EQ(Parse(c.script), 1);
        EXPECT_TRUE(log.Has({c.message})) << Lines(log);
        // The same text goes through the driver as well, which must turn the parser's failure into
        // a null result and not hand out partly built tables.
        EXPECT_EQ(Compile(c.script), nullptr);
    }
}

TEST_F(AnimScriptGrammarTest, TheParserStackGrowsToItsLimitAndNoFurther)
{
    // Each '(' holds a stack entry until its ')': far more than the first 200 entries is fine...
    const std::string deep = Cat("%a = ", std::string(4000, '('), "1", std::string(4000, ')'), ";");
    // 4000 open parentheses are held at once before the first ')' arrives, so this passes only if
    // growing the stack keeps the entries already on it.
    ASSERT_EQ(Parse(deep), 0);
    EXPECT_EQ(compiler->GetIntVar("%a"), 1);
    // ...but the stack stops at 10000 entries.
    LogCapture log;
    // The parentheses alone number 10000, and the tokens before them take entries too, so the
    // limit is passed before any ')' is read.
    const std::string deeper = Cat("%a = ", std::string(10000, '('), "1", std::string(10000, ')'), ";");
    // The answer is 2, not the 1 of a syntax error: the script is well formed and only too deep.
    EXPECT_EQ(Parse(deeper), 2);
    EXPECT_TRUE(log.Has({"Error: parser stack overflow in file t.aniscr at line 1"}));
    EXPECT_EQ(Compile(deeper), nullptr);
}

TEST_F(AnimScriptGrammarTest, EventsKeepTheLastActionAndDropWhatAMissingLabelTimes)
{
    LogCapture log;
    // Four timed clauses should leave three events. The first lists two actions for one time and
    // keeps the last, noise("thud"). The second is dropped because its label is missing and marked
    // with '?'. The third finds its label, so the '?' changes nothing. The fourth uses "by"
    // instead of "at", which shows up in its flags.
    auto data = Compile("eventfncs fncdef \"step\"() fncdef \"noise\"(string)\n"
                        "animations an_idle\n"
                        "cl_idle animation = an_idle\n"
                        "  events = at 0.1 step(), noise(\"thud\")\n"
                        "           at tl_none? step()\n"
                        "           at tl_step? noise(\"a\")\n"
                        "           by tl_step step()\n"
                        "sq_idle cl_idle;\n"
                        "states st_idle\n");
    ASSERT_NE(data, nullptr) << Lines(log);
    ASSERT_EQ(data->clips.Count(), 1);
    // The clip doesn't hold its events; it refers to an entry of the events table, which holds the
    // list.
    const vyk::AnimEvents& events = data->events[RefIndex(data->clips[0].events)];
    ASSERT_EQ(events.events.Count(), 3);
    EXPECT_EQ(events.events[0].function, &EventLookup::Sound);
    EXPECT_FLOAT_EQ(events.events[0].time, 0.1f);
    // The event timed by tl_none, missing from the reel, is gone, and only that one.
    EXPECT_EQ(events.events[1].function, &EventLookup::Sound);
    // Frame 10 at 30 frames a second: 10 * 0.033333335 is about 0.333 s.
    EXPECT_FLOAT_EQ(events.events[1].time, 10.0f * 0.033333335f);
    EXPECT_EQ(events.events[2].function, &EventLookup::Step);
    EXPECT_EQ(events.events[2].flags, uint32_t(vyk::EventChannel::kBy));
    // An event's args reference gives the position of its first argument in the shared args table.
    const vyk::ArgData* sound = &data->args[RefIndex(events.events[0].args)];
    ASSERT_EQ(sound[0].type, vyk::ArgData::kString);
    EXPECT_STREQ(Pool(*data, sound[0].value.pointer), "thud");
}

// Linking.

// Two animations, a clip over the second, two states, the first the start state going to the second
// when a declared test passes, no sequences.
const char* const kWorkedExample = "animations an_idle, an_walk\n"
                                   "cl_walk animation = an_walk in = 0.0\n"
                                   "statefncs fncdef \"ready\"()\n"
                                   "states st_idle, st_walk\n"
                                   "startstate st_idle;\n"
                                   "st_idle ready() st_walk;\n";

TEST_F(AnimScriptGrammarTest, TheWorkedExampleLinksFieldByField)
{
    auto data = Compile(kWorkedExample);
    ASSERT_NE(data, nullptr);
    const AnimTables& d = *data;
    EXPECT_EQ(d.startState, 0);
    // The script has no lod or cheaplinkdist statement, so these stay at the largest finite float.
    for (float lod : d.LODTests)
        EXPECT_EQ(lod, 3.40282347e38f);
    EXPECT_EQ(d.CheapLinkDistSqr, 3.40282347e38f);

    ASSERT_EQ(d.stateDefs.Count(), 2);
    const vyk::AnimStateDef& idle = d.stateDefs[0];
    ASSERT_EQ(idle.transitions.Count(), 1);
    // "ready" is the first test declared, so it resolves to entry 0 of the lookup.
    EXPECT_EQ(idle.transitions[0].test, lookup.GetTest(0));
    ASSERT_EQ(idle.transitions[0].targets.Count(), 1);
    EXPECT_EQ(idle.transitions[0].targets[0].kind, AnimStateEntry::kGoToState);
    EXPECT_EQ(idle.transitions[0].targets[0].index, 1);
    EXPECT_STREQ(Pool(d, idle.name), "st_idle");
    EXPECT_EQ(idle.continueState, -1);

    // st_walk had no transitions: it plays sq_walk, made from cl_walk, under the always-true test.
    const vyk::AnimStateDef& walk = d.stateDefs[1];
    ASSERT_EQ(walk.transitions.Count(), 1);
    EXPECT_EQ(walk.transitions[0].args, nullptr);
    // This is the same entry 0 that "ready" resolved to above, so the pointer alone doesn't tell
    // the automatic transition from a declared one; the null args and the kPlaySequence target do.
    EXPECT_EQ(walk.transitions[0].test, lookup.GetTest(0));
    ASSERT_EQ(walk.transitions[0].targets.Count(), 1);
    const AnimStateEntry& play = walk.transitions[0].targets[0];
    EXPECT_EQ(play.kind, AnimStateEntry::kPlaySequence);
    EXPECT_EQ(play.index, 0);
    EXPECT_EQ(play.transition, nullptr);
    EXPECT_EQ(play.args, nullptr);
    EXPECT_EQ(play.last, 0u);

    ASSERT_EQ(d.seqs.Count(), 1);
    EXPECT_EQ(RefIndex(d.seqs[0].first), 0);
    EXPECT_EQ(d.seqs[0].events, nullptr);
    EXPECT_STREQ(Pool(d, d.seqs[0].name), "sq_walk");
    // One entry for cl_walk and one end marker with clip -1. Sequences share this table, so the
    // marker is what ends each of them.
    ASSERT_EQ(d.seqEntries.Count(), 2);
    EXPECT_EQ(d.seqEntries[0].clip, 0);
    EXPECT_EQ(d.seqEntries[0].transition, nullptr);
    EXPECT_EQ(d.seqEntries[1].clip, -1);

    // Two animations but one clip: nothing in the script needs a clip of an_idle, so none is made.
    ASSERT_EQ(d.clips.Count(), 1);
    EXPECT_EQ(d.clips[0].in, 0.0f);
    // The script sets only "in", so the end of the clip defaults to the duration of its reel, and
    // the speed to 1.
    EXPECT_EQ(d.clips[0].out, reels[1]->GetDuration());
    EXPECT_EQ(RefIndex(d.clips[0].reel), 1);
    EXPECT_EQ(d.clips[0].speed, 1.0f);

    // Two declared states and "end", which is there without being declared and has the id -1.
    EXPECT_EQ(d.StateIDMap.Count(), 3);
    EXPECT_EQ(StateId(d, "end"), -1);
    EXPECT_EQ(StateId(d, "idle"), 0);
    EXPECT_EQ(StateId(d, "walk"), 1);
    ASSERT_EQ(d.reels.Count(), 2);
    // The tables refer to the very reel objects that were passed in, not to copies.
    EXPECT_EQ(d.reels[0].Get(), reels[0].Get());
    EXPECT_EQ(d.reels[1].Get(), reels[1].Get());
    EXPECT_EQ(d.numBones, 0);
    EXPECT_TRUE(d.userData.IsEmpty());
}

TEST_F(AnimScriptGrammarTest, StatesWithTransitionsGetNoAutomaticSequence)
{
    // Both states have transitions of their own, so no sq_a or sq_b is looked for, and no sequence
    // is made even though an animation is declared.
    auto data = Compile("animations an_idle\nstatefncs fncdef \"ready\"()\nstates st_a, st_b\n"
                        "st_a ready() st_b;\nst_b ready() st_a, st_end;\n");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->seqs.IsEmpty());
    ASSERT_EQ(data->stateDefs[1].transitions.Count(), 1);
    ASSERT_EQ(data->stateDefs[1].transitions[0].targets.Count(), 2);
    // st_end is no entry of stateDefs; as a target it is the index -1.
    EXPECT_EQ(data->stateDefs[1].transitions[0].targets[1].index, -1);
}

TEST_F(AnimScriptGrammarTest, AStateWithoutItsSequenceLeavesTheLaterStatesTheirs)
{
    LogCapture log;
    // st_none has neither a sequence nor an animation to make one from. That is logged and leaves
    // it without transitions, but the compile succeeds and the two states after it must still get
    // their own sequences.
    auto data = Compile("animations an_idle, an_walk\nstates st_none, st_idle, st_walk\n");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(log.Has({":Sequence sq_none not defined in file t.aniscr"}));
    ASSERT_EQ(data->stateDefs.Count(), 3);
    EXPECT_TRUE(data->stateDefs[0].transitions.IsEmpty());
    for (int32_t state : {1, 2}) {
        ASSERT_EQ(data->stateDefs[state].transitions.Count(), 1);
        EXPECT_EQ(data->stateDefs[state].transitions[0].targets[0].kind, AnimStateEntry::kPlaySequence);
    }
    // Follows the whole chain from state to target to sequence to name, so a sequence attached to
    // the wrong state would be noticed.
    EXPECT_STREQ(Pool(*data, data->seqs[data->stateDefs[2].transitions[0].targets[0].index].name), "sq_walk");
}

TEST_F(AnimScriptGrammarTest, DerivedStatesAreSpawnedOnTheMachineTheirNumberNames)
{
    // a#2 is written before a#1 on purpose: the spawn targets are expected in the order of their
    // numbers, not of the text. Neither is in the states list, yet both get ids.
    auto data = Compile("animations an_idle, an_walk\nstatefncs fncdef \"ready\"() fncdef \"other\"()\n"
                        "states st_a, st_b\n"
                        "st_a ready() st_b other() st_a;\n"
                        "st_a#2 ready() st_end;\n"
                        "st_a#1 ready() st_end;\n");
    ASSERT_NE(data, nullptr);
    const int32_t first = StateId(*data, "a#1");
    const int32_t second = StateId(*data, "a#2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const vyk::AnimStateDef& a = data->stateDefs[0];
    ASSERT_EQ(a.transitions.Count(), 2);
    for (const vyk::AnimTransTest& transition : a.transitions) {
        // One target from the script plus the two spawns. They are added to each of st_a's
        // transitions, so the derived states start whichever test passes.
        ASSERT_EQ(transition.targets.Count(), 3);
        EXPECT_EQ(transition.targets[1].kind, AnimStateEntry::kSpawnState);
        EXPECT_EQ(transition.targets[1].index, first);
        // For a spawn, "last" carries the number after the '#', which is the machine to spawn on.
        EXPECT_EQ(transition.targets[1].last, 1u);
        EXPECT_EQ(transition.targets[2].index, second);
        EXPECT_EQ(transition.targets[2].last, 2u);
    }
}

TEST_F(AnimScriptGrammarTest, AFailedTestDoesNotHandItsTargetsToTheNextTransition)
{
    LogCapture log;
    // "bad" does not match its declaration, so its transition has no test.
    auto data = Compile("animations an_idle\nstatefncs fncdef \"ready\"() fncdef \"bad\"(int)\n"
                        "states st_a, st_b, st_c\n"
                        "st_a bad(1.5) st_b ready() st_c;\n");
    // The wrong argument, 1.5 for an int, costs only that transition; the compile as a whole goes
    // on.
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(log.Has({"Transition stack empty in file t.aniscr"}));
    ASSERT_EQ(data->stateDefs[0].transitions.Count(), 1);
    // If st_b were left on the stack after the failed test, ready() would collect it as well and
    // have two targets. The one that remains is st_c, state 2.
    ASSERT_EQ(data->stateDefs[0].transitions[0].targets.Count(), 1);
    EXPECT_EQ(data->stateDefs[0].transitions[0].targets[0].index, 2);
}

TEST_F(AnimScriptGrammarTest, SequencesFlattenAndARedefinitionLeavesAnUnnamedOne)
{
    LogCapture log;
    // sq_a is defined twice. The second definition takes the name, while the first stays in the
    // table unnamed, so the tables hold three sequences. sq_b comes after both and must expand the
    // second.
    auto data = Compile("animations an_idle, an_walk\n"
                        "cl_idle animation = an_idle out = 0.5\n"
                        "sq_a cl_idle [ startpose = st_x (0.0, 1.0) endpose = st_y ];\n"
                        "sq_a cl_idle { > 0.25 } cl_walk;\n"
                        "sq_b sq_a cl_idle;\n"
                        "states st_b\n");
    ASSERT_NE(data, nullptr) << Lines(log);
    ASSERT_EQ(data->seqs.Count(), 3);
    EXPECT_EQ(data->seqs[0].name, nullptr);
    EXPECT_STREQ(Pool(*data, data->seqs[1].name), "sq_a");
    // sq_a: 2 entries and the end; sq_b: sq_a's 2 then cl_idle and the end, after sq_a's.
    const int32_t b = RefIndex(data->seqs[2].first);
    // The unnamed first sq_a still occupies its 2 entries, cl_idle and the end, and the second
    // sq_a occupies 3, so sq_b starts at 5.
    EXPECT_EQ(b, 2 + 3);
    // Clip 0 is cl_idle and clip 1 is cl_walk, which the script never defines and which is made
    // from an_walk. The -1 is the end marker.
    const int32_t clips[] = {0, 1, 0, -1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(data->seqEntries[b + i].clip, clips[i]) << i;
    EXPECT_EQ(data->clips[0].out, 0.5f);
    EXPECT_EQ(data->clips[1].out, reels[1]->GetDuration());
    // The blend written between two clips belongs to the entry it leads into, so { > 0.25 } is
    // found on the second entry, cl_walk's.
    EXPECT_FLOAT_EQ(data->transitions[RefIndex(data->seqEntries[RefIndex(data->seqs[1].first) + 1].transition)]
                        .blendTime,
                    0.25f);
}

// Stricter than a missing sequence, which is logged and leaves a usable result: here the whole
// compile gives null.
TEST_F(AnimScriptGrammarTest, AnEntryOfAClipThatNeverExistedFailsTheCompile)
{
    LogCapture log;
    // No animation "an_nothing" to make cl_nothing from: the entry would name clip 0 of no clips.
    EXPECT_EQ(Compile("sq_a cl_nothing;\nstates st_a\n"), nullptr);
    EXPECT_TRUE(log.Has({"ClipLabel cl_nothing couldn't be defined"}));
}

TEST_F(AnimScriptGrammarTest, UserDataThatComesBackNullStillTakesItsPlace)
{
    // User data is attached in both ways the language offers, inside the states list for st_idle
    // and by a separate userdata statement for st_b.
    auto data = Compile("animations an_idle\nuserdatafncs fncdef \"none\"()\n"
                        "states st_idle : none(), st_b\nuserdata st_b : none()\n"
                        "sq_b cl_idle;\n");
    ASSERT_NE(data, nullptr);
    // Null results are stored rather than skipped. Leaving them out would shift the later entries,
    // and the states' references, 0 and 1, would no longer match.
    ASSERT_EQ(data->userData.Count(), 2);
    EXPECT_EQ(data->userData[0], nullptr);
    EXPECT_EQ(RefIndex(data->stateDefs[0].userData), 0);
    EXPECT_EQ(RefIndex(data->stateDefs[1].userData), 1);
}

TEST_F(AnimScriptGrammarTest, DeclarationsReachTheLinkedData)
{
    LogCapture log;
    auto data = Compile("joints jn_root = 5, jn_hip\nbones bn_a, bn_b\ngr_legs bn_a, bn_b;\n"
                        "pr_high 3, bn_b(7);\n"
                        "lod 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0;\ncheaplinkdist 4.0;\n"
                        "struct tp_pt { float \"x\"; int \"n\"; }\ntp_pt ?p;\n?p.\"x\" = 2.5; ?p.\"n\" = 4;\n"
                        "animations an_idle\nstates st_idle\n");
    ASSERT_NE(data, nullptr);
    // Only two bones and two joints are named, so this is not a count of the names; jn_root is
    // placed at 5.
    EXPECT_EQ(data->numBones, 7);
    // Nine distances are given for eight places. The ninth is reported and dropped, and the
    // compile goes on.
    EXPECT_TRUE(log.Has({"Error::Only 8 LODs supported in file t.aniscr at line 5"}));
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(data->LODTests[i], float((i + 1) * (i + 1)));
    EXPECT_EQ(data->CheapLinkDistSqr, 16.0f);
    ASSERT_EQ(data->priorities.Count(), 1);
    EXPECT_EQ(data->priorities[0].defaultValue, 3);
    // The struct's fields lie one after the other in declaration order, "x" at 0 and "n" at 1.
    ASSERT_GE(data->intValues.Count(), 2);
    float x;
    // The float is kept as its bit pattern in an integer slot, so the bytes are copied; converting
    // the integer would give a different number.
    memcpy(&x, &data->intValues[0], sizeof(x));
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(data->intValues[1], 4);
}

// The driver.

TEST_F(AnimScriptGrammarTest, AFileThatCannotBeOpenedGivesNothing)
{
    LogCapture log;
    EXPECT_EQ(vyk::yyBuildAnimTrans(vyk::String::FromText("/nonexistent/none.aniscr"), reels, nullptr, nullptr, &lookup),
              nullptr);
    EXPECT_TRUE(log.Has({"yyBuildAnimTrans unable to open /nonexistent/none.aniscr"}));
}

TEST_F(AnimScriptGrammarTest, WithoutALookupOrAnAnimationSystemTheCompileIsRefused)
{
    // A precondition of the test: the refusal is expected only when there is neither a lookup
    // argument nor an animation system to turn to.
    ASSERT_EQ(vyk::AnimationSystem::Instance(), nullptr);
    const std::string text = "animations an_idle\nstates st_idle\n";
    LogCapture log;
    // Calls the driver directly because Compile always passes the fixture's lookup.
    EXPECT_EQ(vyk::yyBuildAnimTransFromText(text.data(), text.size(), vyk::String::FromText("t.aniscr"), reels,
                                            nullptr, nullptr, nullptr, false),
              nullptr);
    EXPECT_TRUE(log.Has({"yyBuildAnimTrans: no animation system to look the functions of t.aniscr up in"}));
}

TEST_F(AnimScriptGrammarTest, TheNameMapTakesTheEventNamesAndReplacesOldOnes)
{
    vyk::EventFuncNameMap names;
    ASSERT_NE(Compile("eventfncs fncdef \"step\"() fncdef \"noise\"()\nanimations an_idle\nstates st_idle\n", &names),
              nullptr);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_STREQ(names.Find(&EventLookup::Step)->CText(), "step");
    EXPECT_STREQ(names.Find(&EventLookup::Sound)->CText(), "noise");
    // "footfall" is the first declaration of this script, so it maps to Step, the function called
    // "step" before.
    ASSERT_NE(Compile("eventfncs fncdef \"footfall\"()\nanimations an_idle\nstates st_idle\n", &names), nullptr);
    // The map is keyed by function: Step's name was replaced, not added, and Sound's entry from
    // the first compile stays, so the count is still 2.
    EXPECT_EQ(names.Count(), 2);
    EXPECT_STREQ(names.Find(&EventLookup::Step)->CText(), "footfall");
}

TEST_F(AnimScriptGrammarTest, AFailedCompileLeavesTheNextOneAFreshStart)
{
    LogCapture log;
    EXPECT_EQ(Compile("states st_a\n\n\nst_a ("), nullptr);
    EXPECT_TRUE(log.Has({"Error: parse error", "at line 4"}));
    // Without this, the first compile's messages would still be in the log when the second is
    // checked.
    log.lines.clear();
    EXPECT_EQ(Compile("\n7"), nullptr);
    EXPECT_TRUE(log.Has({"Error: parse error in file t.aniscr at line 2"}));
    // After two failures in a row, a correct script must still compile.
    EXPECT_NE(Compile(kWorkedExample), nullptr);
}

} // namespace
