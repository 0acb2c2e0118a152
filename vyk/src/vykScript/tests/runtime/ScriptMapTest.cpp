/*
 * Tests the script map, which keeps one ScriptWord per string key and reads it according to the
 * map's value type. Integers and floats lie in the word itself, while for strings and nested maps
 * the word points to an object that the entry owns. Most tests therefore check that a copy gets
 * its own object, not the source's pointer. Find only reads, GetOrCreate may add an entry, Assign
 * makes the target match its source, and CopyEntries fills in just the missing keys.
 */
#include "vykScript/runtime/ScriptMap.h"

#include "tests/support/TestText.h"
#include "vykScript/tests/ScriptVmTestSupport.h"

#include <string>
#include <vector>

using namespace vyk;

namespace {

class ScriptMapTest : public ScriptVmTest {
protected:
    // Returns the keys in the map's own iteration order, so comparing the result checks the order
    // as well as the contents.
    static std::vector<std::string> Keys(const ScriptMap& map)
    {
        std::vector<std::string> keys;
        for (const auto& entry : map.Entries())
            keys.push_back(Std(entry.first));
        return keys;
    }
    static void SetInt(ScriptMap& map, const char* key, int32_t value)
    {
        StoreScriptInt(map.GetOrCreate(S(key)), uint32_t(value));
    }
    // Find gives 0 for a missing key, so a 0 from here doesn't tell a missing entry from a stored
    // zero.
    static int32_t IntOf(const ScriptMap& map, const char* key) { return int32_t(uint32_t(map.Find(S(key)))); }
};

TEST_F(ScriptMapTest, FindNeverAddsAndGetOrCreateAddsTheValueTypesDefault)
{
    ScriptMap ints(Int());
    EXPECT_EQ(ints.Find(S("missing")), 0u);
    EXPECT_EQ(ints.Count(), 0);
    ScriptWord* slot = ints.GetOrCreate(S("missing"));
    EXPECT_EQ(ints.Count(), 1);
    EXPECT_EQ(*slot, 0u);
    // A second call returns the same slot and doesn't reset its value.
    EXPECT_EQ(ints.GetOrCreate(S("missing")), slot);

    ScriptMap texts(Str());
    const String* text = LoadScriptPointer<String>(texts.GetOrCreate(S("k")));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsEmpty());
    ScriptMap nested(MapOf(Int()));
    const ScriptMap* inner = LoadScriptPointer<ScriptMap>(nested.GetOrCreate(S("k")));
    ASSERT_NE(inner, nullptr);
    // The inner map is made with the value type taken from the outer one, so it can be filled at
    // once.
    EXPECT_TRUE(inner->ValueType().Equals(Int()));

    // A value wider than an entry's word has no place there: the entry stays 0 and nothing is written
    // past it.
    ScriptMap wide(ArrayOf(3, Str()));
    EXPECT_EQ(*wide.GetOrCreate(S("k")), 0u);
    ScriptMap copy(ArrayOf(3, Str()));
    copy.Assign(wide);
    // The entry is copied as a key with an empty word; the copy must not treat that 0 as a pointer
    // to strings.
    EXPECT_EQ(copy.Count(), 1);
}

TEST_F(ScriptMapTest, KeysAreCaseSensitiveAndOrderedByUnsignedBytes)
{
    ScriptMap map(Int());
    for (const char* key : {"b", "\xC3\xA9", "B", "a", "", "ab"})
        SetInt(map, key, 1);
    // "B" is 0x42 and sorts before "a", 0x61. The last key starts with byte 0xC3, which would be
    // negative as a signed char and would then come before "B".
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9"}));
    SetInt(map, "KEY", 1);
    SetInt(map, "key", 2);
    EXPECT_EQ(IntOf(map, "KEY"), 1);
    EXPECT_EQ(IntOf(map, "key"), 2);
}

TEST_F(ScriptMapTest, AssignLeavesExactlyCopiesOfTheSourcesEntries)
{
    ScriptMap source(Str());
    for (const char* key : {"one", "two", "three"})
        *LoadScriptPointer<String>(source.GetOrCreate(S(key))) = S(key);
    ScriptMap target(Str());
    for (const char* key : {"a", "b", "c", "one", "z"})
        *LoadScriptPointer<String>(target.GetOrCreate(S(key))) = S("old");
    target.Assign(source);
    // "a", "b", "c" and "z" are gone, and "one" stays as a key both maps had.
    EXPECT_EQ(Keys(target), (std::vector<std::string>{"one", "three", "two"}));
    String* copy = LoadScriptPointer<String>(target.GetOrCreate(S("two")));
    // Each map must own its string. A shared pointer would let a change in one show in the other
    // and would be freed twice.
    EXPECT_NE(copy, LoadScriptPointer<String>(source.GetOrCreate(S("two"))));
    EXPECT_EQ(Std(*copy), "two");
    *copy = S("changed");
    EXPECT_EQ(Std(*LoadScriptPointer<String>(source.GetOrCreate(S("two")))), "two");

    // Assigning a map to itself must not clear the target first, as that would empty the source
    // too.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 3);
}

