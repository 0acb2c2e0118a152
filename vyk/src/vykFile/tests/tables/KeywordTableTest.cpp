/*
 * Checks the contract of KeywordTable, a list of named, typed fields whose storage handles share
 * until one of them writes. The tests store values through typed setters and read them back as
 * single elements, as raw arrays with a count, or as KeywordField records in field order. Copies
 * are followed by a write or by MakeUnique, because a plain copy shares its storage and would show
 * nothing about copying. Array getters return pointers into the table, so a pointer taken before a
 * write to that field is fetched again after it.
 */
#include "vykFile/tables/KeywordTable.h"

#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using vyk::KeywordField;
using vyk::KeywordTable;
using vyk::KeywordType;
using vyk::Symbol;
using vyk::SymbolManager;

namespace {

// Every test runs with a fresh symbol manager; its shutdown succeeds only when the tables released every
// symbol they took.
using KeywordTableTest = SymbolFixture;

// The setters each add a field under a new name, so seven writes give seven fields. The outputs
// start at zero or empty, so a getter that returned true without storing anything would fail the
// value checks.
TEST_F(KeywordTableTest, TypedReadsGiveWhatTheWritesStored)
{
    KeywordTable table;
    table.SetInt8(Sym("i8"), -5);
    table.SetInt16(Sym("i16"), -30000);
    table.SetInt32(Sym("i32"), 2000000000);
    table.SetFloat(Sym("f"), 2.5f);
    table.SetSymbol(Sym("sym"), Sym("Value"));
    table.SetString(Sym("str"), vyk::String::FromText("text"));
    table.SetWString(Sym("w"), W(u"wide \u20AC"));

    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    float f = 0;
    Symbol sym;
    vyk::String str;
    WString w;
    EXPECT_TRUE(table.GetInt8(Sym("i8"), i8));
    EXPECT_TRUE(table.GetInt16(Sym("i16"), i16));
    EXPECT_TRUE(table.GetInt32(Sym("i32"), i32));
    EXPECT_TRUE(table.GetFloat(Sym("f"), f));
    EXPECT_TRUE(table.GetSymbol(Sym("sym"), sym));
    EXPECT_TRUE(table.GetString(Sym("str"), str));
    EXPECT_TRUE(table.GetWString(Sym("w"), w));
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(i16, -30000);
    EXPECT_EQ(i32, 2000000000);
    EXPECT_EQ(f, 2.5f);
    EXPECT_STREQ(sym.CText(), "Value");
    EXPECT_EQ(str, "text");
    EXPECT_EQ(Units(w), u"wide \u20AC");
    EXPECT_EQ(table.GetFieldCount(), 7);
    // A symbol field reads as text too.
    EXPECT_TRUE(table.GetString(Sym("sym"), str));
    // The string still held "text" from the earlier read, so this also shows that a successful
    // read replaces the old contents.
    EXPECT_EQ(str, "Value");
}

TEST_F(KeywordTableTest, ReadsFailWithoutTouchingTheOutputForMissingFieldsOtherTypesAndBadIndices)
{
    KeywordTable table;
    int32_t pair[2] = {7, 8};
    // Ranges are half-open: the second pointer is one past the last element, so this field has the
    // valid indices 0 and 1.
    table.SetInt32s(Sym("pair"), pair, pair + 2);
    table.SetInt16(Sym("short"), 3);

    // 99 is a value the table does not hold. It must survive four failed reads: an unknown name,
    // an int16 field read as int32, index 2 just past the end, and a negative index. No conversion
    // takes place between integer widths.
    int32_t value = 99;
    EXPECT_FALSE(table.GetInt32(Sym("missing"), value));
    EXPECT_FALSE(table.GetInt32(Sym("short"), value));
    EXPECT_FALSE(table.GetInt32(Sym("pair"), value, 2));
    EXPECT_FALSE(table.GetInt32(Sym("pair"), value, -1));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(table.GetInt32(Sym("pair"), value, 1));
    EXPECT_EQ(value, 8);

    // Array reads differ from single reads on failure: the pointer is null and the count is set to
    // 0, so the 5 put here must not survive. A loop over the count then runs zero times.
    int32_t count = 5;
    EXPECT_EQ(table.GetFloatArray(Sym("pair"), count), nullptr);
    EXPECT_EQ(count, 0);
    const int32_t* values = table.GetInt32Array(Sym("pair"), count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
}

// Values of up to 4 bytes live in the field; one element more goes to a block of its own. Both must
// read back, copy deeply and free cleanly.
TEST_F(KeywordTableTest, ValuesAreInlineUpToFourBytesAndOutOfLineBeyond)
{
    // Pairs a type with the largest element count that still fits in the field: four 1-byte int8
    // values, two int16 values or one int32. WString has 0, so a single wide string already needs
    // a block of its own.
    struct Case {
        KeywordType type;
        int32_t inlineCount;
    };
    const Case cases[] = {
        {KeywordType::Int8, 4},  {KeywordType::Int16, 2},  {KeywordType::Int32, 1},
        {KeywordType::Float, 1}, {KeywordType::Symbol, 2}, {KeywordType::WString, 0},
    };
    // The source arrays need at least inlineCount + 1 elements for their type, because the loop
    // below also writes one element beyond the inline limit. For int8 that means five.
    const int8_t bytes[] = {1, 2, 3, 4, 5};
    const int16_t shorts[] = {-1, -2, -3};
    const int32_t ints[] = {100, 200};
    const float floats[] = {0.5f, 1.5f};
    const Symbol symbols[] = {Sym("a"), Sym("b"), Sym("c")};
    const WString wides[] = {W(u"x")};

    for (const Case& c : cases) {
        // Runs both sides of the limit, for instance int16 with 2 and then 3 elements. For WString
        // the first pass writes an empty range, which must still create a field, with count 0 and
        // inline.
        for (int32_t count : {c.inlineCount, c.inlineCount + 1}) {
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", " << count << " elements");
            KeywordTable table;
            Symbol name = Sym("field");
            switch (c.type) {
            case KeywordType::Int8: table.SetInt8s(name, bytes, bytes + count); break;
            case KeywordType::Int16: table.SetInt16s(name, shorts, shorts + count); break;
            case KeywordType::Int32: table.SetInt32s(name, ints, ints + count); break;
            case KeywordType::Float: table.SetFloats(name, floats, floats + count); break;
            case KeywordType::Symbol: table.SetSymbols(name, symbols, symbols + count); break;
            default: table.SetWStrings(name, wides, wides + count); break;
            }
            KeywordTable copy = table;
            // Gives the copy storage of its own. Without this call both handles would look at the
            // same fields, and the checks below would pass even if deep copying were broken.
            copy.MakeUnique();
            // The source is checked along with the copy, since making the copy unique must not
            // change the table it came from.
            for (const KeywordTable* t : {&table, &copy}) {
                const KeywordField* field = t->GetField(0);
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->Type(), c.type);
                EXPECT_EQ(field->Count(), count);
                // Only the smaller of the two counts may be inline; the larger one must report
                // false.
                EXPECT_EQ(field->IsInline(), count == c.inlineCount);
            }
            // The last element, read back through the copy.
            int32_t n = -1;
            bool lastMatches = false;
            switch (c.type) {
            // The element is picked with count rather than n, because n is written by the getter
            // inside the same expression. n is compared with count after the switch.
            case KeywordType::Int8: lastMatches = copy.GetInt8Array(name, n)[count - 1] == bytes[count - 1]; break;
            case KeywordType::Int16: lastMatches = copy.GetInt16Array(name, n)[count - 1] == shorts[count - 1]; break;
            case KeywordType::Int32: lastMatches = copy.GetInt32Array(name, n)[count - 1] == ints[count - 1]; break;
            case KeywordType::Float: lastMatches = copy.GetFloatArray(name, n)[count - 1] == floats[count - 1]; break;
            case KeywordType::Symbol: lastMatches = copy.GetSymbolArray(name, n)[count - 1] == symbols[count - 1]; break;
            default: {
                const WString* values = copy.GetWStringArray(name, n);
                // With count 0 there is no last element, and the test on count stops the
                // expression before it would index values[-1].
                lastMatches = count == 0 || Units(values[count - 1]) == u"x";
                break;
            }
            }
            EXPECT_TRUE(lastMatches);
            EXPECT_EQ(n, count);
        }
    }
}

