#pragma once

#include "vykScript/source/Statement.h"

#include <cstdint>

namespace vyk {

// A cursor over a syntax tree: up, down and sideways between nodes, whole-tree and statement walks, and
// replacement of the node under it. It reads every kind of node alike, through its numbered child slots.
// It holds no references: the tree must outlive it and keep the nodes it points to. A cursor on no node
// is clear; every move of a clear cursor leaves it clear.
class StatementIterator {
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
    void NextSibling() { StepSibling(1); }
    void PrevSibling() { StepSibling(-1); }

    // Pre-order walk over every node.
    void NextNode();
    // Walk over statements that never stops on an expression.
    void NextStatement();
    // Back one place: the previous sibling, else the parent.
    void Previous();

    // Puts node in the current node's place in its parent and moves onto it. False, changing nothing,
    // on a clear cursor, at a root, for a null node, for a statement in a place that holds an
    // expression, and when the current node is no longer among its parent's children.
    bool Replace(Statement* node);

private:
    // Settles parent, index, sibling count and first child after current has changed.
    void Refresh();
    void StepSibling(int32_t step);
    // Up past every parent whose current node is its last child, then on to the next sibling.
    void NextAfterSubtree();
    bool IsLastChild() const { return m_index + 1 >= m_siblingCount; }

    Statement* m_current = nullptr;
    int32_t m_index = 0;
    Statement* m_parent = nullptr;
    Statement* m_firstChild = nullptr;
    int32_t m_siblingCount = 0;
};

} // namespace vyk
