/*
 * Runs script objects on small types assembled by ScriptTypeBuilder, whose bodies are short
 * instruction lists. An object has a current state, a thread for that state's start sequence, and
 * a place on a shared stack of running objects while its code runs. A state change asked for by
 * running code waits until that update ends, whereas an idle object changes at once. The native
 * functions below step in during a run, to start or call other objects from inside, and report
 * through globals because they have no access to the fixture. Tests set or clear those globals
 * themselves.
 */
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptFactory.h"

using namespace vyk;

namespace {

// Counts its state changes.
class CountingObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    void OnStateChanged() override { ++changes; }
    int32_t changes = 0;
};

// The objects whose start methods resume the next one: each native call resumes the object after it.
std::vector<ScriptObject*> g_chain;
int32_t g_deepest = 0;

// Finds the receiver in the chain and starts its successor while the receiver is still running, so
// each link adds one level to the stack. The last object has no successor and ends the chain.
ScriptWord ResumeNext(void* receiver, int32_t, const ScriptWord*, void*)
{
    g_deepest = std::max(g_deepest, ScriptObject::RunningDepth());
    // Comparing i + 1 with the size also holds for an empty chain, where size() - 1 would wrap
    // around.
    for (size_t i = 0; i + 1 < g_chain.size(); ++i) {
        if (g_chain[i] == receiver)
            g_chain[i + 1]->StartObject();
    }
    return 0;
}

class ScriptObjectTest : public ScriptVmTest {
protected:
    // States "second" and "third"; state 0's start branches to "third" (2) when told to, and counts.
    RefCountPtr<ScriptType> Brancher()
    {
        // Members begin at byte 4 and an integer takes 4 bytes, so the bodies reach "count" at 4
        // and "started" at 8. The start of state 0 sets started to 1 and branches to 2; the start
        // of "third" adds 1 to count and yields.
        ScriptTypeBuilder builder("Brancher");
        builder.State("second")
            .State("third")
            .Member("count", Int())
            .Member("started", Int())
            .Sequence("start")
            .Body("start", "", "ADDR_SELF 8; PUSH_INT 1; STORE_WORD; PUSH_INT 2; BRANCH; END")
            .Body("start", "third", "ADDR_SELF 4; LOAD_SELF_WORD 4; PUSH_INT 1; IADD; STORE_WORD; YIELD; END");
        return Build(builder);
    }
};

TEST_F(ScriptObjectTest, ABranchInStartTakesEffectAfterTheUpdateAndTheNewStartRunsAtTheNextResume)
{
    RefCountPtr<ScriptType> type = Brancher();
    CountingObject object(type.Get());
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "started"), 1);
    EXPECT_EQ(object.CurrentState(), 2);
    EXPECT_EQ(object.changes, 1);
    // The thread of the new state exists already but has not run, which is why count is still 0
    // below.
    ASSERT_NE(object.Thread(), nullptr);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    object.Resume(0);
    // This resume is the first to run the start of "third", up to its YIELD.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
}

TEST_F(ScriptObjectTest, GotoStateIgnoresStatesOutOfRangeAndChangesAnIdleObjectAtOnce)
{
    RefCountPtr<ScriptType> type = Brancher();
    CountingObject object(type.Get());
    object.GotoState(0);
    // The states are 0, "second" as 1 and "third" as 2, so 3 is the first index out of range.
    object.GotoState(3);
    object.GotoState(-1);
    EXPECT_EQ(object.changes, 0);
    // Refused requests must not linger as a pending change either.
    EXPECT_EQ(object.PendingState(), 0);
    object.GotoState(2);
    EXPECT_EQ(object.CurrentState(), 2);
    EXPECT_EQ(object.changes, 1);
    // Entering "third" sets up its start thread even though no code was running.
    EXPECT_NE(object.Thread(), nullptr);
    // Outside state 0 the object does not start.
    object.StartObject();
    // The start of "third" would have made count 1, so StartObject did not run the waiting thread.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    object.StopObject();
    // Stopping returns the object to state 0 and drops its thread, so it can be started afresh.
    EXPECT_EQ(object.CurrentState(), 0);
    EXPECT_EQ(object.Thread(), nullptr);
}

