#pragma once

#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/source/Statement.h"

#include <cstdint>

namespace vyk {

enum UnaryOp : int32_t {
    kUnaryNot = 0,
    kUnaryNegate = 1,
};

// There is no not-equal operator.
enum BinaryOp : int32_t {
    kBinaryMember = 0,
    kBinaryAnd = 1,
    kBinaryOr = 2,
    kBinaryLess = 3,
    kBinaryLessEqual = 4,
    kBinaryGreater = 5,
    kBinaryGreaterEqual = 6,
    kBinaryEqual = 7,
    kBinarySubtract = 8,
    kBinaryAdd = 9,
    kBinaryMultiply = 10,
    kBinaryDivide = 11,
    kBinaryModulo = 12,
    kBinaryIndex = 13, // left[right]
    kBinaryCall = 14,  // left(right); right is one argument, a comma list of several, or null for none
};

// A literal. Its 32-bit value is read by the kind of its type: bool (non-zero low byte is true), int,
// float (the float's bits) or string (the text's name id); other kinds carry no printable value.
class ExConstant : public Expression {
public:
    ExConstant() = default;
    ExConstant(const ScriptTypeDesc& type, uint32_t value) : m_type(type), m_value(value) {}

    VYK_STATEMENT_NODE(ExConstant, VisitConstant)

    const ScriptTypeDesc& GetType() const { return m_type; }
    void SetType(const ScriptTypeDesc& type) { m_type.Copy(type); }
    uint32_t Value() const { return m_value; }
    void SetValue(uint32_t value) { m_value = value; }

private:
    ScriptTypeDesc m_type;
    uint32_t m_value = 0;
};

class ExIdent : public Expression {
public:
    explicit ExIdent(ScriptName name = ScriptName()) : m_name(name) {}

    VYK_STATEMENT_NODE(ExIdent, VisitIdent)

    ScriptName Name() const { return m_name; }

private:
    ScriptName m_name;
};

// Expressions separated by commas: the arguments of a call. A finished tree holds at least one item.
class ExCommaList : public Expression {
public:
    ExCommaList();

    VYK_STATEMENT_NODE(ExCommaList, VisitCommaList)

    int32_t Count() const { return m_items.Count(); }
    Expression* Item(int32_t index) const { return m_items[index].Get(); }
    void Append(Expression* item);
    // Room for count items in all, so that appending up to that many allocates nothing more.
    void Reserve(int32_t count) { m_items.Reserve(count); }
    // Replaces the item at index; nothing for an index outside the items.
    void SetItem(int32_t index, Expression* item);

    int32_t SlotCount() const override { return Count(); }

protected:
    ChildSlot Slot(int32_t slot) override { return m_items[slot]; }

private:
    Array<RefCountPtr<Expression>> m_items;
};

class ExUnary : public Expression {
public:
    ExUnary() = default;
    ExUnary(int32_t op, Expression* operand);

    VYK_STATEMENT_NODE(ExUnary, VisitUnary)

    int32_t Op() const { return m_op; }
    Expression* Operand() const { return m_operand.Get(); }
    void SetOperand(Expression* operand);

    int32_t SlotCount() const override { return 1; }

protected:
    ChildSlot Slot(int32_t) override { return m_operand; }

private:
    int32_t m_op = kUnaryNot;
    RefCountPtr<Expression> m_operand;
};

class ExBinary : public Expression {
public:
    ExBinary() = default;
    // right may be null only for a call without arguments.
    ExBinary(int32_t op, Expression* left, Expression* right);

    VYK_STATEMENT_NODE(ExBinary, VisitBinary)

    int32_t Op() const { return m_op; }
    Expression* Left() const { return m_left.Get(); }
    Expression* Right() const { return m_right.Get(); }
    void SetLeft(Expression* left);
    void SetRight(Expression* right);

    int32_t SlotCount() const override { return 2; }

protected:
    ChildSlot Slot(int32_t slot) override { return FixedSlot(slot, {m_left, m_right}); }

private:
    int32_t m_op = kBinaryMember;
    RefCountPtr<Expression> m_left;
    RefCountPtr<Expression> m_right;
};

// A value left open in the source ("?<" type, optional name ">?"), to be filled in by a tool. The name
// is a name id (0 for none); the second id starts equal to it.
class ExUnknown : public Expression {
public:
    ExUnknown() = default;
    ExUnknown(const ScriptTypeDesc& type, uint16_t nameId) : m_type(type), m_nameId(nameId), m_secondId(nameId) {}

    // The copy has the type but no name.
    VYK_STATEMENT_NODE(ExUnknown, VisitUnknown)

    const ScriptTypeDesc& GetType() const { return m_type; }
    void SetType(const ScriptTypeDesc& type) { m_type.Copy(type); }
    uint16_t NameId() const { return m_nameId; }
    uint16_t SecondId() const { return m_secondId; }
    // Both ids at once: the name in the low half.
    void SetName(uint32_t word)
    {
        m_nameId = static_cast<uint16_t>(word & 0xFFFF);
        m_secondId = static_cast<uint16_t>(word >> 16);
    }

private:
    ScriptTypeDesc m_type;
    uint16_t m_nameId = 0;
    uint16_t m_secondId = 0;
};

} // namespace vyk
