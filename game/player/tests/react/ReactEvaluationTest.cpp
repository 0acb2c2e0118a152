#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactRun.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"
#include "vykSys/containers/Set.h"

#include "game/player/tests/react/ReactDefinition.h"
#include "game/player/tests/react/ReactTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Channels a test sets by hand; each digital read is counted.
class ScriptedChannels : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t channel) const override
    {
        ++digitalReads;
        return channel < 128 ? digital[channel] : vyk::DigitalUp;
    }
    float Analog(int32_t channel) const override { return channel < 4 ? analog[channel] : 0.0f; }
    void Update() override {}

    int32_t digital[128] = {};
    float analog[4] = {};
    mutable int32_t digitalReads = 0;
};

// The player as the rules see it: flags from a mask, its history and the scripted channels. Each flag
// read is counted.
class FakeSubject : public ReactSubject {
public:
    bool PlayerFlag(int32_t flag) const override
    {
        ++flagReads;
        return (flags >> flag) & 1;
    }
    ReactTestHistory& TestHistory() override { return history; }
    const vyk::ChannelSource& InputChannels() const override { return channels; }

    void Hold(int32_t channel) { channels.digital[channel] = vyk::DigitalDown; }

    uint64_t flags = 0;
    ReactTestHistory history;
    ScriptedChannels channels;
    mutable int32_t flagReads = 0;
};


class ReactEvaluationTest : public ::testing::Test {
protected:
    void Compile(const std::string& text) { yyBuildReactText(text.data(), text.size(), "main.react"); }
    // The test of that index, evaluated now.
    bool Holds(int32_t test, vyk::Behavior* caller = nullptr)
    {
        return ReactTest::EvaluateNow(rules->Test(test), subject, caller);
    }

    LogCapture log;
    vyktest::ScopedService<ReactRuleSet> rules;
    FakeSubject subject;
};

TEST(ReactSnapshotTest, SticksAreDeadZonedScaledAndTruncated)
{
    struct Case {
        float x, y;
        int16_t snapshotX, snapshotY, magnitude;
    };
    const Case cases[] = {
        {0.2f, -0.2f, 0, 0, 0},     {0.6f, 0.0f, 127, 0, 127},  {-1.0f, 0.0f, -255, 0, 255},
        {1.0f, 1.0f, 255, 255, 360}, {0.1f, -0.6f, 0, -127, 127}, {-0.21f, 0.0f, -3, 0, 3},
    };
    for (const Case& c : cases) {
        ScriptedChannels channels;
        channels.analog[0] = c.x;
        channels.analog[1] = c.y;
        channels.analog[2] = c.y;
        channels.analog[3] = c.x;
        ReactInputSnapshot snapshot;
        SampleReactInput(channels, snapshot);
        EXPECT_EQ(snapshot.leftX, c.snapshotX) << c.x;
        EXPECT_EQ(snapshot.leftY, c.snapshotY) << c.y;
        EXPECT_EQ(snapshot.leftMagnitude, c.magnitude) << c.x << " " << c.y;
        EXPECT_EQ(snapshot.rightX, c.snapshotY) << c.y;
        EXPECT_EQ(snapshot.rightY, c.snapshotX) << c.x;
        EXPECT_EQ(snapshot.rightMagnitude, c.magnitude) << c.x << " " << c.y;
    }
    ScriptedChannels channels;
    channels.analog[1] = 0.6f;
    EXPECT_FLOAT_EQ(ReadStickAxis(channels, 1), 0.5f);
}

