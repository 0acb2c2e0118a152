/*
 * Tests a cursor that moves over a tree of statements and expressions and can swap the node it
 * stands on. Walk drives a cursor with one kind of step and joins the labels of its stops into a
 * string, so a whole traversal is compared at once. The other tests make single moves and check
 * the current node, its index and its sibling count. The replace tests also dump the tree, to show
 * that a change landed in the right place or that a refusal changed nothing.
 */
#include "vykScript/source/StatementIterator.h"

#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"

using namespace vyk;

namespace {

class StatementIteratorTest : public ScriptTest {
protected:
    // The labels of the nodes a walk stops on, starting with the one the cursor stands on.
    template <typename Step>
    std::string Walk(Statement* start, Step step)
    {
        StatementIterator cursor(start);
        std::string out;
        // The guard stops a step that fails to clear the cursor after 100 stops, so such a bug
        // gives a failed comparison instead of a hang. "end" is appended in that case too, after
        // the repeated labels.
        for (int guard = 0; cursor.Current() && guard < 100; ++guard) {
            out += TreeDump::Label(cursor.Current()) + " ";
            step(cursor);
        }
        return out + "end";
    }

    // block(set(a,1), set(b,2), set(c,3))
    StBlock* ThreeAssignments()
    {
        // The block is returned without a reference held on it; each caller puts it into a
        // RefCountPtr at once, and that pointer then keeps the whole tree alive.
        StBlock* block = new StBlock;
        const char* names[] = {"a", "b", "c"};
        // Index i equals the number of children already present, so each insert appends. The value
        // is i + 1, which pairs a with 1 and c with 3.
        for (int32_t i = 0; i < 3; ++i)
            block->InsertChild(new StAssignment(Ident(names[i]), Int(i + 1)), i);
        return block;
    }
};

TEST_F(StatementIteratorTest, NextNodeWalksEveryNodeInPreOrder)
{
    RefCountPtr<StBlock> block = ThreeAssignments();
    // Each assignment gives three stops, itself, its target and its value, so the walk makes 1 + 3
    // * 3 = 10 stops before the cursor clears.
    EXPECT_EQ(Walk(block.Get(), [](StatementIterator& cursor) { cursor.NextNode(); }),
              "block set a 1 set b 2 set c 3 end");

    // The call has no right operand, the return no value and the if no else. None of these gaps
    // may become a stop: from f the walk climbs out of the call and goes straight on to the
    // return.
    RefCountPtr<StIf> branch =
        new StIf(new ExBinary(kBinaryCall, Ident("f"), nullptr), new StReturn, new StWhile(Ident("w"), new StSleep));
    EXPECT_EQ(Walk(branch.Get(), [](StatementIterator& cursor) { cursor.NextNode(); }),
              "if call f return while w sleep end");
}

TEST_F(StatementIteratorTest, NextStatementNeverStopsOnExpressions)
{
    // The tree mixes a nested assignment, a nested block and an empty last block. The identifiers
    // and the constant 1 must be missing from the result, while return is still reached two levels
    // down, inside the body of the while.
    RefCountPtr<StBlock> block = new StBlock;
    block->InsertChild(new StIf(Ident("c"), new StAssignment(Ident("x"), Int(1)), nullptr), 0);
    block->InsertChild(new StSleep, 1);
    StBlock* body = new StBlock;
    body->InsertChild(new StReturn(Ident("r")), 0);
    block->InsertChild(new StWhile(Ident("w"), body), 2);
    block->InsertChild(new StBlock, 3);
    EXPECT_EQ(Walk(block.Get(), [](StatementIterator& cursor) { cursor.NextStatement(); }),
              "block if set sleep while block return block end");

    RefCountPtr<StIf> withElse = new StIf(Ident("c"), new StSleep, new StBranch(Ident("s")));
    EXPECT_EQ(Walk(withElse.Get(), [](StatementIterator& cursor) { cursor.NextStatement(); }), "if sleep branch end");
}

TEST_F(StatementIteratorTest, SiblingsEndAtTheLastPresentChild)
{
    // The root counts as its own single sibling at index 0. Below it the condition has index 0 and
    // the then-statement index 1; the null else is not counted, which gives 2 siblings and clears
    // the cursor on the next move.
    RefCountPtr<StIf> withoutElse = new StIf(Ident("c"), new StSleep, nullptr);
    StatementIterator cursor(withoutElse.Get());
    EXPECT_EQ(cursor.Index(), 0);
    EXPECT_EQ(cursor.SiblingCount(), 1);
    cursor.Down();
    cursor.NextSibling();
    EXPECT_EQ(cursor.Current(), withoutElse->Then());
    EXPECT_EQ(cursor.Index(), 1);
    EXPECT_EQ(cursor.SiblingCount(), 2);
    cursor.NextSibling();
    EXPECT_EQ(cursor.Current(), nullptr);

    RefCountPtr<StIf> withElse = new StIf(Ident("c"), new StSleep, new StSleep);
    // This cursor starts on the then-statement without having come down from the if, so it has to
    // find its place among the siblings through the parent.
    StatementIterator other(withElse->Then());
    other.NextSibling();
    EXPECT_EQ(other.Current(), withElse->Else());

    // A call without arguments has a null right operand, so the callee is an only child and has no
    // next sibling.
    RefCountPtr<ExBinary> call = new ExBinary(kBinaryCall, Ident("f"), nullptr);
    StatementIterator callee(call->Left());
    EXPECT_EQ(callee.SiblingCount(), 1);
    callee.NextSibling();
    EXPECT_EQ(callee.Current(), nullptr);
}

TEST_F(StatementIteratorTest, MovesOffTheTreeClearTheCursor)
{
    RefCountPtr<StBlock> block = ThreeAssignments();
    StatementIterator cursor(block.Get());
    // Moving up from the root leaves the tree. A cleared cursor reports 0 siblings, unlike a
    // cursor on the root, which reports 1.
    cursor.Up();
    EXPECT_EQ(cursor.Current(), nullptr);
    EXPECT_EQ(cursor.SiblingCount(), 0);
    // Moves made with a cleared cursor are harmless and leave it cleared, so a walk may overrun
    // its end.
    cursor.NextSibling();
    cursor.Down();
    cursor.NextNode();
    EXPECT_EQ(cursor.Current(), nullptr);

    // The value of the third assignment is the constant 3, which has no children: Down clears the
    // cursor and does not stay on the leaf.
    StatementIterator leaf(static_cast<StAssignment*>(block->Child(2))->Value());
    EXPECT_EQ(leaf.FirstChild(), nullptr);
    leaf.Down();
    EXPECT_EQ(leaf.Current(), nullptr);

    StatementIterator root(block.Get());
    root.NextSibling();
    EXPECT_EQ(root.Current(), nullptr);
}

TEST_F(StatementIteratorTest, PreviousWalksBackToTheRoot)
{
    RefCountPtr<StBlock> block = ThreeAssignments();
    // Previous goes to the preceding sibling, or to the parent from a first child. It does not
    // enter the sibling's subtree: from c it stops on the three assignments and then the block,
    // without b or 2, so it is not the reverse of NextNode.
    StatementIterator cursor(static_cast<StAssignment*>(block->Child(2))->Target());
    EXPECT_EQ(Walk(cursor.Current(), [](StatementIterator& c) { c.Previous(); }), "c set set set block end");
    StatementIterator first(block->Child(0));
    first.Previous();
    EXPECT_EQ(first.Current(), block.Get());
}

TEST_F(StatementIteratorTest, ReplacePutsTheNodeInThePlaceOfTheCurrentOne)
{
    RefCountPtr<StBlock> block = ThreeAssignments();
    // After a successful replace the cursor stands on the new node at the old index, here 1, and
    // the new node has the block as its parent. Moves can therefore go on from there, as the Down
    // below does.
    StatementIterator cursor(block->Child(1));
    EXPECT_TRUE(cursor.Replace(new StWhile(Ident("w"), new StSleep)));
    EXPECT_EQ(TreeDump::Of(block.Get()), "block(set(a,1),while(w,sleep),set(c,3))");
    EXPECT_EQ(cursor.Current(), block->Child(1));
    EXPECT_EQ(cursor.Index(), 1);
    EXPECT_EQ(TreeDump::Label(cursor.FirstChild()), "w");
    EXPECT_EQ(cursor.Current()->Parent(), block.Get());

    // Into the places of every kind of parent that holds expressions.
    cursor.Down();
    // Down has reached the condition w of the new while. Once 0 has taken its slot, NextSibling
    // must still find the body from the new node.
    EXPECT_TRUE(cursor.Replace(Int(0)));
    cursor.NextSibling();
    EXPECT_TRUE(cursor.Replace(new StReturn));
    // The same for an assignment and a binary expression: the value 3 becomes 1 + 2, then the
    // cursor goes down to 1, across to 2, and puts z there, which gives +(1,z).
    StatementIterator value(static_cast<StAssignment*>(block->Child(2))->Value());
    EXPECT_TRUE(value.Replace(new ExBinary(kBinaryAdd, Int(1), Int(2))));
    value.Down();
    value.NextSibling();
    EXPECT_TRUE(value.Replace(Ident("z")));
    EXPECT_EQ(TreeDump::Of(block.Get()), "block(set(a,1),while(0,return()),set(c,+(1,z)))");
}

TEST_F(StatementIteratorTest, ReplaceRefusesRootsAndStatementsInExpressionPlaces)
{
    RefCountPtr<StBlock> block = ThreeAssignments();
    StatementIterator root(block.Get());
    // The pointer holds its own reference, so the same node can be offered again after each
    // refusal.
    RefCountPtr<Statement> spare = new StSleep;
    EXPECT_FALSE(root.Replace(spare.Get()));
    EXPECT_EQ(root.Current(), block.Get());

    // An assignment's target must be an expression, so a sleep is refused there, and so is null.
    // The cursor stays on a and the tree keeps its shape.
    StatementIterator target(static_cast<StAssignment*>(block->Child(0))->Target());
    EXPECT_FALSE(target.Replace(spare.Get()));
    EXPECT_FALSE(target.Replace(nullptr));
    EXPECT_EQ(TreeDump::Of(block.Get()), "block(set(a,1),set(b,2),set(c,3))");
    EXPECT_EQ(TreeDump::Label(target.Current()), "a");

    // A cleared cursor has no node to replace, so the call returns false.
    StatementIterator clear(nullptr);
    EXPECT_FALSE(clear.Replace(spare.Get()));
}

// A sleep that counts its destructions.
int g_destroyed = 0;

class CountedSleep : public StSleep {
public:
    ~CountedSleep() override { ++g_destroyed; }
};

TEST_F(StatementIteratorTest, ARefusedReplaceLeavesTheNewNodeToItsCaller)
{
    // A statement removed from its block still names the block as its parent, but is not among its
    // children: the cursor on it finds no place to replace.
    RefCountPtr<StBlock> block = ThreeAssignments();
    // This reference keeps the statement alive once the block has dropped its own in RemoveChild.
    RefCountPtr<Statement> removed = block->Child(1);
    block->RemoveChild(removed.Get());
    StatementIterator cursor(removed.Get());
    // The counter is global to the test program, so it is set to zero before the node under test
    // is made.
    g_destroyed = 0;
    // No reference is held on the offered node. If a refusing Replace took a reference and dropped
    // it again, the node would be destroyed and the counter would show 1.
    Statement* offered = new CountedSleep;
    EXPECT_FALSE(cursor.Replace(offered));
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(TreeDump::Of(block.Get()), "block(set(a,1),set(c,3))");

    // Nor is a then-statement that a setter has replaced: the new node must not go to another slot.
    RefCountPtr<StIf> branch = new StIf(Ident("c"), new StSleep, nullptr);
    RefCountPtr<Statement> oldThen = branch->Then();
    branch->SetThen(new StReturn);
    StatementIterator stale(oldThen.Get());
    EXPECT_FALSE(stale.Replace(offered));
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(TreeDump::Of(branch.Get()), "if(c,return())");
    // Taking a reference here and dropping it at the end of the body frees the node, after the
    // last check of the counter.
    RefCountPtr<Statement> release(offered);
}

} // namespace
