/*
 * Computes memory figures for script declarations and combines the modifiers, comments and groups
 * of two of them. Each MemSize starts from BaseMemSize, the object plus the length of its comment;
 * the derived ones add their arrays, and a function also has MemSizeVisitor walk its syntax tree.
 * The flags kModGroup and kModComment say whether those two fields count, so merging and adopting
 * take a field over only when the other's flag is set.
 */
#include "vykScript/source/MemberSrc.h"

#include "vykScript/source/Expression.h"

namespace vyk {

namespace {

// Adds up the object sizes of a syntax tree.
class MemSizeVisitor : public StatementVisitor {
public:
    // Returns the running total, not the size of this node alone: the Visit methods ignore the
    // result of their nested calls, and the outermost call hands it back. Each tree therefore
    // needs a fresh visitor. Null adds nothing, so the Visit methods pass children on untested.
    int32_t Measure(Statement* node)
    {
        if (node)
            node->Accept(*this);
        return m_total;
    }

    void VisitBlock(StBlock* node) override
    {
        Add(sizeof(*node));
        for (int32_t i = 0; i < node->ChildCount(); ++i)
            Measure(node->Child(i));
    }
    void VisitIf(StIf* node) override
    {
        Add(sizeof(*node));
        Measure(node->Condition());
        Measure(node->Then());
        Measure(node->Else());
    }
    void VisitWhile(StWhile* node) override
    {
        Add(sizeof(*node));
        Measure(node->Condition());
        Measure(node->Body());
    }
    void VisitAssignment(StAssignment* node) override
    {
        Add(sizeof(*node));
        Measure(node->Target());
        Measure(node->Value());
    }
    void VisitBranch(StBranch* node) override
    {
        Add(sizeof(*node));
        Measure(node->Target());
    }
    void VisitReturn(StReturn* node) override
    {
        Add(sizeof(*node));
        Measure(node->Value());
    }
    void VisitSleep(StSleep* node) override { Add(sizeof(*node)); }
    void VisitComment(StComment* node) override { Add(sizeof(*node)); }
    void VisitConstant(ExConstant* node) override { Add(sizeof(*node)); }
    void VisitIdent(ExIdent* node) override { Add(sizeof(*node)); }
    void VisitCommaList(ExCommaList* node) override
    {
        Add(sizeof(*node));
        for (int32_t i = 0; i < node->Count(); ++i)
            Measure(node->Item(i));
    }
    void VisitUnary(ExUnary* node) override
    {
        Add(sizeof(*node));
        Measure(node->Operand());
    }
    void VisitBinary(ExBinary* node) override
    {
        Add(sizeof(*node));
        Measure(node->Left());
        Measure(node->Right());
    }
    void VisitUnknown(ExUnknown* node) override { Add(sizeof(*node)); }

private:
    void Add(size_t size) { m_total += static_cast<int32_t>(size); }

    int32_t m_total = 0;
};

} // namespace

int32_t MemberSrc::MemSize() const { return BaseMemSize(sizeof(*this)); }

void MemberSrc::AssignBase(const MemberSrc& other)
{
    if (&other == this)
        return;
    m_srcFile = other.m_srcFile;
    m_srcLine = other.m_srcLine;
    m_modifiers = other.m_modifiers;
    m_comment = other.m_comment;
    m_group = other.m_group;
}

// The merge is complete even when the result is false, which only reports that the other is final.
bool MemberSrc::MergeModifiers(const MemberSrc& other)
{
    if (&other == this)
        return true;
    if (other.m_modifiers & kModGroup)
        m_group = other.m_group;
    if (other.m_modifiers & kModComment)
        m_comment = other.m_comment;
    m_modifiers |= other.m_modifiers;
    // For example, protected (0x40) merged with private (0x8) gives 0x48, which is cut back to
    // 0x8.
    if ((m_modifiers & kModPrivate) && (m_modifiers & kModProtected))
        m_modifiers &= ~kModProtected;
    return (other.m_modifiers & kModFinal) == 0;
}

bool MemberSrc::AdoptModifiers(const MemberSrc& other)
{
    if (&other == this)
        return true;
    // Both conflicts are tested before anything is written, so that a refusal leaves this member
    // as it was. A group or comment present on one side only is no conflict.
    const bool bothGroups = (m_modifiers & kModGroup) && (other.m_modifiers & kModGroup);
    if (bothGroups && !m_group.SameAs(other.m_group))
        return false;
    const bool bothComments = (m_modifiers & kModComment) && (other.m_modifiers & kModComment);
    if (bothComments && !(m_comment == other.m_comment))
        return false;
    if (other.m_modifiers & kModGroup)
        m_group = other.m_group;
    // The comment flag comes with the modifiers, so the text comes too.
    if (other.m_modifiers & kModComment)
        m_comment = other.m_comment;
    // Replaces where MergeModifiers ors: a group flag set only here is dropped, and m_group keeps
    // a name that the modifiers no longer mark as meaningful.
    m_modifiers = other.m_modifiers;
    return true;
}

EnumSrc::EnumSrc() : m_entries(AllocKind::ScriptSource) {}

int32_t EnumSrc::MemSize() const
{
    return BaseMemSize(sizeof(*this)) + m_entries.Count() * static_cast<int32_t>(sizeof(EnumEntry));
}

DataSrc::DataSrc()
    : m_initWords(AllocKind::ScriptSource), m_limitWords(AllocKind::ScriptSource), m_initBytes(AllocKind::ScriptSource)
{
}

int32_t DataSrc::MemSize() const
{
    // Two initializer words and three raw bytes add 4 * 2 + 3 = 11 bytes to the base size.
    return BaseMemSize(sizeof(*this)) + 4 * (m_initWords.Count() + m_limitWords.Count()) + m_initBytes.Count();
}

PrototypeSrc::PrototypeSrc() : m_parameters(AllocKind::ScriptSource) {}

int32_t PrototypeSrc::MemSize() const { return BaseMemSize(sizeof(*this)) + MemSizeOf(m_parameters); }

FunctionSrc::FunctionSrc() : m_locals(AllocKind::ScriptSource) {}

int32_t FunctionSrc::MemSize() const
{
    // The temporary visitor starts from zero, and the null body of a native method adds nothing.
    return BaseMemSize(sizeof(*this)) + MemSizeOf(m_locals) + MemSizeVisitor().Measure(m_body.Get());
}

// Name and type are both read through the prototype; until one is set, a function has the default
// name and the base's void type.
ScriptName FunctionSrc::GetName() const { return m_prototype ? m_prototype->GetName() : ScriptName(); }

const ScriptTypeDesc* FunctionSrc::GetType() const
{
    return m_prototype ? m_prototype->GetType() : MemberSrc::GetType();
}

} // namespace vyk
