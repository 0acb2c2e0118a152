/*
 * Loads a planning graph from its node chunk and writes one back, free records included, so that
 * record indices stay the same. Loading goes in three steps: ReadNodes fills the node, link and
 * info arrays, CheckLists proves that the lists threaded through them can be walked, and only then
 * does the constructor walk them to reset run-time marks. A refusal on the way leaves its reason
 * in failure and the graph invalid, possibly with its arrays partly filled. A change to a record's
 * layout has to be made in ReadNodes, WriteNodes and the byte sizes together.
 */
#include "game/planning/graph/PlanningGraph.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

namespace {

// Bytes of one record in the chunk, not of the struct in memory: a node is 12 for its position, 2
// + 2 for its indices, 4 for flags and 4 for type. The search scratch and inUse are not stored.
constexpr int32_t kNodeBytes = 24;
constexpr int32_t kLinkBytes = 8;
constexpr int32_t kPointBytes = 16;
// A point's kind takes four bytes in the chunk but is kept in a uint8_t, so a larger value would
// be cut: 256 would turn into 0.
constexpr int32_t kMaxPointKind = 255;

// A count read before its records: never more than the chunk's bytes can hold.
bool CountFits(int32_t count, int32_t recordBytes, const vyk::ResourceInput& input, int32_t limit)
{
    // Ten nodes of 24 bytes need 240 bytes left; with 239 the count is refused before any array is
    // sized by it.
    return count >= 0 && count <= limit && static_cast<int64_t>(count) * recordBytes <= input.BytesLeft();
}

} // namespace

PlanningGraph::PlanningGraph(PlanningData* owner, vyk::ResourceInput& input, uint32_t version, vyk::String& failure)
    : PlanningGraph(owner)
{
    // Stays false through the early returns below, whatever the delegated constructor left in it.
    m_valid = false;
    if (version != kNodesVersion) {
        failure.Format(128, "node chunk of version %u", version);
        return;
    }
    if (!ReadNodes(input, failure))
        return;
    // The search, clear, probe and closed marks belong to the run that set them; a blocking-prone link
    // starts blocked until the barriers are looked at.
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        // The chunk has no in-use mark; being reached from m_firstNode is what sets it. The walk
        // ends because CheckLists has already refused lists that loop.
        m_nodes[node].inUse = true;
        m_nodes[node].flags &= ~kNodeClear;
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            // Stored flags 0x53 (direct, clear, blocking-prone, closed by name) become 0x11 here
            // and 0x31 with the blocked bit; a link that is not blocking-prone loses a stored
            // blocked bit, so 0x21 becomes 0x01.
            int16_t flags = static_cast<int16_t>(m_links[link].flags & ~(kLinkClear | kLinkProbeMark | kLinkClosedByName));
            flags = (flags & kLinkBlockingProne) ? static_cast<int16_t>(flags | kLinkBlocked)
                                                 : static_cast<int16_t>(flags & ~kLinkBlocked);
            m_links[link].flags = flags;
        }
    }
    m_valid = true;
}

