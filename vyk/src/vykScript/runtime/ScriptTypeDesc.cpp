#include "vykScript/runtime/ScriptTypeDesc.h"

#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

const ScriptTypeDesc kPlainTypes[] = {
    ScriptTypeDesc(kTypeVoid), ScriptTypeDesc(kTypeBool),   ScriptTypeDesc(kTypeInt),
    ScriptTypeDesc(kTypeFloat), ScriptTypeDesc(kTypeString), ScriptTypeDesc(kTypeState),
};

} // namespace

const ScriptTypeDesc& ScriptTypeDesc::Plain(int32_t kind)
{
    return kind >= kTypeVoid && kind <= kTypeState ? kPlainTypes[kind] : kPlainTypes[kTypeVoid];
}

void ScriptTypeDesc::SetKind(int32_t kind)
{
    if (HasElement())
        delete m_element;
    m_element = nullptr;
    m_count = 0;
    m_kind = kind;
}

void ScriptTypeDesc::SetArray(int32_t count, const ScriptTypeDesc& element)
{
    ScriptTypeDesc* copy = new (AllocKind::ScriptType) ScriptTypeDesc(element);
    SetKind(kTypeArray);
    m_count = count;
    m_element = copy;
}

void ScriptTypeDesc::SetMap(const ScriptTypeDesc& value)
{
    ScriptTypeDesc* copy = new (AllocKind::ScriptType) ScriptTypeDesc(value);
    SetKind(kTypeMap);
    m_element = copy;
}

void ScriptTypeDesc::SetNamed(int32_t kind, ScriptName name)
{
    SetKind(kind);
    m_nameWord = name.Word();
}

void ScriptTypeDesc::Copy(const ScriptTypeDesc& other)
{
    if (&other == this)
        return;
    if (other.HasElement() && other.m_element) {
        if (other.m_kind == kTypeArray)
            SetArray(other.m_count, *other.m_element);
        else
            SetMap(*other.m_element);
    } else if (other.IsNamed()) {
        SetNamed(other.m_kind, other.Name());
    } else {
        SetKind(other.m_kind);
        m_count = other.m_count;
    }
}

bool ScriptTypeDesc::Equals(const ScriptTypeDesc& other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == kTypeArray && m_count != other.m_count)
        return false;
    if (HasElement()) {
        if (!m_element || !other.m_element)
            return m_element == other.m_element;
        return m_element->Equals(*other.m_element);
    }
    if (IsNamed())
        return Name().SameAs(other.Name());
    return true;
}

} // namespace vyk
