#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace vyk {

// The syntax tree of script function bodies: counted nodes, each holding its children by counted
// references and knowing the node that holds it (a plain back pointer, meaningful only while that
// parent still holds it). The tree knows only its structure, which every node lays out as numbered child
// slots; whatever needs per-kind behaviour (the compiler, the writers) is a StatementVisitor.

class StatementVisitor;
class Expression;
class StBlock;
class StIf;
class StWhile;
class StAssignment;
class StBranch;
class StReturn;
class StSleep;
class StComment;
class ExConstant;
class ExIdent;
class ExCommaList;
class ExUnary;
class ExBinary;
class ExUnknown;

enum StatementKind : int32_t {
    kStBlock = 1,
    kStIf = 2,
    kStWhile = 3,
    kStAssignment = 4,
    kStBranch = 5,
    kStReturn = 6,
    kStSleep = 7,
    kStComment = 8,
    kExConstant = 20,
    kExIdent = 21,
    kExCommaList = 22,
    kExUnary = 23,
    kExBinary = 24,
    kExUnknown = 25,
};

// A node of the tree. A new node has count 0, no parent and no source position (file -1, line 0);
// whoever stores it takes a reference.
class Statement : public TaggedRefCount<AllocKind::ScriptSource> {
public:
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    virtual int32_t Kind() const = 0;
    virtual bool IsExpression() const { return false; }
    // A deep copy of the subtree with count 0; the copies have no source position.
    virtual Statement* Clone() const = 0;
    // Calls the visitor's Visit operation of this node's kind.
    virtual void Accept(StatementVisitor& visitor) = 0;

    // An empty node of a kind (no children, no names, kind-0 types), or null for an unknown kind.
    static Statement* Create(int32_t kind);

    // The children by slot, in the order of the node's layout (an if's condition, then and else; a block's
    // or a comma list's items). A missing child's slot holds null.
    virtual int32_t SlotCount() const { return 0; }
    // The child in the slot; null outside the layout.
    Statement* SlotChild(int32_t slot);
    // Puts child in the slot in place of what it held, taking it over, and becomes its parent. False,
    // taking nothing, for a slot outside the layout and for a statement where an expression belongs.
    bool SetSlotChild(int32_t slot, Statement* child);

    Statement* Parent() const { return m_parent; }
    int32_t SrcFile() const { return m_srcFile; }
    int32_t SrcLine() const { return m_srcLine; }
    void SetSourcePos(int32_t file, int32_t line)
    {
        m_srcFile = file;
        m_srcLine = line;
    }

protected:
    // Where a node holds a child: a counted reference to any statement, or to an expression only; a
    // default one is no place at all.
    struct ChildSlot {
        ChildSlot() = default;
        ChildSlot(RefCountPtr<Statement>& slot) : statement(&slot) {}
        ChildSlot(RefCountPtr<Expression>& slot) : expression(&slot) {}

        RefCountPtr<Statement>* statement = nullptr;
        RefCountPtr<Expression>* expression = nullptr;
    };

    Statement() = default;

    // The slot below SlotCount; every kind with children names its own.
    virtual ChildSlot Slot(int32_t) { return ChildSlot(); }
    // The slot of a fixed layout, given in order.
    static ChildSlot FixedSlot(int32_t slot, std::initializer_list<ChildSlot> layout) { return layout.begin()[slot]; }

    // Stores child in slot (releasing what it held) and makes this node its parent. The child is
    // held before the old one goes, so a node may be replaced by one of its own descendants.
    template <typename T>
    void SetChildSlot(RefCountPtr<T>& slot, T* child)
    {
        RefCountPtr<T> held(child);
        if (child)
            static_cast<Statement*>(child)->m_parent = this;
        slot = std::move(held);
    }
    // A setter that refuses a node (a position out of range) still takes it over like one that stores
    // it: a node nobody else holds is freed here instead of leaking.
    template <typename T>
    static void ReleaseRefused(T* child)
    {
        RefCountPtr<T> dropped(child);
    }
    template <typename T>
    static T* CloneOf(const RefCountPtr<T>& child)
    {
        return child ? child->Clone() : nullptr;
    }

private:
    Statement* m_parent = nullptr;
    int32_t m_srcFile = -1;
    int32_t m_srcLine = 0;
};

// The base of the expression kinds (20 to 25).
class Expression : public Statement {
public:
    bool IsExpression() const override { return true; }
    Expression* Clone() const override = 0;
};

// One operation per node kind, listed once: the visitor declares them with "= 0" and every visitor of
// the whole tree with "override".
#define VYK_STATEMENT_VISITS(ending)                         \
    virtual void VisitBlock(StBlock* node) ending;           \
    virtual void VisitIf(StIf* node) ending;                 \
    virtual void VisitWhile(StWhile* node) ending;           \
    virtual void VisitAssignment(StAssignment* node) ending; \
    virtual void VisitBranch(StBranch* node) ending;         \
    virtual void VisitReturn(StReturn* node) ending;         \
    virtual void VisitSleep(StSleep* node) ending;           \
    virtual void VisitComment(StComment* node) ending;       \
    virtual void VisitConstant(ExConstant* node) ending;     \
    virtual void VisitIdent(ExIdent* node) ending;           \
    virtual void VisitCommaList(ExCommaList* node) ending;   \
    virtual void VisitUnary(ExUnary* node) ending;           \
    virtual void VisitBinary(ExBinary* node) ending;         \
    virtual void VisitUnknown(ExUnknown* node) ending;

