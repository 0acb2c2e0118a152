/*
 * Turns a syntax tree into text by walking it as a visitor. Add hands a node to Accept, which
 * calls back the visit method for its class; that method appends to m_text and returns to Add
 * through Child for its operands. Open, Child and Close place the brackets and commas, and in
 * label-only mode they leave out both the brackets and the children. Each public call works on its
 * own TreeDump, so no text carries over from one call to the next.
 */
#pragma once

#include "vykScript/core/ScriptManager.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/Statement.h"

#include <charconv>
#include <cstring>
#include <string>

// Writes a syntax tree as nested labels, "if(==(a,1),set(x,2))", so that tests compare whole trees.
// Texts are appended piece by piece: gcc 12 at -O3 warns wrongly about "text" + std::string.
class TreeDump : public vyk::StatementVisitor {
public:
    static std::string Of(vyk::Statement* node)
    {
        TreeDump dump;
        dump.Add(node);
        return dump.m_text;
    }

    // The label of one node without its children.
    static std::string Label(vyk::Statement* node)
    {
        TreeDump dump;
        // Has to be set before Add, because the visit methods read it while they append.
        dump.m_labelOnly = true;
        dump.Add(node);
        return dump.m_text;
    }

    void VisitBlock(vyk::StBlock* node) override
    {
        const char* names[] = {"block", "serial", "parallel"};
        // The kind is used as an index, so the names must stay in the order of the block kinds'
        // values.
        Open(names[node->BlockKind()]);
        for (int32_t i = 0; i < node->ChildCount(); ++i)
            Child(node->Child(i), i);
        Close();
    }
    void VisitIf(vyk::StIf* node) override
    {
        Open("if");
        Child(node->Condition(), 0);
        Child(node->Then(), 1);
        // An absent else leaves two children, "if(a,b)", whereas an absent then-part is written as
        // "null" in its place.
        if (node->Else())
            Child(node->Else(), 2);
        Close();
    }
    void VisitWhile(vyk::StWhile* node) override
    {
        Open("while");
        Child(node->Condition(), 0);
        Child(node->Body(), 1);
        Close();
    }
    void VisitAssignment(vyk::StAssignment* node) override
    {
        Open("set");
        Child(node->Target(), 0);
        Child(node->Value(), 1);
        Close();
    }
    void VisitBranch(vyk::StBranch* node) override
    {
        Open("branch");
        Child(node->Target(), 0);
        Close();
    }
    void VisitReturn(vyk::StReturn* node) override
    {
        Open("return");
        // A return without a value is written "return()".
        if (node->Value())
            Child(node->Value(), 0);
        Close();
    }
    void VisitSleep(vyk::StSleep*) override { m_text += "sleep"; }
    void VisitComment(vyk::StComment* node) override { m_text += "//" + Name(node->Text().canonical); }
    void VisitConstant(vyk::ExConstant* node) override
    {
        // The value is 32 raw bits whatever the type; the kind decides whether they are read as a
        // flag, a signed number, a float or a name id.
        const uint32_t value = node->Value();
        switch (node->GetType().Kind()) {
        case vyk::kTypeBool: m_text += value ? "true" : "false"; break;
        case vyk::kTypeInt: m_text += std::to_string(static_cast<int32_t>(value)); break;
        case vyk::kTypeFloat: {
            // The shortest text of exactly this float, marked as one.
            float number;
            // Copies the bits instead of converting the number: 1075838976 (0x40200000) is written
            // "2.5f".
            memcpy(&number, &value, sizeof(number));
            char text[64];
            // to_chars writes no terminating zero, so the end pointer it returns has to bound the
            // append.
            m_text.append(text, std::to_chars(text, text + sizeof(text), number).ptr);
            m_text += "f";
            break;
        }
        case vyk::kTypeString:
            m_text += "\"";
            m_text += Name(static_cast<int32_t>(value));
            m_text += "\"";
            break;
        default: m_text += "const"; break;
        }
    }
    void VisitIdent(vyk::ExIdent* node) override { m_text += Name(node->Name().spelled); }
    void VisitCommaList(vyk::ExCommaList* node) override
    {
        Open("list");
        for (int32_t i = 0; i < node->Count(); ++i)
            Child(node->Item(i), i);
        Close();
    }
    void VisitUnary(vyk::ExUnary* node) override
    {
        Open(node->Op() == vyk::kUnaryNot ? "not" : "neg");
        Child(node->Operand(), 0);
        Close();
    }
    void VisitBinary(vyk::ExBinary* node) override
    {
        // Indexed by the operator, so the order must follow the operators' values.
        const char* ops[] = {".", "and", "or", "<", "<=", ">", ">=", "==", "-", "+", "*", "/", "%", "[]", "call"};
        Open(ops[node->Op()]);
        Child(node->Left(), 0);
        // A missing right side is dropped, not written as "null", so only one child follows the
        // label.
        if (node->Right())
            Child(node->Right(), 1);
        Close();
    }
    void VisitUnknown(vyk::ExUnknown* node) override
    {
        m_text += "?";
        m_text += std::to_string(node->GetType().Kind());
        // Id 0 counts as no name; the text then ends after the number of the type's kind.
        if (node->NameId()) {
            m_text += ":";
            m_text += Name(node->NameId());
        }
    }

private:
    static std::string Name(int32_t id) { return vyk::ScriptManager::Instance()->GetName(id).CText(); }

    void Add(vyk::Statement* node)
    {
        // A null child keeps its place in the text, so a tree with a hole differs from one with
        // fewer children.
        if (node)
            node->Accept(*this);
        else
            m_text += "null";
    }
    void Open(const char* label)
    {
        m_text += label;
        if (!m_labelOnly)
            m_text += "(";
    }
    void Child(vyk::Statement* node, int32_t index)
    {
        if (m_labelOnly)
            return;
        if (index > 0)
            m_text += ",";
        Add(node);
    }
    void Close()
    {
        if (!m_labelOnly)
            m_text += ")";
    }

    std::string m_text;
    bool m_labelOnly = false;
};
