/*
 * Stores a route graph as arrays of records that refer to each other by index, with -1 ending each
 * list. Node records are threaded on either the in-use list or the free list through the same
 * field, and each node heads a list of its outgoing links. A connection is a pair of opposite
 * links sharing one info entry, in which the stored points run one way and a bit in the link tells
 * the other direction to turn them round. Adding and removing nodes also updates the owner's block
 * index. Indices survive the growth of an array, but references and pointers into it may not.
 */
#include "game/planning/graph/PlanningGraph.h"

#include "game/planning/graph/PlanningData.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstring>
#include <limits>

PlanningGraph::PlanningGraph(PlanningData* owner) : m_owner(owner)
{
    m_nodes.Reserve(kInitialNodes);
    for (int32_t i = 0; i < kInitialNodes; ++i) {
        m_nodes.Add(PlanNode{});
        // Chains the spare records in index order: with four of them the list would be 0, 1, 2, 3,
        // -1.
        m_nodes[i].nextNode = i + 1 < kInitialNodes ? i + 1 : -1;
    }
    m_links.Reserve(kInitialLinks);
    for (int32_t i = 0; i < kInitialLinks; ++i) {
        m_links.Add(PlanLink{});
        m_links[i].nextLink = i + 1 < kInitialLinks ? i + 1 : -1;
    }
    m_valid = true;
}

// Asked for at each use instead of being stored, since the owner replaces its index when it reads
// a file or starts afresh. A graph without an owner gets null and works without an index.
PlanBlockIndex* PlanningGraph::BlockIndex() const
{
    return m_owner ? m_owner->blockIndex.get() : nullptr;
}

PlanningGraph* PlanningGraph::ForCreature(const Creature* creature)
{
    PlanningData* data = PlanningData::ForCreature(creature);
    return data ? data->graph.get() : nullptr;
}

// Only the range is checked: a record on the free list is answered too, so a non-null result does
// not prove that the node is in use.
PlanNode* PlanningGraph::GetNode(int32_t node)
{
    return node >= 0 && node < m_nodes.Count() ? m_nodes.At(node) : nullptr;
}

const PlanNode* PlanningGraph::GetNode(int32_t node) const
{
    return node >= 0 && node < m_nodes.Count() ? m_nodes.At(node) : nullptr;
}

PlanLink* PlanningGraph::GetLink(int32_t link)
{
    return link >= 0 && link < m_links.Count() ? m_links.At(link) : nullptr;
}

const PlanLink* PlanningGraph::GetLink(int32_t link) const
{
    return link >= 0 && link < m_links.Count() ? m_links.At(link) : nullptr;
}

const PlanLinkInfo* PlanningGraph::GetLinkInfo(int32_t info) const
{
    return info >= 0 && info < m_linkInfos.Count() ? m_linkInfos.At(info) : nullptr;
}

void PlanningGraph::AddLinkFlags(int32_t link, int16_t flags)
{
    // Accepts the -1 that a failed FindLink gives. Other indices must be valid, as they are not
    // checked.
    if (link != -1)
        m_links[link].flags = static_cast<int16_t>(m_links[link].flags | flags);
}

// Replaces the index and keeps the direction bit, while SetLinkReversed does the opposite. Writing
// the whole field at once would lose one of the two.
void PlanningGraph::SetLinkInfoIndex(int32_t link, uint16_t info)
{
    m_links[link].info = static_cast<uint16_t>((m_links[link].info & kInfoReversed) | (info & kInfoIndexMask));
}

void PlanningGraph::SetLinkReversed(int32_t link, bool reversed)
{
    const uint16_t index = m_links[link].info & kInfoIndexMask;
    m_links[link].info = static_cast<uint16_t>(reversed ? index | kInfoReversed : index);
}

int32_t PlanningGraph::AllocNode()
{
    if (m_freeNode == -1) {
        m_nodes.Add(PlanNode{});
        m_freeNode = m_nodes.Count() - 1;
    }
    const int32_t node = m_freeNode;
    // Taken only after the array may have grown, since growth can move the records.
    PlanNode& record = m_nodes[node];
    // Must be read before the record is reset, or the rest of the free list would be lost.
    m_freeNode = record.nextNode;
    record = PlanNode{{0, 0, 0}, 0, 0, 0, 0, 0.0f, 0};
    // New nodes go to the front, so the in-use list runs from newest to oldest. NearestNode relies
    // on this order to settle ties.
    record.nextNode = m_firstNode;
    m_firstNode = node;
    record.firstLink = -1;
    record.inUse = true;
    return node;
}

