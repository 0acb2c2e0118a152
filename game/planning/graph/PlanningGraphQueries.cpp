/*
 * Answers questions about the graph's nodes by distance and by collision, and records collision
 * answers as flags. The nearest-node queries walk the in-use list; FindReachableNode steps outward
 * through it, running a walker search for each candidate. NodeClear and PathClear probe with the
 * same raised sphere. MarkClearArea and UpdateBlockedLinks store those results in link flags,
 * which ExpandNode reads, so they must run before the search that relies on them.
 */
#include "game/planning/graph/PlanBlockIndex.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/walker/WalkerSearch.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"

#include <algorithm>

namespace {

using vyk::Vec3;

const Vec3 kClearLift{0.0f, 0.0f, PlanningGraph::kClearHeight};

} // namespace

// last is both the distance to look beyond and, on success, the distance found, so passing it back
// steps outward. With nodes at 10, 25 and 40 and a kBeyondMargin below 10, starting from 0 gives
// the three in turn, then -1 with last still 40. The margin keeps the node just returned from
// being found again.
int32_t PlanningGraph::NearestBeyond(const Vec3& point, float& last) const
{
    int32_t best = -1;
    float bestDistance = PlanNode::kFar;
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        const float distance = (m_nodes[node].position - point).Length();
        if (distance > last + kBeyondMargin && distance <= bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    if (best != -1)
        last = bestDistance;
    return best;
}

int32_t PlanningGraph::NearestWithin(const Vec3& point, float maxDistance, int32_t exclude) const
{
    int32_t best = -1;
    float bestDistance = maxDistance;
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        if (node == exclude)
            continue;
        const float distance = (m_nodes[node].position - point).Length();
        if (distance < bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t PlanningGraph::NearestWithinOf(int32_t node, float maxDistance) const
{
    if (!GetNode(node))
        return -1;
    return NearestWithin(m_nodes[node].position, maxDistance, node);
}

// Leaves the nearest nodes in no order of distance. With count 2 and distances 50, 20, 30 the
// slots go from 50 to 50, 20 and then to 30, 20, as the largest is replaced.
int32_t PlanningGraph::NearestNodes(int32_t node, int32_t count, int32_t* nodes) const
{
    if (!GetNode(node) || !nodes || count <= 0)
        return 0;
    count = std::min(count, kMaxNearestNodes);
    float distances[kMaxNearestNodes];
    for (int32_t i = 0; i < count; ++i) {
        distances[i] = PlanNode::kFar;
        nodes[i] = -1;
    }
    const Vec3& centre = m_nodes[node].position;
    for (int32_t other = m_firstNode; other != -1; other = m_nodes[other].nextNode) {
        if (other == node)
            continue;
        // On a tie the lowest slot wins, so empty slots, all at kFar, fill from the front; the
        // count below can stop at the first -1.
        int32_t largest = 0;
        for (int32_t i = 1; i < count; ++i)
            if (distances[i] > distances[largest])
                largest = i;
        const float distance = (m_nodes[other].position - centre).Length();
        if (distance < distances[largest]) {
            distances[largest] = distance;
            nodes[largest] = other;
        }
    }
    int32_t filled = 0;
    while (filled < count && nodes[filled] != -1)
        ++filled;
    return filled;
}

// Side 0 searches from the point to the node, any other value from the node to the point, so
// approach runs in the direction of travel at either end of a path.
int32_t PlanningGraph::FindReachableNode(const Vec3& point, bool restricted, vyk::Collideable* mover,
                                         RoutePoints& approach, int32_t side, int32_t count, float maxDistance,
                                         const Polywalker* walker)
{
    if (count <= 0)
        return -1;
    // Starts below zero, since zero would rule out a node lying right on the point.
    float last = -1.0f;
    for (int32_t tries = 0; tries < count; ++tries) {
        const int32_t candidate = NearestBeyond(point, last);
        // last is now this candidate's distance, and later ones are only farther, so the first
        // beyond maxDistance ends the search.
        if (candidate == -1 || last > maxDistance)
            return -1;
        const Vec3& at = m_nodes[candidate].position;
        const bool reached = side == 0
                                 ? WalkerSearch(point, at, approach, restricted, mover, kReachableMask, walker)
                                 : WalkerSearch(at, point, approach, restricted, mover, kReachableMask, walker);
        if (reached)
            return candidate;
    }
    return -1;
}

bool PlanningGraph::NodeClear(int32_t node, const vyk::Collideable* ignore, uint32_t mask) const
{
    if (!GetNode(node))
        return false;
    return !vyk::ProbeSphere(m_nodes[node].position + kClearLift, kClearRadius, ignore, mask);
}

bool PlanningGraph::PathClear(const RoutePoints& points, const vyk::Collideable* ignore, uint32_t mask,
                              bool bothWays)
{
    // A route of fewer than two points has no leg to test and counts as not clear.
    if (points.Count() < 2)
        return false;
    auto sweepHits = [&](const Vec3& from, const Vec3& to) {
        Vec3 end = to + kClearLift;
        vyk::ProbeResult hit;
        return vyk::ProbeSweptSphere(from + kClearLift, &end, kClearRadius, ignore, &hit, mask, vyk::kProbeSolid);
    };
    for (int32_t i = 1; i < points.Count(); ++i) {
        const Vec3& p = points[i - 1].position;
        const Vec3& q = points[i].position;
        if (sweepHits(p, q) || (bothWays && sweepHits(q, p)))
            return false;
    }
    return true;
}

void PlanningGraph::MarkClearArea(const vyk::Collideable* mover, const Vec3& centre)
{
    // Wipes the whole graph, not just the box, or marks from a call around another centre would
    // survive.
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        m_nodes[node].flags &= ~kNodeClear;
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink)
            ClearLinkFlags(link, kLinkClear);
    }
    const PlanBlockIndex* index = BlockIndex();
    if (!index)
        return;
    const vyk::Box box{centre - kClearAreaReach, centre + kClearAreaReach};
    // The nodes are settled before any link is looked at, because a link needs both its ends
    // clear.
    for (PlanBlockIterator it(*index, box); !it.Done(); it.Next())
        if (NodeClear(it.Current(), mover, kMoverObstacleMask))
            m_nodes[it.Current()].flags |= kNodeClear;
    // Only the link from the node visited is marked: its partner waits for its own source's visit.
    for (PlanBlockIterator it(*index, box); !it.Done(); it.Next()) {
        const int32_t node = it.Current();
        if (!(m_nodes[node].flags & kNodeClear))
            continue;
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            const int32_t target = m_links[link].target;
            if ((m_nodes[target].flags & kNodeClear) &&
                PathClear(GetLinkPoints(node, target), mover, kMoverObstacleMask, false))
                AddLinkFlags(link, kLinkClear);
        }
    }
}