TEST_F(ScriptObjectTest, AReferenceReadsNullOnceItsObjectIsGone)
{
    RefCountPtr<ScriptType> type = Build(ScriptTypeBuilder("Holder").Member("friend", Ref("holder")));
    ScriptObject holder(type.Get());
    const ScriptVariable* member = ScriptTypeBuilder::FindMember(type.Get(), "friend");
    auto* target = new ScriptObject(type.Get());
    target->AddRef();
    // The member stores the object's handle, not the object, so it doesn't keep the target alive.
    member->type.AssignValue(holder.Data() + member->offset, ScriptWord(target->GetHandle()));
    ScriptHandle* handle = LoadScriptPointer<ScriptHandle>(holder.Data() + member->offset);
    EXPECT_EQ(handle->Get(), target);
    target->ReleaseRef();
    EXPECT_EQ(handle->Get(), nullptr);
    // The handle outlives its object because the member still holds it; that is the one count
    // left.
    EXPECT_EQ(handle->GetRefCount(), 1);
}

TEST_F(ScriptObjectTest, InitialValuesComeFromTheNearestDeclaration)
{
    // The initial value of a string member is a name id, and the object receives the text behind
    // it.
    RefCountPtr<ScriptType> base = Build(ScriptTypeBuilder("Base").Member("health", Int(), 10).Member("title", Str(), uint32_t(Id("knight"))));
    RefCountPtr<ScriptType> derived = Build(ScriptTypeBuilder("Derived", base.Get()).Member("health", Int(), 25).Member("armour", Int(), 3));
    ScriptObject object(derived.Get());
    // Declaring "health" again reuses the slot of the base, so code compiled for Base reads the
    // derived value of 25 and not 10.
    EXPECT_EQ(ScriptTypeBuilder::FindMember(derived.Get(), "health")->offset,
              ScriptTypeBuilder::FindMember(base.Get(), "health")->offset);
    EXPECT_EQ(IntAt(&object, derived.Get(), "health"), 25);
    EXPECT_EQ(IntAt(&object, derived.Get(), "armour"), 3);
    // Derived doesn't declare "title", so its initial value still comes from Base.
    const String* title = LoadScriptPointer<String>(object.Data() + ScriptTypeBuilder::FindMember(base.Get(), "title")->offset);
    EXPECT_STREQ(title->CText(), "knight");
}

TEST_F(ScriptObjectTest, TheRunningObjectStackRefusesThe21stPushWithItsMessage)
{
    ScriptTypeBuilder builder("Link");
    builder.Function("next", ScriptTypeDesc(), {}, false)
        .Sequence("start")
        .Body("start", "", "CALL_SELF next; END")
        .NativeBody("next", "", ResumeNext);
    RefCountPtr<ScriptType> type = Build(builder);
    std::vector<RefCountPtr<ScriptObject>> objects;
    // 25 objects are more than the stack admits, so the chain has to break before its end.
    for (int i = 0; i < 25; ++i) {
        objects.push_back(new ScriptObject(type.Get()));
        g_chain.push_back(objects.back().Get());
    }
    LogCapture log;
    g_chain[0]->StartObject();
    // The chain holds plain pointers to objects that die with this test, so it must not keep them.
    g_chain.clear();
    EXPECT_EQ(g_deepest, ScriptObject::kMaxRunning);
    // Each object that got onto the stack has also left it, in spite of the refused push.
    EXPECT_EQ(ScriptObject::RunningDepth(), 0);
    // The message appears just once: the refused object runs no code, so it never starts the next
    // one.
    EXPECT_EQ(log.All(), "ScriptObject::PushThread(): Stack size exceeded!  The game will likely crash now.\n");
}

TEST_F(ScriptObjectTest, TheDefaultFactoryMakesPlainObjectsThatTheManagerKnows)
{
    RefCountPtr<ScriptType> type = Brancher();
    RefCountPtr<ScriptFactory> factory(new ScriptFactory);
    EXPECT_EQ(factory->ClassIndex(), 0);
    EXPECT_TRUE(factory->BindNatives(type.Get()));
    ScriptObject* object = factory->CreateInstance(type.Get());
    // The factory returns a plain pointer, so the test takes a reference of its own; releasing it
    // below destroys the object.
    object->AddRef();
    EXPECT_TRUE(manager->Objects().Contains(object));
    EXPECT_EQ(type->Instances().Count(), 1);
    object->ReleaseRef();
    EXPECT_TRUE(manager->Objects().IsEmpty());
    // The object has left both the manager's list and the instance list of its type.
    EXPECT_EQ(type->Instances().Count(), 0);
}

// Engine calls made from inside a running object's native: the object asks for a state change first,
// then calls into another object.
ScriptObject* g_callee = nullptr;
const ScriptMethod* g_scriptMethod = nullptr;
const ScriptMethod* g_nativeMethod = nullptr;
int32_t g_nativeCalls = 0;
// Starts as true so that the test passes only if the native really ran and stored a refusal.
bool g_setThreadAccepted = true;

