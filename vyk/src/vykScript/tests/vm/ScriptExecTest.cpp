/*
 * Runs small instruction listings in script objects and checks, update by update, how threads,
 * child sequences, calls and loop limits behave. The fixture's Sequence() wraps a listing in a
 * type whose "start" sequence gets its first update from StartObject(); each Resume() then runs
 * one more. Listings leave their traces in int members, read back with IntAt(), while fake native
 * sequences write updates and stops to a journal. Native bodies are plain functions, so they reach
 * the journal and the update count through globals, which TearDown() resets.
 */
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykScript/core/ScriptManager.h"

using namespace vyk;

namespace {

std::vector<std::string>* g_journal = nullptr;
// Read when a fake sequence is started, so a test has to set it before the WAIT or START
// instruction runs.
int32_t g_sequenceUpdates = 1;

// A native sequence: an engine sequence that runs for g_sequenceUpdates updates.
Sequence* StartFake(void*, ScriptObject*, int32_t, const ScriptWord*)
{
    return new FakeSequence(g_sequenceUpdates, g_journal, "fake");
}

// A native function that asks its object for state 1.
ScriptWord Branch(void* receiver, int32_t, const ScriptWord*, void*)
{
    // State 1 is "second", the state added behind the default state 0 in the fixture's type.
    static_cast<ScriptObject*>(receiver)->GotoState(1);
    return 0;
}

// Native methods of a native value, an int: "bump" adds its argument, "tick" does so and returns an
// engine sequence that has already ended.
ScriptWord BumpValue(void* receiver, int32_t, const ScriptWord* arguments, void*)
{
    // The receiver is the address of the int itself, not a script object, so the listing has to
    // push an address such as that of a member. The uint32_t operand makes the addition unsigned,
    // so it wraps instead of overflowing.
    StoreScriptInt(receiver, LoadScriptInt(receiver) + uint32_t(arguments[0]));
    return 0;
}

Sequence* TickValue(void* receiver, ScriptObject*, int32_t count, const ScriptWord* arguments)
{
    // Forwarding gives "tick" the same visible trace as "bump": an argument of 1 raises the int by
    // 1 whichever of them ran.
    BumpValue(receiver, count, arguments, nullptr);
    return new FakeSequence(0);
}

class ScriptExecTest : public ScriptVmTest {
protected:
    // Fills in the one %d of a listing. Text past 1023 characters is cut off, which bounds how
    // long such a listing may be.
    static std::string Format(const std::string& format, int32_t value)
    {
        char text[1024];
        snprintf(text, sizeof text, format.c_str(), value);
        return text;
    }

    void TearDown() override
    {
        // The journal is a local of a test body that has already ended here; the pointer would
        // otherwise dangle into the next test.
        g_journal = nullptr;
        g_sequenceUpdates = 1;
        ScriptVmTest::TearDown();
    }

    // A type whose "start" sequence runs the listing; "count" and "after" are int members the listing
    // counts in, "wait" a native sequence, "branch" a native function.
    RefCountPtr<ScriptType> Sequence(const std::string& listing, const std::vector<ScriptTypeBuilder::Variable>& locals = {})
    {
        ScriptTypeBuilder builder("Runner");
        builder.State("second")
            .Member("count", Int())
            .Member("after", Int())
            .Sequence("start")
            .Sequence("wait", {}, false)
            .Function("branch", ScriptTypeDesc(), {}, false)
            .Body("start", "", listing, locals)
            .NativeBody("wait", "", StartFake)
            .NativeBody("branch", "", Branch);
        return Build(builder);
    }

    // "count" plus one.
    static std::string Count(const RefCountPtr<ScriptType>& type, const char* member = "count")
    {
        const std::string offset = std::to_string(ScriptTypeBuilder::FindMember(type.Get(), member)->offset);
        // The address is pushed first and stays under the value until STORE_WORD takes both, so
        // the fragment leaves the operand stack as it found it and can stand anywhere in a
        // listing. For a member at offset 4 it begins ADDR_SELF 4; LOAD_SELF_WORD 4.
        return "ADDR_SELF " + offset + "; LOAD_SELF_WORD " + offset + "; PUSH_INT 1; IADD; STORE_WORD";
    }
};

TEST_F(ScriptExecTest, ASleepInALoopAdvancesOneIterationPerUpdate)
{
    RefCountPtr<ScriptType> type = Sequence("");
    // The increment comes before the YIELD, so the first update already counts 1. Each Resume()
    // goes on behind the YIELD, loops back, counts and yields again: 2, then 3.
    type = Sequence("@top: STMT 0; " + Count(type) + "; STMT 1; YIELD; LOOP @top");
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    object.Resume(0);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 3);
}