bool PlanningGraph::ReadNodes(vyk::ResourceInput& input, vyk::String& failure)
{
    // The indices are signed 16-bit values, so a stored -1, the end of a list, widens to -1.
    m_firstNode = input.ReadInt16();
    m_freeNode = input.ReadInt16();
    m_freeLink = input.ReadInt16();
    input.ReadInt16();

    const int32_t nodeCount = input.ReadInt32();
    if (!CountFits(nodeCount, kNodeBytes, input, kMaxFileRecords)) {
        failure.Format(128, "node count %d beyond the chunk", nodeCount);
        return false;
    }
    vyk::ResizeArray(m_nodes, nodeCount);
    for (PlanNode& node : m_nodes) {
        input.ReadVec3(node.position);
        node.firstLink = input.ReadInt16();
        node.nextNode = input.ReadInt16();
        node.flags = input.ReadUInt32();
        node.type = input.ReadInt32();
        node.inUse = false;
        // Asked of free records too; the default kFar coordinates are finite and pass.
        if (!node.position.IsFinite()) {
            failure = vyk::String::FromText("a node position that is not finite");
            return false;
        }
    }

    const int32_t linkCount = input.ReadInt32();
    if (!CountFits(linkCount, kLinkBytes, input, kMaxFileRecords)) {
        failure.Format(128, "link count %d beyond the chunk", linkCount);
        return false;
    }
    vyk::ResizeArray(m_links, linkCount);
    for (PlanLink& link : m_links) {
        link.target = input.ReadInt16();
        link.nextLink = input.ReadInt16();
        link.flags = input.ReadInt16();
        link.info = input.ReadUInt16();
    }

    const int32_t infoCount = input.ReadInt32();
    // Four bytes is the least an info can take: its point count with no points after it.
    if (!CountFits(infoCount, 4, input, kMaxFileRecords)) {
        failure.Format(128, "link info count %d beyond the chunk", infoCount);
        return false;
    }
    m_linkInfos.Clear();
    m_linkInfos.Reserve(infoCount);
    for (int32_t i = 0; i < infoCount; ++i) {
        // Only the points come from this chunk; the info's name stays empty.
        m_linkInfos.Add(PlanLinkInfo{});
        const int32_t pointCount = input.ReadInt32();
        if (!CountFits(pointCount, kPointBytes, input, kMaxFileRecords)) {
            failure.Format(128, "point count %d of link info %d beyond the chunk", pointCount, i);
            return false;
        }
        // This reference holds only until the next Add to m_linkInfos, which may move the infos.
        RoutePoints& points = m_linkInfos.Last().points;
        points.Reserve(pointCount);
        for (int32_t p = 0; p < pointCount; ++p) {
            RoutePoint point;
            input.ReadVec3(point.position);
            const int32_t kind = input.ReadInt32();
            if (!point.position.IsFinite() || kind < 0 || kind > kMaxPointKind) {
                failure.Format(128, "a bad point in link info %d", i);
                return false;
            }
            point.kind = static_cast<uint8_t>(kind);
            points.Add(point);
        }
    }
    // Asked once after the last read, and before CheckLists, so that a short chunk is reported as
    // such and not as a broken list.
    if (input.Failed()) {
        failure = vyk::String::FromText("node chunk cut short");
        return false;
    }
    return CheckLists(failure);
}