// The visitor of the tree: one operation per node kind, none implemented here.
class StatementVisitor {
public:
    virtual ~StatementVisitor() = default;
    VYK_STATEMENT_VISITS(= 0)
};

// What every node kind declares alike: its kind number (k and the class name), its deep copy, and its
// visit, which calls the visitor's operation of its kind.
#define VYK_STATEMENT_NODE(Class, visit)                \
    int32_t Kind() const override { return k##Class; } \
    Class* Clone() const override;                      \
    void Accept(StatementVisitor& visitor) override { visitor.visit(this); }

enum ScriptBlockKind : int32_t {
    kBlockPlain = 0,
    kBlockSerial = 1,
    kBlockParallel = 2,
};

// A list of statements run in order, or, for serial and parallel blocks, as latent threads.
class StBlock : public Statement {
public:
    explicit StBlock(int32_t blockKind = kBlockPlain);

    VYK_STATEMENT_NODE(StBlock, VisitBlock)

    int32_t BlockKind() const { return m_blockKind; }
    int32_t ChildCount() const { return m_children.Count(); }
    Statement* Child(int32_t index) const { return m_children[index].Get(); }

    // Inserts before index (cut to 0 .. ChildCount); the later children move up one place.
    void InsertChild(Statement* child, int32_t index);
    // Room for count children in all, so that adding up to that many allocates nothing more.
    void ReserveChildren(int32_t count) { m_children.Reserve(count); }
    // Replaces the child at index; nothing for an index outside the children.
    void SetChild(int32_t index, Statement* child);
    // Removes the first occurrence of child; nothing when it is not there.
    void RemoveChild(Statement* child);

    int32_t SlotCount() const override { return ChildCount(); }

protected:
    ChildSlot Slot(int32_t slot) override { return m_children[slot]; }

private:
    int32_t m_blockKind;
    Array<RefCountPtr<Statement>> m_children;
};

class StIf : public Statement {
public:
    StIf() = default;
    StIf(Expression* condition, Statement* thenStatement, Statement* elseStatement);

    VYK_STATEMENT_NODE(StIf, VisitIf)

    Expression* Condition() const { return m_condition.Get(); }
    Statement* Then() const { return m_then.Get(); }
    // Null when there is no else.
    Statement* Else() const { return m_else.Get(); }
    void SetCondition(Expression* condition);
    void SetThen(Statement* thenStatement);
    void SetElse(Statement* elseStatement);

    int32_t SlotCount() const override { return 3; }

protected:
    ChildSlot Slot(int32_t slot) override { return FixedSlot(slot, {m_condition, m_then, m_else}); }

private:
    RefCountPtr<Expression> m_condition;
    RefCountPtr<Statement> m_then;
    RefCountPtr<Statement> m_else;
};

class StWhile : public Statement {
public:
    StWhile() = default;
    StWhile(Expression* condition, Statement* body);

    VYK_STATEMENT_NODE(StWhile, VisitWhile)

    Expression* Condition() const { return m_condition.Get(); }
    Statement* Body() const { return m_body.Get(); }
    void SetCondition(Expression* condition);
    void SetBody(Statement* body);

    int32_t SlotCount() const override { return 2; }

protected:
    ChildSlot Slot(int32_t slot) override { return FixedSlot(slot, {m_condition, m_body}); }

private:
    RefCountPtr<Expression> m_condition;
    RefCountPtr<Statement> m_body;
};

class StAssignment : public Statement {
public:
    StAssignment() = default;
    StAssignment(Expression* target, Expression* value);

    VYK_STATEMENT_NODE(StAssignment, VisitAssignment)

    Expression* Target() const { return m_target.Get(); }
    Expression* Value() const { return m_value.Get(); }
    void SetTarget(Expression* target);
    void SetValue(Expression* value);

    int32_t SlotCount() const override { return 2; }

protected:
    ChildSlot Slot(int32_t slot) override { return FixedSlot(slot, {m_target, m_value}); }

private:
    RefCountPtr<Expression> m_target;
    RefCountPtr<Expression> m_value;
};

// Switches the running object to the state its target names.
class StBranch : public Statement {
public:
    StBranch() = default;
    explicit StBranch(Expression* target);

    VYK_STATEMENT_NODE(StBranch, VisitBranch)

    Expression* Target() const { return m_target.Get(); }
    void SetTarget(Expression* target);

    int32_t SlotCount() const override { return 1; }

protected:
    ChildSlot Slot(int32_t) override { return m_target; }

private:
    RefCountPtr<Expression> m_target;
};

class StReturn : public Statement {
public:
    // value may be null: a return without a value.
    explicit StReturn(Expression* value = nullptr);

    VYK_STATEMENT_NODE(StReturn, VisitReturn)

    Expression* Value() const { return m_value.Get(); }
    void SetValue(Expression* value);

    int32_t SlotCount() const override { return 1; }

protected:
    ChildSlot Slot(int32_t) override { return m_value; }

private:
    RefCountPtr<Expression> m_value;
};

class StSleep : public Statement {
public:
    StSleep() = default;

    VYK_STATEMENT_NODE(StSleep, VisitSleep)
};

// A comment kept in a body so that the source can be written back; its text is the name's first id.
class StComment : public Statement {
public:
    explicit StComment(ScriptName text = ScriptName()) : m_text(text) {}

    VYK_STATEMENT_NODE(StComment, VisitComment)

    ScriptName Text() const { return m_text; }

private:
    ScriptName m_text;
};

} // namespace vyk