TEST(ReactTestHistoryTest, AWindowFindsAnyEntryOfItsTestUpToTheFirstOlderEntry)
{
    const ReactTerm a[1] = {};
    const ReactTerm b[1] = {};
    ReactTestHistory history;
    history.NoteHeld(a);
    history.Age(0.25f);
    history.NoteHeld(b);
    history.Age(0.125f);
    history.NoteHeld(a);
    history.NoteHeld(a);
    history.Age(0.125f);
    // Newest first: a at 7 sixtieths, b at 15, a at 30.
    ASSERT_EQ(history.Entries().Count(), 3);
    struct Case {
        const ReactTerm* test;
        int32_t windowMin, windowMax;
        bool holds;
    };
    const Case cases[] = {
        {a, 0, 7, true},   {a, 8, 29, false}, {a, 16, 30, true}, {a, 31, 40, false},
        {b, 0, 14, false}, {b, 15, 15, true}, {b, 8, 30, true},  {a, 0, 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history.Holds(c.test, c.windowMin, c.windowMax), c.holds)
            << (c.test == a ? "a " : "b ") << c.windowMin << ".." << c.windowMax;
    history.Age(0.0625f);
    EXPECT_EQ(history.Entries().Count(), 2);
}

TEST_F(ReactEvaluationTest, TermsApplyLeftToRightWithoutShortCut)
{
    constexpr int32_t kFalling = 1 << 0, kSliding = 1 << 1, kLadder = 1 << 11;
    Compile("t_x = analogxgt(0.5) | controlpress(c_jump) & flagon(ladder);\n"  // 0
            "t_release = controlrelease(c_jump);\n"                           // 1
            "t_a = flagon(falling);\n"                                         // 2
            "t_b = flagon(sliding);\n"                                         // 3
            "t_ab = t_a | t_b;\n"                                              // 4
            "t_again = t_a | flagon(sliding);\n"                               // 5
            "t_zero = t_a(0.0, 0.0);\n"                                        // 6
            "t_in = inbehavior(b_run) | notinbehavior(b_ready) & flagoff(falling);\n" // 7
            "t_keys = biton(up) & controloff(c_block) & bitpress(usegift);\n"); // 8
    ASSERT_TRUE(rules->Usable());
    vyk::Behavior* run = BehaviorCreatorNamed("b_run")();
    vyk::Behavior* ready = BehaviorCreatorNamed("b_ready")();
    run->SetKind(BehaviorCreatorNamed("b_run"));
    ready->SetKind(BehaviorCreatorNamed("b_ready"));
    struct Case {
        int32_t test;
        float x;
        int32_t pressedJump;
        uint64_t flags;
        vyk::Behavior* caller;
        bool holds;
    };
    const Case cases[] = {
        {0, 0.6f, 0, kLadder, nullptr, false},         // 127 is not above 127
        {0, 0.61f, 0, kLadder, nullptr, true},
        {0, 0.61f, 0, 0, nullptr, false},               // (x or jump) and ladder
        {0, 0.0f, 1, kLadder, nullptr, true},
        {1, 0.0f, 0, 0, nullptr, true},                 // a skipped term leaves the initial true
        {4, 0.0f, 0, kFalling, nullptr, false},         // references always join with and
        {4, 0.0f, 0, kFalling | kSliding, nullptr, true},
        {5, 0.0f, 0, kSliding, nullptr, true},          // a false reference, then an or-ed term
        {6, 0.0f, 0, kFalling, nullptr, true},          // a (0, 0) window is no window
        {6, 0.0f, 0, 0, nullptr, false},
        {7, 0.0f, 0, 0, run, true},
        {7, 0.0f, 0, kFalling, ready, false},
        {7, 0.0f, 0, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        subject.channels.analog[0] = c.x;
        subject.channels.digital[92] = c.pressedJump ? vyk::DigitalPressed | vyk::DigitalDown : vyk::DigitalUp;
        subject.flags = c.flags;
        EXPECT_EQ(Holds(c.test, c.caller), c.holds) << "test " << c.test << " x " << c.x << " flags " << c.flags;
    }
    EXPECT_TRUE(subject.history.Entries().IsEmpty());
    subject.Hold(90);
    subject.channels.digital[99] = vyk::DigitalPressed | vyk::DigitalDown;
    EXPECT_TRUE(Holds(8));
    subject.Hold(94);
    EXPECT_FALSE(Holds(8));
    vyk::DeleteBehaviorChain(run);
    vyk::DeleteBehaviorChain(ready);
}

TEST_F(ReactEvaluationTest, EachAnalogTermComparesItsOwnStickValue)
{
    // Sticks whose six compared values all differ: x 127, y 76, magnitude 148, second x -127, second y 31,
    // second magnitude 130; the thresholds fall between them, so that each value answers its own way.
    const float sticks[4] = {0.6f, 0.44f, -0.6f, 0.3f};
    const char* const names[] = {"x", "y", "mag", "2x", "2y", "2mag"};
    const float thresholds[] = {0.0f, 0.2f, 0.4f, 0.505f, 0.55f};
    std::string text;
    for (const char* name : names) {
        for (const char* comparison : {"lte", "gt"}) {
            for (float threshold : thresholds)
                text += "t_" + std::to_string(text.size()) + " = analog" + name + comparison + "(" +
                        std::to_string(threshold) + ");\n";
        }
    }
    Compile(text);
    ASSERT_TRUE(rules->Usable()) << (log.lines.empty() ? "" : log.lines.front());
    for (int32_t channel = 0; channel < 4; ++channel)
        subject.channels.analog[channel] = sticks[channel];
    ReactInputSnapshot snapshot;
    SampleReactInput(subject.channels, snapshot);
    const int16_t values[] = {snapshot.leftX,  snapshot.leftY,  snapshot.leftMagnitude,
                              snapshot.rightX, snapshot.rightY, snapshot.rightMagnitude};
    EXPECT_EQ(std::vector<int16_t>(std::begin(values), std::end(values)),
              std::vector<int16_t>({127, 76, 148, -127, 31, 130}));
    int32_t test = 0;
    for (int32_t value = 0; value < 6; ++value) {
        for (bool greater : {false, true}) {
            for (float threshold : thresholds) {
                const bool below = float(values[value]) <= threshold * 255.0f;
                EXPECT_EQ(Holds(test++), greater ? !below : below)
                    << "analog" << names[value] << (greater ? "gt(" : "lte(") << threshold << ")";
            }
        }
    }
}

TEST_F(ReactEvaluationTest, TimedReferencesAskWhetherTheTestHeldWithinTheWindow)
{
    Compile("t_jab = controlon(c_attack);\n"
            "t_combo = t_jab(0.0, 0.3);\n"
            "t_late = t_jab(0.1, 0.2);\n"
            "t_never = t_jab(0.6, 1.0);\n");
    subject.Hold(93);
    // The window is asked before the reference notes that t_jab holds now; once noted, this frame's
    // entry (age 0) lies within (0, 0.3), and a second look adds no second entry.
    EXPECT_FALSE(Holds(1));
    EXPECT_TRUE(Holds(1));
    ASSERT_EQ(subject.history.Entries().Count(), 1);
    subject.channels.digital[93] = vyk::DigitalUp;
    EXPECT_FALSE(Holds(2));
    for (int frame = 1; frame <= 18; ++frame) {
        subject.history.Age(kFrame);
        EXPECT_TRUE(Holds(1)) << frame;
        EXPECT_EQ(Holds(2), frame >= 6 && frame <= 12) << frame;
    }
    subject.history.Age(kFrame * 1.5f);
    EXPECT_FALSE(Holds(1));
    EXPECT_EQ(subject.history.Entries().Count(), 1);
    subject.history.Age(0.2f);
    EXPECT_TRUE(subject.history.Entries().IsEmpty());
    // A window beyond half a second never matches, however the test held.
    subject.Hold(93);
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_FALSE(Holds(3)) << frame;
        subject.history.Age(kFrame);
    }
}

TEST_F(ReactEvaluationTest, TimedReferencesNoteTheirTestsAndAreAskedAfreshWithinARun)
{
    Compile("t_jab = controlon(c_attack);\n"                  // 0
            "t_seen = t_jab(0.0, 0.3);\n"                     // 1
            "t_falling = t_seen & flagon(falling);\n"         // 2
            "t_again = t_seen;\n"                             // 3
            "t_late = flagon(falling) & t_jab(0.0, 0.3);\n"   // 4
            "r_run = t_falling : b_jump t_again : b_run;\n"
            "r_ready = t_late : b_jump t_again : b_ready;\n");
    ASSERT_TRUE(rules->Usable()) << log.All();
    constexpr int32_t kReady = 19, kRun = 21;
    subject.Hold(93);
    // The first rule's reference to t_seen finds no entry yet, and notes t_jab; the second asks t_seen
    // again and finds this frame's entry: the answer of a test that reads the history is never reused.
    EXPECT_EQ(rules->RunReaction(kRun, subject, nullptr), BehaviorCreatorNamed("b_run"));
    ASSERT_EQ(subject.history.Entries().Count(), 1);
    EXPECT_EQ(subject.history.Entries()[0].test, rules->Test(0));

    // A false result before a timed reference still has it evaluate its test and note it.
    subject.history.Age(1.0f);
    ASSERT_TRUE(subject.history.Entries().IsEmpty());
    EXPECT_EQ(rules->RunReaction(kReady, subject, nullptr), BehaviorCreatorNamed("b_ready"));
    EXPECT_EQ(subject.history.Entries().Count(), 1);

    // Once the test no longer holds, the entry ages out of the window and then out of the history.
    subject.channels.digital[93] = vyk::DigitalUp;
    for (int frame = 1; frame <= 20; ++frame) {
        subject.history.Age(kFrame);
        EXPECT_EQ(rules->RunReaction(kRun, subject, nullptr), frame <= 18 ? BehaviorCreatorNamed("b_run") : nullptr)
            << frame;
    }
    subject.history.Age(0.5f);
    EXPECT_TRUE(subject.history.Entries().IsEmpty());
}

TEST_F(ReactEvaluationTest, ARunReadsEachFlagAndChannelOnceAndSkipsWhatCannotChangeItsAnswer)
{
    Compile("t_leaf = flagon(falling) | controlon(c_jump);\n"              // 0
            "t_a = t_leaf & flagon(sliding);\n"                          // 1
            "t_b = t_leaf & flagoff(sliding) & controloff(c_jump);\n"    // 2
            "t_stop = flagon(ladder) & flagon(wallhug) & biton(attack);\n" // 3
            "t_or = flagon(ladder) & flagon(wallhug) | biton(attack);\n"   // 4
            "t_true = flagoff(ladder) | flagon(wallhug) | biton(attack);\n" // 5
            "r_run = t_a : b_jump t_b : b_run t_leaf : b_ready;\n");
    ASSERT_TRUE(rules->Usable()) << log.All();
    constexpr int32_t kRun = 21;
    constexpr uint64_t kFalling = 1 << 0, kSliding = 1 << 1;
    struct Case {
        int32_t reaction;  // or -1 for the test
        int32_t test;
        uint64_t flags;
        bool jumpHeld;
        const char* answer;  // a behaviour's name, "" for none, or "true"/"false" for a test
        int32_t flagReads;
        int32_t digitalReads;
    };
    const Case cases[] = {
        // t_leaf is evaluated once for all three rules, and each flag and channel is read once: a true
        // falling leaves the jump unread in t_leaf, and t_b reads it then.
        {kRun, 0, kFalling, false, "b_run", 2, 1},
        {kRun, 0, kFalling | kSliding, false, "b_jump", 2, 0},
        {kRun, 0, 0, false, "", 1, 1},
        {kRun, 0, 0, true, "b_ready", 2, 1},
        // Nothing but "and" follows a false result: the rest is not read.
        {-1, 3, 0, false, "false", 1, 0},
        {-1, 3, 1 << 11, false, "false", 2, 0},
        // An or-ed term follows: read on.
        {-1, 4, 0, false, "false", 2, 1},
        // Nothing but "or" follows a true result.
        {-1, 5, 0, false, "true", 1, 0},
    };
    for (const Case& c : cases) {
        subject.flags = c.flags;
        subject.channels.digital[92] = c.jumpHeld ? vyk::DigitalDown : vyk::DigitalUp;
        subject.flagReads = 0;
        subject.channels.digitalReads = 0;
        std::string answer;
        if (c.reaction >= 0) {
            answer = BehaviorNameOf(rules->RunReaction(c.reaction, subject, nullptr));
        } else {
            answer = Holds(c.test) ? "true" : "false";
        }
        EXPECT_EQ(answer, c.answer) << "test " << c.test << " flags " << c.flags;
        EXPECT_EQ(subject.flagReads, c.flagReads) << "test " << c.test << " flags " << c.flags;
        EXPECT_EQ(subject.channels.digitalReads, c.digitalReads) << "test " << c.test << " flags " << c.flags;
    }
}

TEST_F(ReactEvaluationTest, ReactionsAnswerTheFirstHoldingRule)
{
    Compile("t_never = flagon(falling);\n"
            "t_always = controlrelease(c_jump);\n"
            "t_sliding = flagon(sliding);\n"
            "r_ready = t_never : b_run;\n"
            "r_run = r_ready t_sliding : b_nobehaviorchange t_always : b_ready;\n"
            "r_back = t_never : b_jump t_always : b_undefined t_always : b_ready;\n"
            "r_combo = r_run t_always : b_jump;\n");
    ASSERT_TRUE(rules->Usable());
    // A nested reaction that finds nothing goes on with the next entry.
    EXPECT_EQ(rules->RunReaction(21, subject, nullptr), BehaviorCreatorNamed("b_ready"));
    subject.flags = 1 << 1;
    // b_nobehaviorchange ends the search, and its creator makes nothing.
    const vyk::BehaviorCreator none = rules->RunReaction(21, subject, nullptr);
    EXPECT_EQ(none, BehaviorCreatorNamed("b_nobehaviorchange"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none(), nullptr);
    EXPECT_EQ(rules->RunReaction(7, subject, nullptr), none);
    // An undefined behaviour ends the list; an undefined reaction decides nothing.
    EXPECT_EQ(rules->RunReaction(31, subject, nullptr), nullptr);
    EXPECT_EQ(rules->RunReaction(0, subject, nullptr), nullptr);
    EXPECT_EQ(rules->RunReaction(99, subject, nullptr), nullptr);
    EXPECT_FALSE(ReactTest::EvaluateNow(rules->Action(2), subject, nullptr));
}

TEST_F(ReactEvaluationTest, BrokenCyclesDecideNothing)
{
    Compile("t_self = t_self | controlrelease(c_jump);\n"
            "t_loop = t_loop(0.0, 0.3);\n"
            "r_run = r_run t_self : b_run;\n"
            "r_ready = r_later t_self : b_ready;\n"
            "r_bloodsuck = r_ready;\n");
    EXPECT_FALSE(Holds(0));
    EXPECT_FALSE(Holds(1));
    EXPECT_EQ(rules->RunReaction(21, subject, nullptr), nullptr);
    EXPECT_EQ(rules->RunReaction(19, subject, nullptr), nullptr);
    EXPECT_EQ(rules->RunReaction(0, subject, nullptr), nullptr);
}

// Tests t_0 to t_(count - 1), each but the first naming the one before twice, with the reference text
// (a window or nothing) after each name; t_0 holds while the attack button is down.
std::string DoubledChain(int32_t count, const std::string& reference)
{
    std::string text = "t_0 = controlon(c_attack);\n";
    for (int32_t i = 1; i < count; ++i) {
        const std::string before = "t_" + std::to_string(i - 1) + reference;
        text += "t_" + std::to_string(i) + " = " + before + " & " + before + ";\n";
    }
    return text;
}

// Rule sets whose tests and reactions are named more than once within a run, with windows from 0 and from
// later: what a run keeps must never differ from evaluating every reference afresh.
const std::string kSharedReferenceRules[] = {
    DoubledChain(12, "(0.0, 0.3)") + "a_combatmodehold = t_11;\n",
    DoubledChain(12, "") + "a_combatmodehold = t_11;\n",
    "t_jab = controlon(c_attack);\n"
    "t_held = t_jab(0.0, 0.3) & t_jab(0.0, 0.3);\n"
    "t_late = t_jab(0.1, 0.3) | flagon(falling);\n"
    "t_mix = t_held(0.0, 0.1) & t_late & t_held | t_late(0.0, 0.2);\n"
    // Asked in this order, t_p sees one more of t_v1 to t_v3 noted each time it is evaluated.
    "t_v1 = analogxgt(0.5);\n"
    "t_v2 = t_v1(0.0, 0.2);\n"
    "t_v3 = t_v2(0.0, 0.2);\n"
    "t_p = t_v3(0.0, 0.2) & t_v2(0.0, 0.2) & t_v1(0.0, 0.2);\n"
    "t_q = t_p(0.0, 0.2) & t_p(0.0, 0.2) & t_p(0.0, 0.2) & t_p;\n"
    "r_a = t_held : b_jump t_p : b_jump;\n"
    "r_ready = r_a r_a t_mix : b_run t_q : b_ready;\n"
    "r_run = r_ready r_a t_late : b_run;\n"
    "a_combatmodehold = t_q;\n",
};

TEST(ReactRunTest, KeptAnswersAgreeWithEvaluatingEveryReferenceAfresh)
{
    LogCapture log;
    for (const std::string& text : kSharedReferenceRules) {
        vyktest::ScopedService<ReactRuleSet> rules;
        yyBuildReactText(text.data(), text.size(), "main.react");
        ASSERT_TRUE(rules->Usable()) << log.All();
        FakeSubject subject;
        FakeSubject twin;
        int64_t budget = int64_t(1) << 24;
        std::string held;
        for (int32_t frame = 0; frame < 24; ++frame) {
            for (FakeSubject* player : {&subject, &twin}) {
                player->channels.digital[93] = frame % 4 != 3 ? vyk::DigitalDown : vyk::DigitalUp;
                player->channels.analog[0] = frame % 3 == 0 ? 0.8f : 0.1f;
                player->flags = frame % 5 == 0 ? 1 : 0;
                // Now and then a frame longer than the windows.
                player->history.Age(frame % 7 == 6 ? 0.2f : kFrame);
            }
            for (int32_t i = 0; i < rules->ReactionCount(); ++i) {
                const vyk::BehaviorCreator decided = rules->RunReaction(i, subject, nullptr);
                EXPECT_EQ(decided, ReactDefinition(twin, nullptr, budget).RunList(rules->Reaction(i)))
                    << "reaction " << i << " frame " << frame << "\n" << text;
            }
            for (int32_t i = 0; i < rules->TestCount(); ++i) {
                const bool holds = ReactTest::EvaluateNow(rules->Test(i), subject, nullptr);
                EXPECT_EQ(holds, ReactDefinition(twin, nullptr, budget).Evaluate(rules->Test(i)))
                    << "test " << i << " frame " << frame << "\n" << text;
                held += holds ? '1' : '0';
            }
            ASSERT_GE(budget, 0);
            ASSERT_EQ(subject.history.Entries().Count(), twin.history.Entries().Count()) << frame;
            for (int32_t i = 0; i < subject.history.Entries().Count(); ++i) {
                EXPECT_EQ(subject.history.Entries()[i].test, twin.history.Entries()[i].test) << frame << " " << i;
                EXPECT_EQ(subject.history.Entries()[i].age, twin.history.Entries()[i].age) << frame << " " << i;
            }
        }
        // The frames are chosen so that the tests answer both ways.
        EXPECT_NE(held.find('0'), std::string::npos) << text;
        EXPECT_NE(held.find('1'), std::string::npos) << text;
    }
}

TEST(ReactRunTest, TestsAndListsNamedTwiceCostStepsInProportionToTheirCount)
{
    // Evaluated afresh at each name, any of these would take 2^40 steps.
    constexpr int32_t kCount = 40;
    std::string nested = "t_never = flagon(falling);\nr_x0 = t_never : b_run;\n";
    for (int32_t i = 1; i < kCount; ++i)
        nested += "r_x" + std::to_string(i) + " = r_x" + std::to_string(i - 1) + " r_x" + std::to_string(i - 1) + ";\n";
    struct Case {
        std::string text;
        bool reaction;
        // The answer of the last test in the first frame; later frames find it true.
        bool firstAnswer;
    };
    const Case cases[] = {
        {DoubledChain(kCount, "(0.0, 0.3)"), false, false},
        {DoubledChain(kCount, ""), false, true},
        {nested, true, false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        vyktest::ScopedService<ReactRuleSet> rules;
        yyBuildReactText(c.text.data(), c.text.size(), "main.react");
        ASSERT_TRUE(rules->Usable()) << log.All();
        FakeSubject subject;
        subject.Hold(93);
        // The first frame notes each test of the chain after its first evaluation: it is evaluated once
        // more, then kept. Later frames find the entries of the frame before.
        for (int32_t frame = 0; frame < 3; ++frame) {
            ReactInputSnapshot snapshot;
            SampleReactInput(subject.channels, snapshot);
            ReactRun run(subject.channels, subject, nullptr, snapshot);
            if (c.reaction)
                EXPECT_EQ(run.RunList(rules->Reaction(rules->ReactionCount() - 1)), nullptr);
            else
                EXPECT_EQ(run.Evaluate(rules->Test(kCount - 1)), frame > 0 || c.firstAnswer) << c.text;
            EXPECT_LE(run.StepsTaken(), 4 * kCount) << "frame " << frame << "\n" << c.text;
            subject.history.Age(kFrame);
        }
    }
}

TEST_F(ReactEvaluationTest, ChainsOfAHundredThousandReferencesAndNestingsRunWithoutRecursion)
{
    constexpr int32_t kDepth = 100000;
    std::string text = "t_0 = flagoff(falling);\n";
    for (int32_t i = 1; i < kDepth; ++i)
        text += "t_" + std::to_string(i) + " = t_" + std::to_string(i - 1) + ";\n";
    text += "a_combatmodehold = t_" + std::to_string(kDepth - 1) + ";\nr_x0 = t_0 : b_run;\n";
    for (int32_t i = 1; i < kDepth; ++i)
        text += "r_x" + std::to_string(i) + " = r_x" + std::to_string(i - 1) + ";\n";
    text += "r_ready = r_x" + std::to_string(kDepth - 1) + ";\n";
    Compile(text);
    ASSERT_TRUE(rules->Usable()) << log.All();
    constexpr int32_t kReady = 19;
    EXPECT_TRUE(ReactTest::EvaluateNow(rules->Action(1), subject, nullptr));
    EXPECT_EQ(rules->RunReaction(kReady, subject, nullptr), BehaviorCreatorNamed("b_run"));
    subject.flags = 1;
    EXPECT_FALSE(ReactTest::EvaluateNow(rules->Action(1), subject, nullptr));
    EXPECT_EQ(rules->RunReaction(kReady, subject, nullptr), nullptr);
}

TEST(ReactTablesTest, EveryNameHasItsOwnCreator)
{
    vyk::Map<vyk::String, vyk::BehaviorCreator> behaviors;
    ReactTables::RegisterBehaviors(behaviors);
    vyk::Array<vyk::String> reactions;
    ReactTables::RegisterReactions(reactions);
    vyk::Map<vyk::String, int32_t> actions;
    ReactTables::RegisterActions(actions);
    EXPECT_EQ(reactions.Count(), 33);
    EXPECT_STREQ(reactions[19].CText(), "r_ready");
    EXPECT_STREQ(reactions[21].CText(), "r_run");
    EXPECT_STREQ(reactions[32].CText(), "r_wallhug");
    EXPECT_EQ(actions.FindValue(vyk::String::FromText("a_combatmodehold"), -1), 1);
    EXPECT_EQ(actions.FindValue(vyk::String::FromText("a_grabattack"), -1), 8);
    int32_t count = 0;
    int32_t built = 0;
    // Function pointers have no order of their own: the set keeps their addresses.
    vyk::Set<uintptr_t> distinct;
    for (const auto& [name, creator] : behaviors) {
        ++count;
        ASSERT_NE(creator, nullptr) << name.CText();
        distinct.Insert(reinterpret_cast<uintptr_t>(creator));
        vyk::Behavior* made = creator();
        if (name == "b_nobehaviorchange") {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr) << name.CText();
        // Every name makes a player behaviour of its own.
        EXPECT_NE(dynamic_cast<malrek::MalrekBehavior*>(made), nullptr) << name.CText();
        ++built;
        vyk::DeleteBehaviorChain(made);
    }
    EXPECT_EQ(count, 67);
    EXPECT_EQ(distinct.Count(), 67);
    EXPECT_EQ(built, 66);
}

// The shipped rules from each locomotion reaction: the movement state first, then the jump button, then
// the stick.
TEST(ShippedReactRulesTest, EachLocomotionReactionReachesTheBehaviourThePlayerAsksFor)
{
    ShippedReactRules shipped(VYK_GAME_DATA);
    LogCapture log;
    yyBuildReact(ShippedReactRules::MainFile().c_str());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable()) << log.All();
    auto reaction = [](const char* name) {
        for (int32_t i = 0; ReactTables::ReactionName(i); ++i) {
            if (strcmp(ReactTables::ReactionName(i), name) == 0)
                return i;
        }
        return -1;
    };
    constexpr uint64_t kInAir = 1u << 0, kSliding = 1u << 1, kStickBack = 1ull << 40;
    constexpr int32_t kJump = 92;
    // stick: the stick's forward push, 0 to 1; back: the player's stick direction is backwards.
    const struct {
        const char* reaction;
        float stick;
        bool jump;
        uint64_t flags;
        const char* behavior;
    } cases[] = {
        {"r_ready", 0.0f, false, 0, ""},
        {"r_ready", 1.0f, false, 0, "b_run"},
        {"r_ready", 0.4f, false, 0, ""},
        {"r_ready", 1.0f, false, kStickBack, "b_walkback"},
        {"r_ready", 0.0f, true, 0, "b_jump"},
        {"r_ready", 1.0f, true, kInAir, "b_fall"},
        {"r_ready", 1.0f, true, kSliding, "b_slide"},
        {"r_run", 1.0f, false, 0, ""},
        {"r_run", 0.4f, false, 0, "b_ready"},
        {"r_run", 1.0f, true, 0, "b_jump"},
        {"r_run", 1.0f, false, kInAir, "b_fall"},
        {"r_run", 1.0f, false, kSliding, "b_slide"},
        {"r_back", 1.0f, false, kStickBack, ""},
        {"r_back", 1.0f, false, 0, "b_ready"},
        {"r_back", 1.0f, true, kStickBack, "b_jump"},
        {"r_back", 1.0f, false, kStickBack | kInAir, "b_fall"},
        {"r_falling", 1.0f, true, kInAir, ""},
        {"r_falling", 0.0f, false, kSliding, "b_slide"},
        {"r_landing", 1.0f, false, 0, ""},
        {"r_landing", 0.0f, true, 0, "b_jump"},
        {"r_landing", 0.0f, false, kInAir, "b_fall"},
        {"r_sliding", 1.0f, false, kSliding, ""},
        {"r_sliding", 0.0f, true, kSliding, "b_jump"},
        {"r_sliding", 0.0f, false, kInAir, "b_fall"},
        {"r_hitreact", 1.0f, false, 0, "b_run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reaction << " stick " << c.stick << " jump " << c.jump << " flags "
                                        << c.flags);
        FakeSubject player;
        player.flags = c.flags;
        player.channels.analog[1] = -c.stick;
        if (c.jump)
            player.channels.digital[kJump] = vyk::DigitalPressed | vyk::DigitalDown;
        const int32_t index = reaction(c.reaction);
        ASSERT_GE(index, 0);
        EXPECT_EQ(BehaviorNameOf(rules.RunReaction(index, player, nullptr)), c.behavior);
    }
}

// The shipped rules of ladders, ledges and walls: a ladder in reach is grabbed with the stick at it once the
// delay after the last one is over, on the ground and in the air; a wall in reach with the use button; a hug
// is left with the stick pulled back, a ladder with the jump button; a hang and a hold need nothing else.
TEST(ShippedReactRulesTest, TheClimbingReactionsGrabLaddersAndWallsAndLeaveThem)
{
    ShippedReactRules shipped(VYK_GAME_DATA);
    LogCapture log;
    yyBuildReact(ShippedReactRules::MainFile().c_str());
    const ReactRuleSet& rules = *ReactRuleSet::Instance();
    ASSERT_TRUE(rules.Usable()) << log.All();
    constexpr uint64_t kInAir = 1u << 0, kLadderFree = 1u << 9, kWall = 1u << 10, kLadder = 1u << 11;
    constexpr uint64_t kStickForward = 1ull << 39;
    constexpr int32_t kJump = 92;
    constexpr int32_t kUse = 96;
    const struct {
        const char* reaction;
        float x;
        float y;
        int32_t button;
        uint64_t flags;
        const char* behavior;
    } cases[] = {
        {"r_ready", 0.0f, -1.0f, 0, kLadder | kLadderFree | kStickForward, "b_ontoladder"},
        {"r_ready", 0.0f, -1.0f, 0, kLadder | kStickForward, "b_run"},
        {"r_run", 0.0f, -1.0f, 0, kLadder | kLadderFree | kStickForward, "b_ontoladder"},
        {"r_falling", 0.0f, -1.0f, 0, kInAir | kLadder | kLadderFree | kStickForward, "b_ontoladder"},
        {"r_falling", 0.0f, -1.0f, 0, kInAir | kLadderFree | kStickForward, ""},
        {"r_ready", 0.0f, 0.0f, kUse, kWall, "b_wallhug"},
        {"r_run", 0.0f, -1.0f, kUse, kWall | kStickForward, "b_wallhug"},
        {"r_ready", 0.0f, 0.0f, kUse, 0, ""},
        {"r_ladder", 0.0f, -1.0f, 0, kInAir | kLadder | kStickForward, ""},
        {"r_ladder", 0.0f, 0.0f, kJump, kInAir, "b_ladderjump"},
        {"r_wallhug", 0.0f, 0.5f, 0, 0, "b_wallhugout"},
        {"r_wallhug", -1.0f, 0.45f, 0, 0, "b_wallhugout"},
        {"r_wallhug", -1.0f, 0.0f, 0, kWall, ""},
        {"r_edgegrab", 0.0f, -1.0f, kJump, kInAir | kStickForward, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reaction << " stick " << c.x << ", " << c.y << " button " << c.button
                                        << " flags " << c.flags);
        FakeSubject player;
        player.flags = c.flags;
        player.channels.analog[0] = c.x;
        player.channels.analog[1] = c.y;
        if (c.button)
            player.channels.digital[c.button] = vyk::DigitalPressed | vyk::DigitalDown;
        int32_t index = 0;
        while (ReactTables::ReactionName(index) && strcmp(ReactTables::ReactionName(index), c.reaction) != 0)
            ++index;
        ASSERT_NE(ReactTables::ReactionName(index), nullptr);
        EXPECT_EQ(BehaviorNameOf(rules.RunReaction(index, player, nullptr)), c.behavior);
    }
}

} // namespace
