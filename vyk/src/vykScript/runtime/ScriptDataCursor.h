#pragma once

#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykSys/containers/Set.h"

#include <cstdint>

namespace vyk {

class ScriptObject;
class ScriptType;

// Walks the data members of a script type: its own in declaration order, then its super type's, and so
// on up the chain. The type must not change while a cursor is over it.
class ScriptDataCursor {
public:
    explicit ScriptDataCursor(const ScriptType* type);
    virtual ~ScriptDataCursor() = default;

    virtual void Next();

    bool Done() const { return m_current == m_end; }
    // The current member; only while not done.
    const ScriptVariable& operator*() const { return *m_current; }
    const ScriptVariable* operator->() const { return m_current; }

protected:
    // Moves on to the super types while the current type has no members left.
    void SkipExhaustedTypes();

    const ScriptType* m_type;
    const ScriptVariable* m_current = nullptr;
    const ScriptVariable* m_end = nullptr;
};

// A cursor that visits each offset once: a member that a subtype redeclares shares its super's offset,
// and only the subtype's declaration is visited.
class ScriptUniqueDataCursor : public ScriptDataCursor {
public:
    explicit ScriptUniqueDataCursor(const ScriptType* type);

    void Next() override;

private:
    Set<uint32_t> m_visited;
};

// Stops at the data members of an object's type (super types included, hidden members skipped) whose
// type matches a wanted one: any member for kind 0; for a named kind without a name, any member of that
// kind; otherwise a member of an equal type. The caller reads the current member, moves the cursor on
// and calls Next for the next match.
class ScriptDataIterator {
public:
    // Every member matches; the cursor stays at the first.
    explicit ScriptDataIterator(const ScriptObject* object);
    // Stops at the first member of that kind.
    ScriptDataIterator(const ScriptObject* object, int32_t kind);
    ScriptDataIterator(const ScriptObject* object, const ScriptTypeDesc& wanted);

    // Leaves the cursor on a matching member, or moves it to the next one or to the end.
    void Next();

    const ScriptObject* Object() const { return m_object; }
    ScriptUniqueDataCursor& Cursor() { return m_cursor; }
    bool Done() const { return m_cursor.Done(); }
    const ScriptVariable& operator*() const { return *m_cursor; }
    const ScriptVariable* operator->() const { return m_cursor.operator->(); }

private:
    bool Matches(const ScriptTypeDesc& type) const;

    const ScriptObject* m_object;
    ScriptTypeDesc m_wanted;
    ScriptUniqueDataCursor m_cursor;
};

} // namespace vyk
