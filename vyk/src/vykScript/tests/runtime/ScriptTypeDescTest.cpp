/*
 * Checks the descriptor of a script type, which holds other descriptors for arrays and maps. The
 * tests build nested types by value, then look at copying, equality and a change of kind. Count,
 * element and name belong to the current kind, so each setter must leave nothing behind from the
 * kind before it.
 */
#include "vykScript/core/ScriptTypeDesc.h"

#include <gtest/gtest.h>

using namespace vyk;

namespace {

// array[2] of map<array[3] of int>
ScriptTypeDesc Nested()
{
    ScriptTypeDesc inner;
    inner.SetArray(3, ScriptTypeDesc::Plain(kTypeInt));
    ScriptTypeDesc map;
    map.SetMap(inner);
    ScriptTypeDesc outer;
    outer.SetArray(2, map);
    return outer;
}

TEST(ScriptTypeDescTest, CopiesAreDeepAndEqual)
{
    ScriptTypeDesc original = Nested();
    ScriptTypeDesc copy = original;
    EXPECT_TRUE(copy.Equals(original));
    ASSERT_NE(copy.Element(), nullptr);
    EXPECT_NE(copy.Element(), original.Element());
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Element()->Kind(), kTypeMap);
    EXPECT_EQ(copy.Element()->Element()->Count(), 3);

    // An element copied into its own owner.
    ScriptTypeDesc self = Nested();
    // The argument lives inside the element that this call replaces, so its value must be taken
    // before the old element is released.
    self.SetArray(5, *self.Element());
    EXPECT_EQ(self.Element()->Kind(), kTypeMap);
    self.Copy(self);
    EXPECT_EQ(self.Count(), 5);
}

TEST(ScriptTypeDescTest, EqualityComparesWhatEachKindHolds)
{
    ScriptTypeDesc a = Nested();
    ScriptTypeDesc b = Nested();
    b.SetArray(4, *b.Element());
    EXPECT_FALSE(a.Equals(b));

    ScriptTypeDesc timer;
    timer.SetNativeType({200, 201});
    ScriptTypeDesc sameTimer;
    // Names compare by their first number: 200 matches 200 although the spellings 201 and 300
    // differ. The guard has the timer's exact pair but another kind, so it is not equal.
    sameTimer.SetNativeType({200, 300});
    ScriptTypeDesc guard;
    guard.SetScriptName({200, 201});
    EXPECT_TRUE(timer.Equals(sameTimer));
    EXPECT_FALSE(timer.Equals(guard));
    EXPECT_EQ(timer.Name().spelled, 201);
    EXPECT_TRUE(ScriptTypeDesc::Plain(kTypeFloat).Equals(ScriptTypeDesc(kTypeFloat)));
    EXPECT_FALSE(ScriptTypeDesc::Plain(kTypeFloat).Equals(ScriptTypeDesc(kTypeInt)));
}

TEST(ScriptTypeDescTest, ChangingTheKindClearsTheWordsOfTheOldOne)
{
    ScriptTypeDesc type = Nested();
    type.SetEnumName({300, 301});
    EXPECT_EQ(type.Element(), nullptr);
    EXPECT_EQ(type.Count(), 0);
    EXPECT_EQ(type.Name().canonical, 300);
    // This leaves an array without an element, a state that copying and comparing must accept.
    type.SetKind(kTypeArray);
    EXPECT_EQ(type.Element(), nullptr);
    EXPECT_EQ(type.Name().canonical, 0);
    ScriptTypeDesc copy = type;
    EXPECT_TRUE(copy.Equals(type));
    type.Clear();
    EXPECT_EQ(type.Kind(), kTypeVoid);
}

} // namespace