// The link answered belongs to no node yet; AddLink hangs it into a list. A link taken but not
// attached would be in neither a node's list nor the free list.
int32_t PlanningGraph::AllocLink()
{
    if (m_freeLink == -1) {
        m_links.Add(PlanLink{});
        m_freeLink = m_links.Count() - 1;
    }
    const int32_t link = m_freeLink;
    PlanLink& record = m_links[link];
    m_freeLink = record.nextLink;
    record = PlanLink{0, -1, 0, kNoInfo};
    return link;
}

// Copies the points and the name into a new entry and answers its index, or kNoInfo when the table
// is full. Entries are only appended here, and RemoveLink drops a link's reference without
// removing the entry, so the indices held by other links stay valid.
uint16_t PlanningGraph::AppendInfo(const RoutePoints& points, const vyk::String& name)
{
    // Index kNoInfo means "none", so the table stops one short of it.
    if (m_linkInfos.Count() >= kNoInfo) {
        DebugPrint("Planning graph: no room for another link info (%d held)\n", m_linkInfos.Count());
        return kNoInfo;
    }
    m_linkInfos.Add(PlanLinkInfo{});
    PlanLinkInfo& info = m_linkInfos.Last();
    info.points.Reserve(points.Count());
    for (const RoutePoint& point : points)
        info.points.Add(point);
    info.name = name;
    return static_cast<uint16_t>(m_linkInfos.Count() - 1);
}

int32_t PlanningGraph::AddNode(const vyk::Vec3& position, int32_t type)
{
    const int32_t node = AllocNode();
    PlanNode& record = m_nodes[node];
    record.position = position;
    record.flags = 0;
    record.type = type;
    // The block is chosen by position, so the position must already be set. RemoveNode finds the
    // block the same way: a node whose position is changed across a block border in between has to
    // be moved in the index too, or its old block would keep listing it.
    if (PlanBlockIndex* index = BlockIndex())
        index->BlockForPosition(position).AddNode(node);
    // Comes last, so that the hook sees a node that is complete and already listed.
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->ProbeGround(*this, node);
    return node;
}

void PlanningGraph::RemoveNode(int32_t node)
{
    // Only a node on the in-use list: freeing a free record twice would loop the free list.
    if (!GetNode(node))
        return;
    // Remains -1 when the node heads the list; otherwise it ends as the node's predecessor, which
    // a singly linked list can give only by a walk from the front.
    int32_t before = -1;
    if (m_firstNode != node) {
        for (before = m_firstNode; before != -1 && m_nodes[before].nextNode != node;)
            before = m_nodes[before].nextNode;
        // The walk reached the end without meeting the node, so the record is free already and
        // nothing has been changed yet.
        if (before == -1)
            return;
    }
    // Has to happen before the record is reset below, which clears the position that leads to the
    // block.
    if (PlanBlockIndex* index = BlockIndex())
        index->BlockForPosition(m_nodes[node].position).RemoveNode(node);
    // Each pass takes away the first link together with its opposite, so no neighbour keeps a link
    // to the freed record. The loop ends because each pass shortens this node's list.
    while (m_nodes[node].firstLink != -1)
        RemoveConnection(node, m_nodes[node].firstLink);
    if (before == -1)
        m_firstNode = m_nodes[node].nextNode;
    else
        m_nodes[before].nextNode = m_nodes[node].nextNode;
    m_nodes[node] = PlanNode{{0, 0, 0}, 0, 0, 0, 0, 0.0f, 0};
    m_nodes[node].nextNode = m_freeNode;
    m_freeNode = node;
    m_nodes[node].firstLink = -1;
}

// Makes one direction only. The link goes to the front of the list, so FindLink meets the latest
// one first when two lead to the same target.
int32_t PlanningGraph::AddLink(int32_t from, int32_t to, int16_t flags)
{
    const int32_t link = AllocLink();
    PlanLink& record = m_links[link];
    record.target = to;
    record.flags = flags;
    record.info = kNoInfo;
    record.nextLink = m_nodes[from].firstLink;
    m_nodes[from].firstLink = link;
    return link;
}

bool PlanningGraph::AddConnection(int32_t a, int32_t b, const RoutePoints& points, int16_t flags,
                                  const vyk::String& name)
{
    // No points, or just the two ends, describe a straight walk. A list of one point or of three
    // and more keeps the flags it came with.
    if (points.Count() == 0 || points.Count() == 2)
        flags = static_cast<int16_t>(flags | kLinkDirect);
    const bool direct = (flags & kLinkDirect) != 0;
    uint16_t info = kNoInfo;
    // A direct connection stores no points; whatever it carries, points and name share one info.
    if (!direct || !name.IsEmpty()) {
        // The entry is made before the links, so that a full table returns false with the graph
        // unchanged.
        info = AppendInfo(direct ? RoutePoints{vyk::AllocKind::PlannerEci} : points, name);
        if (info == kNoInfo)
            return false;
    }
    const int32_t ab = AddLink(a, b, flags);
    const int32_t ba = AddLink(b, a, flags);
    if (info != kNoInfo) {
        // With entry 7, a to b holds 7 and b to a holds 7 with the reversed bit. The points are
        // therefore expected to run from a to b.
        m_links[ab].info = info;
        m_links[ba].info = static_cast<uint16_t>(info | kInfoReversed);
    }
    return true;
}

