/*
 * Implements copying and child replacement for expression nodes. Clone builds a new node from
 * clones of the children, and constructors and setters alike pass children through SetChildSlot,
 * so list items and fixed operands are stored the same way.
 */
#include "vykScript/source/Expression.h"

namespace vyk {

ExConstant* ExConstant::Clone() const { return new ExConstant(m_type, m_value); }

ExIdent* ExIdent::Clone() const { return new ExIdent(m_name); }

ExCommaList::ExCommaList() : m_items(AllocKind::ScriptSource) {}

ExCommaList* ExCommaList::Clone() const
{
    ExCommaList* copy = new ExCommaList;
    for (const RefCountPtr<Expression>& item : m_items)
        copy->Append(CloneOf(item));
    return copy;
}

void ExCommaList::Append(Expression* item)
{
    // The item goes into an empty slot first, to be handled like a replaced child, and the filled
    // slot is then moved into the array.
    RefCountPtr<Expression> slot;
    SetChildSlot(slot, item);
    m_items.Add(std::move(slot));
}

void ExCommaList::SetItem(int32_t index, Expression* item)
{
    // An item that finds no slot is handed to ReleaseRefused instead of being stored.
    if (index >= 0 && index < m_items.Count())
        SetChildSlot(m_items[index], item);
    else
        ReleaseRefused(item);
}

ExUnary::ExUnary(int32_t op, Expression* operand) : m_op(op) { SetOperand(operand); }
ExUnary* ExUnary::Clone() const { return new ExUnary(m_op, CloneOf(m_operand)); }
void ExUnary::SetOperand(Expression* operand) { SetChildSlot(m_operand, operand); }

ExBinary::ExBinary(int32_t op, Expression* left, Expression* right) : m_op(op)
{
    SetLeft(left);
    SetRight(right);
}

ExBinary* ExBinary::Clone() const { return new ExBinary(m_op, CloneOf(m_left), CloneOf(m_right)); }
void ExBinary::SetLeft(Expression* left) { SetChildSlot(m_left, left); }
void ExBinary::SetRight(Expression* right) { SetChildSlot(m_right, right); }

// The constructor puts the 0 into both ids.
ExUnknown* ExUnknown::Clone() const { return new ExUnknown(m_type, 0); }

} // namespace vyk