// Works from the worst case: the chosen links in the box are first marked blocked, then freed
// where a test passes. With all false, only connections flagged kLinkBlockingProne are touched.
void PlanningGraph::UpdateBlockedLinks(const vyk::Box& box, bool all)
{
    const PlanBlockIndex* index = BlockIndex();
    if (!index)
        return;
    auto chosen = [this, all](int32_t link) { return all || (m_links[link].flags & kLinkBlockingProne); };
    vyk::Array<int32_t> clearNodes{vyk::AllocKind::Planner};
    for (PlanBlockIterator it(*index, box); !it.Done(); it.Next()) {
        const int32_t node = it.Current();
        bool any = false;
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            if (!chosen(link))
                continue;
            any = true;
            AddLinkFlags(link, kLinkBlocked);
            AddLinkFlags(FindReverseLink(link, node), kLinkBlocked);
        }
        if (any && NodeClear(node, nullptr, kBarrierMask))
            clearNodes.Add(node);
    }
    // Each connection is tested once, from whichever of its ends comes first.
    struct Test {
        int32_t node;
        int32_t link;
    };
    vyk::Array<Test> tests{vyk::AllocKind::Planner};
    vyk::Array<uint8_t> listed(m_links.Count(), 0, vyk::AllocKind::Planner);
    for (int32_t node : clearNodes) {
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            if (!chosen(link))
                continue;
            const int32_t back = FindReverseLink(link, node);
            // Say nodes 4 and 9 are joined by links 12 and 13. Node 4 lists 12; at node 9 the
            // reverse of 13 is 12, already listed, so 13 is skipped.
            if (back != -1 && listed[back])
                continue;
            listed[link] = 1;
            tests.Add({node, link});
        }
    }
    for (const Test& test : tests) {
        const int32_t target = m_links[test.link].target;
        // Swept both ways because one result decides both links; a failure leaves them blocked
        // from the first pass.
        if (!PathClear(GetLinkPoints(test.node, target), nullptr, kBarrierMask, true))
            continue;
        ClearLinkFlags(test.link, kLinkBlocked);
        const int32_t back = FindReverseLink(test.link, test.node);
        if (back != -1)
            ClearLinkFlags(back, kLinkBlocked);
    }
}
