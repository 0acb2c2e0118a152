#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// A region's planning graph while it is built: its nodes, each a position and a word of flags. Every node
// added is handed to the game's hook (ProbeGround), which marks the nodes with ground within reach below.
class PlanningGraph {
public:
    // The flag of a node with ground below it.
    static constexpr uint32_t kNodeOverGround = 0x100;

    PlanningGraph() = default;
    PlanningGraph(const PlanningGraph&) = delete;
    PlanningGraph& operator=(const PlanningGraph&) = delete;

    // Appends the node and tells the hook; answers its index.
    int32_t AddNode(const vyk::Vec3& position, uint32_t flags = 0);
    int32_t NodeCount() const { return m_nodes.Count(); }
    bool IsNode(int32_t node) const { return node >= 0 && node < m_nodes.Count(); }
    // The node must exist (IsNode).
    const vyk::Vec3& NodePosition(int32_t node) const { return m_nodes[node].position; }
    uint32_t NodeFlags(int32_t node) const { return m_nodes[node].flags; }
    void AddNodeFlags(int32_t node, uint32_t flags) { m_nodes[node].flags |= flags; }

private:
    struct Node {
        vyk::Vec3 position;
        uint32_t flags;
    };
    vyk::Array<Node> m_nodes{vyk::AllocKind::PlannerNode};
};
