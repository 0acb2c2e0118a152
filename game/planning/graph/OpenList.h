#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

// The open list of one route search: a binary heap of entries by total, cheapest on top, with each node's
// place in the heap so that a cheaper way to a node already listed updates its entry in place. A node is
// listed at most once. The heap gives the same search as sorting the whole list before every removal,
// entries of equal totals being taken in no defined order either way.
class OpenList {
public:
    struct Entry {
        float cost = 0.0f;
        // The straight distance from the node to the goal.
        float estimate = 0.0f;
        float total = 0.0f;
        int32_t node = -1;
    };

    // nodeRecords: the graph's node record count; every node index listed lies below it.
    explicit OpenList(int32_t nodeRecords);

    bool IsEmpty() const { return m_heap.IsEmpty(); }
    int32_t Count() const { return m_heap.Count(); }
    void Push(const Entry& entry);
    // Removes the cheapest entry and answers its node; -1, leaving the list as it is, when the list is
    // empty or the cheapest total is above bound.
    int32_t Pop(float bound);
    // Gives the node's entry the new cost, its total becoming its stored estimate plus the cost; false when
    // the node is not listed.
    bool Update(int32_t node, float cost);

private:
    void SiftUp(int32_t slot);
    void SiftDown(int32_t slot);
    void Place(int32_t slot, const Entry& entry);

    vyk::Array<Entry> m_heap{vyk::AllocKind::Planner};
    // Per node record: its slot in the heap, or -1.
    vyk::Array<int32_t> m_slots{vyk::AllocKind::Planner};
};