// Counts its calls and returns 5, a value a test can recognise as the native's own result.
ScriptWord CountCall(void*, int32_t, const ScriptWord*, void*)
{
    ++g_nativeCalls;
    return 5;
}

ScriptWord ChangeStateThenCall(void* receiver, int32_t, const ScriptWord*, void*)
{
    auto* self = static_cast<ScriptObject*>(receiver);
    // The receiver's own thread is running at this moment, so replacing it is refused.
    g_setThreadAccepted = self->SetThread(nullptr);
    // Must come before the two calls: the change stays pending while this object runs, and that is
    // the condition under test.
    self->GotoState(1);
    g_callee->CallMethod(g_scriptMethod, 0, nullptr, nullptr);
    g_callee->CallMethod(g_nativeMethod, 0, nullptr, nullptr);
    return 0;
}

// Hands back a new sequence without updating it, so its update count shows whether the caller did.
Sequence* StartFake(void*, ScriptObject*, int32_t, const ScriptWord*) { return new FakeSequence(2); }

class ScriptObjectCallTest : public ScriptVmTest {
protected:
    // "half" counts 1, yields, then counts 10; "sum" answers a + b; "wait" counts 1 and sleeps once;
    // "clock" is a native sequence, "ping" a native function.
    RefCountPtr<ScriptType> Callee()
    {
        // In "sum" local 0 holds the address for the result, and a and b follow at bytes 8 and 12.
        // STORE_WORD writes their sum to that address, which is how the answer leaves the method.
        // "count" is at byte 4 of the object.
        ScriptTypeBuilder builder("Callee");
        builder.State("busy")
            .Member("count", Int())
            .Function("half")
            .Function("sum", Int(), {{"a", Int()}, {"b", Int()}})
            .Sequence("wait")
            .Sequence("clock")
            .Function("ping")
            .Body("half", "", "ADDR_SELF 4; LOAD_SELF_WORD 4; PUSH_INT 1; IADD; STORE_WORD; YIELD; "
                              "ADDR_SELF 4; LOAD_SELF_WORD 4; PUSH_INT 10; IADD; STORE_WORD; END")
            .Body("sum", "", "LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; LOAD_LOCAL_WORD 12; IADD; STORE_WORD; END")
            .Body("wait", "", "ADDR_SELF 4; LOAD_SELF_WORD 4; PUSH_INT 1; IADD; STORE_WORD; YIELD; END")
            .NativeBody("clock", "", StartFake)
            .NativeBody("ping", "", CountCall);
        return Build(builder);
    }
};

