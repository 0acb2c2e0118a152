/*
 * Walks data members from a type up through its super types. The plain cursor does the stepping,
 * the unique cursor drops offsets already seen, and the iterator filters the unique cursor by
 * wanted type. All of them are done when the current position equals the end.
 */
#include "vykScript/runtime/ScriptDataCursor.h"

#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"

namespace vyk {

ScriptDataCursor::ScriptDataCursor(const ScriptType* type) : m_type(type)
{
    if (m_type) {
        m_current = m_type->DataMembers().begin();
        m_end = m_type->DataMembers().end();
    }
    SkipExhaustedTypes();
}

void ScriptDataCursor::SkipExhaustedTypes()
{
    // A loop, since several types in a row may have no members; at the topmost type it leaves
    // current equal to end.
    while (m_current == m_end && m_type && m_type->Super()) {
        m_type = m_type->Super();
        m_current = m_type->DataMembers().begin();
        m_end = m_type->DataMembers().end();
    }
}

void ScriptDataCursor::Next()
{
    if (Done())
        return;
    ++m_current;
    SkipExhaustedTypes();
}

ScriptUniqueDataCursor::ScriptUniqueDataCursor(const ScriptType* type) : ScriptDataCursor(type)
{
    if (!Done())
        m_visited.Insert(m_current->offset);
}

void ScriptUniqueDataCursor::Next()
{
    // With own offsets 8 and 12 and super offsets 0 and 8, the members visited are 8, 12 and 0.
    do {
        ScriptDataCursor::Next();
    } while (!Done() && m_visited.Contains(m_current->offset));
    if (!Done())
        m_visited.Insert(m_current->offset);
}

namespace {

const ScriptType* TypeOf(const ScriptObject* object) { return object ? object->Type() : nullptr; }

} // namespace

ScriptDataIterator::ScriptDataIterator(const ScriptObject* object) : m_object(object), m_cursor(TypeOf(object)) {}

ScriptDataIterator::ScriptDataIterator(const ScriptObject* object, int32_t kind)
    : m_object(object), m_wanted(kind), m_cursor(TypeOf(object))
{
    Next();
}

ScriptDataIterator::ScriptDataIterator(const ScriptObject* object, const ScriptTypeDesc& wanted)
    : m_object(object), m_wanted(wanted), m_cursor(TypeOf(object))
{
    Next();
}

bool ScriptDataIterator::Matches(const ScriptTypeDesc& type) const
{
    const int32_t kind = m_wanted.Kind();
    if (kind == kTypeVoid)
        return true;
    if (kind >= kTypeScriptName && kind <= kTypeEnum && m_wanted.Name().canonical == 0)
        return type.Kind() == kind;
    return type.Equals(m_wanted);
}

void ScriptDataIterator::Next()
{
    // A matching current member is not passed over, so the caller must advance the cursor first or
    // it gets the same member again.
    while (!m_cursor.Done() && !Matches(m_cursor->type))
        m_cursor.Next();
}

} // namespace vyk
