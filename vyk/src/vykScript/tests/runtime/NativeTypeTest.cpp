/*
 * Tests what NativeType provides to the types derived from it, how native functions are bound to
 * methods, and who owns the initial value of a native member. A minimal derived type shows the
 * base's behaviour by itself, and the counting type shows through its number of live records
 * whether values are copied and ended in balance. Names are checked by their position in the
 * manager's name table, so those checks depend on the order in which types are made.
 */
#include "vykScript/runtime/NativeType.h"

#include "tests/support/CountingNativeType.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScript/tests/ScriptVmTestSupport.h"

using namespace vyk;

namespace {

// The base's optional operations, with the three a native type must give doing nothing.
class BareNativeType : public NativeType {
public:
    using NativeType::NativeType;
    void CreateValue(ScriptWord* slot, ScriptWord) override { *slot = 0; }
    void DestroyValue(ScriptWord* slot) override { *slot = 0; }
    void AssignValue(ScriptWord*, ScriptWord) override {}
};

// Just the address of this function matters here: the tests compare it with what was bound and do
// not run it.
ScriptWord Marker(void*, int32_t, const ScriptWord*, void*) { return 1; }

using NativeTypeTest = ScriptVmTest;

TEST_F(NativeTypeTest, TheSpelledNameIsInternedBeforeTheLowerCaseOne)
{
    // Names interned during set-up already fill part of the table, so the expected numbers are
    // counted from here.
    const int32_t before = manager->Names().Count();
    RefCountPtr<NativeType> timer(new BareNativeType("Timer"));
    EXPECT_EQ(timer->Name().spelled, before);
    EXPECT_EQ(timer->Name().canonical, before + 1);
    EXPECT_EQ(Text(timer->Name().spelled), "Timer");
    EXPECT_EQ(Text(timer->Name().canonical), "timer");

    RefCountPtr<NativeType> lower(new BareNativeType("sound"));
    // A name already in lower case needs a single entry, which serves as both forms.
    EXPECT_EQ(lower->Name().spelled, lower->Name().canonical);
    RefCountPtr<NativeType> again(new BareNativeType("Timer"));
    EXPECT_EQ(again->Name().Word(), timer->Name().Word());
    // Three new entries: "Timer", "timer" and "sound". The second "Timer" found the existing ones.
    EXPECT_EQ(manager->Names().Count(), before + 3);

    // A ready-made name is taken as it is and adds nothing to the table.
    RefCountPtr<NativeType> given(new BareNativeType(ScriptName{7, 9}));
    EXPECT_EQ(given->Name().Word(), (ScriptName{7, 9}).Word());
}

TEST_F(NativeTypeTest, TheBaseCopiesWordsLoadsNullSavesNothingAndTakesNoInitialiser)
{
    RefCountPtr<NativeType> native(new BareNativeType("Plain"));
    ScriptWord copy = 0;
    EXPECT_TRUE(native->CopyValue(&copy, 0x1234));
    EXPECT_EQ(copy, 0x1234u);
    native->FreeValue(copy);

    MemChunkOutput output(ChunkOutput::kBinary, 16, AllocKind::Misc);
    native->SaveValue(output, 0x1234);
    EXPECT_EQ(output.Tell(), 0);
    // The input is not zero, so a result of 0 shows that the base does not take its value from it.
    const uint32_t bytes = 5;
    MemResourceInput input(&bytes, sizeof bytes);
    EXPECT_EQ(native->LoadValue(input), 0u);

    const uint8_t text[] = {'$', '1', 0};
    // A recognisable value, to show that a refused initialiser leaves the result untouched.
    ScriptWord value = 77;
    EXPECT_FALSE(native->ParseInitializer(text, sizeof text, value));
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(native->BindNatives(nullptr));
}

TEST_F(NativeTypeTest, BindNativeTypeMethodBindsAnyMethodInRangeAndNothingBeyond)
{
    ScriptTypeBuilder builder("Clock");
    builder.Function("reset", ScriptTypeDesc(), {}, false)
        .Function("tick", ScriptTypeDesc(), {}, false)
        .Function("read", Int(), {}, false)
        .Body("reset", "", "END")
        .Body("tick", "", "END")
        .Body("read", "", "END");
    RefCountPtr<ScriptType> type = Build(builder);
    ASSERT_EQ(type->Methods().Count(), 3);
    // With three methods, 3 is the first index past the end and -1 lies before the start. The loop
    // below makes sure that neither call changed a method.
    EXPECT_FALSE(BindNativeTypeMethod(type.Get(), 3, Marker));
    EXPECT_FALSE(BindNativeTypeMethod(type.Get(), -1, Marker));
    for (const ScriptMethod& method : type->Methods())
        EXPECT_EQ(method.nativeFunction, nullptr);
    // Unlike a script type's own binding, the method need not be declared native.
    EXPECT_FALSE(type->Methods()[2].IsNative());
    EXPECT_FALSE(type->BindNative(2, Marker));
    EXPECT_TRUE(BindNativeTypeMethod(type.Get(), 2, Marker));
    EXPECT_EQ(type->Methods()[2].nativeFunction, Marker);
    EXPECT_EQ(type->Methods()[1].nativeFunction, nullptr);
}

TEST_F(NativeTypeTest, AMemberOwnsItsNativeInitialValueThroughCopiesLoadsAndSaves)
{
    RefCountPtr<CountingNativeType> native(new CountingNativeType);
    const int32_t alive = CountingNativeType::Alive();
    {
        // The inner scope ends all three variables before the last count, which must then be back
        // at its starting value.
        ScriptVariable member;
        member.type = Native(*native);
        // The member takes over the value made here, which is why the test does not free it.
        member.SetNativeInitial(native.Get(), CountingNativeType::MakeValue(4));
        ScriptVariable copy(member);
        EXPECT_NE(copy.initial, member.initial);
        EXPECT_EQ(CountingNativeType::NumberOf(copy.initial), 4);
        ScriptVariable assigned;
        assigned = copy;
        ScriptVariable& same = assigned;
        // Assigning a variable to itself must not end the value before it is copied; the number
        // has to stay 4.
        assigned = same;
        EXPECT_EQ(CountingNativeType::NumberOf(assigned.initial), 4);
        // One record each for member, copy and assigned, as every copy makes its own.
        EXPECT_EQ(CountingNativeType::Alive(), alive + 3);

        MemChunkOutput output(ChunkOutput::kBinary, 16, AllocKind::Misc);
        member.SaveNativeInitial(output);
        MemResourceInput input(output.Written());
        // The copy already holds a value, which must be ended when the loaded one replaces it. The
        // count therefore stays at three, not four.
        copy.LoadNativeInitial(native.Get(), input);
        EXPECT_EQ(CountingNativeType::NumberOf(copy.initial), 4);
        EXPECT_EQ(CountingNativeType::Alive(), alive + 3);

        // An initialiser text ("$12", read as the text after the "$") gives a free-standing value too.
        const uint8_t text[] = {'1', '2', 0};
        ScriptWord parsed = 0;
        ASSERT_TRUE(native->ParseInitializer(text, sizeof text, parsed));
        // Hands the parsed value over in the same way, and the old 4 is ended in exchange for 12.
        assigned.SetNativeInitial(native.Get(), parsed);
        EXPECT_EQ(CountingNativeType::NumberOf(assigned.initial), 12);
        EXPECT_EQ(assigned.InitialType(), native.Get());
    }
    EXPECT_EQ(CountingNativeType::Alive(), alive);
}

} // namespace
