// Native values made and ended along every path that holds them: instance data, frames, arrays, map
// values, the native stores and copies, and type invalidation. The counting native type counts its
// records, so every create must meet exactly one destroy.

#include "vykScript/runtime/ScriptMap.h"

#include "tests/support/TestText.h"
#include "vykScript/tests/ScriptVmTestSupport.h"

using namespace vyk;

namespace {

class NativeValueTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        counter = new CountingNativeType("Counter");
        manager->RegisterNativeType(counter.Get());
        alive = CountingNativeType::Alive();
    }
    void TearDown() override
    {
        EXPECT_EQ(counter->creates, counter->destroys);
        EXPECT_EQ(CountingNativeType::Alive(), alive);
        counter.Release();
        ScriptVmTest::TearDown();
    }

    int32_t NumberOfMember(const ScriptObject& object, const char* member, int32_t index = 0)
    {
        const ScriptVariable* variable = ScriptTypeBuilder::FindMember(object.Type(), member);
        return CountingNativeType::NumberAt(object.Data() + variable->offset + index * kScriptPointerSize);
    }

    RefCountPtr<CountingNativeType> counter;
    int32_t alive = 0;
};

TEST_F(NativeValueTest, MembersArraysAndMapsOfNativesStartFromTheirInitialValues)
{
    ScriptTypeBuilder builder("Holder");
    builder.NativeMember("clock", counter.Get(), CountingNativeType::MakeValue(7))
        .Member("clocks", ArrayOf(3, Native(*counter)))
        .Member("byName", MapOf(Native(*counter)));
    RefCountPtr<ScriptType> type = Build(builder);
    {
        ScriptObject object(type.Get());
        EXPECT_EQ(NumberOfMember(object, "clock"), 7);
        EXPECT_EQ(NumberOfMember(object, "clocks", 2), 0);
        EXPECT_EQ(counter->creates, 4);
        // The member's initial value is its own: the slot holds a copy.
        EXPECT_NE(LoadScriptWord(object.Data() + ScriptTypeBuilder::FindMember(type.Get(), "clock")->offset),
                  ScriptTypeBuilder::FindMember(type.Get(), "clock")->initial);
        ScriptMap* byName =
            LoadScriptPointer<ScriptMap>(object.Data() + ScriptTypeBuilder::FindMember(type.Get(), "byName")->offset);
        byName->GetOrCreate(S("a"));
        byName->GetOrCreate(S("b"));
        EXPECT_EQ(counter->creates, 6);
        // A second object and a copy of the map hold values of their own.
        ScriptObject second(type.Get());
        ScriptMap copy(Native(*counter));
        copy.Assign(*byName);
        EXPECT_EQ(counter->creates, 12);
    }
}

