/*
 * Runs compiled script types through their life: laying out slots and frames, sharing state
 * tables, invalidation, slot values, member iteration and the debug table. Types come from
 * ScriptTypeBuilder and are compiled by Build; objects made from them then supply threads, data
 * and handles. Types that build on or call into another are recorded as its users, and
 * invalidation follows these records. The value tests work on raw byte buffers, so they must
 * construct and destroy each slot themselves.
 */
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykScript/runtime/ScriptTypeTable.h"
#include "vykSys/debug/DebugManager.h"

using namespace vyk;

namespace {

using ScriptTypeTest = ScriptVmTest;

TEST_F(ScriptTypeTest, SlotsPackBytesAndAlignWordsAndPointers)
{
    struct Layout {
        const char* name;
        ScriptTypeDesc type;
        uint32_t offset;
        uint32_t dataSize;
    };
    // The state byte takes offset 0, so members start looking for room at 1. An int rounds 1 up to
    // 4 and ends at 8. Two bools stay at 1 and end at 3, while four bools are aligned like a word
    // and move to 4. Two strings start at 8 and end at 8 + 16 = 24.
    const Layout layouts[] = {
        {"an int after the state byte", Int(), 4, 8},
        {"a bool packs", Bool(), 1, 2},
        {"a string takes a pointer", Str(), 8, 16},
        {"a reference takes a pointer", Ref("other"), 8, 16},
        {"two bools pack", ArrayOf(2, Bool()), 1, 3},
        {"four bools align to 4", ArrayOf(4, Bool()), 4, 8},
        {"strings align to a pointer", ArrayOf(2, Str()), 8, 24},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        RefCountPtr<ScriptType> type = Build(ScriptTypeBuilder("Shape").Member("value", layout.type));
        EXPECT_EQ(type->DataMembers()[0].offset, layout.offset);
        EXPECT_EQ(type->DataSize(), layout.dataSize);
    }

    // A function returning a value, with an int parameter and a bool local: the result address first.
    RefCountPtr<ScriptType> type =
        Build(ScriptTypeBuilder("Frame").Function("f", Int(), {{"n", Int()}}).Body("f", "", "END", {{"b", Bool()}}));
    const ScriptMethod& method = type->Methods()[0];
    // The result address fills bytes 0 to 7, n takes 8 to 11 and the bool takes 12. The frame size
    // is 13, so the end is not padded.
    EXPECT_EQ(method.declaration->parameters[0].offset, 8u);
    EXPECT_EQ(method.locals[0].offset, 12u);
    EXPECT_EQ(method.frameSize, 13);
}

TEST_F(ScriptTypeTest, AStateTableSharedWithTheSuperTypeIsCopiedWhenAnEntryDiffers)
{
    RefCountPtr<ScriptType> base = Build(ScriptTypeBuilder("Base")
                                             .State("angry")
                                             .Sequence("start")
                                             .Function("tick")
                                             .Body("start", "", "END")
                                             .Body("tick", "", "END"));
    // The subtype overrides tick in the angry state alone. Table 0 is the default state and table
    // 1 is angry, so table 0 can go on using the base's entries while table 1 needs its own.
    RefCountPtr<ScriptType> derived =
        Build(ScriptTypeBuilder("Derived", base.Get()).Body("tick", "angry", "END"));
    const StateMethodTable& baseDefault = base->StateTables()[0];
    const StateMethodTable& derivedDefault = derived->StateTables()[0];
    EXPECT_TRUE(derivedDefault.SharesEntriesWith(baseDefault));
    EXPECT_FALSE(derivedDefault.Owned());
    EXPECT_TRUE(derivedDefault == baseDefault);

    const StateMethodTable& derivedAngry = derived->StateTables()[1];
    EXPECT_TRUE(derivedAngry.Owned());
    EXPECT_FALSE(derivedAngry.SharesEntriesWith(base->StateTables()[1]));
    // The dispatch index comes from the base's declaration and is valid in the subtype's tables
    // too, which is what lets an override replace an inherited entry.
    const int32_t tick = ScriptTypeBuilder::FindDeclaration(base.Get(), "tick")->dispatch;
    EXPECT_EQ(derived->GetMethod(1, tick), ScriptTypeBuilder::FindMethod(derived.Get(), "tick", "angry"));
    // The base's own angry state inherits its default tick, untouched by the subtype.
    EXPECT_EQ(base->GetMethod(1, tick), ScriptTypeBuilder::FindMethod(base.Get(), "tick"));
    EXPECT_EQ(base->GetMethod(1, 0), nullptr);

    // Writing the same method keeps the sharing; indices and states beyond the tables find nothing.
    StateMethodTable copy;
    copy.Share(baseDefault);
    // Set compares before it copies: storing the pointer that is already there must not turn a
    // shared table into an owned one.
    copy.Set(tick, baseDefault.Get(tick));
    EXPECT_FALSE(copy.Owned());
    EXPECT_EQ(base->GetMethod(0, 1000), nullptr);
    EXPECT_EQ(base->GetMethod(7, 0), nullptr);
}

TEST_F(ScriptTypeTest, InvalidatingATypeStopsAndClearsEveryTypeThatUsesIt)
{
    // The body yields and loops for ever, so the threads still exist when the type is invalidated.
    const std::string loop = "@top: YIELD; LOOP @top";
    RefCountPtr<ScriptType> base =
        Build(ScriptTypeBuilder("Base").Member("name", Str()).Sequence("start").Function("tick").Body("start", "", loop).Body("tick", "", "END"));
    RefCountPtr<ScriptType> derived = Build(ScriptTypeBuilder("Derived", base.Get()).Member("level", Int(), 4));
    // Caller does not derive from Base. Linking to one of its methods is enough to make it a user,
    // so the count below is 2: Derived by inheritance and Caller by the link.
    RefCountPtr<ScriptType> caller = Build(ScriptTypeBuilder("Caller")
                                               .LinkMethod("tick", base.Get(), "tick")
                                               .Sequence("start")
                                               .Body("start", "", "CALL_SELF tick; " + loop));
    ScriptObject a(base.Get()), b(derived.Get()), c(caller.Get());
    for (ScriptObject* object : {&a, &b, &c}) {
        object->StartObject();
        ASSERT_NE(object->Thread(), nullptr);
    }
    EXPECT_EQ(base->UsedBy().Count(), 2);

    // One call on the base must reach all three objects. Their threads run code and their data
    // follows layouts that are about to be cleared.
    base->Invalidate();
    for (ScriptObject* object : {&a, &b, &c}) {
        EXPECT_EQ(object->Thread(), nullptr);
        EXPECT_EQ(object->Data(), nullptr);
    }
    for (ScriptType* type : {base.Get(), derived.Get(), caller.Get()}) {
        EXPECT_FALSE(type->IsCompiled());
        EXPECT_TRUE(type->Methods().IsEmpty());
        EXPECT_TRUE(type->StateTables().IsEmpty());
        EXPECT_EQ(type->DataSize(), 0);
        EXPECT_TRUE(type->Uses().IsEmpty());
    }
    // The links are cut in both directions: the subtype loses its super type and the base forgets
    // its users.
    EXPECT_EQ(derived->Super(), nullptr);
    EXPECT_TRUE(base->UsedBy().IsEmpty());

    // Nothing happens to a type that is not compiled; compiling again gives the objects fresh data.
    base->Invalidate();
    // One byte is room for just the state. The object a outlived the invalidation, and
    // MarkCompiled gives it a new zeroed block without StartObject being called again.
    base->SetDataSize(1);
    base->MarkCompiled();
    ASSERT_NE(a.Data(), nullptr);
    EXPECT_EQ(a.Data()[0], 0);
}

TEST_F(ScriptTypeTest, StringAndReferenceSlotsHoldTheirOwnCountedValues)
{
    ScriptTypeDesc text(kTypeString);
    alignas(8) uint8_t first[8];
    alignas(8) uint8_t second[8];
    String source = String::FromText("torch");
    // The buffer is uninitialized, so AssignValue has to build the string in place and cannot
    // release an earlier value. A slot that holds a value must go through DestroyValue before it
    // is assigned again. The word passed in is the address of the source string.
    text.AssignValue(first, ScriptWord(&source));
    text.AssignValue(second, text.ReadValue(first));
    String* a = LoadScriptPointer<String>(first);
    String* b = LoadScriptPointer<String>(second);
    // Each slot has a String object of its own, but both point at one character buffer. Appending
    // to the first must separate them, so the second still reads "torch".
    EXPECT_NE(a, b);
    EXPECT_EQ(a->BufferAddress(), b->BufferAddress());
    a->AppendCText("es");
    EXPECT_STREQ(b->CText(), "torch");
    text.DestroyValue(first);
    text.DestroyValue(second);
    // A zero word stands for no source string and gives an empty string in the slot, not a null
    // pointer.
    text.AssignValue(first, 0);
    EXPECT_TRUE(LoadScriptPointer<String>(first)->IsEmpty());
    text.DestroyValue(first);

    // An array of references: copies add references to the handles; destruction drops them.
    RefCountPtr<ScriptType> type = Build(ScriptTypeBuilder("Thing"));
    ScriptObject object(type.Get());
    const ScriptTypeDesc references = ArrayOf(2, Ref("thing"));
    alignas(8) uint8_t slots[16];
    alignas(8) uint8_t copies[16];
    // Both elements start out as null references. Just the second one, 8 bytes in, is then set to
    // the object's handle.
    references.ConstructValue(slots);
    Ref("thing").AssignValue(slots + 8, ScriptWord(object.GetHandle()));
    references.AssignValue(copies, ScriptWord(slots));
    // The three references are the one that remains at the end, the one in slots and the one in
    // copies. The null first element is copied as null and adds nothing.
    EXPECT_EQ(object.GetHandle()->GetRefCount(), 3);
    EXPECT_EQ(LoadScriptWord(copies), 0u);
    references.DestroyValue(copies);
    // Destroying this element alone is enough, because the first element of slots is null and
    // holds no reference.
    Ref("thing").DestroyValue(slots + 8);
    EXPECT_EQ(object.GetHandle()->GetRefCount(), 1);
}

TEST_F(ScriptTypeTest, TheDataIteratorStopsAtMembersOfTheWantedType)
{
    ScriptTypeDesc effect;
    effect.SetNativeType(ScriptTypeBuilder::Name("effect"));
    ScriptTypeDesc timer;
    timer.SetNativeType(ScriptTypeBuilder::Name("timer"));
    RefCountPtr<ScriptType> base = Build(ScriptTypeBuilder("Base")
                                             .Member("glow", effect)
                                             .Member("ticks", ArrayOf(4, Int()))
                                             .Member("count", Int()));
    // Derived declares count again, so the same name exists in both types. The iterator must
    // report it once.
    RefCountPtr<ScriptType> derived =
        Build(ScriptTypeBuilder("Derived", base.Get()).Member("count", Int()).Member("clock", timer).Member("smoke", effect));
    ScriptObject object(derived.Get());

    auto names = [&](ScriptDataIterator iterator) {
        std::vector<std::string> found;
        // The cursor is first moved off the current member, then the iterator searches from there.
        // Next stays where it is if that member already matches, so without the cursor step the
        // loop would not advance.
        for (; !iterator.Done(); iterator.Cursor().Next(), iterator.Next())
            found.push_back(manager->GetName(iterator->name.spelled).CText());
        return found;
    };
    // Members of the subtype come before those of the base, which puts glow last. Asking by kind
    // accepts both native types, while asking by descriptor below tells effect from timer.
    EXPECT_EQ(names(ScriptDataIterator(&object, kTypeNative)), (std::vector<std::string>{"clock", "smoke", "glow"}));
    EXPECT_EQ(names(ScriptDataIterator(&object, effect)), (std::vector<std::string>{"smoke", "glow"}));
    // Array types must agree in length as well: ticks has 4 elements, so a search for 5 finds
    // nothing.
    EXPECT_EQ(names(ScriptDataIterator(&object, ArrayOf(4, Int()))), (std::vector<std::string>{"ticks"}));
    EXPECT_TRUE(names(ScriptDataIterator(&object, ArrayOf(5, Int()))).empty());
    // The redeclared member is visited once; every member matches kind 0.
    EXPECT_EQ(names(ScriptDataIterator(&object)), (std::vector<std::string>{"count", "clock", "smoke", "glow", "ticks"}));

    RefCountPtr<ScriptType> empty = Build(ScriptTypeBuilder("Empty"));
    ScriptObject bare(empty.Get());
    // With no members the iterator must be done from the start, before it is read.
    EXPECT_TRUE(ScriptDataIterator(&bare).Done());
}

TEST_F(ScriptTypeTest, TheScriptTypesTableListsEveryTypeOfEveryPackage)
{
    // The inner block releases the table, the types and the package before Shutdown is called.
    DebugManager::Startup();
    {
        RefCountPtr<Package> package(new Package(Id("creatures")));
        RefCountPtr<ScriptType> guard = Build(ScriptTypeBuilder("Guard").Member("alert", Bool()).State("angry"));
        RefCountPtr<ScriptType> door = Build(ScriptTypeBuilder("Door"));
        // This flag is what makes the Kind column read "Native" for Door, where Guard reads
        // "Script".
        door->SetFlags(ScriptType::kNativeScript);
        package->AddType(guard.Get());
        package->AddType(door.Get());

        ScriptTypeTable table(0);
        const String dump = DebugManager::FormatTable(table);
        // The search text runs from the header into the first row, so it checks the column order,
        // the padding of the titles and the place of Guard in one go.
        EXPECT_NE(strstr(dump.CText(), "Package\tKind\tType\tMem.Total  \tMem.Type   \tMem.States \tMem.Enums  \t"
                                       "Mem.Data   \tMem.Methods\tMem.Code   \tMem.VTable \n"
                                       "creatures\tScript\tGuard\t"),
                  nullptr)
            << dump.CText();
        Array<Debug::TableColumn> columns;
        table.GetColumns(columns);
        ASSERT_EQ(columns.Count(), 11);
        EXPECT_STREQ(columns[3].title.CText(), "Mem.Total  ");
        EXPECT_STREQ(columns[10].title.CText(), "Mem.VTable ");
        ASSERT_TRUE(table.First());
        Array<Debug::TableCell> row;
        table.GetRow(row);
        EXPECT_STREQ(row[0].Text().CText(), "creatures");
        EXPECT_STREQ(row[2].Text().CText(), "Guard");
        EXPECT_STREQ(row[1].Text().CText(), "Script");
        // Guard declares just the angry state; the default state is the second one.
        EXPECT_STREQ(row[5].Text().CText(), "8");  // two states
        EXPECT_STREQ(row[7].Text().CText(), "32"); // one member
        ASSERT_TRUE(table.Next());
        // Clearing first makes sure that cell 1 belongs to Door, even if GetRow appends to what
        // the array holds.
        row.Clear();
        table.GetRow(row);
        EXPECT_STREQ(row[1].Text().CText(), "Native");
        EXPECT_FALSE(table.Next());
    }
    DebugManager::Shutdown();
}

} // namespace
