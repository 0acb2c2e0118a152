/*
 * Checks what declarations in a script source have in common: modifiers, group, comment, position
 * and size. Modifiers can be combined in two ways. MergeModifiers adds the other's to the member's
 * own, while AdoptModifiers replaces them and refuses if group or comment disagree. The size tests
 * measure an empty declaration first and then compare the growth, so they do not depend on the
 * size of the class.
 */
#include "vykScript/source/MemberSrc.h"

#include "vykScript/tests/ScriptTestSupport.h"

using namespace vyk;

namespace {

class MemberSrcTest : public ScriptTest {
protected:
    // A declaration with the given modifiers, group and comment.
    RefCountPtr<DataSrc> Member(int32_t modifiers, const char* group = nullptr, const char* comment = nullptr)
    {
        RefCountPtr<DataSrc> member = new DataSrc;
        member->SetModifiers(modifiers);
        // Setting a group or comment does not set its modifier bit. A caller who wants it to count
        // must pass kModGroup or kModComment as well.
        if (group)
            member->SetGroup(Name(group));
        if (comment)
            member->SetComment(String::FromText(comment));
        return member;
    }
};

TEST_F(MemberSrcTest, MergeModifiersAddsTheOthersAndPrivateWinsOverProtected)
{
    auto member = Member(kModProtected | kModGroup, "Combat");
    auto other = Member(kModPrivate | kModComment | kModGroup, "Movement", "Walks.");
    // Protected is dropped because private comes in from the other side. The other's group and
    // comment replace the member's, since their bits are set there.
    EXPECT_TRUE(member->MergeModifiers(*other));
    EXPECT_EQ(member->Modifiers(), kModPrivate | kModComment | kModGroup);
    EXPECT_EQ(member->Group().canonical, Name("movement").canonical);
    EXPECT_STREQ(member->Comment().CText(), "Walks.");

    auto plain = Member(kModConst, "Kept", "Kept.");
    // The result is false here, where const meets final and no bit is common. It is true above,
    // where both have kModGroup, and below, where the member is merged with itself.
    EXPECT_FALSE(plain->MergeModifiers(*Member(kModFinal)));
    EXPECT_EQ(plain->Modifiers(), kModConst | kModFinal);
    EXPECT_STREQ(plain->Comment().CText(), "Kept.");
    EXPECT_TRUE(plain->MergeModifiers(*plain));
}

TEST_F(MemberSrcTest, AdoptModifiersRefusesConflictingGroupsOrComments)
{
    const struct {
        int32_t modifiers;
        const char* group;
        const char* comment;
        int32_t otherModifiers;
        const char* otherGroup;
        const char* otherComment;
        bool adopted;
    } cases[] = {
        {kModGroup, "A", nullptr, kModGroup | kModNative, "a", nullptr, true},
        {kModGroup, "A", nullptr, kModGroup, "B", nullptr, false},
        {kModComment, nullptr, "One.", kModComment, nullptr, "Two.", false},
        {kModComment, nullptr, "One.", kModComment | kModFinal, nullptr, "One.", true},
        {kModComment | kModGroup, "A", "One.", kModPrivate, nullptr, nullptr, true},
        {0, nullptr, nullptr, kModComment, nullptr, "New.", true},
    };
    for (const auto& c : cases) {
        auto member = Member(c.modifiers, c.group, c.comment);
        auto other = Member(c.otherModifiers, c.otherGroup, c.otherComment);
        EXPECT_EQ(member->AdoptModifiers(*other), c.adopted);
        if (c.adopted) {
            // Adopting replaces the modifiers: in the fifth case the comment and group bits
            // disappear and kModPrivate alone is left.
            EXPECT_EQ(member->Modifiers(), c.otherModifiers);
            if (c.otherModifiers & kModComment) {
                EXPECT_STREQ(member->Comment().CText(), c.otherComment);
            }
        } else {
            // A refusal must leave the member as it was, including the spelling of its group.
            EXPECT_EQ(member->Modifiers(), c.modifiers);
            if (c.group) {
                EXPECT_EQ(member->Group().spelled, Name(c.group).spelled);
            }
        }
    }
}

TEST_F(MemberSrcTest, AssignBaseCopiesPositionModifiersCommentAndGroup)
{
    auto other = Member(kModGroup | kModComment | kModConst, "G", "Doc.");
    other->SetSourcePos(3, 40);
    // The target is another kind of declaration than the source; just the part they share is
    // copied.
    RefCountPtr<EnumSrc> member = new EnumSrc;
    member->AssignBase(*other);
    EXPECT_EQ(member->SrcFile(), 3);
    EXPECT_EQ(member->SrcLine(), 40);
    EXPECT_EQ(member->Modifiers(), other->Modifiers());
    EXPECT_STREQ(member->Comment().CText(), "Doc.");
    EXPECT_EQ(member->Group().spelled, Name("G").spelled);
}

TEST_F(MemberSrcTest, FunctionsTakeNameAndTypeFromTheirPrototype)
{
    RefCountPtr<FunctionSrc> function = new FunctionSrc;
    // Without a prototype a function must still answer, with an empty name and the type void.
    EXPECT_EQ(function->GetName().canonical, 0);
    EXPECT_EQ(function->GetType()->Kind(), kTypeVoid);
    RefCountPtr<PrototypeSrc> prototype = new PrototypeSrc;
    prototype->SetName(Name("Health"));
    prototype->SetReturnType(ScriptTypeDesc::Plain(kTypeFloat));
    function->SetPrototype(prototype.Get());
    EXPECT_EQ(function->GetName().spelled, Name("Health").spelled);
    EXPECT_EQ(function->GetType()->Kind(), kTypeFloat);
}

TEST_F(MemberSrcTest, MemSizeCountsWhatADeclarationOwns)
{
    RefCountPtr<DataSrc> data = new DataSrc;
    const int32_t empty = data->MemSize();
    data->SetComment(String::FromText("abc"));
    data->InitWords().Add(386);
    data->InitWords().Add(5);
    data->LimitWords().Add(266);
    data->InitBytes().Add(1);
    // The growth is 3 bytes of comment text, three words of 4 bytes (two initial, one limit) and
    // one initial byte: 3 + 12 + 1 = 16.
    EXPECT_EQ(data->MemSize(), empty + 3 + 4 * 3 + 1);

    RefCountPtr<EnumSrc> enumeration = new EnumSrc;
    const int32_t noEntries = enumeration->MemSize();
    enumeration->Entries().Add({Name("Red"), 0, 1});
    EXPECT_EQ(enumeration->MemSize(), noEntries + static_cast<int32_t>(sizeof(EnumEntry)));

    RefCountPtr<FunctionSrc> function = new FunctionSrc;
    const int32_t bare = function->MemSize();
    function->Locals().Add(data);
    // A local counts with its full MemSize, including the comment and words added above, not just
    // the size of its class.
    EXPECT_EQ(function->MemSize(), bare + data->MemSize());
    StBlock* body = new StBlock;
    body->InsertChild(new StReturn(Int(1)), 0);
    function->SetBody(body);
    // The body is counted through the tree: the block, the return inside it and the constant it
    // returns.
    EXPECT_EQ(function->MemSize(),
              bare + data->MemSize() + static_cast<int32_t>(sizeof(StBlock) + sizeof(StReturn) + sizeof(ExConstant)));
}

} // namespace