// Handles are copied cheaply and separate on write. The cases differ in what has to be detached: a
// number, a wide string, a list that shrinks from three symbols to one, and a new field.
TEST_F(KeywordTableTest, AChangeThroughACopiedHandleLeavesTheOriginalAlone)
{
    KeywordTable original;
    original.SetInt32(Sym("n"), 1);
    original.SetWString(Sym("w"), W(u"first"));
    const Symbol names[] = {Sym("x"), Sym("y"), Sym("z")};
    original.SetSymbols(Sym("list"), names, names + 3);

    KeywordTable copy = original;
    EXPECT_TRUE(copy.SharesWith(original));
    // The first write through the shared handle is the one that must split the storage; the later
    // writes then work on the copy's own fields.
    copy.SetInt32(Sym("n"), 2);
    copy.SetWString(Sym("w"), W(u"second"));
    copy.SetSymbol(Sym("list"), Sym("only"));
    copy.SetBool(Sym("added"), true);
    EXPECT_FALSE(copy.SharesWith(original));

    int32_t n = 0;
    WString w;
    int32_t count = 0;
    EXPECT_TRUE(original.GetInt32(Sym("n"), n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(original.GetWString(Sym("w"), w));
    EXPECT_EQ(Units(w), u"first");
    const Symbol* list = original.GetSymbolArray(Sym("list"), count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[2], Sym("z"));
    EXPECT_EQ(original.GetFieldCount(), 3);
    // GetBool returns the flag itself and has no separate success result, so a field that was
    // never added reads as false.
    EXPECT_FALSE(original.GetBool(Sym("added")));

    EXPECT_TRUE(copy.GetInt32(Sym("n"), n));
    EXPECT_EQ(n, 2);
    // Three fields came over from the original and "added" makes the fourth; replacing "list" did
    // not add another.
    EXPECT_EQ(copy.GetFieldCount(), 4);

    // Assignment shares again; assigning a table to itself changes nothing.
    copy = original;
    EXPECT_TRUE(copy.SharesWith(original));
    // This is a real self-assignment, written through the address so that compilers do not warn
    // about it. Releasing the old storage before taking the new would lose the fields here. The
    // count is 3 because the assignment above dropped "added".
    copy = *&copy;
    EXPECT_EQ(copy.GetFieldCount(), 3);
}

// The values given to a write may be elements of the very table written, even when the write appends a
// field and so moves the others.
TEST_F(KeywordTableTest, WritesTakeTheirValuesFromTheSameTable)
{
    KeywordTable table;
    const int32_t three[] = {1, 2, 3};
    table.SetInt32s(Sym("list"), three, three + 3);
    const int8_t bytes[] = {9, 8};
    table.SetInt8s(Sym("inline"), bytes, bytes + 2);

    int32_t count = 0;
    const int32_t* list = table.GetInt32Array(Sym("list"), count);
    // The source range is elements 1 and 2 of the block this write replaces, so the values must be
    // copied out before the old block is freed. {1, 2, 3} becomes {2, 3}.
    table.SetInt32s(Sym("list"), list + 1, list + 3);
    list = table.GetInt32Array(Sym("list"), count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 3);

    const int8_t* small = table.GetInt8Array(Sym("inline"), count);
    // Two int8 values are stored inline, so small points into the field record itself. Appending
    // "new" can move the records, and the bytes must be read before their old place goes away.
    table.SetInt8s(Sym("new"), small, small + count);
    const int8_t* copied = table.GetInt8Array(Sym("new"), count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(copied[0], 9);
    EXPECT_EQ(copied[1], 8);

    WString w;
    table.SetWString(Sym("w"), W(u"keep"));
    const WString* own = table.GetWStringArray(Sym("w"), count);
    // Writing a wide string onto itself fails if the old value is released before the new one is
    // taken.
    table.SetWStrings(Sym("w"), own, own + count);
    EXPECT_TRUE(table.GetWString(Sym("w"), w));
    EXPECT_EQ(Units(w), u"keep");
}

TEST_F(KeywordTableTest, ColoursAreBytesScaledByOneOver255)
{
    KeywordTable table;
    const int8_t rgb[] = {-1, 0, -128}; // 255, 0, 128 as unsigned bytes
    table.SetInt8s(Sym("rgb"), rgb, rgb + 3);
    vyk::Vec4 color;
    EXPECT_TRUE(table.GetColor(Sym("rgb"), color));
    // 1/255 as a float. The comparisons have no tolerance, so the expected values are formed by
    // multiplying with this same constant: byte 128 gives about 0.502.
    const float factor = 0.003921568859368563f;
    EXPECT_EQ(color.x, 255 * factor);
    EXPECT_EQ(color.y, 0.0f);
    EXPECT_EQ(color.z, 128 * factor);
    // A field of three bytes has no alpha, so w is filled in with 1.
    EXPECT_EQ(color.w, 1.0f);

    // Components are held to [0, 1] before they become bytes: 1 gives 255, 0.5 gives 127.
    table.SetColor(Sym("rgba"), vyk::Vec4{1.0f, 0.5f, 2.0f, -1.0f});
    int32_t count = 0;
    const int8_t* bytes = table.GetInt8Array(Sym("rgba"), count);
    ASSERT_EQ(count, 4);
    // The bytes are stored signed, so 255 comes back as -1 and has to be cast before the
    // comparison.
    EXPECT_EQ(uint8_t(bytes[0]), 255);
    // 0.5 * 255 is 127.5 and the fraction is cut off, not rounded up to 128.
    EXPECT_EQ(uint8_t(bytes[1]), 127);
    EXPECT_EQ(uint8_t(bytes[2]), 255);
    EXPECT_EQ(uint8_t(bytes[3]), 0);
    // NaN compares false with both limits, so a plain clamp can let it through, and converting it
    // to an integer is undefined in C++. The write must give byte 0 instead.
    table.SetColor(Sym("nan"), vyk::Vec4{NAN, 0, 0, 0});
    EXPECT_EQ(table.GetInt8Array(Sym("nan"), count)[0], 0);
    EXPECT_TRUE(table.GetColor(Sym("rgba"), color));
    // With four bytes the stored alpha is used, so w changes from the earlier 1 to 0.
    EXPECT_EQ(color.w, 0.0f);

    const int8_t two[] = {1, 2};
    table.SetInt8s(Sym("short"), two, two + 2);
    EXPECT_FALSE(table.GetColor(Sym("short"), color));
}

TEST_F(KeywordTableTest, VectorsAndFlagsHaveTheirShapes)
{
    KeywordTable table;
    table.SetVec3(Sym("v"), vyk::Vec3{1, 2, 3});
    vyk::Vec3 v;
    EXPECT_TRUE(table.GetVec3(Sym("v"), v));
    EXPECT_EQ(v, (vyk::Vec3{1, 2, 3}));
    const float four[] = {1, 2, 3, 4};
    table.SetFloats(Sym("four"), four, four + 4);
    // The element count must be exactly three: a longer float field is refused, not cut down to
    // its first three values.
    EXPECT_FALSE(table.GetVec3(Sym("four"), v));

    table.SetBool(Sym("on"), true);
    table.SetBool(Sym("off"), false);
    EXPECT_TRUE(table.GetBool(Sym("on")));
    EXPECT_FALSE(table.GetBool(Sym("off")));
    EXPECT_FALSE(table.GetBool(Sym("missing")));
    // "v" holds non-zero numbers and still reads as false, so a field of another type does not
    // count as a set flag.
    EXPECT_FALSE(table.GetBool(Sym("v")));
}

TEST_F(KeywordTableTest, StringArraysAreStoredAsSymbols)
{
    KeywordTable table;
    const vyk::String texts[] = {vyk::String::FromText("one"), vyk::String::FromText("Two")};
    table.SetStrings(Sym("names"), texts, texts + 2);
    vyk::Array<vyk::String> out;
    // The output starts with an entry so that the count of 2 below proves the read replaces the
    // array's contents; appending would give 3.
    out.Add(vyk::String::FromText("stale"));
    EXPECT_TRUE(table.GetStrings(Sym("names"), out));
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out[0], "one");
    EXPECT_EQ(out[1], "Two");
    EXPECT_EQ(table.GetField(0)->Type(), KeywordType::Symbol);
    EXPECT_FALSE(table.GetStrings(Sym("missing"), out));
}

TEST_F(KeywordTableTest, RemoveClearAndReleaseEmptyTheTable)
{
    KeywordTable table;
    for (const char* name : {"a", "b", "c"})
        table.SetInt8(Sym(name), 1);
    // Removing the middle field closes the gap and keeps the order: "c" moves from index 2 to
    // index 1, and index 2 is then past the end and gives null.
    table.Remove(Sym("b"));
    ASSERT_EQ(table.GetFieldCount(), 2);
    EXPECT_EQ(table.GetField(0)->Name(), Sym("a"));
    EXPECT_EQ(table.GetField(1)->Name(), Sym("c"));
    EXPECT_EQ(table.GetField(2), nullptr);

    KeywordTable shared = table;
    // Clear counts as a write, so it must leave the two fields seen through the other handle in
    // place.
    table.Clear();
    EXPECT_EQ(table.GetFieldCount(), 0);
    EXPECT_EQ(shared.GetFieldCount(), 2);

    shared.Release();
    int8_t value = 0;
    EXPECT_EQ(shared.GetFieldCount(), 0);
    EXPECT_FALSE(shared.GetInt8(Sym("a"), value));
    // A released handle is empty but still usable: reads fail quietly, and the next write starts a
    // new table.
    shared.SetInt8(Sym("again"), 4);
    EXPECT_TRUE(shared.GetInt8(Sym("again"), value));
    EXPECT_EQ(value, 4);
}

TEST_F(KeywordTableTest, MergeReplacesFieldsOfTheSameNameAndAppendsTheOthers)
{
    KeywordTable table;
    table.SetInt32(Sym("keep"), 1);
    table.SetInt32(Sym("replace"), 2);
    KeywordTable other;
    // The same name is an int32 in the target, so the merge has to take over the type along with
    // the value.
    other.SetFloat(Sym("replace"), 3.5f);
    other.SetWString(Sym("new"), W(u"n"));

    table.Merge(other);
    ASSERT_EQ(table.GetFieldCount(), 3);
    float f = 0;
    EXPECT_TRUE(table.GetFloat(Sym("replace"), f));
    EXPECT_EQ(f, 3.5f);
    EXPECT_EQ(table.GetField(2)->Name(), Sym("new"));

    // A table merged with itself, or with a handle on the same table, stays as it is.
    KeywordTable same = table;
    // Source and target are the same fields here, so replacing a field by itself must not free the
    // value before it is copied.
    table.Merge(table);
    table.Merge(same);
    EXPECT_EQ(table.GetFieldCount(), 3);
    WString w;
    EXPECT_TRUE(table.GetWString(Sym("new"), w));
    EXPECT_EQ(Units(w), u"n");
}

TEST_F(KeywordTableTest, FieldsHoldOneReferenceOnEachSymbol)
{
    SymbolManager* manager = SymbolManager::Instance();
    uint16_t index = 0;
    {
        Symbol value = Sym("counted value");
        // The index is kept as a plain number, which holds no reference, so the symbol's slot can
        // still be examined after its owners are gone.
        index = value.Index();
        KeywordTable table;
        table.SetSymbol(Sym("a"), value);
        KeywordTable copy = table;
        copy.MakeUnique();
        // Three owners: the local handle, the field in table, and the field in copy, which took
        // its own reference when MakeUnique split the storage.
        EXPECT_EQ(manager->CountOf(index), 3);
        // Overwriting the symbol with an int8 must give back the copy's reference, taking the
        // count from 3 to 2.
        copy.SetInt8(Sym("a"), 0);
        EXPECT_EQ(manager->CountOf(index), 2);
    }
    // The handle and both tables have been destroyed, so the count reached zero and the slot no
    // longer has a name.
    EXPECT_STREQ(manager->NameText(index), "");
}

} // namespace
