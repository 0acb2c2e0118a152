#include "vykScript/source/StatementIterator.h"

namespace vyk {

namespace {

// A node's children end at its last present one. Only the optional children (always the last slots) may
// be absent; a missing required child keeps its place, so the indices stay those of the node's layout.
int32_t ChildCount(Statement* node)
{
    int32_t count = node->SlotCount();
    while (count > 0 && !node->SlotChild(count - 1))
        --count;
    return count;
}

Statement* FirstChildOf(Statement* node)
{
    return ChildCount(node) > 0 ? node->SlotChild(0) : nullptr;
}

} // namespace

StatementIterator::StatementIterator(Statement* node) : m_current(node) { Refresh(); }

void StatementIterator::Clear()
{
    m_current = nullptr;
    m_parent = nullptr;
    m_firstChild = nullptr;
    m_index = 0;
    m_siblingCount = 0;
}

void StatementIterator::Refresh()
{
    if (!m_current) {
        Clear();
        return;
    }
    m_parent = m_current->Parent();
    m_index = 0;
    if (m_parent) {
        m_siblingCount = ChildCount(m_parent);
        while (m_index < m_siblingCount && m_parent->SlotChild(m_index) != m_current)
            ++m_index;
    } else {
        m_siblingCount = 1;
    }
    m_firstChild = FirstChildOf(m_current);
}

void StatementIterator::Up()
{
    m_current = m_parent;
    Refresh();
}

void StatementIterator::Down()
{
    m_current = m_firstChild;
    Refresh();
}

void StatementIterator::StepSibling(int32_t step)
{
    if (!m_current)
        return;
    const int32_t index = m_index + step;
    if (!m_parent || index < 0 || index >= ChildCount(m_parent)) {
        Clear();
        return;
    }
    m_index = index;
    m_current = m_parent->SlotChild(index);
    if (!m_current) {
        Clear();
        return;
    }
    m_firstChild = FirstChildOf(m_current);
}

void StatementIterator::NextAfterSubtree()
{
    if (IsLastChild()) {
        if (!m_parent) {
            Clear();
            return;
        }
        do
            Up();
        while (m_current && IsLastChild());
    }
    NextSibling();
}

void StatementIterator::NextNode()
{
    if (m_firstChild)
        Down();
    else
        NextAfterSubtree();
}

void StatementIterator::NextStatement()
{
    while (m_current) {
        const int32_t kind = m_current->Kind();
        if (m_firstChild && kind == kStBlock) {
            Down();
            return;
        }
        // Into the condition, which leads on to the then-statement or the body.
        if (m_firstChild && (kind == kStIf || kind == kStWhile)) {
            Down();
            continue;
        }
        NextAfterSubtree();
        return;
    }
    Clear();
}

void StatementIterator::Previous()
{
    if (m_index > 0)
        PrevSibling();
    else if (m_parent)
        Up();
    else
        Clear();
}

bool StatementIterator::Replace(Statement* node)
{
    if (!m_current || !m_parent || !node)
        return false;
    // A node taken out of its parent still names it; there is no place of its own to fill then.
    if (m_parent->SlotChild(m_index) != m_current || !m_parent->SetSlotChild(m_index, node))
        return false;
    m_current = node;
    Refresh();
    return true;
}

} // namespace vyk