TEST_F(ScriptExecTest, AWaitOnANativeSequenceResumesTheUpdateAfterItStopsRunning)
{
    std::vector<std::string> journal;
    g_journal = &journal;
    g_sequenceUpdates = 2;
    RefCountPtr<ScriptType> type = Sequence("");
    // WAIT_SELF starts the fake, which gets the first of its two updates at once, and the caller
    // yields. In the Resume() the child is updated before its caller, so its second update, its
    // stop and the caller's increment all fall into that one call.
    type = Sequence("WAIT_SELF wait; " + Count(type) + "; END");
    ScriptObject object(type.Get());
    object.StartObject(); // started and updated once: one update left
    EXPECT_EQ(journal, (std::vector<std::string>{"fake update"}));
    object.Resume(0); // its last update: it stops running and is stopped; the caller still waits
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"fake update", "fake update", "fake stop"}));
    EXPECT_EQ(FakeSequence::s_alive, 0);
    EXPECT_EQ(object.Thread(), nullptr);
}

TEST_F(ScriptExecTest, AChildThatFinishedIsUpdatedOnceMoreBeforeItIsRemoved)
{
    std::vector<std::string> journal;
    g_journal = &journal;
    g_sequenceUpdates = 1;
    RefCountPtr<ScriptType> type = Sequence("");
    // With a single update the fake has finished by the time WAIT_SELF yields, yet it is not taken
    // away then and count is still 0. The Resume() updates it a second time, stops it and lets the
    // caller count. The YIELD behind the increment keeps the thread from ending in that same
    // update.
    type = Sequence("WAIT_SELF wait; " + Count(type) + "; YIELD; END");
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    object.Resume(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"fake update", "fake update", "fake stop"}));
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
}

TEST_F(ScriptExecTest, AParallelBlockOfTwoSerialBlocksEndsInTheSecondUpdateAndTheSpawnerGoesOn)
{
    RefCountPtr<ScriptType> type = Sequence("");
    // Each SPAWN names the label where the spawning code goes on; the instructions up to that
    // label are the block's body, closed by JOIN. In the first update both serial blocks stop at
    // their YIELD, so count is 0. In the second each adds 1, the joins go through from the inside
    // out, and the spawner raises "after" in the same update.
    const std::string listing = "SPAWN_PARALLEL @parallelEnd; "
                                "  SPAWN_SERIAL @firstEnd; STMT 1; YIELD; " + Count(type) + "; JOIN; @firstEnd: "
                                "  SPAWN_SERIAL @secondEnd; STMT 2; YIELD; " + Count(type) + "; JOIN; @secondEnd: "
                                "JOIN; @parallelEnd: " + Count(type, "after") + "; YIELD; END";
    type = Sequence(listing);
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    EXPECT_EQ(IntAt(&object, type.Get(), "after"), 0);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 2);
    EXPECT_EQ(IntAt(&object, type.Get(), "after"), 1);
    // The spawner now stands at the YIELD behind "after"; one more update takes it to END.
    ASSERT_NE(object.Thread(), nullptr);
    object.Resume(0);
    EXPECT_EQ(object.Thread(), nullptr);
}

TEST_F(ScriptExecTest, SpawnedBlocksShareTheLocalsOfTheirFrame)
{
    RefCountPtr<ScriptType> type = Sequence("");
    const uint32_t count = ScriptTypeBuilder::FindMember(type.Get(), "count")->offset;
    // The block writes 7 into local 0 and finishes one update later; then the spawner reads local
    // 0. If blocks worked on a copy of the locals, count would get the spawner's own value and not
    // 7.
    type = Sequence("SPAWN_PARALLEL @end; ADDR_LOCAL 0; PUSH_INT 7; STORE_WORD; YIELD; JOIN; @end: "
                    "ADDR_SELF " + std::to_string(count) + "; LOAD_LOCAL_WORD 0; STORE_WORD; END",
                    {{"shared", Int()}});
    ScriptObject object(type.Get());
    object.StartObject();
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 7);
}