TEST_F(NativeValueTest, StoresCopiesArgumentsAndLocalsBalance)
{
    // Locals: n at 0, ns at 8 and 16, m at 24; members after the state byte: clock, then clocks.
    auto holder = [&](const std::string& listing) {
        ScriptTypeBuilder builder("Holder");
        builder.NativeMember("clock", counter.Get(), CountingNativeType::MakeValue(7))
            .Member("clocks", ArrayOf(2, Native(*counter)))
            .Function("run")
            .Function("take", ScriptTypeDesc(), {{"c", Native(*counter)}}, false)
            .LinkNativeType("counter", counter.Get())
            .Body("run", "", listing,
                  {{"n", Native(*counter)}, {"ns", ArrayOf(2, Native(*counter))}, {"m", MapOf(Native(*counter))}})
            .Body("take", "", "END");
        return Build(builder);
    };
    RefCountPtr<ScriptType> shape = holder("END");
    ASSERT_TRUE(shape);
    const uint32_t clock = ScriptTypeBuilder::FindMember(shape.Get(), "clock")->offset;
    const uint32_t clocks = ScriptTypeBuilder::FindMember(shape.Get(), "clocks")->offset;
    const ScriptMethod* shapeRun = ScriptTypeBuilder::FindMethod(shape.Get(), "run");
    ASSERT_EQ(shapeRun->locals[1].offset, 8u);
    ASSERT_EQ(shapeRun->locals[2].offset, 24u);
    shape.Release();

    const std::string self = "ADDR_SELF " + std::to_string(clock) + "; ";
    const std::string elements = "ADDR_SELF " + std::to_string(clocks) + "; ";
    RefCountPtr<ScriptType> type = holder(
        // n = clock; clocks[1] = clock; ns = clocks
        "ADDR_LOCAL 0; " + self + "STORE_NATIVE counter; " + elements + "PUSH_INT 1; INDEX_ADDR 8; " + self +
        "STORE_NATIVE counter; ADDR_LOCAL 8; " + elements + "COPY_NATIVES 2 counter; "
        // null targets and sources, and a copy onto itself, do nothing
        "PUSH_INT 0; " + self + "STORE_NATIVE counter; ADDR_LOCAL 0; PUSH_INT 0; STORE_NATIVE counter; "
        "ADDR_LOCAL 8; ADDR_LOCAL 8; COPY_NATIVES 2 counter; PUSH_INT 0; ADDR_LOCAL 8; COPY_NATIVES 2 counter; "
        // m["k"] = clock; take(clock)
        "LOAD_LOCAL_WORD 24; PUSH_STRING \"k\"; MAP_ADDR; " + self + "STORE_NATIVE counter; " + self +
        "CALL_SELF take; YIELD; END");
    ASSERT_TRUE(type);
    {
        ScriptObject object(type.Get());
        ScriptExec thread(nullptr, &object, ScriptTypeBuilder::FindMethod(type.Get(), "run"), 0, nullptr, nullptr);
        thread.Update(0);
        ScriptFrame* frame = thread.TopFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(CountingNativeType::NumberAt(frame->locals), 7);
        EXPECT_EQ(NumberOfMember(object, "clocks", 1), 7);
        EXPECT_EQ(CountingNativeType::NumberAt(frame->locals + 8), 0);
        EXPECT_EQ(CountingNativeType::NumberAt(frame->locals + 16), 7);
        const ScriptMap* map = LoadScriptPointer<ScriptMap>(frame->locals + 24);
        EXPECT_EQ(CountingNativeType::NumberOf(map->Find(S("k"))), 7);
        EXPECT_EQ(counter->assigns, 6);
        // Alive: the object's three and the frame's three locals and one map value; the call's
        // parameter was made and ended with its frame.
        EXPECT_EQ(counter->creates - counter->destroys, 7);
    }
}

TEST_F(NativeValueTest, AParameterTheCallerDidNotPassStillHoldsAValueOfItsType)
{
    ScriptTypeBuilder builder("Taker");
    builder.Function("take", ScriptTypeDesc(), {{"first", Native(*counter)}, {"second", Native(*counter)}})
        .Body("take", "", "YIELD; END");
    RefCountPtr<ScriptType> type = Build(builder);
    const ScriptMethod* take = ScriptTypeBuilder::FindMethod(type.Get(), "take");
    // An argument of a native type is the address of the value, as the call instructions pass it.
    const ScriptWord passed = CountingNativeType::MakeValue(7);
    const ScriptWord argument = ScriptWord(&passed);
    const int32_t createsBefore = counter->creates;
    {
        ScriptObject object(type.Get());
        ScriptExec thread(nullptr, &object, take, 1, &argument, nullptr);
        ASSERT_NE(thread.TopFrame(), nullptr);
        const uint8_t* locals = thread.TopFrame()->locals;
        EXPECT_EQ(CountingNativeType::NumberAt(locals + take->declaration->parameters[0].offset), 7);
        // The second was made as a fresh value, so that ending the frame has a value to end.
        EXPECT_EQ(counter->creates - createsBefore, 2);
    }
    counter->FreeValue(passed);
}

TEST_F(NativeValueTest, InvalidatingTheTypeEndsTheValuesOfItsObjects)
{
    ScriptTypeBuilder builder("Holder");
    builder.NativeMember("clock", counter.Get(), CountingNativeType::MakeValue(3))
        .Member("clocks", ArrayOf(2, Native(*counter)));
    RefCountPtr<ScriptType> type = Build(builder);
    ScriptObject object(type.Get());
    EXPECT_EQ(counter->creates, 3);
    type->Invalidate();
    EXPECT_EQ(object.Data(), nullptr);
    EXPECT_EQ(counter->destroys, 3);
}

TEST_F(NativeValueTest, AnUnregisteredNativeTypeLeavesItsSlotsNull)
{
    ScriptTypeDesc unknown;
    unknown.SetNativeType(ScriptTypeBuilder::Name("Nowhere"));
    ScriptWord slot = 5;
    unknown.ConstructValue(&slot);
    EXPECT_EQ(slot, 0u);
    ScriptWord source = CountingNativeType::MakeValue(1);
    unknown.AssignValue(&slot, ScriptWord(&source));
    EXPECT_EQ(slot, 0u);
    unknown.DestroyValue(&slot);
    counter->FreeValue(source);
}

} // namespace
