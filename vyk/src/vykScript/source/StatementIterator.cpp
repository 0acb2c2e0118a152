#include "vykScript/source/StatementIterator.h"

#include "vykScript/source/Expression.h"

namespace vyk {

namespace {

Expression* AsExpression(Statement* node) { return node->IsExpression() ? static_cast<Expression*>(node) : nullptr; }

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
    if (m_parent) {
        Visit(m_parent, Op::Locate);
    } else {
        m_index = 0;
        m_siblingCount = 1;
    }
    Visit(m_current, Op::FirstChild);
}

void StatementIterator::Visit(Statement* node, Op op)
{
    m_op = op;
    node->Accept(*this);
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

void StatementIterator::NextSibling()
{
    if (!m_current)
        return;
    if (!m_parent) {
        Clear();
        return;
    }
    Visit(m_parent, Op::Next);
    if (!m_current) {
        Clear();
        return;
    }
    Visit(m_current, Op::FirstChild);
}

void StatementIterator::PrevSibling()
{
    if (!m_current)
        return;
    if (!m_parent) {
        Clear();
        return;
    }
    Visit(m_parent, Op::Previous);
    if (!m_current) {
        Clear();
        return;
    }
    Visit(m_current, Op::FirstChild);
}

void StatementIterator::NextNode()
{
    if (m_firstChild) {
        Down();
        return;
    }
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
    m_replacement = node;
    m_replaced = false;
    Visit(m_parent, Op::Replace);
    m_replacement = nullptr;
    if (!m_replaced)
        return false;
    m_current = node;
    Refresh();
    return true;
}

template <typename ChildAt>
void StatementIterator::Serve(int32_t count, ChildAt child)
{
    switch (m_op) {
    case Op::FirstChild:
        m_firstChild = count > 0 ? child(0) : nullptr;
        return;
    case Op::Locate:
        m_siblingCount = count;
        m_index = 0;
        while (m_index < count && child(m_index) != m_current)
            ++m_index;
        return;
    case Op::Next:
    case Op::Previous: {
        const int32_t index = m_index + (m_op == Op::Next ? 1 : -1);
        if (index < 0 || index >= count) {
            m_current = nullptr;
            return;
        }
        m_index = index;
        m_current = child(index);
        return;
    }
    case Op::Replace:
        return;
    }
}

void StatementIterator::ServeFixed(Statement* a, Statement* b, Statement* c)
{
    // Only the optional children (always the last ones) may be absent; a missing required child keeps
    // its place, so the indices stay those of the node's layout.
    Statement* children[3] = {a, b, c};
    int32_t count = 3;
    while (count > 0 && !children[count - 1])
        --count;
    Serve(count, [&children](int32_t i) { return children[i]; });
}

void StatementIterator::VisitBlock(StBlock* node)
{
    if (m_op == Op::Replace) {
        m_replaced = m_index < node->ChildCount();
        if (m_replaced)
            node->SetChild(m_index, m_replacement);
        return;
    }
    Serve(node->ChildCount(), [node](int32_t i) { return node->Child(i); });
}

void StatementIterator::VisitIf(StIf* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Condition(), node->Then(), node->Else());
        return;
    }
    if (m_index == 0) {
        Expression* condition = AsExpression(m_replacement);
        m_replaced = condition != nullptr;
        if (condition)
            node->SetCondition(condition);
    } else {
        m_replaced = true;
        if (m_index == 1)
            node->SetThen(m_replacement);
        else
            node->SetElse(m_replacement);
    }
}

void StatementIterator::VisitWhile(StWhile* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Condition(), node->Body());
        return;
    }
    if (m_index == 0) {
        Expression* condition = AsExpression(m_replacement);
        m_replaced = condition != nullptr;
        if (condition)
            node->SetCondition(condition);
    } else {
        m_replaced = true;
        node->SetBody(m_replacement);
    }
}

void StatementIterator::VisitAssignment(StAssignment* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Target(), node->Value());
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr;
    if (!replacement)
        return;
    if (m_index == 0)
        node->SetTarget(replacement);
    else
        node->SetValue(replacement);
}

void StatementIterator::VisitBranch(StBranch* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Target());
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr;
    if (replacement)
        node->SetTarget(replacement);
}

void StatementIterator::VisitReturn(StReturn* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Value());
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr;
    if (replacement)
        node->SetValue(replacement);
}

void StatementIterator::VisitSleep(StSleep*) { ServeFixed(nullptr); }
void StatementIterator::VisitComment(StComment*) { ServeFixed(nullptr); }
void StatementIterator::VisitConstant(ExConstant*) { ServeFixed(nullptr); }
void StatementIterator::VisitIdent(ExIdent*) { ServeFixed(nullptr); }
void StatementIterator::VisitUnknown(ExUnknown*) { ServeFixed(nullptr); }

void StatementIterator::VisitCommaList(ExCommaList* node)
{
    if (m_op != Op::Replace) {
        Serve(node->Count(), [node](int32_t i) -> Statement* { return node->Item(i); });
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr && m_index < node->Count();
    if (m_replaced)
        node->SetItem(m_index, replacement);
}

void StatementIterator::VisitUnary(ExUnary* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Operand());
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr;
    if (replacement)
        node->SetOperand(replacement);
}

void StatementIterator::VisitBinary(ExBinary* node)
{
    if (m_op != Op::Replace) {
        ServeFixed(node->Left(), node->Right());
        return;
    }
    Expression* replacement = AsExpression(m_replacement);
    m_replaced = replacement != nullptr;
    if (!replacement)
        return;
    if (m_index == 0)
        node->SetLeft(replacement);
    else
        node->SetRight(replacement);
}

} // namespace vyk