TEST_F(ScriptExecTest, JoinWaitsWithItsPositionKeptUntilTheChildrenHaveFinished)
{
    g_sequenceUpdates = 3;
    RefCountPtr<ScriptType> type = Sequence("");
    // START_SELF does not wait, so count reaches 1 in the first update, when the fake has had one
    // of its three. JOIN is what holds the block: it is tried again in later updates without
    // running the code in front of it again, which is why count is still 1 at the end.
    type = Sequence("SPAWN_PARALLEL @end; START_SELF wait; " + Count(type) + "; JOIN; @end: " + Count(type, "after") +
                    "; END");
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    // The child's second update of three, so the join still holds.
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "after"), 0);
    object.Resume(0); // the child's third update: it ends, and the join goes through
    EXPECT_EQ(IntAt(&object, type.Get(), "after"), 1);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
}

TEST_F(ScriptExecTest, ChildrenAreUpdatedBeforeTheirParentInTheOrderTheyStarted)
{
    std::vector<std::string> journal;
    g_journal = &journal;
    g_sequenceUpdates = 2;
    RefCountPtr<ScriptType> type = Sequence("SPAWN_PARALLEL @end; START_SELF wait; START_SELF wait; JOIN; @end: END");
    ScriptObject object(type.Get());
    object.StartObject();
    // Starting the second child updates it alone, not the first again.
    EXPECT_EQ(journal, (std::vector<std::string>{"fake update", "fake update"}));
    journal.clear();
    object.Resume(0);
    // Each child is updated and, being finished, stopped before the next one gets its turn.
    // Updating both before stopping either would give update, update, stop, stop.
    EXPECT_EQ(journal, (std::vector<std::string>{"fake update", "fake stop", "fake update", "fake stop"}));
}

TEST_F(ScriptExecTest, ANativeCallThatBranchesEndsTheFrameAndTheStateChangesAfterTheUpdate)
{
    RefCountPtr<ScriptType> type = Sequence("");
    // The increment stands behind the call and must not run, so count stays 0. By the time
    // StartObject() returns, the requested state is the current one and no request is left open.
    type = Sequence("CALL_SELF branch; " + Count(type) + "; END");
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    EXPECT_EQ(object.CurrentState(), 1);
    EXPECT_FALSE(object.HasPendingState());
}

TEST_F(ScriptExecTest, AMissingTargetPopsItsWordsAndAWaitStillYieldsOnce)
{
    ScriptTypeBuilder builder("Caller");
    builder.Member("count", Int())
        .Member("target", Ref("caller"))
        .Sequence("start")
        .Function("sum", Int(), {{"a", Int()}, {"b", Int()}})
        .Sequence("later");
    // This build only fixes the offsets of the two members. The second build declares the same
    // members in the same order, so the offsets still hold there.
    RefCountPtr<ScriptType> type = Build(builder.Body("start", "", "END"));
    const ScriptVariable* target = ScriptTypeBuilder::FindMember(type.Get(), "target");
    const ScriptVariable* count = ScriptTypeBuilder::FindMember(type.Get(), "count");
    const std::string c = std::to_string(count->offset);
    // sum(1, 2) on a null target, then the stack must be as it was: 5 is what count gets.
    builder = ScriptTypeBuilder("Caller");
    // The stack holds, from the bottom, the address of count, 5, the arguments 1 and 2, the result
    // address and the null receiver. The call has to take off the last four so that STORE_WORD
    // finds 5 above the address. "later" has no body, yet waiting for it yields: 5 shows after the
    // first update, 6 only after the second.
    builder.Member("count", Int())
        .Member("target", Ref("caller"))
        .Sequence("start")
        .Function("sum", Int(), {{"a", Int()}, {"b", Int()}})
        .Sequence("later")
        .Body("start", "",
              "ADDR_SELF " + c + "; PUSH_INT 5; PUSH_INT 1; PUSH_INT 2; ADDR_LOCAL 8; LOAD_SELF_OBJECT " +
                  std::to_string(target->offset) + "; CALL_OBJECT_VIRTUAL sum; STORE_WORD; "
                  "WAIT_SELF_VIRTUAL later; ADDR_SELF " + c + "; PUSH_INT 6; STORE_WORD; END",
              {{"result", Int()}});
    // The variables target and count point into the type replaced here, so their offsets are to be
    // read before this line.
    type = Build(builder);
    ScriptObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 5);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 6);
}

