/*
 * Creates, copies and edits the statement nodes of a script body. Children are stored through
 * SetChildSlot, which takes a counted reference and sets the parent pointer; the constructors call
 * the setters for the same reason. SlotChild and SetSlotChild reach children by number through
 * each kind's Slot, while the Clone methods rebuild a subtree from the bottom up, with CloneOf
 * keeping missing children null.
 */
#include "vykScript/source/Statement.h"

#include "vykScript/source/Expression.h"

namespace vyk {

Statement* Statement::Create(int32_t kind)
{
    // A new node kind needs its case here, or Create returns null for it.
    switch (kind) {
    case kStBlock: return new StBlock;
    case kStIf: return new StIf;
    case kStWhile: return new StWhile;
    case kStAssignment: return new StAssignment;
    case kStBranch: return new StBranch;
    case kStReturn: return new StReturn;
    case kStSleep: return new StSleep;
    case kStComment: return new StComment;
    case kExConstant: return new ExConstant;
    case kExIdent: return new ExIdent;
    case kExCommaList: return new ExCommaList;
    case kExUnary: return new ExUnary;
    case kExBinary: return new ExBinary;
    case kExUnknown: return new ExUnknown;
    default: return nullptr;
    }
}

Statement* Statement::SlotChild(int32_t slot)
{
    if (slot < 0 || slot >= SlotCount())
        return nullptr;
    // The range check has to come first, because Slot indexes the layout or the child array
    // directly.
    const ChildSlot place = Slot(slot);
    if (place.expression)
        return place.expression->Get();
    return place.statement ? place.statement->Get() : nullptr;
}

bool Statement::SetSlotChild(int32_t slot, Statement* child)
{
    if (slot < 0 || slot >= SlotCount())
        return false;
    const ChildSlot place = Slot(slot);
    // A statement slot takes expressions as well, since Expression derives from Statement.
    if (place.statement) {
        SetChildSlot(*place.statement, child);
        return true;
    }
    // Null is accepted and empties the slot. A refused child stays with the caller and is not
    // released, unlike in StBlock::SetChild.
    if (!place.expression || (child && !child->IsExpression()))
        return false;
    SetChildSlot(*place.expression, static_cast<Expression*>(child));
    return true;
}

StBlock::StBlock(int32_t blockKind) : m_blockKind(blockKind), m_children(AllocKind::ScriptSource) {}

StBlock* StBlock::Clone() const
{
    StBlock* copy = new StBlock(m_blockKind);
    // The copy holds exactly i children at this point, so each insert appends; null children keep
    // their places.
    for (int32_t i = 0; i < m_children.Count(); ++i)
        copy->InsertChild(CloneOf(m_children[i]), i);
    return copy;
}

void StBlock::InsertChild(Statement* child, int32_t index)
{
    // With three children, index -1 becomes 0 and index 7 becomes 3, which appends.
    if (index < 0)
        index = 0;
    if (index > m_children.Count())
        index = m_children.Count();
    // The temporary slot lets SetChildSlot take the reference and set the parent before the array
    // is touched.
    RefCountPtr<Statement> slot;
    SetChildSlot(slot, child);
    m_children.Insert(index, slot);
}

void StBlock::SetChild(int32_t index, Statement* child)
{
    // For an index out of range the child is still taken over, so a node nobody else holds is
    // freed here and the caller must not use it afterwards.
    if (index >= 0 && index < m_children.Count())
        SetChildSlot(m_children[index], child);
    else
        ReleaseRefused(child);
}

void StBlock::RemoveChild(Statement* child)
{
    // This may free the child. One that is held elsewhere keeps its old parent pointer, which then
    // means nothing.
    m_children.RemoveFirst(child);
}

StIf::StIf(Expression* condition, Statement* thenStatement, Statement* elseStatement)
{
    SetCondition(condition);
    SetThen(thenStatement);
    SetElse(elseStatement);
}

StIf* StIf::Clone() const
{
    return new StIf(CloneOf(m_condition), CloneOf(m_then), CloneOf(m_else));
}

void StIf::SetCondition(Expression* condition) { SetChildSlot(m_condition, condition); }
void StIf::SetThen(Statement* thenStatement) { SetChildSlot(m_then, thenStatement); }
void StIf::SetElse(Statement* elseStatement) { SetChildSlot(m_else, elseStatement); }

StWhile::StWhile(Expression* condition, Statement* body)
{
    SetCondition(condition);
    SetBody(body);
}

StWhile* StWhile::Clone() const { return new StWhile(CloneOf(m_condition), CloneOf(m_body)); }
void StWhile::SetCondition(Expression* condition) { SetChildSlot(m_condition, condition); }
void StWhile::SetBody(Statement* body) { SetChildSlot(m_body, body); }

StAssignment::StAssignment(Expression* target, Expression* value)
{
    SetTarget(target);
    SetValue(value);
}

StAssignment* StAssignment::Clone() const { return new StAssignment(CloneOf(m_target), CloneOf(m_value)); }
void StAssignment::SetTarget(Expression* target) { SetChildSlot(m_target, target); }
void StAssignment::SetValue(Expression* value) { SetChildSlot(m_value, value); }

StBranch::StBranch(Expression* target) { SetTarget(target); }
StBranch* StBranch::Clone() const { return new StBranch(CloneOf(m_target)); }
void StBranch::SetTarget(Expression* target) { SetChildSlot(m_target, target); }

StReturn::StReturn(Expression* value) { SetValue(value); }
// A return without a value clones to another without one, as CloneOf passes the null on.
StReturn* StReturn::Clone() const { return new StReturn(CloneOf(m_value)); }
void StReturn::SetValue(Expression* value) { SetChildSlot(m_value, value); }

StSleep* StSleep::Clone() const { return new StSleep; }

// The text is a name made of ids, so the copy refers to the same text.
StComment* StComment::Clone() const { return new StComment(m_text); }

} // namespace vyk
