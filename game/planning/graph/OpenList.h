#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

struct PlanNode;

// The open list of one route search: a 4-ary heap of entries by total (cost from the start plus the
// straight distance to the goal), cheapest on top. An entry's cost is its node's searchCost, and each
// node's place in the heap is kept in its record (openSlot), so that a cheaper way to a node already listed
// updates its entry in place. A node is listed at most once. The heap gives the same search as sorting the
// whole list before every removal, entries of equal totals being taken in no defined order either way.
class OpenList {
public:
    struct Entry {
        float total = 0.0f;
        int32_t node = -1;
    };

    // The graph's node records, every openSlot -1; the list keeps them and leaves them -1 when it goes.
    OpenList(PlanNode* nodes, int32_t nodeCount);
    ~OpenList();
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;

    bool IsEmpty() const { return m_heap.IsEmpty(); }
    int32_t Count() const { return m_heap.Count(); }
    void Push(const Entry& entry);
    // Removes the cheapest entry and answers its node; -1, leaving the list as it is, when the list is
    // empty or the cheapest total is above bound.
    int32_t Pop(float bound);
    // Gives the node's entry a new total; false when the node is not listed.
    bool Update(int32_t node, float total);

private:
    void SiftUp(int32_t slot);
    void SiftDown(int32_t slot);
    void Place(int32_t slot, const Entry& entry);

    // Four children a node: a shallower heap, whose removals compare more entries of one cache line.
    static constexpr int32_t kArity = 4;
    // A search on a large graph lists a few hundred nodes; room for them from the start saves the growth.
    static constexpr int32_t kInitialCapacity = 256;

    vyk::Array<Entry> m_heap{vyk::AllocKind::Planner};
    PlanNode* m_nodes;
    int32_t m_nodeCount;
};