TEST_F(ScriptExecTest, ScriptCallsRunInTheSameThreadAndReturnThroughTheResultAddress)
{
    ScriptTypeBuilder builder("Math");
    // A function with a result finds the result address at local offset 0 and its parameters from
    // 8 on: here n at 8, the two temporaries at 12 and 16. Callers push the arguments first and
    // the result address last. The recursive branch loads its own result address before the inner
    // calls and keeps it at the bottom of the operand stack for the final STORE_WORD. For n = 2
    // the temporaries get 1 and 0, and their sum 1 is stored.
    builder.Member("result", Int())
        .Sequence("start")
        .Function("fib", Int(), {{"n", Int()}})
        .Body("start", "", "ADDR_SELF 4; PUSH_INT 10; ADDR_LOCAL 0; CALL_SELF fib; LOAD_LOCAL_WORD 0; STORE_WORD; END",
              {{"r", Int()}})
        // if (n < 2) return n; return fib(n - 1) + fib(n - 2);
        .Body("fib", "",
              "STMT 0; LOAD_LOCAL_WORD 8; PUSH_INT 2; ILT; JUMP_IF_FALSE @recurse; "
              "STMT 1; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; STORE_WORD; END; "
              "@recurse: STMT 2; LOAD_LOCAL_WORD 0; "
              "LOAD_LOCAL_WORD 8; PUSH_INT 1; ISUB; ADDR_LOCAL 12; CALL_SELF fib; LOAD_LOCAL_WORD 12; "
              "LOAD_LOCAL_WORD 8; PUSH_INT 2; ISUB; ADDR_LOCAL 16; CALL_SELF fib; LOAD_LOCAL_WORD 16; "
              "IADD; STORE_WORD; END",
              {{"local#000", Int()}, {"local#001", Int()}});
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    object.StartObject();
    // The whole recursion finishes within StartObject(), since script calls do not yield.
    EXPECT_EQ(IntAt(&object, type.Get(), "result"), 55);
    EXPECT_EQ(object.Thread(), nullptr);
}

TEST_F(ScriptExecTest, TenThousandLoopPassesCompleteAndThePassAfterThemEndsTheFrame)
{
    RefCountPtr<ScriptType> type = Sequence("");
    // i starts at passes - 1 and the body runs while i is not below 0, so 10000 means i from 9999
    // down to 0. With one pass more the frame is ended inside the loop, before the increment
    // behind @out, and count stays 0. Count() adds no percent sign, so Format() finds exactly one
    // %d.
    const std::string loop = "ADDR_LOCAL 0; PUSH_INT %d; STORE_WORD; "
                             "@top: LOAD_LOCAL_WORD 0; PUSH_INT 0; ILT; NOT; JUMP_IF_FALSE @out; "
                             "ADDR_LOCAL 0; LOAD_LOCAL_WORD 0; PUSH_INT -1; IADD; STORE_WORD; LOOP @top; @out: " +
                             Count(type) + "; END";
    for (int32_t passes : {10000, 10001}) {
        type = Sequence(Format(loop, passes - 1), {{"i", Int()}});
        ScriptObject object(type.Get());
        LogCapture log;
        object.StartObject();
        if (passes == 10000) {
            EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
            EXPECT_EQ(log.All(), "WARNING: Scripted loop ran too long: Runner, start\n");
        }
    }
}