// Unhooks the link from the node's list, puts it on the free list and answers the link that
// followed it, so a caller can go on along the list.
int32_t PlanningGraph::RemoveLink(int32_t node, int32_t link)
{
    // Read first, because the same field is used for the free list further down.
    const int32_t next = m_links[link].nextLink;
    if (m_nodes[node].firstLink == link) {
        m_nodes[node].firstLink = next;
    } else {
        for (int32_t at = m_nodes[node].firstLink; at != -1; at = m_links[at].nextLink) {
            if (m_links[at].nextLink == link) {
                m_links[at].nextLink = next;
                break;
            }
        }
    }
    PlanLink& record = m_links[link];
    record.target = -1;
    record.flags = 0;
    record.info = kNoInfo;
    record.nextLink = m_freeLink;
    m_freeLink = link;
    return next;
}

void PlanningGraph::RemoveConnection(int32_t node, int32_t link)
{
    // The opposite link and the target must be looked up before the first removal, which sets the
    // link's target to -1.
    const int32_t back = FindReverseLink(link, node);
    const int32_t target = m_links[link].target;
    RemoveLink(node, link);
    // A link without an opposite is removed alone.
    if (back != -1)
        RemoveLink(target, back);
}

// The starting node must be valid, as it is not checked here. GetLinkPoints tests its nodes before
// it calls this.
int32_t PlanningGraph::FindLink(int32_t from, int32_t to) const
{
    for (int32_t link = m_nodes[from].firstLink; link != -1; link = m_links[link].nextLink)
        if (m_links[link].target == to)
            return link;
    return -1;
}

int32_t PlanningGraph::FindReverseLink(int32_t link, int32_t from) const
{
    return FindLink(m_links[link].target, from);
}

int32_t PlanningGraph::CountLinks(int32_t node) const
{
    int32_t count = 0;
    for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink)
        ++count;
    return count;
}

float PlanningGraph::NodeDistance(int32_t a, int32_t b) const
{
    const vyk::Vec3 d = m_nodes[a].position - m_nodes[b].position;
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    return squared == 0.0f ? 0.0f : std::sqrt(squared);
}

int32_t PlanningGraph::NearestNode(const vyk::Vec3& point) const
{
    // The records are scanned in memory order, which does not wait on each node's successor as a walk of
    // the in-use list does. Only when the least distance is shared (or no distance is a number) does the
    // list decide: <= along it, so that of equals the one nearest the list's end, the oldest, wins.
    const PlanNode* nodes = m_nodes.begin();
    const int32_t count = m_nodes.Count();
    int32_t best = -1;
    // Counts the nodes at the least distance found so far. Squared distances of 9, 4 and 4 leave
    // it at 1, 1 and 2, so the result of this scan is not used and the list decides.
    int32_t sharing = 0;
    float bestSquared = std::numeric_limits<float>::infinity();
    const auto squaredDistance = [&](int32_t node) {
        const vyk::Vec3 d = nodes[node].position - point;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    for (int32_t node = 0; node < count; ++node) {
        if (!nodes[node].inUse)
            continue;
        const float squared = squaredDistance(node);
        if (squared < bestSquared) {
            best = node;
            bestSquared = squared;
            sharing = 1;
        } else if (squared == bestSquared) {
            ++sharing;
        }
    }
    if (sharing == 1)
        return best;
    // Starting with the first node gives an answer even if no distance is a number, since NaN
    // fails each comparison below. With no nodes in use this is -1, and so is the result.
    best = m_firstNode;
    bestSquared = std::numeric_limits<float>::infinity();
    for (int32_t node = m_firstNode; node != -1; node = nodes[node].nextNode) {
        const float squared = squaredDistance(node);
        if (squared <= bestSquared) {
            best = node;
            bestSquared = squared;
        }
    }
    return best;
}

int32_t PlanningGraph::CountNodes() const
{
    int32_t count = 0;
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode)
        ++count;
    return count;
}

