#include "game/planning/graph/OpenList.h"

OpenList::OpenList(int32_t nodeRecords) : m_slots(nodeRecords > 0 ? nodeRecords : 0, -1, vyk::AllocKind::Planner)
{
}

void OpenList::Place(int32_t slot, const Entry& entry)
{
    m_heap[slot] = entry;
    m_slots[entry.node] = slot;
}

void OpenList::SiftUp(int32_t slot)
{
    const Entry entry = m_heap[slot];
    while (slot > 0) {
        const int32_t parent = (slot - 1) / 2;
        if (!(entry.total < m_heap[parent].total))
            break;
        Place(slot, m_heap[parent]);
        slot = parent;
    }
    Place(slot, entry);
}

void OpenList::SiftDown(int32_t slot)
{
    const Entry entry = m_heap[slot];
    const int32_t count = m_heap.Count();
    for (;;) {
        int32_t child = 2 * slot + 1;
        if (child >= count)
            break;
        if (child + 1 < count && m_heap[child + 1].total < m_heap[child].total)
            ++child;
        if (!(m_heap[child].total < entry.total))
            break;
        Place(slot, m_heap[child]);
        slot = child;
    }
    Place(slot, entry);
}

void OpenList::Push(const Entry& entry)
{
    if (entry.node < 0 || entry.node >= m_slots.Count())
        return;
    if (m_slots[entry.node] != -1) {
        Update(entry.node, entry.cost);
        return;
    }
    m_heap.Add(entry);
    SiftUp(m_heap.Count() - 1);
}

int32_t OpenList::Pop(float bound)
{
    if (m_heap.IsEmpty() || m_heap[0].total > bound)
        return -1;
    const int32_t node = m_heap[0].node;
    m_slots[node] = -1;
    const Entry last = m_heap.Last();
    m_heap.RemoveLast();
    if (!m_heap.IsEmpty()) {
        m_heap[0] = last;
        SiftDown(0);
    }
    return node;
}

bool OpenList::Update(int32_t node, float cost)
{
    if (node < 0 || node >= m_slots.Count() || m_slots[node] == -1)
        return false;
    const int32_t slot = m_slots[node];
    Entry& entry = m_heap[slot];
    const float before = entry.total;
    entry.cost = cost;
    entry.total = entry.estimate + cost;
    if (entry.total < before)
        SiftUp(slot);
    else
        SiftDown(slot);
    return true;
}