TEST_F(ScriptExecTest, TheLoopCountStartsAgainAtEachScriptCall)
{
    // 200 passes, each calling a function that loops 100 times: more than the limit in all, but no run
    // reaches it.
    const std::string countdown = "ADDR_LOCAL 0; PUSH_INT %d; STORE_WORD; "
                                  "@top: LOAD_LOCAL_WORD 0; PUSH_INT 0; ILT; NOT; JUMP_IF_FALSE @out; "
                                  "ADDR_LOCAL 0; LOAD_LOCAL_WORD 0; PUSH_INT -1; IADD; STORE_WORD; ";
    ScriptTypeBuilder builder("Nested");
    builder.Member("count", Int())
        .Sequence("start")
        .Function("inner")
        .Body("start", "", Format(countdown, 200) + "CALL_SELF inner; LOOP @top; @out: ADDR_SELF 4; PUSH_INT 1; STORE_WORD; END",
              {{"i", Int()}})
        .Body("inner", "", Format(countdown, 100) + "LOOP @top; @out: END", {{"j", Int()}});
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    LogCapture log;
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ScriptExecTest, ALoopThatCallsAScriptFunctionEndsAfterAMillionPassesInOneUpdate)
{
    ScriptTypeBuilder builder("Runaway");
    // Calling a script function starts the loop count again, so the limit for a single run does
    // not stop this loop; the limit for the whole update has to. The warning has the same text and
    // names the looping frame, start, not the function it calls.
    builder.Member("count", Int())
        .Sequence("start")
        .Function("nothing")
        .Body("start", "", "@top: CALL_SELF nothing; LOOP @top")
        .Body("nothing", "", "END");
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    LogCapture log;
    object.StartObject();
    EXPECT_EQ(object.Thread(), nullptr);
    EXPECT_EQ(log.All(), "WARNING: Scripted loop ran too long: Runaway, start\n");
}

TEST_F(ScriptExecTest, EndlessRecursionEndsItsFramesAtTheDepthLimit)
{
    ScriptTypeBuilder builder("Deep");
    builder.Member("count", Int())
        .Sequence("start")
        .Function("down")
        .Body("start", "", "CALL_SELF down; ADDR_SELF 4; PUSH_INT 1; STORE_WORD; END")
        .Body("down", "", "CALL_SELF down; END");
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    LogCapture log;
    object.StartObject();
    // The frame at the limit ends; the ones below return normally.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    // There is one warning because each frame makes a single call: once the innermost frame is
    // ended, the others go on to their END and do not call again.
    EXPECT_EQ(log.All(), "WARNING: Script calls nested too deeply: Deep, down\n");
}

TEST_F(ScriptExecTest, EndlesslyNestedWaitsEndAtTheNestingLimit)
{
    ScriptTypeBuilder builder("Waiter");
    // Each WAIT_SELF starts a child thread that is updated at once and waits in its turn, so the
    // chain grows inside StartObject() until the nesting limit stops it.
    builder.Sequence("start").Sequence("again").Body("start", "", "WAIT_SELF again; END").Body("again", "", "WAIT_SELF again; END");
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    LogCapture log;
    object.StartObject();
    EXPECT_TRUE(log.Has({"WARNING: Script threads nested too deeply: Waiter, again\n"}));
    // Ends whatever threads are still waiting while their object and type exist.
    object.StopObject();
}

TEST_F(ScriptExecTest, StoppingAThreadInsideAParallelBlockEndsTheBlocksBeforeTheirStorage)
{
    RefCountPtr<ScriptType> type = Sequence("");
    // The parallel block has two children: a serial block that adds to local 0 in each update and
    // never leaves its loop, and a fake sequence. The serial block works in a frame that belongs
    // to its spawner, so that frame may only be freed after the block has ended.
    type = Sequence("SPAWN_PARALLEL @end; SPAWN_SERIAL @serial; @top: ADDR_LOCAL 0; LOAD_LOCAL_WORD 0; PUSH_INT 1; "
                    "IADD; STORE_WORD; YIELD; LOOP @top; JOIN; @serial: START_SELF wait; JOIN; @end: END",
                    {{"shared", Int()}});
    // Far more than the two updates run below, so the fake is unfinished at StopObject() and only
    // the stop can bring s_alive down to 0.
    g_sequenceUpdates = 100;
    ScriptObject object(type.Get());
    object.StartObject();
    object.Resume(0);
    ASSERT_NE(object.Thread(), nullptr);
    object.StopObject();
    EXPECT_EQ(object.Thread(), nullptr);
    EXPECT_EQ(FakeSequence::s_alive, 0);
}