bool PlanningGraph::CheckLists(vyk::String& failure) const
{
    const int32_t nodeCount = m_nodes.Count();
    const int32_t linkCount = m_links.Count();
    const auto nodeIndex = [nodeCount](int32_t i) { return i >= -1 && i < nodeCount; };
    const auto linkIndex = [linkCount](int32_t i) { return i >= -1 && i < linkCount; };
    // All indices, those of free records included, are tested for range before any list is
    // followed, because the walks below index the arrays without a test of their own. -1 passes as
    // the end of a list.
    if (!nodeIndex(m_firstNode) || !nodeIndex(m_freeNode) || !linkIndex(m_freeLink)) {
        failure = vyk::String::FromText("a list head out of range");
        return false;
    }
    for (const PlanNode& node : m_nodes) {
        if (!nodeIndex(node.nextNode) || !linkIndex(node.firstLink)) {
            failure = vyk::String::FromText("a node index out of range");
            return false;
        }
    }
    for (const PlanLink& link : m_links) {
        if (!nodeIndex(link.target) || !linkIndex(link.nextLink)) {
            failure = vyk::String::FromText("a link index out of range");
            return false;
        }
    }

    // 1 in use, 2 free; a record met twice by any list makes the lists unsound.
    vyk::Array<uint8_t> nodeSeen(vyk::AllocKind::PlannerNode);
    vyk::Array<uint8_t> linkSeen(vyk::AllocKind::PlannerConnect);
    vyk::ResizeArray(nodeSeen, nodeCount);
    vyk::ResizeArray(linkSeen, linkCount);
    // Stops at the first record already marked, which also ends a loop: with 3 -> 5 -> 3 the third
    // step finds 3 marked. A walk thus takes no more steps than there are records.
    const auto walkNodes = [&](int32_t head, uint8_t mark) {
        for (int32_t node = head; node != -1; node = m_nodes[node].nextNode) {
            if (nodeSeen[node])
                return false;
            nodeSeen[node] = mark;
        }
        return true;
    };
    const auto walkLinks = [&](int32_t head) {
        for (int32_t link = head; link != -1; link = m_links[link].nextLink) {
            if (linkSeen[link])
                return false;
            linkSeen[link] = 1;
        }
        return true;
    };
    // Both node lists are marked before any link is looked at, since a link may lead to a node
    // further down the in-use list. The free links share linkSeen with the nodes' links, so a link
    // that is both free and in use, or owned by two nodes, is refused.
    if (!walkNodes(m_firstNode, 1) || !walkNodes(m_freeNode, 2) || !walkLinks(m_freeLink)) {
        failure = vyk::String::FromText("a list that meets a record twice");
        return false;
    }
    for (int32_t node = m_firstNode; node != -1; node = m_nodes[node].nextNode) {
        if (!walkLinks(m_nodes[node].firstLink)) {
            failure = vyk::String::FromText("a list that meets a record twice");
            return false;
        }
        for (int32_t link = m_nodes[node].firstLink; link != -1; link = m_links[link].nextLink) {
            const int32_t target = m_links[link].target;
            // -1 is in range for the test above but cannot index nodeSeen, so it is tested first.
            // A target marked 2 is free, and one marked 0 is on neither list.
            if (target == -1 || nodeSeen[target] != 1) {
                failure = vyk::String::FromText("a link to a node not in use");
                return false;
            }
            // Free links keep whatever info they last had; only links in use name one.
            const uint16_t info = m_links[link].info & kInfoIndexMask;
            // The mask drops the reversed bit: 0x8005 names info 5, and 0xFFFF names none. With at
            // most 32767 infos the last index is 32766, so kNoInfo never matches a real one.
            if (info != kNoInfo && info >= m_linkInfos.Count()) {
                failure = vyk::String::FromText("a link info index out of range");
                return false;
            }
        }
    }
    return true;
}

bool PlanningGraph::WriteNodes(vyk::ChunkOutput& output) const
{
    // Tested before BeginChunk, so that a refusal leaves the output untouched. Within the limit
    // the largest index is 32766, which the int16 casts below keep whole.
    if (m_nodes.Count() > kMaxFileRecords || m_links.Count() > kMaxFileRecords ||
        m_linkInfos.Count() > kMaxFileRecords) {
        DebugPrint("Planning graph too large for its file: %d nodes, %d links, %d link infos (at most %d each)\n",
                   m_nodes.Count(), m_links.Count(), m_linkInfos.Count(), kMaxFileRecords);
        return false;
    }
    output.BeginChunk(PlanFile::kNodesId, kNodesVersion);
    output.WriteInt16(static_cast<int16_t>(m_firstNode));
    output.WriteInt16(static_cast<int16_t>(m_freeNode));
    output.WriteInt16(static_cast<int16_t>(m_freeLink));
    output.WriteInt32(m_nodes.Count());
    for (const PlanNode& node : m_nodes) {
        output.WriteVec3(node.position);
        output.WriteInt16(static_cast<int16_t>(node.firstLink));
        output.WriteInt16(static_cast<int16_t>(node.nextNode));
        // Flags go out as they stand, run-time marks included; the loading constructor resets
        // those it does not want.
        output.WriteUInt32(node.flags);
        output.WriteInt32(node.type);
    }
    output.WriteInt32(m_links.Count());
    for (const PlanLink& link : m_links) {
        output.WriteInt16(static_cast<int16_t>(link.target));
        output.WriteInt16(static_cast<int16_t>(link.nextLink));
        output.WriteInt16(link.flags);
        output.WriteUInt16(link.info);
    }
    output.WriteInt32(m_linkInfos.Count());
    for (const PlanLinkInfo& info : m_linkInfos) {
        output.WriteInt32(info.points.Count());
        for (const RoutePoint& point : info.points) {
            output.WriteVec3(point.position);
            output.WriteInt32(point.kind);
        }
    }
    output.EndChunk();
    return true;
}
