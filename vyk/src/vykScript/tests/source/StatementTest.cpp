/*
 * Tests the nodes of the statement tree: making them by kind, linking children to parents, editing
 * blocks and copying whole trees. Most checks compare a text dump of the tree with a literal, so
 * that shape and order are seen together; parent pointers and reference counts are checked apart,
 * since the dump does not show them. A recording visitor proves that a node is dispatched to the
 * operation of its own kind.
 */
#include "vykScript/source/Statement.h"

#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"

using namespace vyk;

namespace {

// Names the Visit operation it was called through.
class SlotRecorder : public StatementVisitor {
public:
    // Each operation appends its own name and a space, so a node that calls the wrong operation,
    // or two of them, gives a different string.
    void VisitBlock(StBlock*) override { calls += "Block "; }
    void VisitIf(StIf*) override { calls += "If "; }
    void VisitWhile(StWhile*) override { calls += "While "; }
    void VisitAssignment(StAssignment*) override { calls += "Assignment "; }
    void VisitBranch(StBranch*) override { calls += "Branch "; }
    void VisitReturn(StReturn*) override { calls += "Return "; }
    void VisitSleep(StSleep*) override { calls += "Sleep "; }
    void VisitComment(StComment*) override { calls += "Comment "; }
    void VisitConstant(ExConstant*) override { calls += "Constant "; }
    void VisitIdent(ExIdent*) override { calls += "Ident "; }
    void VisitCommaList(ExCommaList*) override { calls += "CommaList "; }
    void VisitUnary(ExUnary*) override { calls += "Unary "; }
    void VisitBinary(ExBinary*) override { calls += "Binary "; }
    void VisitUnknown(ExUnknown*) override { calls += "Unknown "; }

