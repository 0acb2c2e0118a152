#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/source/Statement.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class StateSrc;

// The declarations of a script source as read from text: enums, data, method prototypes and method
// bodies, and the states the bodies belong to. All are counted and allocated as "Script Source";
// clones share what the copy constructors below say they share.

enum MemberModifier : int32_t {
    kModNative = 0x1,
    kModConst = 0x2,
    kModFinal = 0x4,
    kModPrivate = 0x8,
    kModGroup = 0x10,   // the group name is meaningful
    kModComment = 0x20, // the documentation comment is meaningful
    kModProtected = 0x40,
};

// The base of every member declaration: its source position, modifiers, documentation comment and group.
class MemberSrc : public TaggedRefCount<AllocKind::ScriptSource> {
public:
    MemberSrc() = default;

    // Bytes held by the declaration and everything it owns or shares.
    virtual int32_t MemSize() const;
    // The member's name; no name in the base.
    virtual ScriptName GetName() const { return ScriptName(); }
    // The member's type; the empty type in the base.
    virtual const ScriptTypeDesc* GetType() const { return &ScriptTypeDesc::Plain(kTypeVoid); }

    int32_t SrcFile() const { return m_srcFile; }
    int32_t SrcLine() const { return m_srcLine; }
    void SetSourcePos(int32_t file, int32_t line)
    {
        m_srcFile = file;
        m_srcLine = line;
    }
    int32_t Modifiers() const { return m_modifiers; }
    void SetModifiers(int32_t modifiers) { m_modifiers = modifiers; }
    const String& Comment() const { return m_comment; }
    void SetComment(const String& comment) { m_comment = comment; }
    ScriptName Group() const { return m_group; }
    void SetGroup(ScriptName group) { m_group = group; }

    // Copies position, modifiers, comment and group of the other.
    void AssignBase(const MemberSrc& other);
    // Takes the other's group and comment when it has them and ors in its modifiers (private wins
    // over protected); false when the other is final.
    bool MergeModifiers(const MemberSrc& other);
    // Makes the modifiers exactly the other's, taking its group and comment; false, changing nothing,
    // when both have groups of different names or comments of different texts.
    bool AdoptModifiers(const MemberSrc& other);

protected:
    int32_t BaseMemSize(size_t objectSize) const { return static_cast<int32_t>(objectSize + m_comment.Length()); }

private:
    int32_t m_srcFile = -1;
    int32_t m_srcLine = 0;
    int32_t m_modifiers = 0;
    String m_comment;
    ScriptName m_group;
};

// The bytes a list of declarations holds, each counted as its MemSize says.
template <typename T>
int32_t MemSizeOf(const Array<RefCountPtr<T>>& list)
{
    int32_t total = 0;
    for (const RefCountPtr<T>& member : list)
        total += member->MemSize();
    return total;
}

// One entry of an enum; implicit when no value was written (the writer then leaves it out).
struct EnumEntry {
    ScriptName name;
    int32_t value = 0;
    uint8_t implicit = 0;
};

class EnumSrc : public MemberSrc {
public:
    EnumSrc();
    EnumSrc(const EnumSrc& other) = default;

    int32_t MemSize() const override;
    ScriptName GetName() const override { return m_name; }
    const ScriptTypeDesc* GetType() const override { return &m_type; }

    void SetName(ScriptName name) { m_name = name; }
    void SetType(const ScriptTypeDesc& type) { m_type.Copy(type); }
    Array<EnumEntry>& Entries() { return m_entries; }
    const Array<EnumEntry>& Entries() const { return m_entries; }

private:
    ScriptTypeDesc m_type;
    ScriptName m_name;
    Array<EnumEntry> m_entries;
};

// A data member, local variable or parameter. Its initializer and limits are token words: a value is a
// token code (bool, int, float, string or identifier constant) and one data word; the native token alone
// says the value is the raw bytes of initBytes. Limits also hold the comparison tokens and the range
// token, which stands before the two values that bound it.
class DataSrc : public MemberSrc {
public:
    DataSrc();
    DataSrc(const DataSrc& other) = default;

