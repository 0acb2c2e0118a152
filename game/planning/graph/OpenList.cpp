/*
 * Keeps the open nodes of a search in a heap with the lowest total at the top. Each queued node's
 * openSlot mirrors its heap index, so Update finds an entry without searching, and Place writes
 * both together. The node array is borrowed: it must outlive the list, whose destructor still
 * writes to it.
 */
#include "game/planning/graph/OpenList.h"

#include "game/planning/graph/PlanningGraph.h"

OpenList::OpenList(PlanNode* nodes, int32_t nodeCount) : m_nodes(nodes), m_nodeCount(nodeCount)
{
    m_heap.Reserve(kInitialCapacity);
}

OpenList::~OpenList()
{
    // Resets nodes still queued, or a later list over the same array would take them for open.
    for (const Entry& entry : m_heap)
        m_nodes[entry.node].openSlot = -1;
}

void OpenList::Place(int32_t slot, const Entry& entry)
{
    m_heap[slot] = entry;
    m_nodes[entry.node].openSlot = slot;
}

void OpenList::SiftUp(int32_t slot)
{
    const Entry entry = m_heap[slot];
    while (slot > 0) {
        const int32_t parent = (slot - 1) / kArity;
        if (!(entry.total < m_heap[parent].total))
            break;
        Place(slot, m_heap[parent]);
        slot = parent;
    }
    // Needed even when nothing moved: it gives an entry just added by Push its openSlot.
    Place(slot, entry);
}

void OpenList::SiftDown(int32_t slot)
{
    const Entry entry = m_heap[slot];
    const int32_t count = m_heap.Count();
    const Entry* heap = m_heap.begin();
    for (;;) {
        const int32_t first = kArity * slot + 1;
        if (first >= count)
            break;
        const int32_t last = first + kArity < count ? first + kArity : count;
        int32_t child = first;
        for (int32_t other = first + 1; other < last; ++other)
            if (heap[other].total < heap[child].total)
                child = other;
        if (!(heap[child].total < entry.total))
            break;
        Place(slot, heap[child]);
        slot = child;
    }
    Place(slot, entry);
}

void OpenList::Push(const Entry& entry)
{
    if (entry.node < 0 || entry.node >= m_nodeCount)
        return;
    // A node is queued at most once; pushing it again replaces its total, even by a higher one.
    if (m_nodes[entry.node].openSlot != -1) {
        Update(entry.node, entry.total);
        return;
    }
    m_heap.Add(entry);
    SiftUp(m_heap.Count() - 1);
}

int32_t OpenList::Pop(float bound)
{
    // A total equal to bound is still popped; above it, -1 is returned and the entry stays queued.
    if (m_heap.IsEmpty() || m_heap[0].total > bound)
        return -1;
    const int32_t node = m_heap[0].node;
    m_nodes[node].openSlot = -1;
    const Entry last = m_heap.Last();
    m_heap.RemoveLast();
    const int32_t count = m_heap.Count();
    // The last entry was the popped one itself, so it must not be placed again.
    if (count == 0)
        return node;
    // The hole left at the top goes down by the cheaper children to a leaf, where the last entry, which
    // mostly belongs near the bottom, is put and sifted up: fewer comparisons than sifting it down.
    Entry* heap = m_heap.begin();
    int32_t hole = 0;
    for (;;) {
        const int32_t first = kArity * hole + 1;
        if (first >= count)
            break;
        const int32_t end = first + kArity < count ? first + kArity : count;
        int32_t child = first;
        for (int32_t other = first + 1; other < end; ++other)
            if (heap[other].total < heap[child].total)
                child = other;
        Place(hole, heap[child]);
        hole = child;
    }
    Place(hole, last);
    SiftUp(hole);
    return node;
}

bool OpenList::Update(int32_t node, float total)
{
    if (node < 0 || node >= m_nodeCount || m_nodes[node].openSlot == -1)
        return false;
    const int32_t slot = m_nodes[node].openSlot;
    const float before = m_heap[slot].total;
    m_heap[slot].total = total;
    // A lower total can only break the order with the parent, an equal or higher one only with the
    // children.
    if (total < before)
        SiftUp(slot);
    else
        SiftDown(slot);
    return true;
}