    // The text grows over the life of the recorder, so the test makes a new recorder for each
    // kind.
    std::string calls;
};

using StatementTest = ScriptTest;

TEST_F(StatementTest, CreateMakesEmptyNodesThatAcceptThroughTheirKindsSlot)
{
    // The dump column also fixes how absent children are shown: an empty if prints null for its
    // condition and its then-statement but leaves out the else, and an empty return prints nothing
    // between its brackets.
    const struct {
        int32_t kind;
        const char* visit;
        const char* dump;
    } cases[] = {
        {kStBlock, "Block ", "block()"},
        {kStIf, "If ", "if(null,null)"},
        {kStWhile, "While ", "while(null,null)"},
        {kStAssignment, "Assignment ", "set(null,null)"},
        {kStBranch, "Branch ", "branch(null)"},
        {kStReturn, "Return ", "return()"},
        {kStSleep, "Sleep ", "sleep"},
        {kStComment, "Comment ", "//"},
        {kExConstant, "Constant ", "const"},
        {kExIdent, "Ident ", ""},
        {kExCommaList, "CommaList ", "list()"},
        {kExUnary, "Unary ", "not(null)"},
        {kExBinary, "Binary ", ".(null)"},
        {kExUnknown, "Unknown ", "?0"},
    };
    for (const auto& c : cases) {
        RefCountPtr<Statement> node = Statement::Create(c.kind);
        ASSERT_TRUE(node) << c.kind;
        EXPECT_EQ(node->Kind(), c.kind);
        // The kinds are ordered: statements are numbered below kExConstant and expressions from it
        // upwards. A new kind has to be placed on its proper side.
        EXPECT_EQ(node->IsExpression(), c.kind >= kExConstant) << c.kind;
        EXPECT_EQ(node->Parent(), nullptr);
        EXPECT_EQ(node->SrcFile(), -1);
        EXPECT_EQ(node->SrcLine(), 0);
        SlotRecorder recorder;
        node->Accept(recorder);
        EXPECT_EQ(recorder.calls, c.visit);
        EXPECT_EQ(TreeDump::Of(node.Get()), c.dump);
    }
    // Numbers that belong to no kind give null, not a default node, so a caller has to check the
    // result.
    for (int32_t kind : {0, 9, 19, 26, -1})
        EXPECT_EQ(Statement::Create(kind), nullptr) << kind;
}

TEST_F(StatementTest, ConstructorsAndSettersMakeTheNodeTheParentOfItsChildren)
{
    // The raw pointers stay usable because the if holds references on its children, and the node
    // itself lives to the end of the test.
    ExIdent* condition = Ident("c");
    StSleep* thenStatement = new StSleep;
    RefCountPtr<StIf> node = new StIf(condition, thenStatement, nullptr);
    EXPECT_EQ(condition->Parent(), node.Get());
    EXPECT_EQ(thenStatement->Parent(), node.Get());
    EXPECT_EQ(node->Else(), nullptr);

    RefCountPtr<Statement> elseStatement = new StReturn(Int(1));
    node->SetElse(elseStatement.Get());
    EXPECT_EQ(elseStatement->Parent(), node.Get());
    // One reference is held by the local pointer and one by the if. Clearing the else must drop
    // exactly the second, which leaves 1.
    EXPECT_EQ(elseStatement->GetRefCount(), 2);
    node->SetElse(nullptr);
    EXPECT_EQ(node->Else(), nullptr);
    EXPECT_EQ(elseStatement->GetRefCount(), 1);
    EXPECT_EQ(TreeDump::Of(node.Get()), "if(c,sleep)");
}

TEST_F(StatementTest, AChildMayBeReplacedByItsOwnDescendant)
{
    // The new child lives only inside the child it replaces.
    RefCountPtr<StWhile> loop = new StWhile(new ExUnary(kUnaryNot, Ident("a")), new StBlock);
    // The operand a is kept alive by the not-expression alone. The setter has to take its
    // reference on a before it lets go of the old condition; in the other order a would be freed
    // while it is being stored. The parent must change as well, from the not-expression to the
    // loop.
    loop->SetCondition(static_cast<ExUnary*>(loop->Condition())->Operand());
    EXPECT_EQ(TreeDump::Of(loop.Get()), "while(a,block())");
    EXPECT_EQ(loop->Condition()->Parent(), loop.Get());
}

TEST_F(StatementTest, BlockChildrenInsertReplaceAndRemoveInOrder)
{
    RefCountPtr<StBlock> block = new StBlock(kBlockSerial);
    block->InsertChild(new StBranch(Ident("a")), 0);
    block->InsertChild(new StBranch(Ident("b")), 1);
    // Inserting at 0 pushes the two branches back by one place.
    block->InsertChild(new StSleep, 0);
    EXPECT_EQ(TreeDump::Of(block.Get()), "serial(sleep,branch(a),branch(b))");
    // The block has three children here, so 99 lies past the end and the insert appends.
    block->InsertChild(new StReturn, 99);
    EXPECT_EQ(TreeDump::Of(block.Get()), "serial(sleep,branch(a),branch(b),return())");

    // The local reference lets the test look at the statement after the block has dropped it; a
    // count of 1 shows that the block kept none.
    RefCountPtr<Statement> removed = block->Child(1);
    block->RemoveChild(removed.Get());
    EXPECT_EQ(TreeDump::Of(block.Get()), "serial(sleep,branch(b),return())");
    EXPECT_EQ(removed->GetRefCount(), 1);
    // Removing a statement that is no longer a child does nothing, and the count stays at 3.
    block->RemoveChild(removed.Get());
    EXPECT_EQ(block->ChildCount(), 3);

    // A child moved to another block reports that block as its parent.
    RefCountPtr<StBlock> other = new StBlock;
    other->InsertChild(new StSleep, 0);
    // The sleep goes into the second block and its parent changes, but the first block is not
    // edited: it still counts 3 children below.
    other->SetChild(0, block->Child(0));
    EXPECT_EQ(other->Child(0)->Parent(), other.Get());
    // With three children the last index is 2. Unlike InsertChild, SetChild does not append when
    // the index is past the end.
    block->SetChild(3, new StSleep);
    EXPECT_EQ(block->ChildCount(), 3);
}

TEST_F(StatementTest, CloneCopiesTheWholeTreeWithoutSourcePositions)
{
    RefCountPtr<StBlock> block = new StBlock(kBlockParallel);
    block->InsertChild(new StIf(new ExBinary(kBinaryEqual, Ident("a"), Int(1)),
                                new StAssignment(Ident("x"), new ExUnary(kUnaryNegate, Ident("y"))), nullptr),
                       0);
    block->InsertChild(new StWhile(Ident("b"), new StSleep), 1);
    block->InsertChild(new StComment(Name("note")), 2);
    block->InsertChild(new StReturn(Int(7)), 3);
    // Positions are set on the root and on a child, so that the checks below can tell a copy
    // without positions from one that kept them.
    block->SetSourcePos(4, 12);
    block->Child(0)->SetSourcePos(4, 12);

    RefCountPtr<StBlock> copy = block->Clone();
    // The only reference is the one taken by this pointer, so the clone is freed when the pointer
    // goes.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(TreeDump::Of(copy.Get()), TreeDump::Of(block.Get()));
    // The literal is needed besides the comparison above, which would also hold if the source tree
    // itself had been built wrongly.
    EXPECT_EQ(TreeDump::Of(copy.Get()), "parallel(if(==(a,1),set(x,neg(y))),while(b,sleep),//note,return(7))");
    EXPECT_EQ(copy->SrcLine(), 0);
    EXPECT_EQ(copy->SrcFile(), -1);
    auto* ifCopy = static_cast<StIf*>(copy->Child(0));
    // The child has to be a new object whose parent links lead into the copy. Were it shared, a
    // later edit of one tree would change the other.
    EXPECT_NE(ifCopy, block->Child(0));
    EXPECT_EQ(ifCopy->SrcLine(), 0);
    EXPECT_EQ(ifCopy->Parent(), copy.Get());
    EXPECT_EQ(ifCopy->Condition()->Parent(), ifCopy);
    EXPECT_EQ(ifCopy->Else(), nullptr);
    EXPECT_EQ(copy->Parent(), nullptr);
}

} // namespace
