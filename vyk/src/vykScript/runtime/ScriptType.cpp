/*
 * Keeps a script type's records and the graph of types that depend on each other, so that a type
 * can be invalidated and compiled again while its objects live on. Each dependency is entered
 * twice, in the user's m_uses and in the other type's m_usedBy, and both entries have to go
 * together because the lists hold plain pointers. Invalidate follows m_usedBy outwards, stopping
 * objects and freeing their data before records are cleared; MarkCompiled then builds fresh data
 * for the same objects.
 */
#include "vykScript/runtime/ScriptType.h"

#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"

namespace vyk {

namespace {

// Keeps the entries of a list unique, which is why RemoveFrom can stop at its first match.
template <typename T>
void AddOnce(List<T*>& list, T* item)
{
    for (T* present : list) {
        if (present == item)
            return;
    }
    list.PushBack(item);
}

template <typename T>
void RemoveFrom(List<T*>& list, T* item)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == item) {
            list.Erase(it);
            return;
        }
    }
}

} // namespace

ScriptType::ScriptType(ScriptName name) : m_name(name) {}

ScriptType::~ScriptType()
{
    // A copy is walked because each invalidated user takes itself out of m_usedBy.
    List<ScriptType*> users(m_usedBy);
    for (ScriptType* user : users) {
        user->Invalidate();
        // An uncompiled user keeps its list of uses; it must not keep this type in it.
        RemoveFrom(user->m_uses, this);
    }
    m_usedBy.Clear();
    Clear();
}

void ScriptType::SetFactory(ScriptFactory* factory) { m_factory = factory; }
void ScriptType::SetSource(ScriptSource* source) { m_source = source; }

void ScriptType::SetSuper(ScriptType* super)
{
    m_super = super;
    AddDependency(super);
}

void ScriptType::AddDependency(ScriptType* other)
{
    if (!other || other == this)
        return;
    AddOnce(m_uses, other);
    AddOnce(other->m_usedBy, this);
}

bool ScriptType::BindNative(int32_t index, ScriptNativeFunction function)
{
    // Only a method already marked native can be bound, so this must come after the method records
    // are filled.
    if (index < 0 || index >= m_methods.Count() || !m_methods[index].IsNative())
        return false;
    m_methods[index].nativeFunction = function;
    return true;
}

bool ScriptType::BindNative(int32_t index, ScriptNativeSequence function)
{
    if (index < 0 || index >= m_methods.Count() || !m_methods[index].IsNative())
        return false;
    m_methods[index].nativeSequence = function;
    return true;
}

void ScriptType::Invalidate()
{
    if (!m_compiled)
        return;
    // Cleared before anything else, which ends the recursion when types use each other. If A and B
    // do, invalidating A invalidates B, whose call back into A returns at the test above.
    m_compiled = false;
    for (ScriptObject* object : m_instances) {
        // The thread stops first, while the data its code works on still exists; the data goes
        // next, while the records that tell how to destroy it are still there.
        object->StopObject();
        object->FreeData();
    }
    // Each user leaves this list as it is cleared.
    List<ScriptType*> users(m_usedBy);
    for (ScriptType* user : users)
        user->Invalidate();
    Clear();
    // The users still listed were not compiled and kept their lists of uses; forgetting them, this type
    // leaves those lists too, so that no list names a type that may go before it.
    for (ScriptType* user : m_usedBy)
        RemoveFrom(user->m_uses, this);
    m_usedBy.Clear();
}

void ScriptType::Clear()
{
    // Done before m_super is released, since that may drop the last reference to a type listed
    // here.
    for (ScriptType* used : m_uses)
        RemoveFrom(used->m_usedBy, this);
    m_uses.Clear();
    m_super.Release();
    ClearRecords();
}

void ScriptType::ClearRecords()
{
    m_flags = 0;
    m_dataSize = 0;
    m_dispatchSlots = 0;
    m_stateTables.Free();
    m_states.Free();
    m_enums.Free();
    m_dataMembers.Free();
    m_declarations.Free();
    m_methods.Free();
}

void ScriptType::MarkCompiled()
{
    m_compiled = true;
    for (ScriptObject* object : m_instances) {
        // InitData does nothing for an object that already has data, so any old data has to go
        // first.
        object->FreeData();
        object->InitData();
    }
}

void ScriptType::ReleaseSources()
{
    m_source.Release();
    for (ScriptEnum& scriptEnum : m_enums)
        scriptEnum.source.Release();
    for (ScriptVariable& member : m_dataMembers)
        member.source.Release();
    for (ScriptMethodDecl& declaration : m_declarations)
        declaration.source.Release();
    for (ScriptMethod& method : m_methods)
        method.source.Release();
}

int32_t ScriptType::Depth() const
{
    int32_t depth = 0;
    // Counts the links upwards: a type with no super type gives 0, and one whose super type has a
    // super type of its own gives 2.
    for (const ScriptType* type = m_super.Get(); type; type = type->m_super.Get())
        ++depth;
    return depth;
}

bool ScriptType::IsA(uint16_t key) const
{
    for (const ScriptType* type = this; type; type = type->m_super.Get()) {
        if (type->m_name.canonical == key)
            return true;
    }
    return false;
}

ScriptTypeMemory ScriptType::GetMemory() const
{
    ScriptTypeMemory memory;
    // One node for each list entry. With 2 instances, 1 use and 1 user there are 4 nodes, so the
    // type figure is 136 + 80 = 216.
    const int32_t nodes = m_instances.Count() + m_uses.Count() + m_usedBy.Count();
    memory.type = 136 + 20 * nodes;
    memory.states = 4 * m_states.Count();
    for (const ScriptEnum& scriptEnum : m_enums)
        memory.enums += 16 + 8 * scriptEnum.values.Count();
    memory.data = 32 * m_dataMembers.Count();
    for (const ScriptMethodDecl& declaration : m_declarations)
        memory.methods += 32 + 32 * declaration.parameters.Count();
    for (const ScriptMethod& method : m_methods) {
        memory.methods += 28 + 32 * method.locals.Count();
        memory.code += 4 * method.code.Count();
    }
    for (const StateMethodTable& table : m_stateTables)
        memory.vtable += 8 + (table.Owned() ? 4 * table.Count() : 0);
    // The total does not add the type figure but uses its own base: 4 nodes give 100 + 32 = 132
    // before the other figures.
    memory.total = 100 + 8 * nodes + memory.states + memory.enums + memory.data + memory.methods + memory.code +
                   memory.vtable;
    return memory;
}

void ScriptType::AddInstance(ScriptObject* object) { AddOnce(m_instances, object); }
void ScriptType::RemoveInstance(ScriptObject* object) { RemoveFrom(m_instances, object); }

} // namespace vyk