    int32_t MemSize() const override;
    ScriptName GetName() const override { return m_name; }
    const ScriptTypeDesc* GetType() const override { return &m_type; }

    void SetName(ScriptName name) { m_name = name; }
    void SetType(const ScriptTypeDesc& type) { m_type.Copy(type); }
    ScriptTypeDesc& Type() { return m_type; }
    Array<int32_t>& InitWords() { return m_initWords; }
    const Array<int32_t>& InitWords() const { return m_initWords; }
    Array<int32_t>& LimitWords() { return m_limitWords; }
    const Array<int32_t>& LimitWords() const { return m_limitWords; }
    Array<uint8_t>& InitBytes() { return m_initBytes; }
    const Array<uint8_t>& InitBytes() const { return m_initBytes; }

private:
    ScriptTypeDesc m_type;
    ScriptName m_name;
    Array<int32_t> m_initWords;
    Array<int32_t> m_limitWords;
    Array<uint8_t> m_initBytes;
};

enum PrototypeKind : int32_t {
    kPrototypeFunction = 0,
    kPrototypeEvent = 1,
    kPrototypeSequence = 2,
};

// A method as declared: kind, return type, name and parameters. The bodies of several states share it.
class PrototypeSrc : public MemberSrc {
public:
    PrototypeSrc();
    // Shares the other's parameter declarations.
    PrototypeSrc(const PrototypeSrc& other) = default;

    int32_t MemSize() const override;
    ScriptName GetName() const override { return m_name; }
    const ScriptTypeDesc* GetType() const override { return &m_returnType; }

    int32_t Kind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetName(ScriptName name) { m_name = name; }
    void SetReturnType(const ScriptTypeDesc& type) { m_returnType.Copy(type); }
    ScriptTypeDesc& ReturnType() { return m_returnType; }
    Array<RefCountPtr<DataSrc>>& Parameters() { return m_parameters; }
    const Array<RefCountPtr<DataSrc>>& Parameters() const { return m_parameters; }

private:
    int32_t m_kind = kPrototypeFunction;
    ScriptTypeDesc m_returnType;
    ScriptName m_name;
    Array<RefCountPtr<DataSrc>> m_parameters;
};

// A method body of one state: its prototype, its locals and its syntax tree (null for a native method).
class FunctionSrc : public MemberSrc {
public:
    FunctionSrc();
    // Shares the other's locals, body and prototype.
    FunctionSrc(const FunctionSrc& other) = default;

    int32_t MemSize() const override;
    ScriptName GetName() const override;
    const ScriptTypeDesc* GetType() const override;

    StateSrc* State() const { return m_state; }
    void SetState(StateSrc* state) { m_state = state; }
    Array<RefCountPtr<DataSrc>>& Locals() { return m_locals; }
    const Array<RefCountPtr<DataSrc>>& Locals() const { return m_locals; }
    Statement* Body() const { return m_body.Get(); }
    void SetBody(Statement* body) { m_body = body; }
    PrototypeSrc* Prototype() const { return m_prototype.Get(); }
    void SetPrototype(PrototypeSrc* prototype) { m_prototype = prototype; }

private:
    StateSrc* m_state = nullptr; // held by the script source's state list
    Array<RefCountPtr<DataSrc>> m_locals;
    RefCountPtr<Statement> m_body;
    RefCountPtr<PrototypeSrc> m_prototype;
};

// A state of a script; index 0 of a script's states is the default state.
class StateSrc : public TaggedRefCount<AllocKind::ScriptSource> {
public:
    explicit StateSrc(ScriptName name) : m_name(name) {}

    ScriptName Name() const { return m_name; }

private:
    ScriptName m_name;
};

} // namespace vyk
