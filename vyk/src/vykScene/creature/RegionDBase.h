#pragma once

#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

namespace vyk {
class Space;
} // namespace vyk

// One loaded region of the level: its name, its script package, the space it belongs to and the creatures
// that visit it, whose current region it is while their home region is another. Creatures keep the visitor
// set in step themselves (Creature::SetCurrentRegion).
class RegionDBase {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Region); }
    static void operator delete(void* block) { vyk::Free(block); }

    RegionDBase() = default;
    RegionDBase(const RegionDBase&) = delete;
    RegionDBase& operator=(const RegionDBase&) = delete;

    const vyk::String& Name() const { return m_name; }
    void SetName(const vyk::String& name) { m_name = name; }
    // The text of packageNameId in the script manager's name table; empty without one.
    vyk::String PackageName() const;

    // Inserted once.
    void AddVisitor(Creature* creature);
    // Only a creature whose current region this is; any other is reported and left.
    void RemoveVisitor(Creature* creature);
    void ClearVisitors() { m_visitors.Clear(); }
    // The visitors' names that are not empty.
    vyk::Set<vyk::String> VisitorNames() const;
    const vyk::Set<Creature*>& Visitors() const { return m_visitors; }

    // The lower-case script name id of the region's script package in the script manager's name table; 0
    // while there is none.
    uint32_t packageNameId = 0;
    // The space the region's cell groups and creatures belong to; null until the load sets it.
    vyk::Space* space = nullptr;

private:
    vyk::String m_name;
    vyk::Set<Creature*> m_visitors;
};
