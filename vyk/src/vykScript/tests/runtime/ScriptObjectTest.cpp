#include "vykScript/tests/vm/ScriptVmTestSupport.h"

#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptManager.h"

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

ScriptWord ResumeNext(void* receiver, int32_t, const ScriptWord*, void*)
{
    g_deepest = std::max(g_deepest, ScriptObject::RunningDepth());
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
    ASSERT_NE(object.Thread(), nullptr);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    object.Resume(0);
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 1);
}

TEST_F(ScriptObjectTest, GotoStateIgnoresStatesOutOfRangeAndChangesAnIdleObjectAtOnce)
{
    RefCountPtr<ScriptType> type = Brancher();
    CountingObject object(type.Get());
    object.GotoState(0);
    object.GotoState(3);
    object.GotoState(-1);
    EXPECT_EQ(object.changes, 0);
    EXPECT_EQ(object.PendingState(), 0);
    object.GotoState(2);
    EXPECT_EQ(object.CurrentState(), 2);
    EXPECT_EQ(object.changes, 1);
    EXPECT_NE(object.Thread(), nullptr);
    // Outside state 0 the object does not start.
    object.StartObject();
    EXPECT_EQ(IntAt(&object, type.Get(), "count"), 0);
    object.StopObject();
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
    member->type.AssignValue(holder.Data() + member->offset, ScriptWord(target->GetHandle()));
    ScriptHandle* handle = LoadScriptPointer<ScriptHandle>(holder.Data() + member->offset);
    EXPECT_EQ(handle->Get(), target);
    target->ReleaseRef();
    EXPECT_EQ(handle->Get(), nullptr);
    EXPECT_EQ(handle->GetRefCount(), 1);
}

TEST_F(ScriptObjectTest, InitialValuesComeFromTheNearestDeclaration)
{
    RefCountPtr<ScriptType> base = Build(ScriptTypeBuilder("Base").Member("health", Int(), 10).Member("title", Str(), uint32_t(Id("knight"))));
    RefCountPtr<ScriptType> derived = Build(ScriptTypeBuilder("Derived", base.Get()).Member("health", Int(), 25).Member("armour", Int(), 3));
    ScriptObject object(derived.Get());
    EXPECT_EQ(ScriptTypeBuilder::FindMember(derived.Get(), "health")->offset,
              ScriptTypeBuilder::FindMember(base.Get(), "health")->offset);
    EXPECT_EQ(IntAt(&object, derived.Get(), "health"), 25);
    EXPECT_EQ(IntAt(&object, derived.Get(), "armour"), 3);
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
    for (int i = 0; i < 25; ++i) {
        objects.push_back(new ScriptObject(type.Get()));
        g_chain.push_back(objects.back().Get());
    }
    LogCapture log;
    g_chain[0]->StartObject();
    g_chain.clear();
    EXPECT_EQ(g_deepest, ScriptObject::kMaxRunning);
    EXPECT_EQ(ScriptObject::RunningDepth(), 0);
    EXPECT_EQ(log.All(), "ScriptObject::PushThread(): Stack size exceeded!  The game will likely crash now.\n");
}

TEST_F(ScriptObjectTest, TheDefaultFactoryMakesPlainObjectsThatTheManagerKnows)
{
    RefCountPtr<ScriptType> type = Brancher();
    RefCountPtr<ScriptFactory> factory(new ScriptFactory);
    EXPECT_EQ(factory->ClassIndex(), 0);
    EXPECT_TRUE(factory->BindNatives(type.Get()));
    ScriptObject* object = factory->CreateInstance(type.Get());
    object->AddRef();
    EXPECT_TRUE(manager->Objects().Contains(object));
    EXPECT_EQ(type->Instances().Count(), 1);
    object->ReleaseRef();
    EXPECT_TRUE(manager->Objects().IsEmpty());
    EXPECT_EQ(type->Instances().Count(), 0);
}

} // namespace
