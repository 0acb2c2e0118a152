#include "game/planning/graph/OpenList.h"
#include "game/planning/graph/PlanningGraph.h"

#include <algorithm>

int32_t PlanningGraph::Search(int32_t start, int32_t goal, bool restricted)
{
    return SearchCore(start, goal, restricted);
}

int32_t PlanningGraph::SearchCore(int32_t start, int32_t goal, bool restricted)
{
    if (!GetNode(start) || !GetNode(goal))
        return -1;
    const float d = NodeDistance(start, goal);
    const float bound = std::max(2.0f * d, d + kSearchSlack);
    // Every record, in use or free, in memory order: far quicker than following the in-use list, and a free
    // record's scratch is written anew when it is taken. No record is in an open list between searches.
    for (PlanNode& record : m_nodes) {
        record.flags &= ~(kNodeOpen | kNodeClosed);
        record.searchCost = 0.0f;
        record.searchPrev = -1;
    }
    m_nodes[start].flags |= kNodeOpen;
    m_nodes[start].searchPrev = -1;

    OpenList open(m_nodes.begin(), m_nodes.Count());
    open.Push({d, start});
    for (;;) {
        const int32_t node = PopOpen(open, bound);
        if (node == -1 || node == goal)
            return node;
        ExpandNode(open, node, goal, restricted);
    }
}

int32_t PlanningGraph::PopOpen(OpenList& open, float bound)
{
    return open.Pop(bound);
}

void PlanningGraph::ExpandNode(OpenList& open, int32_t node, int32_t goal, bool restricted)
{
    // Raw records: the loop stores into nodes, which would otherwise have the arrays' storage reloaded at
    // every access.
    PlanNode* nodes = m_nodes.begin();
    const PlanLink* links = m_links.begin();
    PlanNode& from = nodes[node];
    from.flags |= kNodeClosed;
    const float c = from.searchCost;
    const vyk::Vec3 here = from.position;
    const vyk::Vec3 goalPosition = nodes[goal].position;
    const int16_t closed = kLinkBlocked | kLinkClosedByName;
    for (int32_t link = from.firstLink; link != -1; link = links[link].nextLink) {
        const PlanLink& record = links[link];
        if ((restricted && !(record.flags & kLinkClear)) || (record.flags & closed))
            continue;
        const int32_t t = record.target;
        PlanNode& target = nodes[t];
        // An expanded node is never reopened: skipping it before its distance saves the root.
        if (target.flags & kNodeClosed)
            continue;
        const float cost = c + (target.position - here).Length();
        if ((target.flags & kNodeOpen) && target.searchCost <= cost)
            continue;
        // The estimate is the node's straight distance to the goal, the same each time it is taken.
        const float total = cost + (goalPosition - target.position).Length();
        if (target.flags & kNodeOpen) {
            open.Update(t, total);
        } else {
            open.Push({total, t});
            target.flags |= kNodeOpen;
        }
        target.searchPrev = node;
        target.searchCost = cost;
    }
}

int32_t PlanningGraph::BestNodeToward(int32_t start, const vyk::Vec3& point, bool restricted)
{
    if (!GetNode(start))
        return -1;
    const int32_t temporary = AddNode(point, kTemporaryNode);
    SearchCore(start, temporary, restricted);
    RemoveNode(temporary);
    int32_t best = -1;
    float bestScore = 0.0f;
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        const PlanNode& record = m_nodes[node];
        if (!(record.flags & kNodeClosed))
            continue;
        const float score = record.searchCost + 3.0f * (record.position - point).Length();
        if (best == -1 || score < bestScore) {
            best = node;
            bestScore = score;
        }
    }
    return best;
}

float PlanningGraph::RouteLength(int32_t end) const
{
    float total = 0.0f;
    // A search's predecessors form a tree; the count only keeps stale fields from looping.
    int32_t n = end;
    for (int32_t steps = 0; GetNode(n) && steps < m_nodes.Count(); ++steps) {
        const int32_t p = m_nodes[n].searchPrev;
        if (!GetNode(p))
            break;
        total += PolylineLength(GetLinkPoints(p, n));
        n = p;
    }
    return total;
}

float PlanningGraph::RouteLengthBetween(int32_t a, int32_t b)
{
    if (Search(a, b, false) == -1)
        return -1.0f;
    return RouteLength(b);
}
