/*
 * Checks that scripts read from text keep their method prototypes intact when the source model is
 * normalized, cloned or swapped. A script holds a list of prototypes, and each function points to
 * one entry of that list. The tests parse a short declaration, apply one operation, then compare
 * the order of names and the identity of the pointers.
 */
#include "vykScript/parser/TextIn.h"

#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/source/ScriptSourceFixture.h"

#include <string>

using namespace vyk;

namespace {

// Script sources as the reader makes them from text.
class ScriptSourceParseTest : public ScriptSourceFixture {};

TEST_F(ScriptSourceParseTest, ATypeKeepsThePrototypesOfItsMethodsWhenNormalizedOrCloned)
{
    TextIn reader("type Vector { native function float Length(); native sequence Scale(); }", -1, 1);
    RefCountPtr<ScriptSource> type = reader.ParseFile();
    ASSERT_TRUE(type);
    ASSERT_EQ(PrototypeNames(*type), "Length Scale ");

    type->NormalizePrototypes();
    EXPECT_EQ(PrototypeNames(*type), "Length Scale ");
    // Compares addresses, not contents: a function left pointing to an equal prototype outside the
    // list would fail here.
    EXPECT_EQ(type->Functions()[0]->Prototype(), type->Prototypes()[0].Get());
    EXPECT_EQ(type->Functions()[1]->Prototype(), type->Prototypes()[1].Get());

    RefCountPtr<ScriptSource> copy = type->Clone();
    EXPECT_EQ(PrototypeNames(*copy), "Length Scale ");
    // The functions of the clone must point into the list of the clone, not into that of the
    // original.
    EXPECT_EQ(copy->Functions()[0]->Prototype(), copy->Prototypes()[0].Get());
    EXPECT_EQ(copy->Functions()[1]->Prototype(), copy->Prototypes()[1].Get());
}

TEST_F(ScriptSourceParseTest, ATypeSwappedIntoAScriptBeginsWithStartNotWithAFormerMethod)
{
    TextIn reader("type Vector { native function float Length(); }", -1, 1);
    RefCountPtr<ScriptSource> type = reader.ParseFile();
    ASSERT_TRUE(type);
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    AddFunction(*script, AddState(*script, "Default"), "Run");

    type->Swap(*script);
    // Start is listed although only Run was added, because a script has it implicitly; a native
    // type has none, so Length moves over alone.
    EXPECT_EQ(PrototypeNames(*type), "Start Run ");
    EXPECT_EQ(PrototypeNames(*script), "Length ");
}

TEST_F(ScriptSourceParseTest, CloneKeepsDeclaredPrototypesAndTheModifiersOfStart)
{
    TextIn reader("script S { final sequence Start(); function int Declared(); sequence Run() { } }", -1, 1);
    RefCountPtr<ScriptSource> script = reader.ParseFile();
    ASSERT_TRUE(script);
    ASSERT_EQ(PrototypeNames(*script), "Start Declared Run ");

    RefCountPtr<ScriptSource> copy = script->Clone();
    EXPECT_EQ(PrototypeNames(*copy), "Start Declared Run ");
    EXPECT_EQ(copy->Prototypes()[0]->Modifiers(), kModFinal);
    EXPECT_NE(copy->Prototypes()[1].Get(), script->Prototypes()[1].Get());
    // Start and Declared have no body and so no function entry. The first function is therefore
    // Run, whose prototype is third in the list.
    EXPECT_EQ(copy->Functions()[0]->Prototype(), copy->Prototypes()[2].Get());
}

} // namespace
