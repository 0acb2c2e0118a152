/*
 * Checks expression trees built by hand: editing lists, cloning nodes and changing names and
 * types. Children carry a parent pointer, so whatever inserts or copies a node must also set its
 * parent. A clone is a separate tree, and later changes to the source do not show in it.
 */
#include "vykScript/source/Expression.h"

#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"

using namespace vyk;

namespace {

using ExpressionTest = ScriptTest;

TEST_F(ExpressionTest, CommaListsAppendAndReplaceItems)
{
    RefCountPtr<ExCommaList> list = new ExCommaList;
    for (const char* name : {"a", "b", "c"})
        list->Append(Ident(name));
    list->SetItem(1, Int(5));
    // Index 3 is one past the last item, so this call changes nothing and does not extend the
    // list.
    list->SetItem(3, Int(6));
    EXPECT_EQ(TreeDump::Of(list.Get()), "list(a,5,c)");
    for (int32_t i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->Item(i)->Parent(), list.Get());
}

TEST_F(ExpressionTest, CloneCopiesEveryExpressionKind)
{
    ScriptTypeDesc text(kTypeString);
    RefCountPtr<ExCommaList> arguments = new ExCommaList;
    // A string constant stores the id of its text as its value, not the characters.
    arguments->Append(new ExConstant(text, static_cast<uint32_t>(Id("hi"))));
    arguments->Append(new ExUnary(kUnaryNot, new ExConstant(ScriptTypeDesc::Plain(kTypeBool), 1)));
    RefCountPtr<ExBinary> call =
        new ExBinary(kBinaryCall, new ExBinary(kBinaryMember, Ident("obj"), Ident("Run")), arguments.Get());
    // A call without arguments has a null right side, which Clone must pass over.
    RefCountPtr<ExBinary> noArguments = new ExBinary(kBinaryCall, Ident("f"), nullptr);

    RefCountPtr<ExBinary> copy = call->Clone();
    EXPECT_EQ(TreeDump::Of(copy.Get()), "call(.(obj,Run),list(\"hi\",not(true)))");
    EXPECT_NE(copy->Right(), arguments.Get());
    // The copied list must point at the copied call; a parent taken over unchanged would lead back
    // into the source tree.
    EXPECT_EQ(copy->Right()->Parent(), copy.Get());
    RefCountPtr<ExBinary> noArgumentsCopy = noArguments->Clone();
    EXPECT_EQ(noArgumentsCopy->Right(), nullptr);
}

TEST_F(ExpressionTest, ACloneOfAnUnknownKeepsItsTypeButNotItsName)
{
    ScriptTypeDesc list;
    list.SetArray(3, ScriptTypeDesc::Plain(kTypeInt));
    RefCountPtr<ExUnknown> unknown = new ExUnknown(list, static_cast<uint16_t>(Id("count")));
    EXPECT_EQ(unknown->NameId(), unknown->SecondId());
    RefCountPtr<ExUnknown> copy = unknown->Clone();
    EXPECT_TRUE(copy->GetType().Equals(list));
    EXPECT_EQ(copy->NameId(), 0);
    EXPECT_EQ(copy->SecondId(), 0);

    // The low 16 bits are the name and the high 16 bits the second id, so 0x00050007 gives 7 and
    // 5.
    unknown->SetName(0x00050007);
    EXPECT_EQ(unknown->NameId(), 7);
    EXPECT_EQ(unknown->SecondId(), 5);
}

TEST_F(ExpressionTest, ConstantsKeepTheirTypeAndValue)
{
    RefCountPtr<ExConstant> constant = Int(-3);
    RefCountPtr<ExConstant> copy = constant->Clone();
    EXPECT_EQ(copy->GetType().Kind(), kTypeInt);
    EXPECT_EQ(static_cast<int32_t>(copy->Value()), -3);
    // Setting the type the constant already has must be harmless, even though source and target
    // are the same.
    constant->SetType(constant->GetType());
    constant->SetType(ScriptTypeDesc::Plain(kTypeFloat));
    EXPECT_EQ(constant->GetType().Kind(), kTypeFloat);
    EXPECT_EQ(copy->GetType().Kind(), kTypeInt);
}

} // namespace
