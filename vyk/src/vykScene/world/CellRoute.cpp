#include "vykScene/world/CellRoute.h"

#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/StackAllocator.h"

#include <new>

namespace vyk {

namespace {

// One node of a search: where the route enters a cell, and how it got there.
struct RouteNode {
    RouteNode* parent;
    int32_t hops;
    Cell* cell;
    CellPortal* portal;
    Vec3 point;
    // The length from the start point to point, and that plus the straight distance to the goal.
    float lengthSoFar;
    float estimate;
    // Cleared once a shorter route through the same portal replaces the node.
    bool live;
};

// A length of exactly 0 takes no square root.
float Distance(const Vec3& a, const Vec3& b)
{
    return (b - a).Length();
}

// The open list: a binary heap with the smallest estimate on top, pushed and popped as a standard priority
// queue does, so that nodes of equal estimate come out in the heap's order.
class OpenList {
public:
    bool IsEmpty() const { return m_heap.IsEmpty(); }

    void Push(RouteNode* node)
    {
        m_heap.Add(node);
        SiftUp(m_heap.Count() - 1, node);
    }

    // The hole left at the top descends to a leaf through the child of smaller estimate (the right one
    // on a tie); the last node then rises from there.
    RouteNode* Pop()
    {
        RouteNode* top = m_heap[0];
        RouteNode* last = m_heap.Last();
        m_heap.RemoveLast();
        const int32_t count = m_heap.Count();
        if (count == 0)
            return top;
        int32_t hole = 0;
        for (int32_t left = 1; left < count; left = 2 * hole + 1) {
            const int32_t right = left + 1;
            const int32_t child = right < count && !(m_heap[right]->estimate > m_heap[left]->estimate) ? right : left;
            m_heap[hole] = m_heap[child];
            hole = child;
        }
        SiftUp(hole, last);
        return top;
    }

private:
    // Rises only past parents of a strictly larger estimate.
    void SiftUp(int32_t hole, RouteNode* node)
    {
        while (hole > 0) {
            const int32_t parent = (hole - 1) / 2;
            if (!(m_heap[parent]->estimate > node->estimate))
                break;
            m_heap[hole] = m_heap[parent];
            hole = parent;
        }
        m_heap[hole] = node;
    }

    Array<RouteNode*> m_heap{AllocKind::VykScene};
};

class RouteSearch {
public:
    RouteSearch(const Vec3& from, const Vec3& to, float maximumLength)
        : m_from(from), m_to(to), m_maximum(maximumLength)
    {
    }

    RouteNode* Run(const Array<Cell*>& startCells, const Array<Cell*>& goalCells)
    {
        const float straight = Distance(m_from, m_to);
        for (Cell* cell : startCells)
            Add(nullptr, cell, nullptr, m_from, 0.0f, straight);
        while (!m_open.IsEmpty()) {
            RouteNode* node = m_open.Pop();
            if (!node->live)
                continue;
            if (goalCells.Contains(node->cell))
                return node;
            Expand(node);
        }
        return nullptr;
    }

private:
    void Expand(RouteNode* node)
    {
        m_path.Clear();
        for (const RouteNode* on = node; on; on = on->parent)
            m_path.Add(on->cell);
        Cell* cell = node->cell;
        for (int32_t i = 0; i < cell->GetPortalCount(); ++i) {
            CellPortal* portal = cell->GetPortal(i);
            Cell* next = portal->GetAdjacentCell();
            if (!next || m_path.Contains(next))
                continue;
            if (RouteNode* reached = LiveNodeThrough(portal)) {
                const Vec3& crossing = reached->point;
                const float lengthSoFar = node->lengthSoFar + Distance(node->point, crossing);
                const float estimate = lengthSoFar + Distance(crossing, m_to);
                if (estimate < reached->estimate) {
                    Add(node, next, portal, crossing, lengthSoFar, estimate);
                    reached->live = false;
                }
                continue;
            }
            Vec3 crossing;
            if (!portal->CrossingPoint(&crossing, m_from, m_to))
                continue;
            const float lengthSoFar = node->lengthSoFar + Distance(node->point, crossing);
            const float estimate = lengthSoFar + Distance(crossing, m_to);
            if (estimate < m_maximum)
                Add(node, next, portal, crossing, lengthSoFar, estimate);
        }
    }

    // At most one node reached through a portal is live at a time.
    RouteNode* LiveNodeThrough(const CellPortal* portal) const
    {
        for (RouteNode* node : m_record) {
            if (node->live && node->portal == portal)
                return node;
        }
        return nullptr;
    }

    void Add(RouteNode* parent, Cell* cell, CellPortal* portal, const Vec3& point, float lengthSoFar, float estimate)
    {
        void* block = Allocator::Stack()->Alloc(sizeof(RouteNode), MakeAllocTag(AllocKind::VykScene));
        RouteNode* node = ::new (block) RouteNode{parent, parent ? parent->hops + 1 : 0, cell, portal, point,
                                                  lengthSoFar, estimate, true};
        m_open.Push(node);
        m_record.Add(node);
    }

    Vec3 m_from;
    Vec3 m_to;
    float m_maximum;
    OpenList m_open;
    Array<RouteNode*> m_record{AllocKind::VykScene};
    // The cells on the route of the node being expanded.
    Array<Cell*> m_path{AllocKind::VykScene};
};

} // namespace

bool CellRoute::Find(const Space* space, const Vec3& from, const Vec3& to, float maximumLength)
{
    length = FLT_MAX;
    points.Clear();
    StackAllocator* stack = Allocator::Stack();
    if (!stack->PushMark()) {
        DebugPrint("CellRoute::Find: the stack allocator has no room for the search\n");
        return false;
    }
    const bool found = CellRouteSearch(length, points, space, from, to, maximumLength);
    stack->PopMark();
    return found;
}

bool CellRouteSearch(float& length, Array<Vec3>& points, const Space* space, const Vec3& from, const Vec3& to,
                     float maximumLength)
{
    const float straight = Distance(from, to);
    if (straight > maximumLength)
        return false;
    Array<Cell*> startCells{AllocKind::VykScene};
    Array<Cell*> goalCells{AllocKind::VykScene};
    if (CellManager* manager = CellManager::Instance()) {
        manager->FindCellsIntersectingSphere(from, 0.0f, space, startCells);
        manager->FindCellsIntersectingSphere(to, 0.0f, space, goalCells);
    }
    if (startCells.IsEmpty() || goalCells.IsEmpty()) {
        length = straight;
        points.Clear();
        points.Add(from);
        points.Add(to);
        return true;
    }
    RouteSearch search(from, to, maximumLength);
    const RouteNode* goal = search.Run(startCells, goalCells);
    if (!goal)
        return false;
    length = goal->estimate;
    points.Clear();
    points.AddEach(goal->hops + 2, [&to](int32_t) { return to; });
    int32_t position = goal->hops;
    for (const RouteNode* node = goal; node; node = node->parent)
        points[position--] = node->point;
    return true;
}

} // namespace vyk