TEST_F(ScriptMapTest, AssigningAMapOfAnotherValueTypeTakesThatType)
{
    ScriptMap floats(Float());
    // 0x3F800000 is the bit pattern of 1.0f; the map stores the bits unconverted.
    StoreScriptInt(floats.GetOrCreate(S("x")), 0x3F800000);
    ScriptMap strings(Str());
    strings.GetOrCreate(S("y"));
    strings.Assign(floats);
    EXPECT_TRUE(strings.ValueType().Equals(Float()));
    EXPECT_EQ(strings.Find(S("x")), 0x3F800000u);
    // "y" was a string entry and had to go before the value type changed, or its pointer would be
    // read as a float.
    EXPECT_EQ(strings.Count(), 1);
}

TEST_F(ScriptMapTest, CopyEntriesKeepsTheKeysAlreadyThereAndCopiesDeeply)
{
    ScriptMap source(MapOf(Int()));
    for (const char* key : {"a", "b", "c", "d"})
        SetInt(*LoadScriptPointer<ScriptMap>(source.GetOrCreate(S(key))), "n", 1);
    ScriptMap target(MapOf(Int()));
    SetInt(*LoadScriptPointer<ScriptMap>(target.GetOrCreate(S("b"))), "n", 2);
    target.CopyEntries(source);
    EXPECT_EQ(Keys(target), (std::vector<std::string>{"a", "b", "c", "d"}));
    const ScriptMap* kept = LoadScriptPointer<ScriptMap>(target.GetOrCreate(S("b")));
    // "b" keeps its 2; the source's 1 does not overwrite a key already present.
    EXPECT_EQ(IntOf(*kept, "n"), 2);
    ScriptMap* copied = LoadScriptPointer<ScriptMap>(target.GetOrCreate(S("c")));
    EXPECT_NE(copied, LoadScriptPointer<ScriptMap>(source.GetOrCreate(S("c"))));
    SetInt(*copied, "n", 3);
    // The copy was set to 3 while the source still reads 1, so the inner map was copied too and
    // not just its pointer.
    EXPECT_EQ(IntOf(*LoadScriptPointer<ScriptMap>(source.GetOrCreate(S("c"))), "n"), 1);

    // Values are only ever read as the type they were made as.
    ScriptMap ints(Int());
    ints.CopyEntries(source);
    // The source's words are pointers to maps. Copied into an integer map they would turn into
    // meaningless numbers, so no entry is taken.
    EXPECT_EQ(ints.Count(), 0);
}

TEST_F(ScriptMapTest, MapSlotsMakeCopyAndDestroyMapsOfTheirValueType)
{
    const ScriptTypeDesc type = MapOf(Int());
    // A slot of 0 holds no map yet, which is the state a slot must have before it is constructed.
    ScriptWord slot = 0;
    type.ConstructValue(&slot);
    ScriptMap* map = LoadScriptPointer<ScriptMap>(&slot);
    ASSERT_NE(map, nullptr);
    SetInt(*map, "k", 9);
    ScriptWord copy = 0;
    // The target slot is still 0, so AssignValue has to make the map before it fills it.
    type.AssignValue(&copy, type.ReadValue(&slot));
    EXPECT_NE(copy, slot);
    EXPECT_EQ(IntOf(*LoadScriptPointer<ScriptMap>(&copy), "k"), 9);
    ScriptWord empty = 0;
    type.AssignValue(&empty, 0);
    // Assigning the null value gives an empty map, not a null pointer, so readers of the slot
    // needn't test for null.
    EXPECT_EQ(LoadScriptPointer<ScriptMap>(&empty)->Count(), 0);
    for (ScriptWord* each : {&slot, &copy, &empty}) {
        type.DestroyValue(each);
        // Destroying also resets the word to 0, so no stale pointer stays behind in the slot.
        EXPECT_EQ(*each, 0u);
    }
}

} // namespace
