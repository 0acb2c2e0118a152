#pragma once

#include "vykSys/containers/List.h"

#include <cstdint>

class Creature;

// A list of creatures that may lose members while it is walked. ForEach keeps its place in the list
// beside the list; removing a creature moves every walk that stands on it past it, so a creature removed
// during a walk is not visited afterwards and no walk reads a freed node. Creatures appended during a walk
// are visited by it.
class CreatureList {
public:
    // nodeAllocator: where the nodes come from, the size-class pool of the node's size when null.
    explicit CreatureList(vyk::Allocator* nodeAllocator = nullptr) : m_entries(nodeAllocator) {}
    CreatureList(const CreatureList&) = delete;
    CreatureList& operator=(const CreatureList&) = delete;

    int32_t Count() const { return m_entries.Count(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }
    bool Contains(const Creature* creature) const;
    void Append(Creature* creature) { m_entries.PushBack(creature); }
    // Removes every entry of the creature; true when there was one.
    bool Remove(const Creature* creature);
    // Removes the first entry and answers its creature; the list must not be empty.
    Creature* PopFront();
    void Clear();

    // Calls visit (Creature*) for each creature, front to back.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        Walk walk{m_entries.begin(), m_walks};
        m_walks = &walk;
        while (walk.next != m_entries.end()) {
            Creature* creature = *walk.next;
            ++walk.next;
            visit(creature);
        }
        m_walks = walk.outer;
    }

    // The entries, for readers that change nothing while they read.
    vyk::List<Creature*>& Entries() { return m_entries; }
    const vyk::List<Creature*>& Entries() const { return m_entries; }

private:
    // A walk in progress: the position of the creature it visits next. Walks nest innermost first.
    struct Walk {
        vyk::List<Creature*>::iterator next;
        Walk* outer;
    };

    // Erases the entry, moving the walks that stand on it to the next; the position after it.
    vyk::List<Creature*>::iterator Erase(vyk::List<Creature*>::iterator position);

    vyk::List<Creature*> m_entries;
    Walk* m_walks = nullptr;
};