// Every form of the three call families, each reaching the method its lookup names: the native value's
// method, the caller's own body, the super type's table (state 0 when the super type lacks the state),
// the current state's body or state 0's, and the same on another object. Bodies add their argument
// times 1 (base), 10 (default state) or 100 ("angry"), so the sum says which body ran.
TEST_F(ScriptExecTest, EveryCallFormReachesTheMethodItsLookupNames)
{
    ScriptTypeBuilder clockBuilder("Clock");
    clockBuilder.Function("bump", ScriptTypeDesc(), {{"n", Int()}}, false)
        .Sequence("tick", {{"n", Int()}}, false)
        .NativeBody("bump", "", BumpValue)
        .NativeBody("tick", "", TickValue);
    RefCountPtr<ScriptType> clock = Build(clockBuilder);

    // Builds a body that adds its argument times a factor to the int at the given offset. These
    // methods return nothing, so the argument sits at local offset 0 and not at 8, where it would
    // be behind a result address.
    const auto adding = [](uint32_t count, int32_t times) {
        const std::string c = std::to_string(count);
        return "ADDR_SELF " + c + "; LOAD_SELF_WORD " + c + "; LOAD_LOCAL_WORD 0; PUSH_INT " + std::to_string(times) +
               "; IMUL; IADD; STORE_WORD; END";
    };
    ScriptTypeBuilder baseBuilder("Base");
    baseBuilder.Member("count", Int())
        .Member("ticks", Int())
        .Member("after", Int())
        .Member("other", Ref("base"))
        .Function("add", ScriptTypeDesc(), {{"n", Int()}})
        .Sequence("walk", {{"n", Int()}});
    // The first build yields the offset with which the bodies are written; the same builder is
    // then extended and built for real.
    const uint32_t count = ScriptTypeBuilder::FindMember(Build(baseBuilder).Get(), "count")->offset;
    RefCountPtr<ScriptType> base = Build(baseBuilder.Body("add", "", adding(count, 1)).Body("walk", "", adding(count, 1)));
    const uint32_t ticks = ScriptTypeBuilder::FindMember(base.Get(), "ticks")->offset;
    const uint32_t after = ScriptTypeBuilder::FindMember(base.Get(), "after")->offset;
    const ScriptVariable* other = ScriptTypeBuilder::FindMember(base.Get(), "other");

    // One way of naming a callee, with what a call with argument 1 should leave: count and ticks
    // of the calling object, and count of the other object.
    struct Form {
        const char* suffix;
        std::string words; // "%s" is the callee
        int32_t count, ticks, otherCount;
    };
    // NATIVE pushes the address of ticks as receiver, so 1 is added there and count stays 0. SELF
    // takes the default-state body even in "angry": 10. The number after SELF_VIRTUAL separates
    // two lookups: 0 takes the current state's body, 100, and 1 takes state 0's, 10. SUPER gives 1
    // because Base has no "angry".
    const Form forms[] = {
        {"NATIVE", "ADDR_SELF " + std::to_string(ticks) + "; %s_NATIVE native", 0, 1, 0},
        {"SELF", "%s_SELF method", 10, 0, 0},
        {"SUPER", "%s_SUPER super method", 1, 0, 0},
        {"SELF_VIRTUAL", "%s_SELF_VIRTUAL 0 method", 100, 0, 0},
        {"SELF_VIRTUAL in state 0", "%s_SELF_VIRTUAL 1 method", 10, 0, 0},
        {"OBJECT", "LOAD_SELF_OBJECT " + std::to_string(other->offset) + "; %s_OBJECT method", 0, 0, 10},
        {"OBJECT_VIRTUAL", "LOAD_SELF_OBJECT " + std::to_string(other->offset) + "; %s_OBJECT_VIRTUAL method", 0, 0,
         100},
    };
    const struct {
        const char* family;
        const char* method;
        const char* native;
    } families[] = {{"CALL", "add", "bump"}, {"WAIT", "walk", "tick"}, {"START", "walk", "tick"}};

    for (const auto& family : families) {
        for (const Form& form : forms) {
            std::string words = form.words;
            words.replace(words.find("%s"), 2, family.family);
            // Both placeholders are six letters long, and the space in front of them in the search
            // keeps the capitals of the mnemonic, as in CALL_NATIVE, out of it.
            if (const size_t at = words.find(" method"); at != std::string::npos)
                words.replace(at + 1, 6, family.method);
            if (const size_t at = words.find(" native"); at != std::string::npos)
                words.replace(at + 1, 6, family.native);
            SCOPED_TRACE(words);
            ScriptTypeBuilder derivedBuilder("Derived", base.Get());
            // LinkMethod() lets the listing name Clock's native methods. run pushes the argument 1
            // before the form pushes its receiver, and sets "after" only once the call instruction
            // has been passed, which shows whether the caller yielded there.
            derivedBuilder.State("angry")
                .Function("run")
                .LinkMethod("bump", clock.Get(), "bump")
                .LinkMethod("tick", clock.Get(), "tick")
                .Body("add", "", adding(count, 10))
                .Body("add", "angry", adding(count, 100))
                .Body("walk", "", adding(count, 10))
                .Body("walk", "angry", adding(count, 100))
                .Body("run", "", "PUSH_INT 1; " + words + "; ADDR_SELF " + std::to_string(after) +
                                     "; PUSH_INT 1; STORE_WORD; YIELD; END");
            RefCountPtr<ScriptType> derived = Build(derivedBuilder);
            ASSERT_TRUE(derived);
            {
                // This inner scope destroys the thread and both objects before s_alive is read
                // behind it.
                ScriptObject object(derived.Get());
                ScriptObject target(derived.Get());
                // State 1 is "angry" in both objects, so a lookup by current state and one by
                // state 0 give different sums.
                object.GotoState(1);
                target.GotoState(1);
                // The member is given the target's handle. Its offset was read from Base and is
                // used for a Derived object, whose data begins with the same members.
                other->type.AssignValue(object.Data() + other->offset, ScriptWord(target.GetHandle()));
                // The test runs "run" in a thread of its own, so neither StartObject() nor a
                // "start" sequence takes part.
                ScriptExec thread(nullptr, &object, ScriptTypeBuilder::FindMethod(derived.Get(), "run"), 0, nullptr,
                                  nullptr);
                thread.Update(0);
                ASSERT_NE(thread.TopFrame(), nullptr);
                EXPECT_EQ(thread.TopFrame()->top, -1); // the argument and the receiver are popped
                EXPECT_EQ(IntAt(&object, derived.Get(), "count"), form.count);
                EXPECT_EQ(IntAt(&object, derived.Get(), "ticks"), form.ticks);
                EXPECT_EQ(IntAt(&target, derived.Get(), "count"), form.otherCount);
                // A wait yields once, even for a callee that has ended already; the others go on.
                EXPECT_EQ(IntAt(&object, derived.Get(), "after"), std::string(family.family) == "WAIT" ? 0 : 1);
                // Lets a waiting caller go on to set "after"; for the other families it only runs
                // from the YIELD to END.
                thread.Update(0);
                EXPECT_EQ(IntAt(&object, derived.Get(), "after"), 1);
            }
            EXPECT_EQ(FakeSequence::s_alive, 0);
        }
    }
}

