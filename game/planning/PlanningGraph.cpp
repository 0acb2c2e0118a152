/*
 * Appends a node and then hands its index to the game's hook, when a hook is installed.
 */
#include "game/planning/PlanningGraph.h"

#include "vykApp/frame/GameSpecificBase.h"

int32_t PlanningGraph::AddNode(const vyk::Vec3& position, uint32_t flags)
{
    m_nodes.Add(Node{position, flags});
    const int32_t node = m_nodes.Count() - 1;
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->ProbeGround(*this, node);
    return node;
}
