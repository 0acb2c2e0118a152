#pragma once

#include "vykScript/source/Statement.h"

#include <cstdint>

namespace vyk {

// A cursor over a syntax tree: up, down and sideways between nodes, whole-tree and statement walks, and
// replacement of the node under it. It learns the children of a node by visiting it with a request, so
// it needs no per-kind code elsewhere. It holds no references: the tree must outlive it and keep the
// nodes it points to. A cursor on no node is clear; every move of a clear cursor leaves it clear.
class StatementIterator : public StatementVisitor {
public:
    explicit StatementIterator(Statement* node);

    Statement* Current() const { return m_current; }
    Statement* Parent() const { return m_parent; }
    Statement* FirstChild() const { return m_firstChild; }
    // The position of the current node among its parent's children (0 at a root).
    int32_t Index() const { return m_index; }
    // The parent's child count: 1 at a root, 0 when clear.
    int32_t SiblingCount() const { return m_siblingCount; }

    void Clear();
    // To the parent; clear at a root.
    void Up();
    // To the first child; clear when there is none.
    void Down();
    // To the parent's next or previous child; clear past the ends and at a root.
    void NextSibling();
    void PrevSibling();

    // Pre-order walk over every node.
    void NextNode();
    // Walk over statements that never stops on an expression.
    void NextStatement();
    // Back one place: the previous sibling, else the parent.
    void Previous();

    // Puts node in the current node's place in its parent and moves onto it. False, changing nothing,
    // on a clear cursor, at a root, for a null node, and for a statement in a place that holds an
    // expression.
    bool Replace(Statement* node);

    void VisitBlock(StBlock* node) override;
    void VisitIf(StIf* node) override;
    void VisitWhile(StWhile* node) override;
    void VisitAssignment(StAssignment* node) override;
    void VisitBranch(StBranch* node) override;
    void VisitReturn(StReturn* node) override;
    void VisitSleep(StSleep* node) override;
    void VisitComment(StComment* node) override;
    void VisitConstant(ExConstant* node) override;
    void VisitIdent(ExIdent* node) override;
    void VisitCommaList(ExCommaList* node) override;
    void VisitUnary(ExUnary* node) override;
    void VisitBinary(ExBinary* node) override;
    void VisitUnknown(ExUnknown* node) override;

private:
    // What a visit is asked to do.
    enum class Op { FirstChild, Locate, Next, Previous, Replace };

    // Settles parent, index, sibling count and first child after current has changed.
    void Refresh();
    void Visit(Statement* node, Op op);
    // Carries out the request for a visited node with count children, child(i) giving each.
    template <typename ChildAt>
    void Serve(int32_t count, ChildAt child);
    // Carries out the request for a node of up to three fixed children (absent ones left out).
    void ServeFixed(Statement* a, Statement* b = nullptr, Statement* c = nullptr);
    bool IsLastChild() const { return m_index + 1 >= m_siblingCount; }

    Op m_op = Op::FirstChild;
    Statement* m_current = nullptr;
    int32_t m_index = 0;
    Statement* m_parent = nullptr;
    Statement* m_firstChild = nullptr;
    int32_t m_siblingCount = 0;
    // The node a replace request puts in place; cleared when the place refused it.
    Statement* m_replacement = nullptr;
    bool m_replaced = false;
};

} // namespace vyk