TEST_F(ScriptExecTest, SuperCallsFallBackToTheDefaultStateButNeverForStart)
{
    ScriptTypeBuilder baseBuilder("Base");
    baseBuilder.Member("count", Int())
        .Sequence("start")
        .Function("bump")
        .Body("start", "", "END")
        .Body("bump", "", "ADDR_SELF 4; LOAD_SELF_WORD 4; PUSH_INT 1; IADD; STORE_WORD; END");
    RefCountPtr<ScriptType> base = Build(baseBuilder);
    // In a state of its own, the subtype reaches the base's default bump; the base's start is not there.
    ScriptTypeBuilder derivedBuilder("Derived", base.Get());
    // The first bump is missing from Base's tables under "own", so its default body is used and
    // count becomes 1. Base's default start is not used in the same way, but the wait yields all
    // the same, so the second bump comes with the next Resume() and count becomes 2.
    derivedBuilder.State("own")
        .Body("start", "own", "CALL_SUPER super bump; WAIT_SUPER super start; CALL_SUPER super bump; END")
        .Body("start", "", "END");
    RefCountPtr<ScriptType> derived = Build(derivedBuilder);
    ScriptObject object(derived.Get());
    object.GotoState(1);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, derived.Get(), "count"), 1);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, derived.Get(), "count"), 2);
}

} // namespace