TEST_F(ScriptObjectCallTest, CallMethodRunsAScriptMethodUpToItsFirstYieldOnly)
{
    RefCountPtr<ScriptType> type = Callee();
    ScriptObject object(type.Get());
    EXPECT_EQ(object.CallMethod(ScriptTypeBuilder::FindMethod(type.Get(), "half"), 0, nullptr, nullptr), 0u);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    object.Resume(0);
    // The part of "half" after its yield is dropped when the call returns. Had the resume
    // continued it, count would be 11.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);

    const ScriptWord arguments[] = {40, 2};
    uint32_t result = 0;
    object.CallMethod(ScriptTypeBuilder::FindMethod(type.Get(), "sum"), 2, arguments, &result);
    // A script method delivers its value through the result pointer: 40 + 2.
    EXPECT_EQ(result, 42u);
    // A native's returned word is passed back directly, so no result pointer is needed.
    EXPECT_EQ(object.CallMethod(ScriptTypeBuilder::FindMethod(type.Get(), "ping"), 0, nullptr, nullptr), 5u);
    // A null method is accepted: the call gives 0, and StartMethod gives no sequence.
    EXPECT_EQ(object.CallMethod(nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(object.StartMethod(nullptr, &object, 0, nullptr), nullptr);
}

TEST_F(ScriptObjectCallTest, AnOwnerWithAStateChangePendingRunsNoScriptCodeButNativesAreStillCalled)
{
    RefCountPtr<ScriptType> calleeType = Callee();
    ScriptObject callee(calleeType.Get());
    g_callee = &callee;
    g_scriptMethod = ScriptTypeBuilder::FindMethod(calleeType.Get(), "half");
    g_nativeMethod = ScriptTypeBuilder::FindMethod(calleeType.Get(), "ping");
    g_nativeCalls = 0;

    // The start sequence calls a native of the same object, so ChangeStateThenCall runs while the
    // caller is on the running stack.
    ScriptTypeBuilder builder("Caller");
    builder.State("next")
        .Function("act", ScriptTypeDesc(), {}, false)
        .Sequence("start")
        .Body("start", "", "CALL_SELF act; END")
        .NativeBody("act", "", ChangeStateThenCall);
    RefCountPtr<ScriptType> callerType = Build(builder);
    ScriptObject caller(callerType.Get());
    caller.StartObject();
    EXPECT_FALSE(g_setThreadAccepted);
    // The pending change was carried out once the start's update had ended.
    EXPECT_EQ(caller.CurrentState(), 1);
    // "half" would have made this 1. The callee is idle and willing; it is the caller's pending
    // change that holds the script code back.
    EXPECT_EQ(IntAt(&callee, calleeType.Get(), "count"), 0);
    EXPECT_EQ(g_nativeCalls, 1);
    // The callee lives on this function's stack, so the global must not keep its address.
    g_callee = nullptr;
}

TEST_F(ScriptObjectCallTest, StartMethodHandsANativeSequenceOverUntouchedAndAScriptOneUpdatedOnce)
{
    RefCountPtr<ScriptType> type = Callee();
    ScriptObject object(type.Get());
    Sequence* native = object.StartMethod(ScriptTypeBuilder::FindMethod(type.Get(), "clock"), &object, 0, nullptr);
    ASSERT_NE(native, nullptr);
    // StartMethod did not touch the native sequence; its first update is left to whoever receives
    // it.
    EXPECT_EQ(static_cast<FakeSequence*>(native)->updates, 0);
    native->Stop();

    Sequence* thread = object.StartMethod(ScriptTypeBuilder::FindMethod(type.Get(), "wait"), &object, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The script sequence has already run to its YIELD, so its first effect shows before the
    // caller updates it.
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
    EXPECT_TRUE(thread->IsRunning());
    thread->Update(0);
    // The second update goes on after the YIELD and reaches END.
    EXPECT_FALSE(thread->IsRunning());
    thread->Stop();
}

TEST_F(ScriptObjectCallTest, NamesAreFoundInTheTypeAndThenItsSuperTypes)
{
    RefCountPtr<ScriptType> base = Callee();
    ScriptTypeBuilder builder("Special", base.Get());
    // "half" is declared again in the derived type, while "sum" and "count" exist only in the
    // base.
    builder.State("resting").Member("extra", Int()).Function("half").Body("half", "", "END");
    RefCountPtr<ScriptType> special = Build(builder);
    ScriptObject object(special.Get());
    int32_t index = -1;
    ASSERT_TRUE(object.FindState(ScriptTypeBuilder::Name("resting").canonical, index));
    // State indices go on from those of the base: 0, then "busy" as 1, then "resting" as 2.
    EXPECT_EQ(index, 2);
    // "count" exists, but as a member; a state lookup must not find other kinds of names.
    EXPECT_FALSE(object.FindState(ScriptTypeBuilder::Name("count").canonical, index));
    ASSERT_TRUE(object.FindMethodIndex(ScriptTypeBuilder::Name("sum").canonical, index));
    EXPECT_EQ(index, ScriptTypeBuilder::FindDeclaration(base.Get(), "sum")->dispatch);
    ASSERT_TRUE(object.FindMethodIndex(ScriptTypeBuilder::Name("half").canonical, index));
    // The search begins with the object's own type, so the redeclared "half" is the one found.
    EXPECT_EQ(index, ScriptTypeBuilder::FindDeclaration(special.Get(), "half")->dispatch);
    EXPECT_FALSE(object.FindMethodIndex(ScriptTypeBuilder::Name("missing").canonical, index));
    uint32_t offset = 0;
    ASSERT_TRUE(object.FindDataOffset(ScriptTypeBuilder::Name("count").canonical, offset));
    EXPECT_EQ(offset, 4u);
    ASSERT_TRUE(object.FindDataOffset(ScriptTypeBuilder::Name("extra").canonical, offset));
    // Members of the derived type follow those of the base: "count" fills bytes 4 to 7 and "extra"
    // starts at 8.
    EXPECT_EQ(offset, 8u);
    // Holds for a super type as well, and in canonical form, so "callee" matches the type named
    // "Callee".
    EXPECT_TRUE(object.IsA(ScriptTypeBuilder::Name("callee").canonical));
    EXPECT_FALSE(object.IsA(ScriptTypeBuilder::Name("caller").canonical));
}

} // namespace