// Builds the walk from one node to the other, beginning at from, with the last point of a straight
// or reversed walk marked as the goal. Invalid nodes, or nodes without a link between them, give
// an empty list.
RoutePoints PlanningGraph::GetLinkPoints(int32_t from, int32_t to) const
{
    RoutePoints result{vyk::AllocKind::PlannerEci};
    if (!GetNode(from) || !GetNode(to))
        return result;
    const int32_t link = FindLink(from, to);
    if (link == -1)
        return result;
    const PlanLink& record = m_links[link];
    const PlanLinkInfo* info = GetLinkInfo(record.info & kInfoIndexMask);
    RoutePoint first;
    first.position = m_nodes[from].position;
    RoutePoint goal;
    goal.position = m_nodes[to].position;
    goal.kind = RoutePoint::kGoal;
    // A read file may hold a routed link whose info has no points: it walks straight like a direct one.
    if ((record.flags & kLinkDirect) || !info || info->points.IsEmpty()) {
        // A named straight link passes its name on through the first point, because the tag of a
        // point describes the segment leaving it.
        if ((record.flags & kLinkDirect) && (record.flags & kLinkNamed) && info) {
            first.kind = RoutePoint::kNamed;
            first.name = vyk::Symbol::FromText(info->name.CText());
        }
        result.Add(first);
        result.Add(goal);
        return result;
    }
    const RoutePoints& stored = info->points;
    if (!(record.info & kInfoReversed)) {
        for (const RoutePoint& point : stored)
            result.Add(point);
        return result;
    }
    // Each point takes the tag of the segment that now leaves it: its stored predecessor's.
    const int32_t n = stored.Count();
    result.Reserve(n);
    // Stored points P0 with tag A, P1 with tag B and goal P2 come out as P2 with B, P1 with A, and
    // P0 as the goal. Each step copies the predecessor whole to get its tag, then replaces the
    // position.
    for (int32_t i = n - 1; i > 0; --i) {
        RoutePoint point = stored[i - 1];
        point.position = stored[i].position;
        result.Add(point);
    }
    RoutePoint last;
    last.position = stored[0].position;
    last.kind = RoutePoint::kGoal;
    result.Add(last);
    return result;
}

bool PlanningGraph::SetLinkName(int32_t link, const vyk::String& name)
{
    // An empty name or an unknown link counts as nothing to do, not as a failure. False is kept
    // for a full info table.
    if (name.IsEmpty() || !GetLink(link))
        return true;
    const uint16_t index = m_links[link].info & kInfoIndexMask;
    // An existing entry is renamed in place, so the opposite link that shares it gets the name as
    // well, and the stored points stay. The range check covers an index that has no entry in the
    // table.
    if (index != kNoInfo && index < m_linkInfos.Count()) {
        m_linkInfos[index].name = name;
        return true;
    }
    const uint16_t info = AppendInfo(RoutePoints{vyk::AllocKind::PlannerEci}, name);
    if (info == kNoInfo)
        return false;
    SetLinkInfoIndex(link, info);
    return true;
}

void PlanningGraph::SetNamedLinksClosed(const vyk::String& name, bool closed)
{
    // Goes through the whole link array instead of the node lists, which reaches both directions
    // of a connection. Links freed by RemoveLink are passed over because their flags were cleared.
    for (int32_t link = 0; link < m_links.Count(); ++link) {
        const PlanLink& record = m_links[link];
        if (!(record.flags & kLinkNamed))
            continue;
        const PlanLinkInfo* info = GetLinkInfo(record.info & kInfoIndexMask);
        // The lengths are compared first, so that memcmp reads within both texts and a name does
        // not match a longer one that begins with it.
        if (!info || info->name.Length() != name.Length() ||
            std::memcmp(info->name.CText(), name.CText(), name.Length()) != 0)
            continue;
        if (closed)
            AddLinkFlags(link, kLinkClosedByName);
        else
            ClearLinkFlags(link, kLinkClosedByName);
    }
}

void PlanningGraph::PruneNamedLinks()
{
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            if (!(m_links[link].flags & kLinkNamed))
                continue;
            const PlanLinkInfo* info = GetLinkInfo(m_links[link].info & kInfoIndexMask);
            if (!info || info->name.IsEmpty()) {
                RemoveConnection(node, link);
                // The removed link is now on the free list and its next index leads there, so this
                // walk must not go on from it.
                break;
            }
        }
    }
}

// Copies the records in order into arrays reserved for just their number and swaps them in.
// Indices keep their meaning, so lists and links need no change, but pointers from GetNode and
// GetLink taken before this call are no longer valid. Free records are copied too, since the free
// lists run through them.
void PlanningGraph::ShrinkToFit()
{
    if (m_nodes.Count() < m_nodes.Capacity()) {
        vyk::Array<PlanNode> nodes{vyk::AllocKind::PlannerNode};
        nodes.Reserve(m_nodes.Count());
        for (const PlanNode& node : m_nodes)
            nodes.Add(node);
        m_nodes.Swap(nodes);
    }
    if (m_links.Count() < m_links.Capacity()) {
        vyk::Array<PlanLink> links{vyk::AllocKind::PlannerConnect};
        links.Reserve(m_links.Count());
        for (const PlanLink& link : m_links)
            links.Add(link);
        m_links.Swap(links);
    }
}
